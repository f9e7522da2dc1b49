/*
 * Keeps the serial numbers of tracked items in step with their stock. checkSerialsFollowStock
 * guards a change to a saved bill by comparing the units its lines move with the serials able to
 * move with them. validateSerialCapture guards lines about to be written and asks for one serial
 * per unit, typed in on a purchase and picked on other types. Both only read, and report the first
 * problem by throwing SerialStockException with a message for the user. Quantities are in
 * thousandths, so a whole number of units is a multiple of 1000.
 */
#include "database/connection.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoice_kind_traits.h"
#include "invoicing/invoices_dao.h"
#include "items/item_serials_dao.h"
#include "shared/money_format.h"

#include <QSet>

#include <map>

namespace tarsin {

namespace {

struct LineItem
{
    // Shown when the items table has no row for the id. needsSerials then stays false, so such a
    // line is checked only if serials came with it.
    QString name = QStringLiteral("this item");
    bool needsSerials = false; // a live goods item that tracks serial numbers
};

QString quotedInvoicesDaoSerials(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

std::int64_t valueOr(const Value<std::int64_t> &v, std::int64_t fallback)
{
    return v.isPresent() ? v.value() : fallback;
}

// Looks up the items of the lines in one query. Each id is first entered with default values, so
// validateSerialCapture can use at() even for an item that is not found. The map also removes
// duplicates: lines for items 7, 3 and 7 give two placeholders, bound to 3 and 7.
std::map<std::int64_t, LineItem> itemsOfLines(Connection &connection,
                                              const std::vector<InvoiceLinesCompanion> &lines)
{
    std::map<std::int64_t, LineItem> items;
    for (const InvoiceLinesCompanion &line : lines) {
        if (line.itemId.isPresent() && line.itemId.value())
            items.emplace(*line.itemId.value(), LineItem{});
    }
    // Without this return, the query would be built with an empty IN list.
    if (items.empty())
        return items;
    QString marks;
    SqlArgs ids;
    for (const auto &entry : items) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        ids.emplace_back(static_cast<long long>(entry.first));
    }
    const auto rows = connection.query(
        QStringLiteral("SELECT id, name, (track_serials = 1 AND is_service = 0 AND deleted_at IS "
                       "NULL) AS needs FROM items WHERE id IN (") +
            marks + QLatin1Char(')'),
        ids);
    // A soft-deleted item still gets its real name here, but its needs flag is 0.
    for (const SqlRow &row : rows)
        items[row.intValue(u"id")] = {row.text(u"name"), row.intValue(u"needs") != 0};
    return items;
}

QString wholeUnitsMessage(const QString &name, std::int64_t qtyMilli)
{
    return QStringLiteral("Serial-tracked ") + name +
           QStringLiteral(" must be in whole units — the quantity ") + formatQuantity(qtyMilli) +
           QStringLiteral(" is not a whole number of units.");
}

// The serials of one item that a change of a saved bill moves: a sale's own units, a
// purchase's own units, or for a note (which records none) any units of the right status.
struct MovableSerials
{
    QString condition; // over item_serials, after "item_id = ? AND "
    SqlArgs args;
    const char *state; // how the user reads those units
};

// Picks the filter that counts the serials a change can move. Edit and Delete look for units in
// the state the saved bill left them in, and Restore for the state that undoing it left them in.
// For a sale of 3 units, an edit needs 3 serials carrying its uuid and marked sold, while a
// restore needs 3 carrying its uuid and in stock. The args must follow the order of the
// placeholders in the condition.
MovableSerials movableSerials(const Invoice &invoice, InvoiceKind kind, bool restoring)
{
    const QString live = QStringLiteral("deleted_at IS NULL AND ");
    switch (kind) {
    case InvoiceKind::Sale:
        return {live + QStringLiteral("sale_invoice_uuid = ? AND status = ?"),
                {invoice.uuid, restoring ? ItemSerialsDao::kInStock : ItemSerialsDao::kSold},
                restoring ? "still in stock for it" : "still sold on it"};
    case InvoiceKind::Purchase:
        // Matching the bill's own deletion time leaves out serials that an earlier edit
        // soft-deleted, since those carry the time of that edit.
        if (restoring) {
            return {QStringLiteral("deleted_at = ? AND source_purchase_uuid = ?"),
                    {invoice.deletedAt.value_or(0), invoice.uuid},
                    "deleted with it"};
        }
        // Status is not part of this count. rewritePurchase refuses serials that have left stock
        // before it calls this check.
        return {
            live + QStringLiteral("source_purchase_uuid = ?"), {invoice.uuid}, "recorded on it"};
    // A sales return brought units into stock, so undoing it needs units in stock and restoring it
    // needs sold ones. The purchase return below is the mirror image, with returned units in place
    // of sold ones.
    case InvoiceKind::SalesReturn:
        return {live + QStringLiteral("status = ?"),
                {restoring ? ItemSerialsDao::kSold : ItemSerialsDao::kInStock},
                restoring ? "sold" : "in stock"};
    case InvoiceKind::PurchaseReturn:
        return {live + QStringLiteral("status = ?"),
                {restoring ? ItemSerialsDao::kInStock : ItemSerialsDao::kReturned},
                restoring ? "in stock" : "returned"};
    }
    return {};
}

} // namespace

// Works in two passes: the first adds up the units per tracked item, the second compares each
// total with the count of movable serials. Summing first matters when an item is on several lines:
// with 4 serials available, lines of 2 and 3 units would each pass alone, but together they need
// 5. The first short item in line order is the one reported.
void InvoicesDao::checkSerialsFollowStock(const Invoice &invoice, const InvoiceKindTraits &traits,
                                          const std::vector<InvoiceLine> &lines,
                                          SavedBillChange change)
{
    // Per item, in line order: its name when it tracks serials (hidden items too, since
    // undoing and restoring reach their stock) and the units its lines move.
    std::vector<std::int64_t> order;
    std::map<std::int64_t, std::optional<QString>> tracked;
    std::map<std::int64_t, std::int64_t> units;
    for (const InvoiceLine &line : lines) {
        const std::int64_t qty = lineStockQuantityMilli(line.baseQuantityMilli, line.quantityMilli);
        if (!line.itemId || qty == 0)
            continue;
        const std::int64_t itemId = *line.itemId;
        if (!tracked.count(itemId)) {
            order.push_back(itemId);
            const auto row = connection().queryOne(
                QStringLiteral("SELECT name FROM items WHERE id = ? AND track_serials = 1 AND "
                               "is_service = 0"),
                {itemId});
            // An untracked item is stored as nullopt, so further lines of it skip the query as
            // well.
            tracked[itemId] = row ? std::optional<QString>(row->text(u"name")) : std::nullopt;
        }
        if (!tracked[itemId])
            continue;
        // A quantity of 3000 is 3 units and passes; 2500 leaves a remainder of 500 and is refused,
        // because half a unit cannot carry a serial.
        if (qty < 0 || qty % 1000 != 0)
            throw SerialStockException(
                wholeUnitsMessage(quotedInvoicesDaoSerials(*tracked[itemId]), qty));
        units[itemId] += qty / 1000;
    }

    const bool restoring = change == SavedBillChange::Restore;
    const MovableSerials movable = movableSerials(invoice, traits.kind, restoring);
    for (const std::int64_t itemId : order) {
        if (!tracked[itemId])
            continue;
        // The item id goes first because its placeholder comes before those in the movable
        // condition.
        SqlArgs args{itemId};
        args.insert(args.end(), movable.args.begin(), movable.args.end());
        const SqlValue n = connection().queryValue(
            QStringLiteral("SELECT COUNT(*) FROM item_serials WHERE item_id = ? AND ") +
                movable.condition,
            args);
        // A result that is not an integer counts as no serials available, which leads to a refusal
        // instead of a pass.
        const auto *found = std::get_if<std::int64_t>(&n);
        const std::int64_t available = found ? *found : 0;
        const std::int64_t needed = units[itemId];
        // Having more serials than needed is fine: for a return note the count covers all units of
        // the item in the right status, not just those of the note.
        if (available >= needed)
            continue;
        const char *verb = change == SavedBillChange::Delete ? "delete"
                           : restoring                       ? "restore"
                                                             : "edit";
        throw SerialStockException(
            QStringLiteral("Cannot ") + QLatin1StringView(verb) + QStringLiteral(" this ") +
            traits.documentWord.toString() + QStringLiteral(" — only ") +
            QString::number(available) + QStringLiteral(" of the ") + QString::number(needed) +
            QStringLiteral(" serial(s) of ") + quotedInvoicesDaoSerials(*tracked[itemId]) +
            QStringLiteral(" it needs are ") + QLatin1StringView(movable.state) + QLatin1Char('.'));
    }
}

// Checks each line with the selection at the same index and throws at the first problem. A
// purchase goes through the typed numbers, and the other types through the picked uuids. When a
// purchase is edited, this must run after its old serials are removed, or its own numbers would
// count as already existing.
void InvoicesDao::validateSerialCapture(
    const QString &invoiceType, const std::vector<InvoiceLinesCompanion> &lines,
    const std::vector<std::optional<LineSerialSelection>> &serials)
{
    const std::map<std::int64_t, LineItem> items = itemsOfLines(connection(), lines);
    const bool captures = invoiceType == QLatin1StringView("purchase");
    const bool sells = invoiceType == QLatin1StringView("sales");
    const bool returnsSale = invoiceType == QLatin1StringView("sales_return");
    ItemSerialsDao dao(connection());
    // Typed numbers are compared within one item across all its lines, so two different items may
    // share a number. Picked uuids are compared across the whole bill.
    std::map<std::int64_t, QSet<QString>> typedPerItem;
    QSet<QString> pickedInBill;

    for (std::size_t j = 0; j < lines.size(); ++j) {
        const InvoiceLinesCompanion &line = lines[j];
        if (!line.itemId.isPresent() || !line.itemId.value())
            continue;
        const std::int64_t itemId = *line.itemId.value();
        const LineItem &item = items.at(itemId);
        std::optional<LineSerialSelection> selection = sideInputAt(serials, j);
        // An empty selection is treated like none, so an untracked line that carries one is
        // skipped below.
        if (selection && selection->isEmpty())
            selection.reset();
        const std::int64_t qty = lineStockQuantityMilli(valueOr(line.baseQuantityMilli, 0),
                                                        valueOr(line.quantityMilli, 0));
        // A tracked unit that moves without its serial could be sold a second time, so a
        // tracked line is checked even when nothing was picked.
        if (!selection && !(item.needsSerials && qty != 0))
            continue;
        const QString name = quotedInvoicesDaoSerials(item.name);
        // A zero quantity gets this far only when serials were given with it, and it is refused
        // because there is no unit for them to belong to.
        if (qty <= 0 || qty % 1000 != 0)
            throw SerialStockException(wholeUnitsMessage(name, qty));
        const std::int64_t units = qty / 1000;

        if (captures) {
            QStringList typed;
            // Trimming comes before the comparisons, so "A1" and "A1 " count as the same number
            // and a number made only of spaces counts as blank. A tracked line without a selection
            // gives an empty list, which the count check below refuses.
            for (const QString &number : selection ? selection->serialNumbers : QStringList())
                typed.append(number.trimmed());
            if (typed.contains(QString())) {
                throw SerialStockException(
                    QStringLiteral("A blank serial number was entered for ") + name +
                    QLatin1Char('.'));
            }
            if (typed.size() != units) {
                throw SerialStockException(
                    QStringLiteral("Captured ") + QString::number(typed.size()) +
                    QStringLiteral(" serial(s) for ") + name +
                    QStringLiteral(" but the quantity is ") + QString::number(units) +
                    QStringLiteral(" unit(s) — one serial per unit is required."));
            }
            QSet<QString> &seen = typedPerItem[itemId];
            for (const QString &number : typed) {
                if (seen.contains(number)) {
                    throw SerialStockException(
                        QStringLiteral("Serial ") + quotedInvoicesDaoSerials(number) +
                        QStringLiteral(" is entered twice for ") + name + QLatin1Char('.'));
                }
                seen.insert(number);
                if (dao.findSerialByNumber(itemId, number)) {
                    throw SerialStockException(
                        QStringLiteral("Serial ") + quotedInvoicesDaoSerials(number) +
                        QStringLiteral(" already exists for ") + name + QLatin1Char('.'));
                }
            }
            // A purchase line is finished here; the stock and pick checks below concern units that
            // already exist.
            continue;
        }

        if (sells) {
            // A shortage is reported first, since re-picking could not cure it. Each line is
            // compared with the full stock on its own; with 3 in stock, two lines of 2 units both
            // pass here, but they cannot find 4 different in-stock serials in the pick check
            // below.
            const std::int64_t inStock = dao.countInStock(itemId);
            if (inStock < units) {
                throw SerialStockException(
                    QStringLiteral("Only ") + QString::number(inStock) +
                    QStringLiteral(" serial(s) in stock for ") + name +
                    QStringLiteral(" — cannot sell ") + QString::number(units) +
                    QStringLiteral(". A serialized sale needs one in-stock serial per unit."));
            }
        }
        const QStringList picked = selection ? selection->pickedUuids : QStringList();
        if (picked.size() != units) {
            throw SerialStockException(
                QStringLiteral("Selected ") + QString::number(picked.size()) +
                QStringLiteral(" serial(s) for ") + name + QStringLiteral(" but the quantity is ") +
                QString::number(units) +
                QStringLiteral(" unit(s) — one serial per unit is required."));
        }
        // A sales return takes back units that were sold; every other type that reaches this point
        // draws on units in stock.
        const QString wanted = returnsSale ? ItemSerialsDao::kSold : ItemSerialsDao::kInStock;
        for (const QString &uuid : picked) {
            const auto serial = dao.getSerialByUuid(uuid);
            // One unit picked twice would move once for two units.
            const bool repeated = pickedInBill.contains(uuid);
            pickedInBill.insert(uuid);
            // The null test must come before the fields are read. The item test stops a serial of
            // one item from being used on another item's line.
            if (repeated || !serial || serial->itemId != itemId || serial->status != wanted) {
                throw SerialStockException(
                    QStringLiteral("A selected serial for ") + name +
                    QStringLiteral(" is no longer available for this document — please re-pick "
                                   "the serials."));
            }
        }
    }
}

} // namespace tarsin
