#pragma once

#include "money/money_input.h"
#include "shared/date_range.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QIODevice;

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tarsin {

class AppDatabase;
class Connection;

// The hub's groups, in the order it lists them.
enum class ReportGroup { transaction, profitability, party, itemStock, gst, expense };

QString reportGroupLabel(ReportGroup group);
QString reportGroupText(ReportGroup group);

// How a column's cells look on screen, in the PDF, in CSV and in XLSX.
enum class ReportColumnType { text, moneyPaise, quantityMilli, percentBps, date, integer };

QString reportColumnTypeText(ReportColumnType type);

struct ReportColumn
{
    QString label;
    ReportColumnType type = ReportColumnType::text;

    bool isNumeric() const
    {
        return type != ReportColumnType::text && type != ReportColumnType::date;
    }
};

// Absent, a text (text columns) or a whole number (every other type).
using ReportCell = std::variant<std::monostate, QString, std::int64_t>;

inline ReportCell cellText(const QString &text)
{
    return text;
}
inline ReportCell cellNumber(std::int64_t value)
{
    return value;
}
inline ReportCell cellOpt(std::optional<std::int64_t> value)
{
    return value ? ReportCell(*value) : ReportCell();
}

// What a row's action reads to find the bill, party, item or expense behind the row: one id
// and what it names, in 16 bytes, so a report of a million rows allocates nothing for them
// and holds little.
struct ReportRowKeys
{
    enum class Names : std::uint8_t { nothing, invoice, party, item, expense };

    std::int64_t id = 0;
    Names names = Names::nothing;
    std::uint8_t invoiceTypeCode = 0; // 1 + the stored type's place in reportInvoiceTypes()

    std::optional<std::int64_t> invoiceId() const { return idOf(Names::invoice); }
    // The bill's stored type ("sales", "purchase", …); empty for any other row.
    QString invoiceType() const;
    std::optional<std::int64_t> partyId() const { return idOf(Names::party); }
    std::optional<std::int64_t> itemId() const { return idOf(Names::item); }
    std::optional<std::int64_t> expenseId() const { return idOf(Names::expense); }

private:
    std::optional<std::int64_t> idOf(Names kind) const
    {
        return names == kind ? std::optional(id) : std::nullopt;
    }
};

// The stored types of bills a row's keys can name, in their codes' order.
const QStringList &reportInvoiceTypes();

ReportRowKeys invoiceRowKeys(std::int64_t invoiceId, const QString &invoiceType);

inline ReportRowKeys rowKeysNaming(ReportRowKeys::Names names, std::optional<std::int64_t> id)
{
    ReportRowKeys keys;
    if (id) {
        keys.id = *id;
        keys.names = names;
    }
    return keys;
}
inline ReportRowKeys partyRowKeys(std::optional<std::int64_t> partyId)
{
    return rowKeysNaming(ReportRowKeys::Names::party, partyId);
}
inline ReportRowKeys itemRowKeys(std::optional<std::int64_t> itemId)
{
    return rowKeysNaming(ReportRowKeys::Names::item, itemId);
}
inline ReportRowKeys expenseRowKeys(std::int64_t expenseId)
{
    return rowKeysNaming(ReportRowKeys::Names::expense, expenseId);
}

struct ReportRow
{
    std::vector<ReportCell> cells;
    ReportRowKeys navKeys; // read by row actions only
};

struct ReportTable
{
    QString title;
    std::vector<ReportColumn> columns;
    std::vector<ReportRow> rows;
    std::optional<ReportRow> totals;
    QString note;
    // What this run leaves for its report's extra exports (the GSTR-1 snapshot, the Summary's
    // period), so an export always writes the data of the table on screen.
    std::any exportData;

    bool isEmpty() const { return rows.empty(); }
};

struct ReportFilters
{
    DateRange range;
    std::optional<std::int64_t> partyId;
    std::optional<std::int64_t> itemId;
    std::optional<QString> status;
    std::optional<QString> invoiceType;
};

// A file an extra export made, for the screen to save into the folder the user picks.
struct ReportFile
{
    QString fileName;
    QByteArray bytes;
    // Set instead of the bytes for a file too large to hold in memory (a year's Tally file):
    // writes the file to the device on the database worker, reading as it goes.
    std::function<void(Connection &, QIODevice &)> stream;
    // Said after "Saved …": what the file holds that the user should know of.
    QString note = {};
};

// An export of one report beyond CSV, XLSX and PDF (the GST files). The action gets the
// table as shown; it completes with the file, with nothing when there is nothing to write,
// or fails with a message for the user.
struct ReportExport
{
    QString label;
    std::function<QFuture<std::optional<ReportFile>>(AppDatabase &, const ReportTable &,
                                                     const ReportFilters &)>
        action;
};

using ReportBuilder = std::function<QFuture<ReportTable>(AppDatabase &, const ReportFilters &)>;
// The route a tapped row opens, or nothing.
using ReportRowAction = std::function<std::optional<QString>(const ReportRow &)>;

struct ReportDefinition
{
    QString id;
    QString title;
    ReportGroup group = ReportGroup::transaction;
    ReportBuilder builder;
    bool offersPartyFilter = false;
    bool offersItemFilter = false;
    bool offersStatusFilter = false;
    bool offersTypeFilter = false;
    ReportRowAction rowAction;
    std::vector<ReportExport> extraExports;

    bool offersAnyFilter() const
    {
        return offersPartyFilter || offersItemFilter || offersStatusFilter || offersTypeFilter;
    }
};

// The cell as the screen and the PDF show it (money with "₹" and Indian grouping).
QString formatReportCell(ReportColumnType type, const ReportCell &value);
// The cell as CSV and XLSX text write it (money as plain rupees with two decimals).
QString formatReportCellForExport(ReportColumnType type, const ReportCell &value);
// The IST dates of the period's first and last day, "dd/MM/yyyy to dd/MM/yyyy".
QString reportPeriodText(const ReportFilters &filters);

// The route of the invoice or purchase bill behind a row of the transaction reports.
std::optional<QString> openInvoiceFromReportRow(const ReportRow &row);
// The ledger of the party behind a row of the party reports.
std::optional<QString> openPartyLedgerFromReportRow(const ReportRow &row);

} // namespace tarsin
