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
    QString name = QStringLiteral("this item");
    bool needsSerials = false; // a live goods item that tracks serial numbers
};

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

std::int64_t valueOr(const Value<std::int64_t> &v, std::int64_t fallback)
{
    return v.isPresent() ? v.value() : fallback;
}

std::map<std::int64_t, LineItem> itemsOfLines(Connection &connection,
                                              const std::vector<InvoiceLinesCompanion> &lines)
{
    std::map<std::int64_t, LineItem> items;
    for (const InvoiceLinesCompanion &line : lines) {
        if (line.itemId.isPresent() && line.itemId.value())
            items.emplace(*line.itemId.value(), LineItem{});
    }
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
    for (const SqlRow &row : rows)
        items[row.intValue(u"id")] = {row.text(u"name"), row.intValue(u"needs") != 0};
    return items;
}

} // namespace

void InvoicesDao::validateSerialCapture(
    const QString &invoiceType, const std::vector<InvoiceLinesCompanion> &lines,
    const std::vector<std::optional<LineSerialSelection>> &serials)
{
    const std::map<std::int64_t, LineItem> items = itemsOfLines(connection(), lines);
    const bool captures = invoiceType == QLatin1StringView("purchase");
    const bool sells = invoiceType == QLatin1StringView("sales");
    const bool returnsSale = invoiceType == QLatin1StringView("sales_return");
    ItemSerialsDao dao(connection());
    std::map<std::int64_t, QSet<QString>> typedPerItem;
    QSet<QString> pickedInBill;

    for (std::size_t j = 0; j < lines.size(); ++j) {
        const InvoiceLinesCompanion &line = lines[j];
        if (!line.itemId.isPresent() || !line.itemId.value())
            continue;
        const std::int64_t itemId = *line.itemId.value();
        const LineItem &item = items.at(itemId);
        std::optional<LineSerialSelection> selection = sideInputAt(serials, j);
        if (selection && selection->isEmpty())
            selection.reset();
        const std::int64_t qty = lineStockQuantityMilli(valueOr(line.baseQuantityMilli, 0),
                                                        valueOr(line.quantityMilli, 0));
        // A tracked unit that moves without its serial could be sold a second time, so a
        // tracked line is checked even when nothing was picked.
        if (!selection && !(item.needsSerials && qty != 0))
            continue;
        const QString name = quoted(item.name);
        if (qty <= 0 || qty % 1000 != 0) {
            throw SerialStockException(QStringLiteral("Serial-tracked ") + name +
                                       QStringLiteral(" must be in whole units — the quantity ") +
                                       formatQuantity(qty) +
                                       QStringLiteral(" is not a whole number of units."));
        }
        const std::int64_t units = qty / 1000;

        if (captures) {
            QStringList typed;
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
                    throw SerialStockException(QStringLiteral("Serial ") + quoted(number) +
                                               QStringLiteral(" is entered twice for ") + name +
                                               QLatin1Char('.'));
                }
                seen.insert(number);
                if (dao.findSerialByNumber(itemId, number)) {
                    throw SerialStockException(QStringLiteral("Serial ") + quoted(number) +
                                               QStringLiteral(" already exists for ") + name +
                                               QLatin1Char('.'));
                }
            }
            continue;
        }

        if (sells) {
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
        const QString wanted = returnsSale ? ItemSerialsDao::kSold : ItemSerialsDao::kInStock;
        for (const QString &uuid : picked) {
            const auto serial = dao.getSerialByUuid(uuid);
            // One unit picked twice would move once for two units.
            const bool repeated = pickedInBill.contains(uuid);
            pickedInBill.insert(uuid);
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
