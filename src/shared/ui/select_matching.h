#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

// Where the query was found in a lower-cased text: [start, end).
struct TextRange
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool operator==(const TextRange &) const = default;
};

struct SelectMatch
{
    int item = 0; // index in the caller's list
    std::optional<TextRange> labelRange;
    std::optional<TextRange> subtitleRange;
};

// The matches of a query (trimmed and lower-cased by the caller): with an empty query the
// first `maxResults` items; otherwise the items whose search text contains it, those that
// start with it first, each group in item order, scanning stops at 100 matches, cut to
// `maxResults`.
std::vector<SelectMatch> matchSelectItems(const QString &query,
                                          const std::vector<QString> &searchTexts,
                                          const std::vector<QString> &labels,
                                          const std::vector<QString> &subtitles,
                                          int maxResults = 50);

} // namespace tarsin
