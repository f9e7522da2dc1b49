/*
 * Turns dated amounts into statement lines by sorting indexes instead of the entries, so each line
 * can name its entry in the caller's list.
 */
#include "parties/statement_fold.h"

#include <algorithm>
#include <numeric>

namespace tarsin {

int compareEntryDates(std::int64_t a, std::int64_t b)
{
    // Comparing avoids the overflow that subtracting two distant 64-bit dates could cause.
    return a < b ? -1 : (a > b ? 1 : 0);
}

StatementFold foldStatement(std::int64_t openingBalance, const std::vector<DatedAmount> &entries,
                            std::int64_t from, std::int64_t to)
{
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return compareEntryDates(entries[a].date, entries[b].date) < 0;
    });

    StatementFold fold;
    fold.opening = openingBalance;
    // A sum needs no order, so the unsorted list will do.
    for (const DatedAmount &entry : entries) {
        if (entry.date < from)
            fold.opening += entry.amount;
    }
    // With opening 1000, an earlier +500, then +300 and -200 in the period, this starts at 1500,
    // the balances are 1800 and 1600, and closing is 1600.
    std::int64_t running = fold.opening;
    for (std::size_t index : order) {
        const DatedAmount &entry = entries[index];
        if (entry.date < from || entry.date >= to)
            continue;
        StatementFoldLine line;
        line.entryIndex = index;
        line.debit = entry.amount > 0 ? entry.amount : 0;
        line.credit = entry.amount < 0 ? -entry.amount : 0;
        running += entry.amount;
        line.balance = running;
        fold.totalDebit += line.debit;
        fold.totalCredit += line.credit;
        fold.lines.push_back(line);
    }
    fold.closing = running;
    return fold;
}

} // namespace tarsin
