#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tarsin {

// The one statement algorithm behind the party ledger, the account statement and the
// year-end snapshot: entries dated before `from` fold into the opening, entries in
// [from, to) become rows with a running balance, later entries take no part.
struct StatementFoldLine
{
    std::size_t entryIndex = 0; // into the caller's list
    std::int64_t debit = 0;     // the amount when positive
    std::int64_t credit = 0;    // the negated amount when negative
    std::int64_t balance = 0;   // running balance after this line
};

struct StatementFold
{
    std::int64_t opening = 0;
    std::vector<StatementFoldLine> lines;
    std::int64_t totalDebit = 0;
    std::int64_t totalCredit = 0;
    std::int64_t closing = 0;
};

struct DatedAmount
{
    std::int64_t date = 0;
    std::int64_t amount = 0;
};

// Sets the running balance after each line (already in the statement's order) from `opening`,
// sums what raised it and what lowered it, and gives the closing balance.
template <class Line>
std::int64_t foldRunningBalances(std::int64_t opening, std::vector<Line> &lines,
                                 std::int64_t &raised, std::int64_t &lowered)
{
    std::int64_t running = opening;
    raised = 0;
    lowered = 0;
    for (Line &line : lines) {
        running += line.amount;
        line.balance = running;
        if (line.amount > 0)
            raised += line.amount;
        else
            lowered -= line.amount;
    }
    return running;
}

// Entries are taken in date order (stable, so entries of one date keep the caller's order).
StatementFold foldStatement(std::int64_t openingBalance, const std::vector<DatedAmount> &entries,
                            std::int64_t from, std::int64_t to);

// The fold of any ledger: `amountOf(entry)` is an entry's signed amount, `rowOf(entry, line)`
// makes the statement row of an entry of the period.
template <class Entry, class AmountOf, class RowOf>
auto foldLedger(std::int64_t openingBalance, const std::vector<Entry> &entries, std::int64_t from,
                std::int64_t to, AmountOf amountOf, RowOf rowOf)
{
    std::vector<DatedAmount> amounts;
    amounts.reserve(entries.size());
    for (const Entry &entry : entries)
        amounts.push_back({entry.date, amountOf(entry)});
    StatementFold fold = foldStatement(openingBalance, amounts, from, to);
    std::vector<decltype(rowOf(entries.front(), fold.lines.front()))> rows;
    rows.reserve(fold.lines.size());
    for (const StatementFoldLine &line : fold.lines)
        rows.push_back(rowOf(entries[line.entryIndex], line));
    return std::pair{std::move(fold), std::move(rows)};
}

// The order of entries and report rows by date.
int compareEntryDates(std::int64_t a, std::int64_t b);

} // namespace tarsin
