#pragma once

#include "database/tables/money_tables.h"
#include "money/account_statement.h"
#include "shared/date_range.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tarsin {

// One load of the statement page: the live account and its statement for the period.
struct AccountStatementData
{
    MoneyAccount account;
    AccountStatement statement;
};

// What the statement page shows first: the live account, its statement's rows narrow and the
// descriptions of the leading ones; the others are read as they are scrolled to. The lines are
// shared, never copied: a year of a busy account is a few hundred thousand of them.
struct AccountStatementView
{
    MoneyAccount account;
    std::shared_ptr<const AccountStatementLines> statement;
    std::vector<QString> leading;
};

// The rows of the statement's CSV file: title, period, the table with its opening and closing
// rows; amounts as plain rupees ("10.50", "-25.00").
QList<QStringList> accountStatementCsvRows(const MoneyAccount &account,
                                           const AccountStatement &statement,
                                           const DateRange &period);

// "tarsin-statement-<name slug>-<first day>_to_<last day>.csv", the days of the period in the
// Indian calendar whatever the computer's time zone.
QString accountStatementFileName(const MoneyAccount &account, const DateRange &period);

} // namespace tarsin
