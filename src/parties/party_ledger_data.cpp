/*
 * Builds a party's statement for a period and turns it into CSV rows, a file name and balance
 * text. partyStatementData gathers the statement and the outstanding amount, and
 * partyStatementCsvRows lays out that result without computing any balance again. Amounts are
 * whole paise, where a positive balance reads Dr and a negative one Cr. A period stops before
 * toMillis, so text that names its last day uses toMillis - 1.
 */
#include "parties/party_ledger_data.h"

#include "shared/csv.h"
#include "shared/file_save.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"

#include <cstdlib>
#include <limits>

namespace tarsin {

namespace {

// Plain rupees for a spreadsheet: two decimals, no grouping, a leading minus.
QString csvAmount(std::int64_t paise)
{
    // Negating as unsigned also covers the smallest std::int64_t, whose positive value does not
    // fit the signed type. For -12305 the magnitude is 12305, giving -123.05.
    const std::uint64_t magnitude =
        paise < 0 ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
    return (paise < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') +
           QStringLiteral("%1").arg(static_cast<int>(magnitude % 100), 2, 10, QLatin1Char('0'));
}

QString csvAmountOrEmpty(std::int64_t paise)
{
    return paise == 0 ? QString() : csvAmount(paise);
}

} // namespace

PartyStatementData partyStatementData(const PartyLedgerSource &source, const DateRange &period)
{
    PartyStatementData data;
    data.party = source.party;
    data.statement =
        buildPartyStatement(source.party.balanceType, period.fromMillis,
                            source.party.openingBalancePaise, source.entries, period.toMillis);
    // The outstanding amount starts from the signed opening and adds every entry whatever its
    // date, so it can differ from the statement's closing balance when entries fall after the
    // period.
    data.outstandingPaise =
        signedOpeningBalance(source.party.openingBalancePaise, source.party.balanceType);
    for (const PartyLedgerEntry &entry : source.entries)
        data.outstandingPaise += entry.amountPaise;
    return data;
}

QString statementParticulars(const QString &kind, const QString &ref)
{
    if (kind == QLatin1String("credit_note"))
        return QStringLiteral("Credit note · ") + ref;
    if (kind == QLatin1String("purchase"))
        return QStringLiteral("Purchase · ") + ref;
    if (kind == QLatin1String("debit_note"))
        return QStringLiteral("Debit note · ") + ref;
    if (kind == QLatin1String("payment"))
        return QStringLiteral("Payment received · vs ") + ref;
    if (kind == QLatin1String("payment_out"))
        return QStringLiteral("Payment made · vs ") + ref;
    if (kind == QLatin1String("on_account_in"))
        return QStringLiteral("Advance received");
    if (kind == QLatin1String("on_account_out"))
        return QStringLiteral("Paid on account");
    // Sales is the fallback, so a kind not named above is also labelled as a sale.
    return QStringLiteral("Sales · ") + ref;
}

QString formatBalanceDrCr(std::int64_t paise)
{
    if (paise == 0)
        return formatMoney(0);
    // The magnitude of the smallest value does not fit llabs, so that one is formatted with its
    // sign and the first character is cut off. Other values drop the sign before formatting, since
    // Dr or Cr carries it.
    const QString amount = paise == std::numeric_limits<std::int64_t>::min()
                               ? formatMoney(paise).mid(1)
                               : formatMoney(std::llabs(paise));
    return amount + (paise > 0 ? QStringLiteral(" Dr") : QStringLiteral(" Cr"));
}

QList<QStringList> partyStatementCsvRows(const DateRange &period, const PartyStatementData &data)
{
    const PartyStatement &statement = data.statement;
    QList<QStringList> rows;
    // Six rows surround the entries: title, period, blank line, column heads, opening and closing.
    rows.reserve(qsizetype(statement.rows.size()) + 6);
    rows.append({QStringLiteral("Statement"), data.party.name});
    rows.append({formatIstDate(period.fromMillis) + QStringLiteral(" to ") +
                 formatIstDate(period.toMillis - 1)});
    rows.append(QStringList());
    rows.append({QStringLiteral("Date"), QStringLiteral("Particulars"), QStringLiteral("Debit"),
                 QStringLiteral("Credit"), QStringLiteral("Balance")});
    rows.append({QString(), QStringLiteral("Opening balance"), QString(), QString(),
                 csvAmount(statement.opening)});
    for (const PartyStatementRow &row : statement.rows) {
        // A zero debit or credit becomes an empty cell, while the balance is written even at 0.00.
        rows.append({formatIstDate(row.date), statementParticulars(row.kind, row.ref),
                     csvAmountOrEmpty(row.debit), csvAmountOrEmpty(row.credit),
                     csvAmount(row.balance)});
    }
    rows.append({QString(), QStringLiteral("Closing balance"), csvAmount(statement.totalDebit),
                 csvAmount(statement.totalCredit), csvAmount(statement.closing)});
    return rows;
}

QString partyStatementFileName(const QString &partyName, const DateRange &period)
{
    return QStringLiteral("tarsin-statement-") + fileNameSlug(partyName) + QLatin1Char('-') +
           fileDateStamp(period.fromMillis) + QStringLiteral("_to_") +
           fileDateStamp(period.toMillis - 1) + QStringLiteral(".csv");
}

std::optional<CreditLimitLine> creditLimitLine(const Party &party, std::int64_t outstandingPaise)
{
    if (!party.creditLimitPaise)
        return std::nullopt;
    // Reaching the limit is not exceeding it: with a limit of 100000 paise, 100000 outstanding
    // gives false and 100001 gives true.
    const bool exceeded = outstandingPaise > *party.creditLimitPaise;
    return CreditLimitLine{QStringLiteral("Limit ") + formatMoney(*party.creditLimitPaise) +
                               QStringLiteral(" · Outstanding ") + formatMoney(outstandingPaise) +
                               (exceeded ? QStringLiteral(" ⚠") : QString()),
                           exceeded};
}

} // namespace tarsin
