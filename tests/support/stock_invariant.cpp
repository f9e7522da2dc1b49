/*
 * Recomputes stock figures from the detail rows with SQL and compares them with the stored totals,
 * giving one readable line per mismatch. The checks only read. The Connection overloads do the
 * work; the AppDatabase overloads run them through the database's own run() and wait for the
 * result.
 */
#include "support/stock_invariant.h"

#include "database/app_database.h"
#include "support/wait.h"

namespace tarsin::test {

QStringList stockInvariantViolations(Connection &connection)
{
    QStringList violations;
    // Deleted movements are left out of the sum, and COALESCE turns the NULL of an item without
    // movements into 0. Items are not filtered by any hidden or deleted mark, only services are
    // skipped.
    const auto items = connection.query(QStringLiteral(
        "SELECT i.id AS id, i.name AS name, i.opening_stock_milli AS opening, "
        "i.current_stock_milli AS current, COALESCE((SELECT SUM(m.base_quantity_milli) FROM "
        "stock_movements m WHERE m.item_uuid = i.uuid AND m.deleted_at IS NULL), 0) AS moved "
        "FROM items i WHERE i.is_service = 0 ORDER BY i.id"));
    for (const SqlRow &row : items) {
        // Movements are signed: an opening of 42000 with movements of -3000 and 20000 must give a
        // current stock of 59000.
        const std::int64_t expected = row.intValue(u"opening") + row.intValue(u"moved");
        if (row.intValue(u"current") != expected) {
            violations.append(QStringLiteral("item %1 \"%2\": current %3, opening + movements %4")
                                  .arg(row.intValue(u"id"))
                                  .arg(row.text(u"name"))
                                  .arg(row.intValue(u"current"))
                                  .arg(expected));
        }
    }
    // A batch has no opening figure, so its movements alone must add up to its quantity. Deleted
    // batches are not checked.
    const auto batches = connection.query(QStringLiteral(
        "SELECT b.id AS id, b.batch_no AS no, b.qty_milli AS qty, COALESCE((SELECT "
        "SUM(m.base_quantity_milli) FROM stock_movements m WHERE m.batch_uuid = b.uuid AND "
        "m.deleted_at IS NULL), 0) AS moved FROM item_batches b WHERE b.deleted_at IS NULL ORDER "
        "BY b.id"));
    for (const SqlRow &row : batches) {
        if (row.intValue(u"qty") != row.intValue(u"moved")) {
            violations.append(QStringLiteral("batch %1 \"%2\": qty %3, movements %4")
                                  .arg(row.intValue(u"id"))
                                  .arg(row.text(u"no"))
                                  .arg(row.intValue(u"qty"))
                                  .arg(row.intValue(u"moved")));
        }
    }
    return violations;
}

QStringList serialInvariantViolations(Connection &connection)
{
    QStringList violations;
    const auto items = connection.query(QStringLiteral(
        "SELECT i.id AS id, i.name AS name, i.current_stock_milli AS current, (SELECT COUNT(*) "
        "FROM item_serials s WHERE s.item_id = i.id AND s.status = 'in_stock' AND s.deleted_at IS "
        "NULL) AS units FROM items i WHERE i.track_serials = 1 AND i.is_service = 0 ORDER BY "
        "i.id"));
    for (const SqlRow &row : items) {
        // Stock is in thousandths and a serial stands for one whole unit, so three serials in
        // stock need a current stock of 3000.
        if (row.intValue(u"current") != 1000 * row.intValue(u"units")) {
            violations.append(QStringLiteral("item %1 \"%2\": current %3, %4 serial(s) in stock")
                                  .arg(row.intValue(u"id"))
                                  .arg(row.text(u"name"))
                                  .arg(row.intValue(u"current"))
                                  .arg(row.intValue(u"units")));
        }
    }
    // Serials without a source purchase pass. NOT EXISTS catches the three ways a link can fail:
    // the bill is absent, it is deleted, or it is not a purchase.
    const auto orphans = connection.query(QStringLiteral(
        "SELECT s.id AS id, s.serial_no AS no FROM item_serials s WHERE s.deleted_at IS NULL AND "
        "s.source_purchase_uuid IS NOT NULL AND NOT EXISTS (SELECT 1 FROM invoices p WHERE "
        "p.uuid = s.source_purchase_uuid AND p.invoice_type = 'purchase' AND p.deleted_at IS "
        "NULL) ORDER BY s.id"));
    for (const SqlRow &row : orphans) {
        violations.append(QStringLiteral("serial %1 \"%2\": its purchase is not live")
                              .arg(row.intValue(u"id"))
                              .arg(row.text(u"no")));
    }
    return violations;
}

QStringList stockInvariantViolations(AppDatabase &db)
{
    // The lambda's Connection argument selects the other overload, so this does not call itself.
    return await(db.run([](Connection &c) { return stockInvariantViolations(c); }));
}

QStringList serialInvariantViolations(AppDatabase &db)
{
    return await(db.run([](Connection &c) { return serialInvariantViolations(c); }));
}

} // namespace tarsin::test
