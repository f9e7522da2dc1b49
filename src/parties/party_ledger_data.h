#pragma once

#include "database/tables/party_tables.h"
#include "parties/party_ledger_entry.h"
#include "parties/party_statement.h"
#include "shared/date_range.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarsin {

// A live party with every entry of its ledger, read in one go for its statement page.
struct PartyLedgerSource
{
    Party party;
    std::vector<PartyLedgerEntry> entries;
};

// What the party's ledger page shows for one period: the statement of the period and, apart
// from it, what the party owes today over all its entries.
struct PartyStatementData
{
    Party party;
    PartyStatement statement;
    std::int64_t outstandingPaise = 0;
};

PartyStatementData partyStatementData(const PartyLedgerSource &source, const DateRange &period);

// What the party's ledger page shows first: the live party, its statement of the period narrow
// (shared, never copied), what it owes today as kept with every write, and the references of
// the leading rows; the others are read as they are scrolled to.
struct PartyLedgerView
{
    Party party;
    std::shared_ptr<const PartyStatementLines> statement;
    std::int64_t outstandingPaise = 0;
    std::vector<QString> leading;
};

// The Particulars cell of a statement row.
QString statementParticulars(const QString &kind, const QString &ref);

// "₹1,500.00 Dr" for what the party owes, "Cr" for what the shop owes, the bare amount for 0.
QString formatBalanceDrCr(std::int64_t paise);

// The rows of the statement's CSV file.
QList<QStringList> partyStatementCsvRows(const DateRange &period, const PartyStatementData &data);

// "tarsin-statement-<name slug>-<first day>_to_<last day>.csv", the days read on the IST
// calendar so a file is named the same on any machine.
QString partyStatementFileName(const QString &partyName, const DateRange &period);

// The header's "Limit · Outstanding" line of a party with a credit limit, over its actual
// outstanding balance.
struct CreditLimitLine
{
    QString text;
    bool exceeded = false;
};
std::optional<CreditLimitLine> creditLimitLine(const Party &party, std::int64_t outstandingPaise);

// A reminder is offered while the party owes the shop anything today.
inline bool offersReminder(std::int64_t outstandingPaise)
{
    return outstandingPaise > 0;
}

} // namespace tarsin
