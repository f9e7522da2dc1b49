#include "sync/sync_local_writer.h"

#include "database/connection.h"
#include "money/payments_dao.h"
#include "shared/single_line_text.h"

#include <QStringList>

namespace tarsin {

namespace {

constexpr MirrorReference kReferences[] = {
    {"invoices", "party_uuid", "party_id", "parties", false},
    {"invoice_lines", "invoice_uuid", "invoice_id", "invoices", true},
    {"invoice_lines", "item_uuid", "item_id", "items", false},
    {"payments", "invoice_uuid", "invoice_id", "invoices", false},
    {"payments", "party_uuid", "party_id", "parties", false},
    {"documents", "party_uuid", "party_id", "parties", false},
    {"document_lines", "document_uuid", "document_id", "documents", true},
    {"document_lines", "item_uuid", "item_id", "items", false},
    {"document_charges", "document_uuid", "document_id", "documents", true},
    {"invoice_charges", "invoice_uuid", "invoice_id", "invoices", true},
    {"expenses", "category_uuid", "category_id", "expense_categories", true},
};

const QStringList kInvoiceContent = {
    QStringLiteral("invoice_type"),    QStringLiteral("invoice_number"),
    QStringLiteral("party_uuid"),      QStringLiteral("invoice_date"),
    QStringLiteral("due_date"),        QStringLiteral("place_of_supply_state_code"),
    QStringLiteral("is_interstate"),   QStringLiteral("subtotal_paise"),
    QStringLiteral("cgst_paise"),      QStringLiteral("sgst_paise"),
    QStringLiteral("igst_paise"),      QStringLiteral("discount_paise"),
    QStringLiteral("round_off_paise"), QStringLiteral("total_paise"),
    QStringLiteral("notes"),           QStringLiteral("cess_paise")};
const QStringList kInvoiceDerived = {QStringLiteral("deleted_at"), QStringLiteral("paid_paise"),
                                     QStringLiteral("status"), QStringLiteral("updated_at")};

std::int64_t timeOf(const SqlValue *v)
{
    if (v == nullptr)
        return 0;
    if (const auto *n = std::get_if<std::int64_t>(v))
        return *n;
    return 0;
}

QString textOf(const SqlValue *v)
{
    if (v == nullptr)
        return {};
    if (const auto *s = std::get_if<QString>(v))
        return *s;
    if (const auto *n = std::get_if<std::int64_t>(v))
        return QString::number(*n);
    return {};
}

bool isDeleted(const SqlValue *v)
{
    return v != nullptr && !isNull(*v);
}

bool sameValue(const SqlValue &a, const SqlValue &b)
{
    if (a == b)
        return true;
    // Integers may come back as text from the sync views and the other way round.
    return textOf(&a) == textOf(&b) && !isNull(a) && !isNull(b);
}

bool contentDiffers(const SqlRow &local, const SyncValues &pulled, const QStringList &columns)
{
    for (const QString &column : columns) {
        const SqlValue *v = findValue(pulled, column);
        if (v == nullptr || isNull(*v))
            continue;
        if (!sameValue(*v, local.value(column)))
            return true;
    }
    return false;
}

SyncValues only(const SyncValues &values, const QStringList &columns)
{
    SyncValues out;
    for (const auto &[key, value] : values) {
        if (columns.contains(key))
            out.emplace_back(key, value);
    }
    return out;
}

} // namespace

std::span<const MirrorReference> mirrorReferences()
{
    return kReferences;
}

bool isTombstoneOnlyTable(const QString &localTable)
{
    return localTable == QLatin1String("payments") ||
           localTable == QLatin1String("stock_movements") ||
           localTable == QLatin1String("document_links");
}

bool isOlderVersion(std::int64_t aTime, const QString &aUuid, std::int64_t bTime,
                    const QString &bUuid)
{
    return aTime < bTime || (aTime == bTime && aUuid < bUuid);
}

InvoiceMergeOutcome mergeInvoiceRow(const SqlRow &local, const SyncValues &pulled)
{
    const QString localStatus = local.text("status");
    const bool finalized = !localStatus.isEmpty() && localStatus != QLatin1String("draft");
    const bool localDeleted = !isNull(local.value("deleted_at"));
    const bool pulledDeleted = isDeleted(findValue(pulled, "deleted_at"));
    const std::int64_t localTime = local.intValue("updated_at");
    const std::int64_t pulledTime = timeOf(findValue(pulled, "updated_at"));
    if (finalized && textOf(findValue(pulled, "status")) == QLatin1String("draft"))
        return InvoiceMergeOutcome::rejectImmutable;
    if (localDeleted && !pulledDeleted) {
        // Restored on another device after it was deleted here.
        return localTime < pulledTime ? InvoiceMergeOutcome::applyRestore
                                      : InvoiceMergeOutcome::rejectImmutable;
    }
    if (pulledDeleted && !localDeleted)
        return InvoiceMergeOutcome::applyVoidOrDerived;
    if (localTime >= pulledTime && !pulledDeleted)
        return InvoiceMergeOutcome::noop;
    if (!finalized)
        return InvoiceMergeOutcome::applyLwwDraft;
    if (contentDiffers(local, pulled, kInvoiceContent))
        return InvoiceMergeOutcome::rejectImmutable;
    return InvoiceMergeOutcome::applyVoidOrDerived;
}

DocumentMergeOutcome mergeDocumentRow(const SqlRow &local, const SyncValues &pulled)
{
    const bool localDeleted = !isNull(local.value("deleted_at"));
    const bool pulledDeleted = isDeleted(findValue(pulled, "deleted_at"));
    auto closed = [](const QString &status) {
        return status == QLatin1String("converted") || status == QLatin1String("closed");
    };
    const bool localClosed = closed(local.text("status"));
    const bool pulledClosed = closed(textOf(findValue(pulled, "status")));
    if (pulledDeleted && !localDeleted)
        return DocumentMergeOutcome::applyTombstone;
    if (localDeleted)
        return DocumentMergeOutcome::noop;
    if (pulledClosed && !localClosed)
        return DocumentMergeOutcome::applyWholeRow;
    if (localClosed && !pulledClosed)
        return DocumentMergeOutcome::reject;
    if (isOlderVersion(local.intValue("updated_at"), local.text("uuid"),
                       timeOf(findValue(pulled, "updated_at")), textOf(findValue(pulled, "uuid"))))
        return DocumentMergeOutcome::applyWholeRow;
    return DocumentMergeOutcome::noop;
}

SyncLocalWriter::SyncLocalWriter(Connection &connection)
    : m_connection(connection)
{
}

std::optional<std::int64_t> SyncLocalWriter::localIdForUuid(const QString &table,
                                                            const QString &uuid)
{
    const auto row = m_connection.queryOne(QStringLiteral("SELECT id FROM ") + table +
                                               QStringLiteral(" WHERE uuid = ? LIMIT 1"),
                                           {uuid});
    if (!row)
        return std::nullopt;
    return row->intValue("id");
}

void SyncLocalWriter::noteItemStock(const QString &itemUuid)
{
    if (!itemUuid.isEmpty())
        m_stockToRecompute.insert(itemUuid);
}

void SyncLocalWriter::noteStockDelta(const QString &itemUuid, std::int64_t quantityMilli)
{
    if (!itemUuid.isEmpty())
        m_stockDeltas[itemUuid] += quantityMilli;
}

void SyncLocalWriter::noteInvoiceStatus(std::int64_t invoiceId, bool forced)
{
    m_statusToRecompute[invoiceId] |= forced;
}

void SyncLocalWriter::finishDerivedValues()
{
    const std::set<QString> recompute = std::exchange(m_stockToRecompute, {});
    for (const QString &itemUuid : recompute)
        recomputeItemStock(itemUuid);
    // New live movements move the stock by their quantity, as a sale here does: summing every
    // movement of an item again for each slice of a pull would read them all many times.
    for (const auto &[itemUuid, delta] : std::exchange(m_stockDeltas, {})) {
        if (delta == 0 || recompute.contains(itemUuid))
            continue;
        m_connection.execute(
            QStringLiteral("UPDATE items SET current_stock_milli = current_stock_milli + ? "
                           "WHERE uuid = ? AND is_service = 0"),
            {delta, itemUuid});
    }
    for (const auto &[invoiceId, forced] : std::exchange(m_statusToRecompute, {}))
        recomputeInvoicePaymentStatus(invoiceId, forced);
}

void SyncLocalWriter::updateLocalRow(const QString &table, const SyncValues &values,
                                     std::int64_t id)
{
    QStringList sets;
    SqlArgs args;
    for (const auto &[key, value] : values) {
        if (key == QLatin1String("id") || key == QLatin1String("uuid"))
            continue;
        sets << key + QStringLiteral(" = ?");
        args.push_back(value);
    }
    if (sets.isEmpty())
        return;
    args.push_back(id);
    m_connection.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                             sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?"),
                         args);
}

bool SyncLocalWriter::insertLocalRowIfAbsent(const QString &table, const SyncValues &values)
{
    QStringList columns;
    QStringList marks;
    SqlArgs args;
    for (const auto &[key, value] : values) {
        if (key == QLatin1String("id"))
            continue;
        columns << key;
        marks << QStringLiteral("?");
        args.push_back(value);
    }
    return m_connection.execute(QStringLiteral("INSERT OR IGNORE INTO ") + table +
                                    QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                                    QStringLiteral(") VALUES (") +
                                    marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                                args) > 0;
}

void SyncLocalWriter::recomputeItemStock(const QString &itemUuid)
{
    if (itemUuid.isEmpty())
        return;
    m_connection.execute(
        QStringLiteral("UPDATE items SET current_stock_milli = opening_stock_milli + "
                       "(SELECT COALESCE(SUM(base_quantity_milli), 0) FROM stock_movements "
                       "WHERE item_uuid = ?1 AND deleted_at IS NULL) "
                       "WHERE uuid = ?1 AND is_service = 0"),
        {itemUuid});
}

void SyncLocalWriter::linkOrphanPayments(const QString &invoiceUuid)
{
    if (invoiceUuid.isEmpty())
        return;
    const auto id = localIdForUuid(QStringLiteral("invoices"), invoiceUuid);
    if (!id)
        return;
    const int changed = m_connection.execute(
        QStringLiteral("UPDATE payments SET invoice_id = ? WHERE invoice_uuid = ? AND "
                       "invoice_id IS NULL"),
        {*id, invoiceUuid});
    if (changed > 0)
        noteInvoiceStatus(*id, false);
}

bool SyncLocalWriter::hasUnclearedCheque(std::int64_t invoiceId)
{
    // "open" and an empty status are one and the same.
    return m_connection
        .queryOne(
            QStringLiteral("SELECT 1 FROM payments WHERE invoice_id = ? AND deleted_at IS NULL AND "
                           "method = 'cheque' AND COALESCE(NULLIF(cheque_status, ''), 'open') = "
                           "'open' LIMIT 1"),
            {invoiceId})
        .has_value();
}

void SyncLocalWriter::recomputeInvoicePaymentStatus(std::int64_t invoiceId, bool forced)
{
    const auto invoice = m_connection.queryOne(
        QStringLiteral("SELECT invoice_type, total_paise, paid_paise, status, deleted_at "
                       "FROM invoices WHERE id = ?"),
        {invoiceId});
    if (!invoice || !isNull(invoice->value("deleted_at")) ||
        invoice->text("status") == QLatin1String("draft"))
        return;
    if (hasUnclearedCheque(invoiceId))
        return;
    const std::int64_t paid =
        PaymentsDao(m_connection).sumPaidForInvoice(invoiceId, invoice->text("invoice_type"));
    if (!forced && paid < invoice->intValue("paid_paise"))
        return;
    const std::int64_t total = invoice->intValue("total_paise");
    const QString status = paid <= 0      ? QStringLiteral("unpaid")
                           : paid < total ? QStringLiteral("partial")
                                          : QStringLiteral("paid");
    if (paid == invoice->intValue("paid_paise") && status == invoice->text("status"))
        return;
    // updated_at stays: derived values are not a new version of the invoice.
    m_connection.execute(
        QStringLiteral("UPDATE invoices SET paid_paise = ?, status = ? WHERE id = ?"),
        {paid, status, invoiceId});
}

void SyncLocalWriter::ensurePurgeTracking()
{
    m_connection.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_purged_rows (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "table_name TEXT NOT NULL, uuid TEXT NOT NULL)"));
    for (const QString &table : mirroredTables()) {
        // The table name comes from the constant list.
        m_connection.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS sync_purge_") + table +
                             QStringLiteral(" AFTER DELETE ON ") + table +
                             QStringLiteral(" WHEN OLD.deleted_at IS NOT NULL AND OLD.uuid <> '' "
                                            "BEGIN INSERT INTO sync_purged_rows (table_name, "
                                            "uuid) VALUES ('") +
                             table + QStringLiteral("', OLD.uuid); END"));
    }
}

std::vector<std::tuple<std::int64_t, QString, QString>> SyncLocalWriter::purgedRows()
{
    std::vector<std::tuple<std::int64_t, QString, QString>> rows;
    for (const SqlRow &row : m_connection.query(
             QStringLiteral("SELECT id, table_name, uuid FROM sync_purged_rows ORDER BY id"))) {
        rows.emplace_back(row.intValue("id"), row.text("table_name"), row.text("uuid"));
    }
    return rows;
}

void SyncLocalWriter::forgetPurgedRows(std::int64_t upToId)
{
    m_connection.execute(QStringLiteral("DELETE FROM sync_purged_rows WHERE id <= ?"), {upToId});
}

bool SyncLocalWriter::applyTombstoneChange(const QString &table, const SqlRow &local,
                                           const SyncValues &merged)
{
    const bool pulledDeleted = isDeleted(findValue(merged, "deleted_at"));
    const bool localDeleted = !isNull(local.value("deleted_at"));
    const std::int64_t id = local.intValue("id");
    if (pulledDeleted && !localDeleted) {
        SyncValues values{{QStringLiteral("deleted_at"), *findValue(merged, "deleted_at")}};
        if (hasValue(merged, "updated_at"))
            values.emplace_back(QStringLiteral("updated_at"), *findValue(merged, "updated_at"));
        updateLocalRow(table, values, id);
        return true;
    }
    if (!pulledDeleted && localDeleted &&
        local.intValue("updated_at") < timeOf(findValue(merged, "updated_at"))) {
        updateLocalRow(table,
                       {{QStringLiteral("deleted_at"), std::monostate{}},
                        {QStringLiteral("updated_at"), *findValue(merged, "updated_at")}},
                       id);
        return true;
    }
    return false;
}

bool SyncLocalWriter::applyRemoteCompanyProfile(SyncValues merged)
{
    std::erase_if(merged,
                  [](const auto &entry) { return entry.first == QLatin1String("device_series"); });
    const auto local = m_connection.queryOne(
        QStringLiteral("SELECT id, uuid, updated_at FROM company_profile ORDER BY id LIMIT 1"));
    if (!local) {
        insertLocalRowIfAbsent(QStringLiteral("company_profile"), merged);
        return true;
    }
    if (!isOlderVersion(local->intValue("updated_at"), local->text("uuid"),
                        timeOf(findValue(merged, "updated_at")), textOf(findValue(merged, "uuid"))))
        return false;
    std::erase_if(merged, [](const auto &entry) { return entry.first == QLatin1String("uuid"); });
    updateLocalRow(QStringLiteral("company_profile"), merged, local->intValue("id"));
    return true;
}

bool SyncLocalWriter::writeRemoteRowLocally(const QString &table, const SyncValues &pulled)
{
    const SyncValues merged = withCleanedNames(pulled);
    const QString uuid = textOf(findValue(merged, "uuid"));
    if (uuid.isEmpty())
        return false;
    if (table == QLatin1String("company_profile"))
        return applyRemoteCompanyProfile(merged);
    const auto local = m_connection.queryOne(QStringLiteral("SELECT * FROM ") + table +
                                                 QStringLiteral(" WHERE uuid = ? LIMIT 1"),
                                             {uuid});
    if (!local) {
        const bool inserted = insertLocalRowIfAbsent(table, merged);
        if (table == QLatin1String("payments")) {
            if (const SqlValue *id = findValue(merged, "invoice_id"); id && !isNull(*id))
                noteInvoiceStatus(timeOf(id), false);
        } else if (table == QLatin1String("invoices")) {
            linkOrphanPayments(uuid);
        } else if (table == QLatin1String("stock_movements")) {
            const QString itemUuid = textOf(findValue(merged, "item_uuid"));
            const SqlValue *quantity = findValue(merged, "base_quantity_milli");
            if (quantity == nullptr || !std::holds_alternative<std::int64_t>(*quantity))
                noteItemStock(itemUuid); // not a plain number: the sum works it out
            else if (inserted && !isDeleted(findValue(merged, "deleted_at")))
                noteStockDelta(itemUuid, std::get<std::int64_t>(*quantity));
        } else if (table == QLatin1String("items")) {
            noteItemStock(uuid);
        }
        return true;
    }
    const std::int64_t id = local->intValue("id");
    if (table == QLatin1String("payments")) {
        bool wrote = applyTombstoneChange(table, *local, merged);
        // A cheque cleared or bounced on another device: its state follows the newer version.
        if (local->intValue("updated_at") < timeOf(findValue(merged, "updated_at"))) {
            const SyncValues cheque =
                only(merged, {QStringLiteral("cheque_status"), QStringLiteral("cleared_at")});
            if (!cheque.empty()) {
                updateLocalRow(table, cheque, id);
                wrote = true;
            }
        }
        if (wrote && !isNull(local->value("invoice_id")))
            noteInvoiceStatus(local->intValue("invoice_id"), true);
        return wrote;
    }
    if (table == QLatin1String("stock_movements") || table == QLatin1String("document_links")) {
        const bool wrote = applyTombstoneChange(table, *local, merged);
        if (wrote && table == QLatin1String("stock_movements"))
            noteItemStock(local->text("item_uuid"));
        return wrote;
    }
    if (table == QLatin1String("invoices")) {
        switch (mergeInvoiceRow(*local, merged)) {
        case InvoiceMergeOutcome::rejectImmutable:
            return false;
        case InvoiceMergeOutcome::applyLwwDraft:
            updateLocalRow(table, merged, id);
            return true;
        case InvoiceMergeOutcome::applyRestore: {
            SyncValues values = only(merged, kInvoiceDerived);
            setValue(values, QStringLiteral("deleted_at"), std::monostate{});
            updateLocalRow(table, values, id);
            noteInvoiceStatus(id, true);
            return true;
        }
        case InvoiceMergeOutcome::applyVoidOrDerived:
            updateLocalRow(table, only(merged, kInvoiceDerived), id);
            return true;
        case InvoiceMergeOutcome::noop:
            return true;
        }
    }
    if (table == QLatin1String("invoice_lines") || table == QLatin1String("document_lines") ||
        table == QLatin1String("document_charges") || table == QLatin1String("invoice_charges")) {
        // The content of a line never changes once written; deletion and restoration travel.
        return applyTombstoneChange(table, *local, merged);
    }
    if (table == QLatin1String("documents")) {
        switch (mergeDocumentRow(*local, merged)) {
        case DocumentMergeOutcome::reject:
            return false;
        case DocumentMergeOutcome::applyTombstone:
        case DocumentMergeOutcome::applyWholeRow:
            updateLocalRow(table, merged, id);
            return true;
        case DocumentMergeOutcome::noop:
            return true;
        }
    }
    if (isOlderVersion(local->intValue("updated_at"), uuid, timeOf(findValue(merged, "updated_at")),
                       uuid)) {
        updateLocalRow(table, merged, id);
        if (table == QLatin1String("items"))
            noteItemStock(uuid);
        return true;
    }
    return false;
}

} // namespace tarsin
