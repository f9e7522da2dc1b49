/*
 * Turns typed report cells into text and report rows into routes. Formatting for the screen and
 * for export shares one function, and the two differ just in how money is written. Row keys pack
 * an invoice's type into a small code, and the route functions unpack it to choose between the
 * invoice and purchase pages. The list in reportInvoiceTypes() serves both directions, so its
 * order gives the codes their meaning.
 */
#include "reports/report_model.h"

#include "shared/ist_date.h"
#include "shared/money_format.h"

namespace tarsin {

QString reportGroupLabel(ReportGroup group)
{
    switch (group) {
    case ReportGroup::transaction:
        return QStringLiteral("Transaction");
    case ReportGroup::profitability:
        return QStringLiteral("Profitability");
    case ReportGroup::party:
        return QStringLiteral("Party");
    case ReportGroup::itemStock:
        return QStringLiteral("Item & Stock");
    case ReportGroup::gst:
        return QStringLiteral("GST");
    case ReportGroup::expense:
        return QStringLiteral("Expense");
    }
    return {};
}

QString reportGroupText(ReportGroup group)
{
    // Indexed by the enum's value, so the order must follow the declaration of ReportGroup; a
    // value added there needs a name here, or the lookup runs past the array.
    static const char *const names[] = {"transaction", "profitability", "party",
                                        "itemStock",   "gst",           "expense"};
    return QStringLiteral("ReportGroup.") + QLatin1StringView(names[int(group)]);
}

QString reportColumnTypeText(ReportColumnType type)
{
    // In the order of ReportColumnType, whose value is the index.
    static const char *const names[] = {"text",       "moneyPaise", "quantityMilli",
                                        "percentBps", "date",       "integer"};
    return QStringLiteral("ReportColumnType.") + QLatin1StringView(names[int(type)]);
}

namespace {

// Hundredths of a percent, written without trailing zeros: 1800 gives "18%", 1250 gives "12.5%"
// and -5 gives "-0.05%".
QString formatPercentBps(std::int64_t bps)
{
    if (bps % 100 == 0)
        return QString::number(bps / 100) + QLatin1Char('%');
    // The sign is written apart because -5 / 100 is 0 and would lose it; negating as unsigned also
    // works for the smallest 64-bit value, whose signed negation overflows.
    const std::uint64_t magnitude =
        bps < 0 ? std::uint64_t(0) - std::uint64_t(bps) : std::uint64_t(bps);
    QString fraction = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    if (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (bps < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + fraction + QLatin1Char('%');
}

QString formatCell(ReportColumnType type, const ReportCell &value, bool forExport)
{
    // A text is returned as it stands whatever the column's type, and an absent cell becomes an
    // empty string.
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    const auto *number = std::get_if<std::int64_t>(&value);
    if (!number)
        return {};
    switch (type) {
    case ReportColumnType::moneyPaise:
        return forExport ? plainRupees(*number) : formatMoney(*number);
    case ReportColumnType::quantityMilli:
        return formatQuantity(*number);
    case ReportColumnType::percentBps:
        return formatPercentBps(*number);
    case ReportColumnType::date:
        return formatIstDate(*number);
    case ReportColumnType::text:
    case ReportColumnType::integer:
        break;
    }
    return QString::number(*number);
}

} // namespace

QString formatReportCell(ReportColumnType type, const ReportCell &value)
{
    return formatCell(type, value, false);
}

QString formatReportCellForExport(ReportColumnType type, const ReportCell &value)
{
    return formatCell(type, value, true);
}

QString reportPeriodText(const ReportFilters &filters)
{
    return formatIstDate(filters.range.fromMillis) + QStringLiteral(" to ") +
           formatIstDate(filters.range.toMillis - 1);
}

const QStringList &reportInvoiceTypes()
{
    static const QStringList types{QStringLiteral("sales"), QStringLiteral("sales_return"),
                                   QStringLiteral("purchase"), QStringLiteral("purchase_return")};
    return types;
}

ReportRowKeys invoiceRowKeys(std::int64_t invoiceId, const QString &invoiceType)
{
    ReportRowKeys keys = rowKeysNaming(ReportRowKeys::Names::invoice, invoiceId);
    // indexOf gives -1 for a type not in the list, which makes the code 0, read back as no type;
    // "purchase" at index 2 is stored as 3.
    keys.invoiceTypeCode = std::uint8_t(reportInvoiceTypes().indexOf(invoiceType) + 1);
    return keys;
}

QString ReportRowKeys::invoiceType() const
{
    if (names != Names::invoice || invoiceTypeCode == 0)
        return {};
    return reportInvoiceTypes().at(invoiceTypeCode - 1);
}

std::optional<QString> openInvoiceFromReportRow(const ReportRow &row)
{
    const std::optional<std::int64_t> id = row.navKeys.invoiceId();
    if (!id)
        return std::nullopt;
    const QString type = row.navKeys.invoiceType();
    const bool purchase =
        type == QLatin1StringView("purchase") || type == QLatin1StringView("purchase_return");
    // A type that is neither kind of purchase, the empty one included, falls to the invoices
    // route.
    return (purchase ? QStringLiteral("/purchases/") : QStringLiteral("/invoices/")) +
           QString::number(*id);
}

std::optional<QString> openPartyLedgerFromReportRow(const ReportRow &row)
{
    const std::optional<std::int64_t> id = row.navKeys.partyId();
    if (!id)
        return std::nullopt;
    return QStringLiteral("/parties/") + QString::number(*id) + QStringLiteral("/ledger");
}

} // namespace tarsin
