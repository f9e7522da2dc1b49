#pragma once

// Column reads written by hand over a bare sqlite3 statement, as a program without our record
// layer would write them: the baselines use them to build the same records the program does.

#include "database/tables/invoice_tables.h"
#include "database/tables/item_tables.h"
#include "reports/report_model.h"

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin::bench::raw {

inline QString text(sqlite3_stmt *st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                             sqlite3_column_bytes(st, i));
}

inline std::optional<QString> optText(sqlite3_stmt *st, int i)
{
    if (sqlite3_column_type(st, i) == SQLITE_NULL)
        return std::nullopt;
    return text(st, i);
}

inline std::int64_t integer(sqlite3_stmt *st, int i)
{
    return sqlite3_column_int64(st, i);
}

inline std::optional<std::int64_t> optInteger(sqlite3_stmt *st, int i)
{
    if (sqlite3_column_type(st, i) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(st, i);
}

inline void bindText(sqlite3_stmt *st, int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// One row of "SELECT * FROM invoices" on a file created by this program (columns in the
// order of the table's description).
inline Invoice invoice(sqlite3_stmt *st)
{
    Invoice r;
    r.createdAt = integer(st, 0);
    r.updatedAt = integer(st, 1);
    r.deletedAt = optInteger(st, 2);
    r.uuid = text(st, 3);
    r.id = integer(st, 4);
    r.invoiceType = text(st, 5);
    r.invoiceNumber = text(st, 6);
    r.partyId = optInteger(st, 7);
    r.partyUuid = optText(st, 8);
    r.invoiceDate = integer(st, 9);
    r.dueDate = optInteger(st, 10);
    r.placeOfSupplyStateCode = optText(st, 11);
    r.supplierBillNumber = optText(st, 12);
    r.supplierBillDate = optInteger(st, 13);
    r.isInterstate = integer(st, 14) != 0;
    r.subtotalPaise = integer(st, 15);
    r.cgstPaise = integer(st, 16);
    r.sgstPaise = integer(st, 17);
    r.igstPaise = integer(st, 18);
    r.cessPaise = integer(st, 19);
    r.discountPaise = integer(st, 20);
    r.roundOffPaise = integer(st, 21);
    r.totalPaise = integer(st, 22);
    r.paidPaise = integer(st, 23);
    r.status = text(st, 24);
    r.notes = optText(st, 25);
    return r;
}

// One row of "SELECT * FROM items" on a file created by this program.
inline Item item(sqlite3_stmt *st)
{
    Item r;
    r.createdAt = integer(st, 0);
    r.updatedAt = integer(st, 1);
    r.deletedAt = optInteger(st, 2);
    r.uuid = text(st, 3);
    r.id = integer(st, 4);
    r.name = text(st, 5);
    r.hsnCode = optText(st, 6);
    r.unit = text(st, 7);
    r.secondaryUnit = optText(st, 8);
    r.conversionFactorMilli = integer(st, 9);
    r.taxRateBps = integer(st, 10);
    r.cessRateBps = integer(st, 11);
    r.priceIsInclusive = integer(st, 12) != 0;
    r.salePricePaise = integer(st, 13);
    r.purchasePricePaise = integer(st, 14);
    r.openingStockMilli = integer(st, 15);
    r.currentStockMilli = integer(st, 16);
    r.lowStockThresholdMilli = integer(st, 17);
    r.isService = integer(st, 18) != 0;
    r.categoryUuid = optText(st, 19);
    r.barcode = optText(st, 20);
    r.wholesalePricePaise = optInteger(st, 21);
    r.wholesaleMinQtyMilli = optInteger(st, 22);
    r.trackBatches = integer(st, 23) != 0;
    r.trackSerials = integer(st, 24) != 0;
    r.imagePath = optText(st, 25);
    return r;
}

// Every row of a prepared, bound statement as one cell per column, texts as QStrings: the
// plainest way to the cells a report holds. Returns the rows added.
inline std::size_t stepIntoCells(sqlite3_stmt *st, std::vector<ReportRow> &rows)
{
    const std::size_t before = rows.size();
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ReportRow row;
        row.cells.reserve(std::size_t(columns));
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                row.cells.emplace_back();
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                row.cells.emplace_back(text(st, i));
                break;
            default:
                row.cells.emplace_back(std::int64_t(sqlite3_column_int64(st, i)));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows.size() - before;
}

} // namespace tarsin::bench::raw
