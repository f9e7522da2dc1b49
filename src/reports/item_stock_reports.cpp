/*
 * Builds five item and stock reports from the database: two stock summaries, stock detail, low
 * stock and item detail. itemStockReportDefinitions ties each report id to a builder that runs
 * load functions on a connection and lays the result out as a ReportTable; runStockSummary does
 * both steps in one pass. The detail reports need a chosen item and return a table holding only a
 * prompt without one. Stock is carried in thousandths of a unit and money in paise, both as
 * integers. Periods are half-open: fromMillis is inside, toMillis is outside.
 */
#include "reports/item_stock_reports.h"

#include "database/sql_cursor.h"
#include "reports/report_builder.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"

namespace tarsin {

namespace {

ReportColumn column(const char *label, ReportColumnType type)
{
    return {QString::fromUtf8(label), type};
}

// Gives 0 for NULL and for any value not held as a 64-bit integer, so a caller that must tell NULL
// from a stored 0 has to test for NULL first, as loadItemProfile does for the threshold.
std::int64_t intOf(const SqlValue &value)
{
    const auto *number = std::get_if<std::int64_t>(&value);
    return number ? *number : 0;
}

// NULL, like any non-text value, becomes nullopt, while a stored empty string stays a present,
// empty text.
std::optional<QString> optText(const SqlValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

// Absent text gives an empty cell rather than a cell holding an empty string.
ReportCell textCell(const std::optional<QString> &text)
{
    return text ? ReportCell(*text) : ReportCell();
}

// A type outside these four is shown exactly as stored, so a new movement type still appears in
// the reports, only without a proper label.
QString movementLabel(const QString &type)
{
    if (type == QLatin1StringView("sale"))
        return QStringLiteral("Sale");
    if (type == QLatin1StringView("purchase"))
        return QStringLiteral("Purchase");
    if (type == QLatin1StringView("adjustment"))
        return QStringLiteral("Adjustment");
    if (type == QLatin1StringView("opening"))
        return QStringLiteral("Opening");
    return type;
}

// Stock at the start of the period: the item's opening stock plus the signed movements dated
// before fromMillis. With 10000 at opening and earlier movements of +5000 and -2000, it gives
// 13000. The ledger must therefore hold the movements from before the period too.
std::int64_t balanceBefore(const ItemStockLedger &ledger, std::int64_t fromMillis)
{
    std::int64_t balance = ledger.openingStockMilli;
    for (const StockLedgerMovement &movement : ledger.movements) {
        if (movement.createdAt < fromMillis)
            balance += movement.baseQuantityMilli;
    }
    return balance;
}

// offersItem is true for the reports whose builder reads the item filter, and false for those that
// cover all items.
ReportDefinition itemDefinition(const char *id, const char *title, ReportBuilder builder,
                                bool offersItem)
{
    ReportDefinition definition;
    definition.id = QString::fromUtf8(id);
    definition.title = QString::fromUtf8(title);
    definition.group = ReportGroup::itemStock;
    definition.builder = std::move(builder);
    definition.offersItemFilter = offersItem;
    return definition;
}

} // namespace

// Quantity in thousandths times price per whole unit, brought back to paise. Adding 500 before the
// division rounds a positive half up: 1500 at 333 paise is 499500, plus 500 is 500000, so 500
// paise for an exact 499.5. The product is formed before dividing, so it has to fit in 64 bits.
std::int64_t stockValuePaise(std::int64_t quantityMilli, std::int64_t pricePaise)
{
    return (quantityMilli * pricePaise + 500) / 1000;
}

// Lists items strictly below their threshold, so one standing exactly at it is left out, as are
// services and items whose threshold is NULL or 0. The largest shortage comes first. It compares
// today's stock; no period enters the query.
std::vector<LowStockRow> loadLowStockRows(Connection &c)
{
    std::vector<LowStockRow> rows;
    forEachRow(
        c,
        QStringLiteral(
            "SELECT name, unit, current_stock_milli, low_stock_threshold_milli, "
            "purchase_price_paise FROM items WHERE deleted_at IS NULL AND is_service = 0 "
            "AND low_stock_threshold_milli > 0 "
            "AND current_stock_milli < low_stock_threshold_milli "
            "ORDER BY low_stock_threshold_milli - current_stock_milli DESC"),
        {}, [&](const SqlCursor &r) {
            rows.push_back({r.textAt(0), r.optTextAt(1), r.intAt(2), r.intAt(3), r.intAt(4)});
        });
    return rows;
}

// Gives nullopt for an unknown or deleted item. Cells are read by position, so the column order in
// the SELECT and the indexes below must change together.
std::optional<ItemProfile> loadItemProfile(Connection &c, std::int64_t itemId)
{
    const std::optional<SqlRow> r =
        c.queryOne(QStringLiteral("SELECT name, unit, hsn_code, tax_rate_bps, current_stock_milli, "
                                  "opening_stock_milli, purchase_price_paise, sale_price_paise, "
                                  "low_stock_threshold_milli, is_service FROM items "
                                  "WHERE id = ? AND deleted_at IS NULL"),
                   {itemId});
    if (!r)
        return std::nullopt;
    ItemProfile profile;
    // std::get throws if the name is not text, unlike the tolerant helpers used for the other
    // columns.
    profile.name = std::get<QString>(r->at(0));
    profile.unit = optText(r->at(1));
    profile.hsnCode = optText(r->at(2));
    profile.taxRateBps = intOf(r->at(3));
    profile.currentStockMilli = intOf(r->at(4));
    profile.openingStockMilli = intOf(r->at(5));
    profile.purchasePricePaise = intOf(r->at(6));
    profile.salePricePaise = intOf(r->at(7));
    // NULL leaves the threshold unset, whereas a stored 0 is kept as 0; intOf alone would merge
    // the two.
    if (!isNull(r->at(8)))
        profile.lowStockThresholdMilli = intOf(r->at(8));
    profile.isService = intOf(r->at(9)) != 0;
    return profile;
}

// Loads every movement before toMillis, including those before the period starts, because the
// opening balance is worked out from them. What happened from toMillis on is kept as a single sum,
// used only to check against current stock.
ItemStockLedger loadItemStockLedger(Connection &c, std::int64_t itemId, std::int64_t toMillis)
{
    ItemStockLedger ledger;
    const std::optional<SqlRow> item = c.queryOne(
        QStringLiteral("SELECT uuid, name, opening_stock_milli, current_stock_milli FROM items "
                       "WHERE id = ? AND deleted_at IS NULL"),
        {itemId});
    // A missing item still gives a ledger, with a placeholder name and no movements, so the stock
    // detail report shows its Opening and Closing rows instead of failing.
    if (!item) {
        ledger.itemName = QStringLiteral("(deleted)");
        return ledger;
    }
    // Movements refer to the item by uuid, not by its numeric id, so this row has to be read
    // before they can be queried.
    const QString uuid = std::get<QString>(item->at(0));
    ledger.itemName = std::get<QString>(item->at(1));
    ledger.openingStockMilli = intOf(item->at(2));
    ledger.currentStockMilli = intOf(item->at(3));
    // Running balances follow this order; the id settles ties between movements with the same
    // timestamp, so the rows come out the same on each run.
    forEachRow(c,
               QStringLiteral("SELECT created_at, movement_type, base_quantity_milli "
                              "FROM stock_movements WHERE item_uuid = ? AND deleted_at IS NULL "
                              "AND created_at < ? ORDER BY created_at, id"),
               {uuid, toMillis}, [&](const SqlCursor &r) {
                   ledger.movements.push_back({r.intAt(0), r.textAt(1), r.intAt(2)});
               });
    // Same filter as above with the time test reversed, so a movement falls in the list or in this
    // sum, never in both. SUM over no rows is NULL, which IFNULL turns into 0.
    ledger.laterQuantityMilli = intOf(c.queryValue(
        QStringLiteral("SELECT IFNULL(SUM(base_quantity_milli), 0) FROM stock_movements "
                       "WHERE item_uuid = ? AND deleted_at IS NULL AND created_at >= ?"),
        {uuid, toMillis}));
    return ledger;
}

// Totals the item's bill lines dated within the period. Returned quantities are subtracted, so
// 5000 sold and 2000 returned gives 3000; line totals are summed as stored. Other invoice types
// match no CASE branch, yield NULL and are skipped by SUM.
ItemTradeTotals loadItemTradeTotals(Connection &c, std::int64_t itemId, std::int64_t fromMillis,
                                    std::int64_t toMillis)
{
    // The values bind in the order of the question marks: the two dates in the join come before
    // the item id in the WHERE clause, though the id is the first argument of the function.
    const std::optional<SqlRow> r = c.queryOne(
        QStringLiteral("SELECT "
                       "IFNULL(SUM(CASE i.invoice_type WHEN 'sales' THEN l.base_quantity_milli "
                       "WHEN 'sales_return' THEN -l.base_quantity_milli END), 0), "
                       "IFNULL(SUM(CASE WHEN i.invoice_type IN ('sales', 'sales_return') "
                       "THEN l.line_total_paise END), 0), "
                       "IFNULL(SUM(CASE i.invoice_type WHEN 'purchase' THEN l.base_quantity_milli "
                       "WHEN 'purchase_return' THEN -l.base_quantity_milli END), 0), "
                       "IFNULL(SUM(CASE WHEN i.invoice_type IN ('purchase', 'purchase_return') "
                       "THEN l.line_total_paise END), 0) FROM invoice_lines l "
                       "JOIN invoices i ON i.id = l.invoice_id AND i.deleted_at IS NULL "
                       "AND i.invoice_date >= ? AND i.invoice_date < ? "
                       "WHERE l.item_id = ? AND l.deleted_at IS NULL"),
        {fromMillis, toMillis, itemId});
    ItemTradeTotals totals;
    if (r) {
        totals.soldQuantityMilli = intOf(r->at(0));
        totals.saleAmountPaise = intOf(r->at(1));
        totals.purchasedQuantityMilli = intOf(r->at(2));
        totals.purchaseAmountPaise = intOf(r->at(3));
    }
    return totals;
}

// Stands in for a report that cannot run yet: no rows, one column, and the message to the user in
// the note.
ReportTable emptyReportTable(const QString &title, const QString &note)
{
    ReportTable table;
    table.title = title;
    table.note = note;
    table.columns = {column("Label", ReportColumnType::text)};
    return table;
}

// Values today's stock at the sale or the purchase price. The query has no date condition, so the
// period in the note does not change the figures.
ReportTable runStockSummary(Connection &c, const QString &note, bool atSaleValue)
{
    using T = ReportColumnType;
    ReportTable table;
    table.title = atSaleValue ? QStringLiteral("Stock summary (sale value)")
                              : QStringLiteral("Stock summary");
    table.note = note;
    table.columns = {column("Item", T::text),         column("Category", T::text),
                     column("Qty", T::quantityMilli), column("Unit", T::text),
                     column("Rate", T::moneyPaise),   column("Value", T::moneyPaise)};
    std::int64_t quantity = 0;
    // Stays unset until a priced row is met, which keeps "nothing has a price" apart from a total
    // of 0.
    std::optional<std::int64_t> value;
    forEachRow(
        c,
        QStringLiteral(
            "SELECT it.id, it.name, it.unit, it.current_stock_milli, it.purchase_price_paise, "
            "it.sale_price_paise, ic.name FROM items it "
            "LEFT JOIN item_categories ic ON ic.uuid = it.category_uuid AND ic.deleted_at IS NULL "
            "WHERE it.deleted_at IS NULL AND it.is_service = 0 ORDER BY it.name"),
        {}, [&](const SqlCursor &r) {
            const std::int64_t stock = r.intAt(3);
            // Items with no stock are left out, but negative stock is listed and lowers the
            // totals.
            if (stock == 0)
                return;
            const std::int64_t rate = atSaleValue ? r.intAt(5) : r.intAt(4);
            // This reference is good only within this call, since the next row may make the vector
            // reallocate.
            ReportRow &out = table.rows.emplace_back();
            out.cells.reserve(table.columns.size());
            out.cells.emplace_back(r.textAt(1));
            // The LEFT JOIN keeps items whose category is missing or deleted; their category name
            // is then NULL and is shown as empty text.
            out.cells.emplace_back(r.isNull(6) ? QString() : r.textAt(6));
            out.cells.emplace_back(stock);
            out.cells.push_back(textCell(r.optTextAt(2)));
            // Without a positive price, rate and value stay blank and the item adds nothing to the
            // total value, though its quantity still counts.
            if (rate > 0) {
                const std::int64_t rowValue = stockValuePaise(stock, rate);
                out.cells.emplace_back(rate);
                out.cells.emplace_back(rowValue);
                value = value.value_or(0) + rowValue;
            } else {
                out.cells.emplace_back();
                out.cells.emplace_back();
            }
            // The item id goes into the row's keys, not into a visible cell.
            out.navKeys = itemRowKeys(r.intAt(0));
            // Adds up quantities whatever their unit, so pieces and kilograms end up in one
            // figure.
            quantity += stock;
        });
    if (!table.rows.empty())
        table.totals =
            ReportRow{{QStringLiteral("Total"), {}, quantity, {}, {}, cellOpt(value)}, {}};
    return table;
}

// Keeps the order of the rows it is given. Gap is the quantity missing to reach the threshold:
// 10000 against a stock of 4000 gives 6000. Value is that of the stock on hand at purchase price,
// not the cost of filling the gap.
ReportTable buildLowStockTable(const std::vector<LowStockRow> &rows, const QString &note)
{
    using T = ReportColumnType;
    ReportTable table;
    table.title = QStringLiteral("Low stock summary");
    table.note = note;
    table.columns = {column("Item", T::text),
                     column("Unit", T::text),
                     column("Current", T::quantityMilli),
                     column("Threshold", T::quantityMilli),
                     column("Gap", T::quantityMilli),
                     column("Value", T::moneyPaise)};
    std::int64_t gaps = 0;
    std::optional<std::int64_t> value;
    for (const LowStockRow &row : rows) {
        const std::int64_t gap = row.thresholdMilli - row.currentStockMilli;
        ReportCell valueCell;
        if (row.purchasePricePaise > 0) {
            const std::int64_t rowValue =
                stockValuePaise(row.currentStockMilli, row.purchasePricePaise);
            valueCell = rowValue;
            value = value.value_or(0) + rowValue;
        }
        table.rows.push_back(ReportRow{{row.itemName, textCell(row.unit), row.currentStockMilli,
                                        row.thresholdMilli, gap, valueCell},
                                       {}});
        gaps += gap;
    }
    if (!table.rows.empty())
        table.totals = ReportRow{{QStringLiteral("Total"), {}, {}, {}, gaps, cellOpt(value)}, {}};
    return table;
}

// Runs the balance from the opening row through each movement of the period to the closing row,
// then checks the whole ledger against the item's current stock.
ReportTable buildStockDetailTable(const ItemStockLedger &ledger, std::int64_t fromMillis,
                                  std::int64_t toMillis, const QString &note)
{
    using T = ReportColumnType;
    ReportTable table;
    table.title = QStringLiteral("Stock detail — ") + ledger.itemName;
    table.note = note;
    table.columns = {column("Date", T::date), column("Type", T::text),
                     column("In", T::quantityMilli), column("Out", T::quantityMilli),
                     column("Balance", T::quantityMilli)};
    std::int64_t balance = balanceBefore(ledger, fromMillis);
    table.rows.push_back(ReportRow{{{}, QStringLiteral("Opening"), {}, {}, balance}, {}});
    // A second running sum beside balance: it starts from the item's opening stock and takes in
    // all loaded movements, also those the table does not show.
    std::int64_t loaded = ledger.openingStockMilli;
    for (const StockLedgerMovement &movement : ledger.movements) {
        // Must come before the range test, or movements from before the period would be missing
        // from the check.
        loaded += movement.baseQuantityMilli;
        if (movement.createdAt < fromMillis || movement.createdAt >= toMillis)
            continue;
        balance += movement.baseQuantityMilli;
        // The sign picks the column: -2000 shows as 2000 under Out. A movement of 0 leaves both
        // blank but still gets its row.
        const std::int64_t q = movement.baseQuantityMilli;
        // A movement of type "opening" counts towards the balance like the others, but its date
        // cell is left blank.
        const bool opening = movement.movementType == QLatin1StringView("opening");
        table.rows.push_back(
            ReportRow{{opening ? ReportCell() : ReportCell(movement.createdAt),
                       movementLabel(movement.movementType), q > 0 ? ReportCell(q) : ReportCell(),
                       q < 0 ? ReportCell(-q) : ReportCell(), balance},
                      {}});
    }
    table.rows.push_back(ReportRow{{{}, QStringLiteral("Closing"), {}, {}, balance}, {}});
    // Movements after the period are part of today's stock, so they count in the check.
    const std::int64_t expected = loaded + ledger.laterQuantityMilli;
    // With 10000 at opening, +5000 and -2000 loaded and -1000 later, 12000 is expected; any other
    // current stock adds a warning row. Its text sits in the Type column, and the closing balance
    // above it is left as computed.
    if (expected != ledger.currentStockMilli) {
        table.rows.push_back(
            ReportRow{{{},
                       QStringLiteral("⚠ Reconciled: ") + formatQuantity(expected) +
                           QStringLiteral(" ≠ current ") + formatQuantity(ledger.currentStockMilli),
                       {},
                       {},
                       {}},
                      {}});
    }
    return table;
}

// Lays out profile, ledger and trade totals as label and value pairs, all of them formatted text,
// so numbers must be formatted before they are added. movements must reach back before fromMillis
// for the opening balance to be right.
ReportTable buildItemDetailTable(const std::vector<StockLedgerMovement> &movements,
                                 const std::optional<ItemProfile> &profile,
                                 const ItemTradeTotals &totals, std::int64_t fromMillis,
                                 std::int64_t toMillis, const QString &note)
{
    ReportTable table;
    table.note = note;
    table.columns = {column("Label", ReportColumnType::text),
                     column("Value", ReportColumnType::text)};
    // A missing item and a service both give a table with headings and no rows; whatever was
    // loaded for movements and totals is then ignored.
    if (!profile || profile->isService) {
        table.title = QStringLiteral("Item detail");
        return table;
    }
    table.title = QStringLiteral("Item detail — ") + profile->name;
    // Empty strings become empty cells, so a call with only a label makes a section heading and a
    // call with neither makes a spacer row.
    const auto add = [&table](const QString &label, const QString &value) {
        table.rows.push_back(ReportRow{{label.isEmpty() ? ReportCell() : ReportCell(label),
                                        value.isEmpty() ? ReportCell() : ReportCell(value)},
                                       {}});
    };
    const auto qty = [](std::int64_t milli) { return formatQuantity(milli); };
    add(QStringLiteral("Item profile"), {});
    add(QStringLiteral("Name"), profile->name);
    if (profile->unit)
        add(QStringLiteral("Unit"), *profile->unit);
    if (profile->hsnCode)
        add(QStringLiteral("HSN/SAC"), *profile->hsnCode);
    add(QStringLiteral("Tax rate"),
        formatReportCell(ReportColumnType::percentBps, profile->taxRateBps));
    add(QStringLiteral("Opening stock"), qty(profile->openingStockMilli));
    add(QStringLiteral("Current stock"), qty(profile->currentStockMilli));
    if (profile->lowStockThresholdMilli && *profile->lowStockThresholdMilli > 0)
        add(QStringLiteral("Low stock threshold"), qty(*profile->lowStockThresholdMilli));
    if (profile->purchasePricePaise > 0)
        add(QStringLiteral("Purchase price"), formatMoney(profile->purchasePricePaise));
    if (profile->salePricePaise > 0)
        add(QStringLiteral("Sale price"), formatMoney(profile->salePricePaise));
    add({}, {});
    add(QStringLiteral("Movement ledger"), {});
    // The same sum as balanceBefore, done here because this function receives the movements
    // without their ledger.
    std::int64_t balance = profile->openingStockMilli;
    for (const StockLedgerMovement &movement : movements) {
        if (movement.createdAt < fromMillis)
            balance += movement.baseQuantityMilli;
    }
    add({}, QStringLiteral("Opening → ") + qty(balance));
    for (const StockLedgerMovement &movement : movements) {
        if (movement.createdAt < fromMillis || movement.createdAt >= toMillis)
            continue;
        balance += movement.baseQuantityMilli;
        // The value beside each movement is the balance after it, not the quantity moved.
        add(formatIstDate(movement.createdAt) + QStringLiteral("  ") +
                movementLabel(movement.movementType),
            qty(balance));
    }
    add({}, QStringLiteral("Closing → ") + qty(balance));
    add({}, {});
    add(QStringLiteral("Sale / Purchase totals"), {});
    // The pair is hidden only when both figures are 0; a quantity that nets to 0 against returns
    // still shows if an amount remains.
    if (totals.soldQuantityMilli != 0 || totals.saleAmountPaise != 0) {
        add(QStringLiteral("Sold qty"), qty(totals.soldQuantityMilli));
        add(QStringLiteral("Sale amount"), formatMoney(totals.saleAmountPaise));
    }
    if (totals.purchasedQuantityMilli != 0 || totals.purchaseAmountPaise != 0) {
        add(QStringLiteral("Purchased qty"), qty(totals.purchasedQuantityMilli));
        add(QStringLiteral("Purchase amount"), formatMoney(totals.purchaseAmountPaise));
    }
    return table;
}

std::vector<ReportDefinition> itemStockReportDefinitions()
{
    // Both summaries share this builder. The flag is captured by value because the builder
    // outlives this call and its parameter.
    const auto summary = [](bool atSaleValue) {
        return workerBuilder([atSaleValue](Connection &c, const ReportFilters &f) {
            return runStockSummary(c, reportPeriodText(f), atSaleValue);
        });
    };
    return {
        itemDefinition("stock-summary", "Stock summary", summary(false), false),
        itemDefinition("stock-summary-sale-value", "Stock summary (sale value)", summary(true),
                       false),
        itemDefinition("stock-detail", "Stock detail",
                       workerBuilder([](Connection &c, const ReportFilters &f) {
                           // Checked before the item id is dereferenced; no query is made in this
                           // case.
                           if (!f.itemId)
                               return emptyReportTable(QStringLiteral("Stock detail"),
                                                       QStringLiteral("Select an item to view "
                                                                      "movements"));
                           return buildStockDetailTable(
                               loadItemStockLedger(c, *f.itemId, f.range.toMillis),
                               f.range.fromMillis, f.range.toMillis, reportPeriodText(f));
                       }),
                       true),
        itemDefinition("low-stock", "Low stock summary",
                       workerBuilder([](Connection &c, const ReportFilters &f) {
                           return buildLowStockTable(loadLowStockRows(c), reportPeriodText(f));
                       }),
                       false),
        itemDefinition(
            "item-detail", "Item detail", workerBuilder([](Connection &c, const ReportFilters &f) {
                if (!f.itemId)
                    return emptyReportTable(QStringLiteral("Item detail"),
                                            QStringLiteral("Select an item"));
                // The profile decides whether the ledger is worth loading: for an unknown or
                // deleted item the movements stay empty and the table shows only its title, note
                // and headings.
                const std::optional<ItemProfile> profile = loadItemProfile(c, *f.itemId);
                std::vector<StockLedgerMovement> movements;
                if (profile)
                    movements = loadItemStockLedger(c, *f.itemId, f.range.toMillis).movements;
                const ItemTradeTotals totals =
                    loadItemTradeTotals(c, *f.itemId, f.range.fromMillis, f.range.toMillis);
                return buildItemDetailTable(movements, profile, totals, f.range.fromMillis,
                                            f.range.toMillis, reportPeriodText(f));
            }),
            true),
    };
}

} // namespace tarsin
