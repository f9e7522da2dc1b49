#pragma once

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace tarsin {

// The one rule by which names the user keeps in a list (item categories, storage locations)
// are compared and ordered: trimmed, then full Unicode case folding. SQLite's LOWER folds
// ASCII only, so these lists are never compared or ordered in SQL; the DAOs read the live
// rows and apply this rule, which keeps "É" and "é" one name on every path.
QString foldUserListName(const QString &name);

bool sameUserListName(const QString &a, const QString &b);

// Orders rows by their folded name, then by id.
template <class Row> void sortByUserListName(std::vector<Row> &rows)
{
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(foldUserListName(rows[i].name), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return rows[a.second].id < rows[b.second].id;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(rows[key.second]));
    rows = std::move(sorted);
}

} // namespace tarsin
