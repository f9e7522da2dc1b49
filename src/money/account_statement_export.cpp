/*
 * Lays out an account statement as rows of CSV cells and names the file they are saved in. The
 * balances and totals are taken from the statement as already computed; here they are only
 * formatted. Both functions treat the end of the period as exclusive and step back one millisecond
 * to get its last day.
 */
#include "money/account_statement_export.h"

#include "money/account_entry_text.h"
#include "money/money_input.h"
#include "shared/file_save.h"
#include "shared/ist_date.h"

namespace tarsin {

QList<QStringList> accountStatementCsvRows(const MoneyAccount &account,
                                           const AccountStatement &statement,
                                           const DateRange &period)
{
    // A movement fills only one of the In and Out columns, so the zero in the other becomes a
    // blank cell. Balances and totals bypass this and print even when zero.
    const auto amountOrEmpty = [](std::int64_t paise) {
        return paise == 0 ? QString() : plainRupees(paise);
    };
    QList<QStringList> rows;
    // The six extra rows are the title, period, blank line, column heads, opening and closing.
    rows.reserve(qsizetype(statement.rows.size()) + 6);
    rows.append({QStringLiteral("Statement"), account.displayName});
    // A period ending at midnight on 1 May must read as ending on 30 April, hence the millisecond
    // taken off.
    rows.append({formatIstDate(period.fromMillis) + QStringLiteral(" to ") +
                 formatIstDate(period.toMillis - 1)});
    rows.append(QStringList());
    rows.append({QStringLiteral("Date"), QStringLiteral("Particulars"), QStringLiteral("In"),
                 QStringLiteral("Out"), QStringLiteral("Balance")});
    // The empty cells keep the balance in the fifth column, under its head.
    rows.append({QString(), QStringLiteral("Opening balance"), QString(), QString(),
                 plainRupees(statement.opening)});
    for (const AccountStatementRow &row : statement.rows)
        rows.append({formatIstDate(row.date), accountEntryParticulars(row.kind, row.description),
                     amountOrEmpty(row.in), amountOrEmpty(row.out), plainRupees(row.balance)});
    // Here In and Out hold the period's totals, not a single movement.
    rows.append({QString(), QStringLiteral("Closing balance"), plainRupees(statement.totalIn),
                 plainRupees(statement.totalOut), plainRupees(statement.closing)});
    return rows;
}

QString accountStatementFileName(const MoneyAccount &account, const DateRange &period)
{
    // The slug stands in for the raw display name in the file name; the dates follow the same
    // last-day rule as the period row.
    return QStringLiteral("tarsin-statement-") + fileNameSlug(account.displayName) +
           QLatin1Char('-') + fileDateStamp(period.fromMillis) + QStringLiteral("_to_") +
           fileDateStamp(period.toMillis - 1) + QStringLiteral(".csv");
}

} // namespace tarsin
