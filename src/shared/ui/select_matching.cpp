/*
 * Filters a list by substring and returns indices into it with the spans to emphasise, not the
 * texts themselves. Label and subtitle are searched apart from the search text that decides the
 * match, so a match may carry no span at all.
 */
#include "shared/ui/select_matching.h"

namespace tarsin {

namespace {

std::optional<TextRange> rangeIn(const QString &text, const QString &query)
{
    const QString lower = text.toLower();
    // Rare letters change length when lower-cased; then the emphasis is left out.
    if (lower.size() != text.size())
        return std::nullopt;
    const qsizetype at = lower.indexOf(query);
    if (at < 0)
        return std::nullopt;
    return TextRange{at, at + query.size()};
}

} // namespace

std::vector<SelectMatch> matchSelectItems(const QString &query,
                                          const std::vector<QString> &searchTexts,
                                          const std::vector<QString> &labels,
                                          const std::vector<QString> &subtitles, int maxResults)
{
    constexpr std::size_t kScanLimit = 100;
    std::vector<SelectMatch> result;
    const std::size_t count = searchTexts.size();
    if (query.isEmpty()) {
        for (std::size_t i = 0; i < count && int(result.size()) < maxResults; ++i)
            result.push_back({int(i), std::nullopt, std::nullopt});
        return result;
    }
    std::vector<SelectMatch> prefix;
    std::vector<SelectMatch> inner;
    // Both groups count towards the limit, so an item past the hundredth hit is not seen even if
    // it starts with the query.
    for (std::size_t i = 0; i < count && prefix.size() + inner.size() < kScanLimit; ++i) {
        const QString text = searchTexts[i].toLower();
        const qsizetype at = text.indexOf(query);
        if (at < 0)
            continue;
        SelectMatch match{int(i), std::nullopt, std::nullopt};
        if (i < labels.size())
            match.labelRange = rangeIn(labels[i], query);
        if (i < subtitles.size() && !subtitles[i].isEmpty())
            match.subtitleRange = rangeIn(subtitles[i], query);
        (at == 0 ? prefix : inner).push_back(match);
    }
    // For the query "an", Banana as item 0 and Anchor as item 1 come out as 1, then 0; a label
    // Banana gets the span 1 to 3.
    result = std::move(prefix);
    result.insert(result.end(), inner.begin(), inner.end());
    if (int(result.size()) > maxResults)
        result.resize(std::size_t(maxResults));
    return result;
}

} // namespace tarsin
