/*
 * Applies rows pulled from the server to the local SQLite book and notes local edits for upload.
 * Triggers note inserts and updates unless capture is paused, so pulled rows must be written
 * between pauseCapture and resumeCapture. Within that span writeRemoteRowLocally merges one row at
 * a time by version and table rules, and collects the bills, items and advances it touched.
 * finishDerivedValues works out settlements, stock and bill status from these collections, and its
 * own writes belong under the same pause. resumeCapture then raises the version clock and queues
 * rows the server holds in an older version.
 */
#include "sync/sync_local_writer.h"

#include "database/connection.h"
#include "database/migrations/schema_creation.h"
#include "database/table_ops.h"
#include "database/tables/all_tables.h"
#include "money/payment_status.h"
#include "money/payments_dao.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/money_format.h"
#include "shared/single_line_text.h"

#include <QStringList>
#include <QUuid>

namespace tarsin {

namespace {

// An id is a row number of this book alone, while a uuid means the same row on every device. An
// entry therefore names the table, its uuid column, the matching id column and the table in which
// the uuid is looked up.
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

// isCanonicalUuid without a regular expression: a first pull checks every row of the shop.
bool looksLikeUuid(const QString &text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < 36; ++i) {
        // Dashes must stand at 8, 13, 18 and 23, which gives groups of 8, 4, 4, 4 and 12 digits.
        // Capital letters and the form with braces, 38 characters long, are turned down.
        const char16_t c = text.at(i).unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// Columns that travel only since versions of the program after the first: a row the server
// held from before them comes without them.
bool travelsSinceLater(const QString &table, const QString &column)
{
    static const std::map<QString, QStringList> kLater = {
        {QStringLiteral("parties"), {QStringLiteral("credit_limit_paise")}},
        {QStringLiteral("items"),
         {QStringLiteral("barcode"), QStringLiteral("wholesale_price_paise"),
          QStringLiteral("wholesale_min_qty_milli")}},
        {QStringLiteral("invoices"),
         {QStringLiteral("supplier_bill_number"), QStringLiteral("supplier_bill_date")}},
        {QStringLiteral("payments"),
         {QStringLiteral("cheque_number"), QStringLiteral("cheque_date")}},
    };
    const auto it = kLater.find(table);
    return it != kLater.end() && it->second.contains(column);
}

// Derived on each device from the payments and allocations; a pulled row never sets them.
const QStringList kInvoicePaymentState = {QStringLiteral("paid_paise"), QStringLiteral("status")};

// A finalized sale may not change in these columns: mergeInvoiceRow rejects a newer version that
// differs in one of them. The party is compared by its uuid, since its local id differs between
// books.
const QStringList kInvoiceContent = {
    QStringLiteral("invoice_type"),    QStringLiteral("invoice_number"),
    QStringLiteral("party_uuid"),      QStringLiteral("invoice_date"),
    QStringLiteral("due_date"),        QStringLiteral("place_of_supply_state_code"),
    QStringLiteral("is_interstate"),   QStringLiteral("subtotal_paise"),
    QStringLiteral("cgst_paise"),      QStringLiteral("sgst_paise"),
    QStringLiteral("igst_paise"),      QStringLiteral("discount_paise"),
    QStringLiteral("round_off_paise"), QStringLiteral("total_paise"),
    QStringLiteral("notes"),           QStringLiteral("cess_paise")};
// What a void or a restoration writes to a finalized bill; the rest of the pulled row is left
// aside.
const QStringList kInvoiceDerived = {QStringLiteral("deleted_at"), QStringLiteral("updated_at")};

// A missing value, a null and a value that is not an integer all read as 0, which the version
// rules treat as the oldest time.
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

// The integer 1800 equals the text "1800", and two nulls are equal by the first test. A null and
// an empty text differ, although both read as an empty string.
bool sameValue(const SqlValue &a, const SqlValue &b)
{
    if (a == b)
        return true;
    // Integers may come back as text from the sync views and the other way round.
    return textOf(&a) == textOf(&b) && !isNull(a) && !isNull(b);
}

// The comparison is one-sided: a column that the pulled row lacks or holds as null is passed over,
// so a row sent without notes does not count as a change to a bill that has some.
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

// The local columns whose change is a new version of the row: every mirrored one but the
// row's own times and the derived figures (the bill's paid amount; of its status only
// whether it is a draft counts). Empty for a table without derived figures. The names come
// from the constant tables.
QStringList versionedColumns(const QString &table)
{
    const bool invoices = table == QLatin1String("invoices");
    if (!invoices && table != QLatin1String("items"))
        return {};
    // Deletion and restoration are new versions too, so this column is put in beforehand.
    QStringList columns = {QStringLiteral("deleted_at")};
    for (const SyncColumn &column : mirroredColumns(remoteTableName(table))) {
        QString local = QString::fromLatin1(column.name);
        // The mirrored list uses the names of the remote table, but a trigger can refer only to
        // columns of the local one, so renamed date columns are turned back first. The suffix test
        // below then sees the local name.
        for (const auto &[l, r] : mirrorDateColumns(table)) {
            if (local == QLatin1String(r))
                local = QString::fromLatin1(l);
        }
        if (local.endsWith(QLatin1String("_ms")) || kInvoicePaymentState.contains(local))
            continue; // the row's own times, and the bill's paid amount and status
        columns << local;
    }
    // The filter above took the status out together with the paid amount. It comes back here
    // because a step from draft to finalized must start the trigger; derivedChangeOnly narrows it
    // to that one question.
    if (invoices)
        columns << QStringLiteral("status");
    return columns;
}

// SQL that holds, in an update trigger of the table, when none of its versioned `columns`
// changed (only the derived figures and the time did); empty for a table without them.
QString derivedChangeOnly(const QStringList &columns)
{
    if (columns.isEmpty())
        return {};
    QStringList same;
    for (const QString &column : columns) {
        // A move from unpaid to paid makes both sides false and so counts as unchanged, while
        // draft to unpaid makes them differ. The other columns use IS rather than =, because =
        // between null and a value yields null, and the trigger would then miss a note being
        // filled in.
        if (column == QLatin1String("status"))
            same << QStringLiteral("(OLD.status = 'draft') IS (NEW.status = 'draft')");
        else
            same << QStringLiteral("OLD.%1 IS NEW.%1").arg(column);
    }
    return QLatin1Char('(') + same.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

} // namespace

std::span<const MirrorReference> mirrorReferences()
{
    return kReferences;
}

// A row of these tables keeps its content once it is here; a later pull can delete or restore it
// and nothing more. writeRemoteRowLocally sends both through applyTombstoneChange.
bool isTombstoneOnlyTable(const QString &localTable)
{
    return localTable == QLatin1String("stock_movements") ||
           localTable == QLatin1String("document_links");
}

namespace {

// A version from further ahead than the server takes (written before it refused them) counts
// as the oldest, as it does on the server: one wrong clock must not hold a row for ever.
std::int64_t orderedTime(std::int64_t time)
{
    return time > nowUtcMillis() + kFutureVersionLimitMs ? 0 : time;
}

} // namespace

// Versions are ordered by time and, at equal times, by the text of the device id: with both at
// 500, device "a" is older than device "b". Equal time and equal device make neither older, so a
// caller sees such a version as not newer.
bool isOlderVersion(std::int64_t aTime, const QString &aDevice, std::int64_t bTime,
                    const QString &bDevice)
{
    aTime = orderedTime(aTime);
    bTime = orderedTime(bTime);
    return aTime < bTime || (aTime == bTime && aDevice < bDevice);
}

// With an unsent local edit two real versions compete, so the strict order with the device as
// tie-break decides. Without one the local row is merely a copy of something already shared, and
// an equal time lets the pulled row through. Local 500 against pulled 500 is thus applied when
// nothing is pending, but with a pending edit only if the own device id sorts first.
bool pulledIsNewer(std::int64_t localTime, bool localPending, const QString &ownDevice,
                   std::int64_t pulledTime, const QString &pulledDevice)
{
    if (localPending)
        return isOlderVersion(localTime, ownDevice, pulledTime, pulledDevice);
    return orderedTime(localTime) <= orderedTime(pulledTime);
}

// Decides what a pulled bill may do to the local one without writing anything. For a finalized
// sale of 1000 paise, a newer version with a total of 1200 is rejected, while one with the same
// content passes as applyVoidOrDerived and brings no more than its times.
InvoiceMergeOutcome mergeInvoiceRow(const SqlRow &local, const SyncValues &pulled, bool pulledNewer)
{
    const QString localStatus = local.text("status");
    const bool finalized = !localStatus.isEmpty() && localStatus != QLatin1String("draft");
    const bool localDeleted = !isNull(local.value("deleted_at"));
    const bool pulledDeleted = isDeleted(findValue(pulled, "deleted_at"));
    // Tested before the age of the version, so a finalized bill does not return to a draft however
    // the times compare. An empty local status counts as not finalized.
    if (finalized && textOf(findValue(pulled, "status")) == QLatin1String("draft"))
        return InvoiceMergeOutcome::rejectImmutable;
    if (!pulledNewer)
        return InvoiceMergeOutcome::noop;
    // Deletion and restoration are settled before the content is compared, so a finalized sale can
    // be voided or brought back even if its content columns differ; those columns are not written
    // then.
    if (localDeleted && !pulledDeleted)
        return InvoiceMergeOutcome::applyRestore;
    if (pulledDeleted && !localDeleted)
        return InvoiceMergeOutcome::applyVoidOrDerived;
    if (!finalized)
        return InvoiceMergeOutcome::applyLwwDraft;
    // An edited purchase bill travels as a new version of the whole bill: its header here,
    // its lines and movements as rows of their own.
    if (local.text("invoice_type") == QLatin1String("purchase"))
        return InvoiceMergeOutcome::applyLwwDraft;
    if (contentDiffers(local, pulled, kInvoiceContent))
        return InvoiceMergeOutcome::rejectImmutable;
    return InvoiceMergeOutcome::applyVoidOrDerived;
}

// A newer version wins except that it may not reopen a converted or closed document. Deletion and
// restoration are tested before that rule, so a closed document can still go to the bin and come
// back.
DocumentMergeOutcome mergeDocumentRow(const SqlRow &local, const SyncValues &pulled,
                                      bool pulledNewer)
{
    const bool localDeleted = !isNull(local.value("deleted_at"));
    const bool pulledDeleted = isDeleted(findValue(pulled, "deleted_at"));
    auto closed = [](const QString &status) {
        return status == QLatin1String("converted") || status == QLatin1String("closed");
    };
    const bool localClosed = closed(local.text("status"));
    const bool pulledClosed = closed(textOf(findValue(pulled, "status")));
    if (!pulledNewer)
        return DocumentMergeOutcome::noop;
    if (pulledDeleted && !localDeleted)
        return DocumentMergeOutcome::applyTombstone;
    if (localDeleted && !pulledDeleted)
        return DocumentMergeOutcome::applyWholeRow; // restored elsewhere, later
    if (localClosed && !pulledClosed)
        return DocumentMergeOutcome::reject;
    return DocumentMergeOutcome::applyWholeRow;
}

SyncLocalWriter::SyncLocalWriter(Connection &connection, QString ownDevice)
    : m_connection(connection)
    , m_ownDevice(std::move(ownDevice))
{
}

// Can be run on a book that is already set up: tables are created if missing and a trigger is
// rebuilt when its text has changed. The capture flag and the version clock come first because the
// triggers read both.
void SyncLocalWriter::ensureChangeTracking()
{
    // AUTOINCREMENT keeps SQLite from giving out a deleted number again. A seq remembered by a
    // caller therefore stays valid as a lower bound after forgetNotedChanges has emptied the
    // table.
    m_connection.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_local_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
        "table_name TEXT NOT NULL, uuid TEXT NOT NULL)"));
    m_connection.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS sync_capture_state (id INTEGER PRIMARY KEY "
                       "CHECK (id = 1), paused INTEGER NOT NULL DEFAULT 0)"));
    // The CHECK allows a single row, and OR IGNORE leaves a flag that is already stored as it is.
    m_connection.execute(
        QStringLiteral("INSERT OR IGNORE INTO sync_capture_state (id, paused) VALUES (1, 0)"));
    ensureRefusedSettlementsTable();
    ensureVersionClock();
    const QString running =
        QStringLiteral("(SELECT paused FROM sync_capture_state WHERE id = 1) = 0");
    // The text of the present triggers by name, so that those already up to date are not dropped
    // and created again.
    std::map<QString, QString> existing;
    for (const SqlRow &row : m_connection.query(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
             "'sync_capture_%'")))
        existing.emplace(row.text("name"), row.text("sql"));
    const QString clock = QStringLiteral("(SELECT version FROM sync_version_clock WHERE id = 1)");
    for (const QString &table : mirroredTables()) {
        // The table name comes from the constant list.
        const QStringList versioned = versionedColumns(table);
        const QString derivedOnly = derivedChangeOnly(versioned);
        for (const char *event : {"INSERT", "UPDATE"}) {
            const bool update = QLatin1String(event) == QLatin1String("UPDATE");
            const QString name = QStringLiteral("sync_capture_") + table + QLatin1Char('_') +
                                 QString::fromLatin1(event).toLower();
            // A row without a uuid cannot be named to another device, so it is not noted. The
            // paused flag is read as part of the condition, at the moment of the write.
            QString when = QStringLiteral("NEW.uuid <> '' AND ") + running;
            QString on = QString::fromLatin1(event);
            if (update && !derivedOnly.isEmpty()) {
                when += QStringLiteral(" AND NOT ") + derivedOnly;
                // A sale's stock updates name none of these columns, so the trigger is not
                // even started for them: a statement that starts a trigger keeps a journal
                // of every page it changes.
                on += QStringLiteral(" OF ") + versioned.join(QStringLiteral(", "));
            }
            // A change made after this device saw a version is newer than it, whatever the
            // wall clock says (a hybrid logical clock): a stamp not above the highest version
            // seen or written becomes that one plus one. A stamp left as it was (a derived
            // figure) or the oldest version (time 0, a seeded row) is no new edit.
            QString stamp = QStringLiteral("UPDATE ") + table +
                            QStringLiteral(" SET updated_at = ") + clock +
                            QStringLiteral(" + 1 WHERE id = NEW.id AND NEW.updated_at > 0 AND "
                                           "NEW.updated_at <= ") +
                            clock;
            // An insert has no OLD row, so this test can stand in the update trigger alone.
            if (update)
                stamp += QStringLiteral(" AND NEW.updated_at IS NOT OLD.updated_at");
            // Runs after the stamp, so the clock takes over the corrected time. With the clock at
            // 1000, an edit written with 900 is stamped 1001 and the clock moves to 1001; the next
            // one, written with 950, gets 1002. An edit written with 5000 keeps its time and lifts
            // the clock to 5000.
            const QString raise = QStringLiteral("UPDATE sync_version_clock SET version = "
                                                 "max(version, COALESCE((SELECT updated_at FROM ") +
                                  table + QStringLiteral(" WHERE id = NEW.id), 0)) WHERE id = 1");
            // Each firing adds an entry with a seq of its own, so a row edited twice is listed
            // twice.
            const QString sql = QStringLiteral("CREATE TRIGGER ") + name +
                                QStringLiteral(" AFTER ") + on + QStringLiteral(" ON ") + table +
                                QStringLiteral(" WHEN ") + when + QStringLiteral(" BEGIN ") +
                                stamp + QStringLiteral("; ") + raise +
                                QStringLiteral("; INSERT INTO sync_local_changes "
                                               "(table_name, uuid) VALUES ('") +
                                table + QStringLiteral("', NEW.uuid); END");
            // Triggers of an older make (before derived changes were told apart, or before
            // the clock) are replaced.
            auto it = existing.find(name);
            if (it != existing.end() && it->second == sql)
                continue;
            // The old trigger has to go first, because SQLite refuses to create a second one under
            // the same name.
            m_connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
            m_connection.execute(sql);
        }
        // Books captured before the stores left the version alone when only stock or a paid
        // amount changed kept it with a trigger of their own; the extra write cost every sale.
        if (!derivedOnly.isEmpty())
            m_connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS sync_keep_version_") +
                                 table);
    }
    ensurePurgeTracking();
    m_connection.stampVersionsOf(mirroredTables());
}

// Takes the payments and allocations of a deleted bill to the bin with it. The candidates are
// pulled bills that were deleted and bills named by pulled live payments or allocations, so it
// does not matter which of the two arrived first. A bill that is unknown here or still live is
// passed over.
void SyncLocalWriter::followBillsToTheBin()
{
    for (const QString &uuid : std::exchange(m_billsToFollow, {})) {
        const auto bill = m_connection.queryOne(
            QStringLiteral("SELECT id, deleted_at FROM invoices WHERE uuid = ? AND deleted_at IS "
                           "NOT NULL"),
            {uuid});
        if (!bill)
            continue;
        // The bill's own deletion time marks its rows, not the present moment. Payments are found
        // by the bill's local id, allocations by its uuid.
        const std::int64_t mark = bill->intValue("deleted_at");
        softDeleteRowsOf(m_connection, PaymentsTable::info(), "invoice_id", bill->intValue("id"),
                         mark);
        softDeleteRowsOf(m_connection, PaymentAllocationsTable::info(), "invoice_uuid", uuid, mark);
    }
}

// Creates the clock once; later calls find its row and leave the version alone. It must exist
// before a trigger fires, since both the stamp and the raise read it.
void SyncLocalWriter::ensureVersionClock()
{
    m_connection.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS sync_version_clock (id INTEGER PRIMARY KEY "
                       "CHECK (id = 1), version INTEGER NOT NULL)"));
    if (m_connection.queryOne(QStringLiteral("SELECT 1 FROM sync_version_clock WHERE id = 1")))
        return;
    // Every row the book holds was seen or written here.
    std::int64_t highest = 0;
    // An aggregate query returns one row even for an empty table, so the result can be
    // dereferenced. The maximum is null then, and timeOf turns it into 0.
    for (const QString &table : mirroredTables()) {
        // The table name comes from the constant list.
        highest = std::max(highest, timeOf(m_connection
                                               .queryOne(QStringLiteral("SELECT max(updated_at) AS "
                                                                        "v FROM ") +
                                                         table)
                                               ->find("v")));
    }
    // A highest time beyond the accepted limit is replaced by the present. Otherwise each new edit
    // would be stamped one above it and stay beyond the limit too.
    m_connection.execute(
        QStringLiteral("INSERT INTO sync_version_clock (id, version) VALUES (1, ?)"),
        {highest > nowUtcMillis() + kFutureVersionLimitMs ? nowUtcMillis() : highest});
}

void SyncLocalWriter::raiseVersionClock(std::int64_t seen)
{
    ensureVersionClock();
    // A clock once set far ahead (here, or before a device's clock was put right) lets edits
    // go out again once the time is right: the server refuses versions that far ahead.
    const std::int64_t now = nowUtcMillis();
    const std::int64_t limit = now + kFutureVersionLimitMs;
    // With now at 1000 and the limit at 1100, a clock at 5000 falls back to 1000, while one at
    // 1060 stays. The seen version is capped before the maximum is taken: 1050 lifts a clock of
    // 1000 to 1050, and 9000 lifts it no further than 1100.
    m_connection.execute(QStringLiteral("UPDATE sync_version_clock SET version = max(CASE WHEN "
                                        "version > ? THEN ? ELSE version END, ?) WHERE id = 1"),
                         {limit, now, std::min(seen, limit)});
}

// A version 5 uuid is computed from a namespace and a name, so each device arrives at the same id
// for the same category without asking another. Changing the namespace or the prefix would give
// new ids and split categories that are already shared.
QString seededCategoryUuid(const QString &name)
{
    static const QUuid kSeeded(QStringLiteral("6d1c3a52-7f0e-4b8a-9c41-5e2f8a0b7d13"));
    return QUuid::createUuidV5(kSeeded, QStringLiteral("expense/") + name)
        .toString(QUuid::WithoutBraces);
}

// Gives rows that each book creates for itself one common uuid, so the copies of two devices meet
// as one row instead of standing side by side. A second run finds the shared uuids and leaves
// those rows alone.
void SyncLocalWriter::shareSeededRows()
{
    shareCashAccount();
    shareSeededCategories();
}

void SyncLocalWriter::shareSeededCategories()
{
    for (const char *seeded : seededExpenseCategoryNames()) {
        const QString name = QString::fromUtf8(seeded);
        const QString shared = seededCategoryUuid(name);
        // The shared row may already be here from an earlier run or a pull; giving its uuid to a
        // second row would make two rows claim one identity.
        if (m_connection.queryOne(QStringLiteral("SELECT 1 FROM expense_categories WHERE uuid = ?"),
                                  {shared}))
            continue;
        // An edited one is the user's own by now, and stays theirs.
        const auto category = m_connection.queryOne(
            QStringLiteral("SELECT id, uuid FROM expense_categories WHERE kind = 'expense' AND "
                           "name = ? AND deleted_at IS NULL AND updated_at = created_at "
                           "ORDER BY id LIMIT 1"),
            {name});
        if (!category)
            continue;
        // Time 0 makes the untouched row the oldest version, so a category edited on another
        // device wins over it. The triggers leave a 0 as it is, since their stamp asks for a time
        // above 0.
        m_connection.execute(
            QStringLiteral("UPDATE expense_categories SET uuid = ?, updated_at = 0 WHERE id = ?"),
            {shared, category->intValue("id")});
        // Expenses name their category by uuid and have to follow the change. The old uuid comes
        // from the row read before the update.
        m_connection.execute(
            QStringLiteral("UPDATE expenses SET category_uuid = ? WHERE category_uuid = ?"),
            {shared, category->text("uuid")});
    }
}

// Moves the seeded cash account to the uuid that all books share, together with the columns that
// point to it. If the shared account is already here, nothing is changed.
void SyncLocalWriter::shareCashAccount()
{
    const QString shared = QString::fromLatin1(kShopCashAccountUuid);
    if (m_connection.queryOne(QStringLiteral("SELECT 1 FROM money_accounts WHERE uuid = ?"),
                              {shared}))
        return;
    // Only the seeded account is of this kind: the user adds bank accounts alone.
    const auto cash = m_connection.queryOne(
        QStringLiteral("SELECT id, uuid FROM money_accounts WHERE kind = 'cash' AND "
                       "deleted_at IS NULL ORDER BY id LIMIT 1"));
    if (!cash)
        return;
    const QString own = cash->text("uuid");
    // An account whose times are still equal was not edited and becomes the oldest version. An
    // edited one, say created at 100 and updated at 700, keeps 700 so that the edit can still win.
    m_connection.execute(
        QStringLiteral("UPDATE money_accounts SET uuid = ?, updated_at = CASE WHEN updated_at = "
                       "created_at THEN 0 ELSE updated_at END WHERE id = ?"),
        {shared, cash->intValue("id")});
    // A column that names an account by uuid has to be listed here, or its rows would go on
    // pointing to the uuid that has just been replaced.
    static const std::pair<const char *, const char *> kNamesAccount[] = {
        {"payments", "account_uuid"},
        {"payments", "cheque_deposit_account_uuid"},
        {"expenses", "account_uuid"},
        {"account_transactions", "account_uuid"},
        {"account_transactions", "counter_account_uuid"},
    };
    for (const auto &[table, column] : kNamesAccount) {
        // The names come from the constant list above.
        m_connection.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                                 .arg(QLatin1String(table), QLatin1String(column)),
                             {shared, own});
    }
}

// Queues the whole book for upload, table by table in the order of mirroredTables and within a
// table from the oldest version to the newest. Entries already waiting are not looked at, so a row
// can be listed again.
void SyncLocalWriter::noteAllRows()
{
    for (const QString &table : mirroredTables()) {
        m_connection.execute(QStringLiteral("INSERT INTO sync_local_changes (table_name, uuid) "
                                            "SELECT '") +
                             table + QStringLiteral("', uuid FROM ") + table +
                             QStringLiteral(" WHERE uuid <> '' ORDER BY updated_at"));
    }
}

// The flag lives in the database because a trigger cannot see the program's variables. It also
// follows the surrounding transaction: a rollback undoes the pause together with the writes made
// under it.
void SyncLocalWriter::pauseCapture()
{
    m_connection.execute(QStringLiteral("UPDATE sync_capture_state SET paused = 1 WHERE id = 1"));
}

void SyncLocalWriter::resumeCapture()
{
    m_connection.execute(QStringLiteral("UPDATE sync_capture_state SET paused = 0 WHERE id = 1"));
    // Lifts the clock to the highest time seen in the pulled rows, within the limit, so the next
    // local edit is stamped above them. The exchange sets the member back to 0 for the next run.
    raiseVersionClock(std::exchange(m_seenVersion, 0));
    // These rows were not changed, so no trigger has noted them; their entries are written
    // directly.
    for (const auto &[table, uuid] : std::exchange(m_noteAgain, {})) {
        m_connection.execute(
            QStringLiteral("INSERT INTO sync_local_changes (table_name, uuid) VALUES (?, ?)"),
            {table, uuid});
    }
}

// Reads the queue in pages: the last seq of one page is the afterSeq of the next, and an empty
// result means that the end is reached.
std::vector<std::tuple<std::int64_t, QString, QString>>
SyncLocalWriter::notedChanges(std::int64_t afterSeq, int limit)
{
    std::vector<std::tuple<std::int64_t, QString, QString>> out;
    for (const SqlRow &row : m_connection.query(
             QStringLiteral("SELECT seq, table_name, uuid FROM sync_local_changes WHERE seq > ? "
                            "ORDER BY seq LIMIT ?"),
             {afterSeq, std::int64_t(limit)})) {
        out.emplace_back(row.intValue("seq"), row.text("table_name"), row.text("uuid"));
    }
    return out;
}

// Deletes up to a seq instead of by row. If a row is noted at 10 and edited again at 14 while the
// first entry is being sent, forgetting up to 10 leaves the second edit waiting.
void SyncLocalWriter::forgetNotedChanges(std::int64_t upToSeq)
{
    m_connection.execute(QStringLiteral("DELETE FROM sync_local_changes WHERE seq <= ?"),
                         {upToSeq});
}

// The first question about a table loads its waiting uuids into a set, since one query per pulled
// row would be slow. The set does not notice entries added later by triggers, so its answers rely
// on capture being paused. dropPending keeps table and set in step.
bool SyncLocalWriter::isPending(const QString &table, const QString &uuid)
{
    auto it = m_pending.find(table);
    if (it == m_pending.end()) {
        std::set<QString> uuids;
        for (const SqlRow &row :
             m_connection.query(QStringLiteral("SELECT uuid FROM sync_local_changes WHERE "
                                               "table_name = ?"),
                                {table})) {
            uuids.insert(row.text("uuid"));
        }
        it = m_pending.emplace(table, std::move(uuids)).first;
    }
    return it->second.contains(uuid);
}

// Called once a pulled version has replaced the local edit: the waiting entry would otherwise send
// the pulled row back as if it were a change made here. All entries of the row go, not just the
// latest.
void SyncLocalWriter::dropPending(const QString &table, const QString &uuid)
{
    if (!isPending(table, uuid))
        return;
    m_connection.execute(
        QStringLiteral("DELETE FROM sync_local_changes WHERE table_name = ? AND uuid = ?"),
        {table, uuid});
    m_pending[table].erase(uuid);
}

// The local version beat the pulled one, so the server holds an older row. If no entry is waiting,
// the row has to be queued again or the two would stay apart. It is merely remembered here, and
// resumeCapture writes the entry. Uuids in m_refused are left out.
void SyncLocalWriter::noteAgain(const QString &table, const QString &uuid)
{
    if (m_refused && m_refused->contains(uuid))
        return;
    if (!isPending(table, uuid))
        m_noteAgain.emplace_back(table, uuid);
}

// A bill that has not arrived yet is passed over without loss, since its own arrival asks for its
// status again.
void SyncLocalWriter::noteInvoiceStatusByUuid(const QString &invoiceUuid)
{
    if (invoiceUuid.isEmpty())
        return;
    if (const auto id = localIdForUuid(QStringLiteral("invoices"), invoiceUuid))
        noteInvoiceStatus(*id, true);
}

// An advance can pay several bills through its allocations, so a change to the payment touches
// each of them. The payment is also marked for settleAdvance, because its parts may no longer fit
// its amount, or may fit again.
void SyncLocalWriter::noteAllocationsOfPayment(const QString &paymentUuid)
{
    for (const SqlRow &row : m_connection.query(
             QStringLiteral("SELECT DISTINCT i.id FROM payment_allocations a JOIN invoices i ON "
                            "i.uuid = a.invoice_uuid WHERE a.payment_uuid = ?"),
             {paymentUuid})) {
        noteInvoiceStatus(row.intValue("id"), true);
        m_advancesToSettle.insert(paymentUuid);
    }
}

// The flag limits the CREATE statement to one run for each writer, as the function is called from
// several paths.
void SyncLocalWriter::ensureRefusedSettlementsTable()
{
    if (std::exchange(m_refusedTableReady, true))
        return;
    m_connection.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS sync_refused_allocations (uuid TEXT PRIMARY "
                       "KEY, reason TEXT NOT NULL)"));
}

std::set<QString> SyncLocalWriter::refusedSettlements()
{
    ensureRefusedSettlementsTable();
    std::set<QString> uuids;
    for (const SqlRow &row :
         m_connection.query(QStringLiteral("SELECT uuid FROM sync_refused_allocations")))
        uuids.insert(row.text("uuid"));
    return uuids;
}

// Hands out an advance to its parts in order of creation and sets aside those that no longer fit.
// An advance of 1000 with parts of 600, 500 and 300 covers the 600, leaves 400, sets the 500 aside
// and still covers the 300, with 100 left over.
void SyncLocalWriter::settleAdvance(const QString &paymentUuid)
{
    const auto payment = m_connection.queryOne(
        QStringLiteral("SELECT amount_paise FROM payments WHERE uuid = ? AND deleted_at IS NULL"),
        {paymentUuid});
    if (!payment)
        return; // a deleted advance settles nothing, whatever its parts say
    ensureRefusedSettlementsTable();
    std::int64_t left = payment->intValue("amount_paise");
    // Parts the user deleted are left out, but parts set aside earlier are read again, because
    // they may fit by now. The uuid breaks ties between equal creation times, so devices that hold
    // the same rows choose the same parts.
    for (const SqlRow &part : m_connection.query(
             QStringLiteral("SELECT a.uuid, a.invoice_uuid, a.amount_paise, a.updated_at, "
                            "r.uuid IS NOT NULL AS refused, i.invoice_number FROM "
                            "payment_allocations a LEFT JOIN sync_refused_allocations r ON "
                            "r.uuid = a.uuid LEFT JOIN invoices i ON i.uuid = a.invoice_uuid "
                            "WHERE a.payment_uuid = ? AND (a.deleted_at IS NULL OR r.uuid IS NOT "
                            "NULL) ORDER BY a.created_at, a.uuid"),
             {paymentUuid})) {
        const QString uuid = part.text("uuid");
        const std::int64_t amount = part.intValue("amount_paise");
        const bool refused = part.intValue("refused") != 0;
        if (amount <= left) {
            left -= amount;
            if (!refused)
                continue;
            // A part set aside earlier fits again, for example after an earlier part was deleted.
            // It becomes live, loses its refusal record, and its bill is counted again because the
            // payment now reaches it.
            m_connection.execute(
                QStringLiteral("UPDATE payment_allocations SET deleted_at = NULL WHERE uuid = ?"),
                {uuid});
            m_connection.execute(
                QStringLiteral("DELETE FROM sync_refused_allocations WHERE uuid = ?"), {uuid});
            m_settlementsBack.push_back(uuid);
            noteInvoiceStatusByUuid(part.text("invoice_uuid"));
            continue;
        }
        const QString bill = part.text("invoice_number");
        const QString reason =
            QStringLiteral("The advance of %1 is settled in full by earlier settlements from "
                           "another device; this settlement of %2 against bill %3 was set aside "
                           "and counts for nothing.")
                .arg(formatMoney(payment->intValue("amount_paise")), formatMoney(amount),
                     bill.isEmpty() ? part.text("invoice_uuid") : bill);
        if (!refused) {
            // Its own time as the mark: the same on every device, so the books stay equal.
            m_connection.execute(QStringLiteral("UPDATE payment_allocations SET deleted_at = "
                                                "updated_at WHERE uuid = ?"),
                                 {uuid});
            m_connection.execute(QStringLiteral("INSERT OR REPLACE INTO sync_refused_allocations "
                                                "(uuid, reason) VALUES (?, ?)"),
                                 {uuid, reason});
            noteInvoiceStatusByUuid(part.text("invoice_uuid"));
        }
        // A part that was already set aside is reported again in each run that still refuses it,
        // while its mark and stored reason stay untouched.
        m_refusedSettlements.emplace_back(uuid, reason);
    }
}

std::optional<std::int64_t> SyncLocalWriter::localIdForUuid(const QString &table,
                                                            const QString &uuid)
{
    // Lines name the same bill and item over and over; a row once found keeps its id.
    const auto key = std::pair(table, uuid);
    if (auto it = m_knownIds.find(key); it != m_knownIds.end())
        return it->second;
    const auto row = m_connection.queryOne(QStringLiteral("SELECT id FROM ") + table +
                                               QStringLiteral(" WHERE uuid = ? LIMIT 1"),
                                           {uuid});
    // A miss is not remembered: the row may arrive later in the same pull and must be found then.
    if (!row)
        return std::nullopt;
    // Bounds the memory. After 50,000 entries the map simply starts afresh, at the cost of a few
    // repeated lookups.
    if (m_knownIds.size() > 50'000)
        m_knownIds.clear();
    m_knownIds.emplace(key, row->intValue("id"));
    return row->intValue("id");
}

void SyncLocalWriter::noteItemStock(const QString &itemUuid)
{
    if (!itemUuid.isEmpty())
        m_stockToRecompute.insert(itemUuid);
}

// Movements of one item are added up, so +5000 and -2000 end as a single update by 3000. An item
// whose stock needs a full count goes through noteItemStock instead.
void SyncLocalWriter::noteStockDelta(const QString &itemUuid, std::int64_t quantityMilli)
{
    if (!itemUuid.isEmpty())
        m_stockDeltas[itemUuid] += quantityMilli;
}

void SyncLocalWriter::noteInvoiceStatus(std::int64_t invoiceId, bool forced)
{
    m_statusToRecompute[invoiceId] |= forced;
}

// Works off what the writes have collected, and the order matters: settlements decide which parts
// count towards a bill, so they come before the bills. Each collection is emptied as it is taken,
// so a second call finds nothing to do.
void SyncLocalWriter::finishDerivedValues()
{
    // Before the bills' figures: a settlement set aside pays no bill.
    for (const QString &paymentUuid : std::exchange(m_advancesToSettle, {}))
        settleAdvance(paymentUuid);
    const std::set<QString> recompute = std::exchange(m_stockToRecompute, {});
    for (const QString &itemUuid : recompute)
        recomputeItemStock(itemUuid);
    // New live movements move the stock by their quantity, as a sale here does: summing every
    // movement of an item again for each slice of a pull would read them all many times.
    for (const auto &[itemUuid, delta] : std::exchange(m_stockDeltas, {})) {
        // The full sum already contains the new movements. With an opening stock of 10000 and a
        // new movement of 2000 it gives 12000, and adding the delta as well would give 14000.
        if (delta == 0 || recompute.contains(itemUuid))
            continue;
        m_connection.execute(
            QStringLiteral("UPDATE items SET current_stock_milli = current_stock_milli + ? "
                           "WHERE uuid = ? AND is_service = 0"),
            {delta, itemUuid});
    }
    // Taken last because settleAdvance adds bills of its own while it runs.
    for (const auto &[invoiceId, forced] : std::exchange(m_statusToRecompute, {}))
        recomputeInvoicePaymentStatus(invoiceId, forced);
}

// Writes just the columns present in the values, so one left out by the caller keeps its local
// content. The id and uuid are skipped, as they identify the row and do not change with a version.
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
    // Without a column left, the statement would have an empty SET list, which is not valid SQL.
    if (sets.isEmpty())
        return;
    args.push_back(id);
    m_connection.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                             sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?"),
                         args);
}

// The callers have already looked for the row, and nothing here tests for it. The id is left out
// so that SQLite assigns one belonging to this book.
bool SyncLocalWriter::insertLocalRowIfAbsent(const QString &table, const SyncValues &values)
{
    SqlArgs args;
    args.reserve(values.size());
    // The rows of one pull come with the same columns in the same order: the statement's text
    // is made again only when they change.
    bool same = m_insert.table == table;
    std::size_t at = 0;
    for (const auto &[key, value] : values) {
        if (key == QLatin1String("id"))
            continue;
        same = same && at < m_insert.columns.size() && m_insert.columns[at] == key;
        ++at;
        args.push_back(value);
    }
    // The count catches a shorter row. If the stored statement has columns a, b and c and the row
    // brings only a and b, each name matches, but two values would meet three placeholders.
    if (!same || at != m_insert.columns.size()) {
        QStringList columns;
        QStringList marks;
        for (const auto &[key, value] : values) {
            if (key == QLatin1String("id"))
                continue;
            columns << key;
            marks << QStringLiteral("?");
        }
        m_insert.table = table;
        m_insert.columns.assign(columns.begin(), columns.end());
        // A plain insert: a row the book refuses (a name missing, say) must fail aloud and be
        // set aside, never be skipped without a word.
        m_insert.sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                       columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                       marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    return m_connection.execute(m_insert.sql, args) > 0;
}

// Counts from the opening stock: 10000 with live movements of +5000 and -3000 gives 12000.
// COALESCE covers an item without movements, whose sum would be null and would wipe out the stock.
// Services are left untouched.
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

// A payment can arrive before its bill and then has the bill's uuid but no local id. Once the bill
// is here the id is filled in, and the bill is counted again if a payment was linked.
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

// Works out paid amount and status afresh from the stored payments instead of adjusting the old
// figures, so repeating it does no harm. A draft has no payment status, and a bill that is gone is
// passed over.
void SyncLocalWriter::recomputeInvoicePaymentStatus(std::int64_t invoiceId, bool forced)
{
    Q_UNUSED(forced); // every device works the figures out the same way, from what it holds
    const auto invoice = m_connection.queryOne(
        QStringLiteral("SELECT invoice_type, total_paise, paid_paise, status, deleted_at "
                       "FROM invoices WHERE id = ?"),
        {invoiceId});
    if (!invoice || invoice->text("status") == QLatin1String("draft"))
        return;
    const std::int64_t paid =
        PaymentsDao(m_connection).sumPaidForInvoice(invoiceId, invoice->text("invoice_type"));
    const QString status = invoicePaymentStatus(paid, invoice->intValue("total_paise"));
    // If both figures already stand, nothing is written, so a recount that changes nothing costs
    // just the reads.
    if (paid == invoice->intValue("paid_paise") && status == invoice->text("status"))
        return;
    // updated_at stays: derived values are not a new version of the invoice.
    m_connection.execute(
        QStringLiteral("UPDATE invoices SET paid_paise = ?, status = ? WHERE id = ?"),
        {paid, status, invoiceId});
}

// Notes rows removed for good after they had been in the bin; a live row deleted directly is not
// noted. The uuid has to be saved by the trigger, since the row itself no longer exists
// afterwards. The paused flag plays no part here.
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

// Oldest first, so the id of the last row handled can be passed to forgetPurgedRows, and rows
// purged in the meantime keep their entries.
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

// A pulled deletion is applied whatever its time, but a restoration needs a later version than the
// local one. A row deleted here at 500 stays deleted against a live version of 500 and comes back
// with 501. False means that nothing was written, as when both sides agree.
bool SyncLocalWriter::applyTombstoneChange(const QString &table, const SqlRow &local,
                                           const SyncValues &merged)
{
    const bool pulledDeleted = isDeleted(findValue(merged, "deleted_at"));
    const bool localDeleted = !isNull(local.value("deleted_at"));
    const std::int64_t id = local.intValue("id");
    if (pulledDeleted && !localDeleted) {
        SyncValues values{{QStringLiteral("deleted_at"), *findValue(merged, "deleted_at")}};
        // Without a pulled time the row keeps its own rather than receiving an empty one.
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
    // The series belongs to the single device, so another device's value must not replace it, nor
    // enter a new profile.
    std::erase_if(merged,
                  [](const auto &entry) { return entry.first == QLatin1String("device_series"); });
    const auto local = m_connection.queryOne(
        QStringLiteral("SELECT id, uuid, updated_at FROM company_profile ORDER BY id LIMIT 1"));
    if (!local) {
        insertLocalRowIfAbsent(QStringLiteral("company_profile"), merged);
        return true;
    }
    // The profile is matched as the book's one row, not by uuid, so the uuids of the two sides are
    // free to serve as tie-break at equal times. A pulled version that is not newer changes
    // nothing.
    if (!isOlderVersion(local->intValue("updated_at"), local->text("uuid"),
                        timeOf(findValue(merged, "updated_at")), textOf(findValue(merged, "uuid"))))
        return false;
    std::erase_if(merged, [](const auto &entry) { return entry.first == QLatin1String("uuid"); });
    updateLocalRow(QStringLiteral("company_profile"), merged, local->intValue("id"));
    return true;
}

// Replaces the row with a newer version or keeps it whole; columns of the two are not mixed. The
// pulled device id has to be among the values, because it decides between equal times when a local
// edit is waiting.
bool SyncLocalWriter::applyLww(const QString &table, const SqlRow &local, const SyncValues &merged)
{
    const QString uuid = local.text("uuid");
    const bool pending = isPending(table, uuid);
    const bool newer = pulledIsNewer(local.intValue("updated_at"), pending, m_ownDevice,
                                     timeOf(findValue(merged, "updated_at")),
                                     textOf(findValue(merged, kVersionDeviceColumn)));
    if (!newer) {
        noteAgain(table, uuid);
        return false;
    }
    // The device id has served its purpose in the comparison and is taken out before the values
    // become columns of the UPDATE.
    SyncValues values = merged;
    std::erase_if(values, [](const auto &entry) {
        return entry.first == QLatin1String(kVersionDeviceColumn);
    });
    updateLocalRow(table, values, local.intValue("id"));
    dropPending(table, uuid);
    return true;
}

// Throws before the row is written, so a row that fails leaves no partial content behind. The
// message names the column and its length, but not the text itself.
void SyncLocalWriter::checkReceivedRow(const SyncValues &merged)
{
    const QString uuid = textOf(findValue(merged, "uuid"));
    if (!looksLikeUuid(uuid))
        throw std::runtime_error("the row's id is not a uuid");
    for (const auto &[key, value] : merged) {
        const auto *text = std::get_if<QString>(&value);
        // The length is counted in UTF-16 units, as QString does. snapshot_json is exempt from
        // this limit.
        if (text != nullptr && text->size() > kMaxReceivedText &&
            key != QLatin1String("snapshot_json"))
            throw std::runtime_error(QStringLiteral("column %1 holds %2 characters, more than "
                                                    "the book takes")
                                         .arg(key)
                                         .arg(text->size())
                                         .toStdString());
    }
}

// Returns the reason why a row may not be written because its financial year is closed, or nothing
// if it may. It reads the device column, so it needs the row before writeRemoteRowLocally strips
// that from its own copy.
std::optional<QString> SyncLocalWriter::closedYearRefusal(const QString &table,
                                                          const SyncValues &merged)
{
    // Just these three tables are bound to a year; rows of other tables pass without a query.
    const char *dateColumn = table == QLatin1String("invoices")          ? "invoice_date"
                             : table == QLatin1String("payments")        ? "payment_date"
                             : table == QLatin1String("stock_movements") ? "created_at"
                                                                         : nullptr;
    if (dateColumn == nullptr)
        return std::nullopt;
    // The closed years are read on first use and kept, since the question comes up for row after
    // row of a pull.
    if (!m_closedYears) {
        m_closedYears.emplace();
        for (const SqlRow &row : m_connection.query(
                 QStringLiteral("SELECT DISTINCT fy_label FROM fy_closures WHERE status = "
                                "'closed' AND deleted_at IS NULL")))
            m_closedYears->insert(row.text("fy_label"));
    }
    if (m_closedYears->empty())
        return std::nullopt;
    const QString uuid = textOf(findValue(merged, "uuid"));
    // The table name comes from the constant list.
    const auto local = m_connection.queryOne(QStringLiteral("SELECT * FROM ") + table +
                                                 QStringLiteral(" WHERE uuid = ? LIMIT 1"),
                                             {uuid});
    if (local && !pulledIsNewer(local->intValue("updated_at"), isPending(table, uuid), m_ownDevice,
                                timeOf(findValue(merged, "updated_at")),
                                textOf(findValue(merged, kVersionDeviceColumn))))
        return std::nullopt; // nothing of it would change here
    // Both the pulled and the local date count. A bill moved from a closed year into an open one
    // is refused just like one moved the other way, since either would change the closed year's
    // figures.
    std::vector<std::int64_t> dates;
    if (const SqlValue *date = findValue(merged, dateColumn); date && !isNull(*date))
        dates.push_back(timeOf(date));
    if (local && !isNull(local->value(dateColumn)))
        dates.push_back(local->intValue(dateColumn));
    for (const std::int64_t date : dates) {
        const QString label = fyLabelForMillis(date);
        if (m_closedYears->contains(label))
            return QString::fromLatin1(kClosedYearReason).arg(label);
    }
    return std::nullopt;
}

// Merges one pulled row into the book. Capture has to be paused, or the triggers would note the
// row as a local edit and could stamp it with a new time. Figures that depend on the row are
// collected here and worked out by finishDerivedValues. False covers a row without uuid, a
// rejected change and one that wrote nothing; a bill or document kept because it is newer gives
// true.
bool SyncLocalWriter::writeRemoteRowLocally(const QString &table, const SyncValues &pulled)
{
    SyncValues merged = withCleanedNames(pulled);
    const QString uuid = textOf(findValue(merged, "uuid"));
    if (uuid.isEmpty())
        return false;
    const QString pulledDevice = textOf(findValue(merged, kVersionDeviceColumn));
    // Recorded before the checks, so even a row that is then refused lifts the clock, and later
    // edits here are stamped above it.
    m_seenVersion = std::max(m_seenVersion, timeOf(findValue(merged, "updated_at")));
    checkReceivedRow(merged);
    // Either half can arrive first: the deleted bill while its payments are here, or a live
    // payment for a bill already in the bin. Both are remembered for followBillsToTheBin, which
    // looks at the bill's actual state.
    if (table == QLatin1String("invoices") && isDeleted(findValue(merged, "deleted_at")))
        m_billsToFollow.insert(uuid);
    else if ((table == QLatin1String("payments") ||
              table == QLatin1String("payment_allocations")) &&
             !isDeleted(findValue(merged, "deleted_at")) && hasValue(merged, "invoice_uuid"))
        m_billsToFollow.insert(textOf(findValue(merged, "invoice_uuid")));
    std::erase_if(merged, [](const auto &entry) {
        return entry.first == QLatin1String(kVersionDeviceColumn);
    });
    if (table == QLatin1String("company_profile"))
        return applyRemoteCompanyProfile(merged);
    const bool isInvoice = table == QLatin1String("invoices");
    if (isInvoice) {
        // A bill's paid amount and status are worked out here from its payments; only whether
        // it is a draft travels.
        const bool draft = textOf(findValue(merged, "status")) == QLatin1String("draft");
        std::erase_if(merged,
                      [](const auto &entry) { return kInvoicePaymentState.contains(entry.first); });
        // "unpaid" is a placeholder that says no more than "not a draft"; the recount from the
        // payments replaces it with the real status.
        if (draft)
            setValue(merged, QStringLiteral("status"), QStringLiteral("draft"));
        else
            setValue(merged, QStringLiteral("status"), QStringLiteral("unpaid"));
    }
    const auto local = m_connection.queryOne(QStringLiteral("SELECT * FROM ") + table +
                                                 QStringLiteral(" WHERE uuid = ? LIMIT 1"),
                                             {uuid});
    if (local && local->intValue("updated_at") == timeOf(findValue(merged, "updated_at"))) {
        // The same version, sent before these columns travelled: their empty values there are
        // no news, and the values here stay.
        std::erase_if(merged, [&](const auto &entry) {
            return isNull(entry.second) && travelsSinceLater(table, entry.first);
        });
    }
    if (!local) {
        const bool inserted = insertLocalRowIfAbsent(table, merged);
        if (table == QLatin1String("payments")) {
            // timeOf serves here as a plain reader of integers. The id can be missing while the
            // bill is not here yet, and linkOrphanPayments makes up for that later.
            if (const SqlValue *id = findValue(merged, "invoice_id"); id && !isNull(*id))
                noteInvoiceStatus(timeOf(id), true);
            noteAllocationsOfPayment(uuid);
        } else if (table == QLatin1String("payment_allocations")) {
            noteInvoiceStatusByUuid(textOf(findValue(merged, "invoice_uuid")));
            // The new part may exceed what is left of its advance, so the whole advance is shared
            // out again.
            m_advancesToSettle.insert(textOf(findValue(merged, "payment_uuid")));
        } else if (isInvoice) {
            linkOrphanPayments(uuid);
            noteInvoiceStatusByUuid(uuid);
        } else if (table == QLatin1String("stock_movements")) {
            const QString itemUuid = textOf(findValue(merged, "item_uuid"));
            const SqlValue *quantity = findValue(merged, "base_quantity_milli");
            if (quantity == nullptr || !std::holds_alternative<std::int64_t>(*quantity))
                noteItemStock(itemUuid); // not a plain number: the sum works it out
            else if (inserted && !isDeleted(findValue(merged, "deleted_at")))
                noteStockDelta(itemUuid, std::get<std::int64_t>(*quantity));
        } else if (table == QLatin1String("items")) {
            // Movements that came before their item found no row to update. The full count picks
            // them up now that the item exists.
            noteItemStock(uuid);
        }
        return true;
    }
    const std::int64_t id = local->intValue("id");
    const bool pending = isPending(table, uuid);
    const bool newer = pulledIsNewer(local->intValue("updated_at"), pending, m_ownDevice,
                                     timeOf(findValue(merged, "updated_at")), pulledDevice);
    if (table == QLatin1String("stock_movements") || table == QLatin1String("document_links")) {
        const bool wrote = applyTombstoneChange(table, *local, merged);
        // A deletion or restoration changes which movements are live, so the item is summed
        // afresh. Its uuid is taken from the local row, whose content the pull does not alter.
        if (wrote && table == QLatin1String("stock_movements"))
            noteItemStock(local->text("item_uuid"));
        return wrote;
    }
    if (isInvoice) {
        const InvoiceMergeOutcome outcome = mergeInvoiceRow(*local, merged, newer);
        switch (outcome) {
        case InvoiceMergeOutcome::rejectImmutable:
            return false;
        case InvoiceMergeOutcome::noop:
            if (!newer)
                noteAgain(table, uuid);
            return true;
        case InvoiceMergeOutcome::applyLwwDraft: {
            SyncValues values = merged;
            // A finalized bill stays finalized; its status is worked out again below.
            if (local->text("status") != QLatin1String("draft") && !local->text("status").isEmpty())
                std::erase_if(values, [](const auto &entry) {
                    return entry.first == QLatin1String("status");
                });
            updateLocalRow(table, values, id);
            break;
        }
        case InvoiceMergeOutcome::applyRestore:
        case InvoiceMergeOutcome::applyVoidOrDerived: {
            SyncValues values = only(merged, kInvoiceDerived);
            // The pulled row may not contain the column at all, so the null is set explicitly;
            // otherwise the bill would take the new version and stay deleted.
            if (outcome == InvoiceMergeOutcome::applyRestore)
                setValue(values, QStringLiteral("deleted_at"), std::monostate{});
            updateLocalRow(table, values, id);
            break;
        }
        }
        // The pulled version has replaced whatever was edited here, so the waiting entry goes. The
        // bill is then counted again, because its total or its deletion may have changed.
        dropPending(table, uuid);
        noteInvoiceStatus(id, true);
        return true;
    }
    if (table == QLatin1String("invoice_lines") || table == QLatin1String("document_lines") ||
        table == QLatin1String("document_charges") || table == QLatin1String("invoice_charges")) {
        // The content of a line never changes once written; deletion and restoration travel.
        return applyTombstoneChange(table, *local, merged);
    }
    if (table == QLatin1String("documents")) {
        switch (mergeDocumentRow(*local, merged, newer)) {
        // A rejected reopening writes nothing and is not queued again; the false tells the caller.
        case DocumentMergeOutcome::reject:
            return false;
        case DocumentMergeOutcome::applyTombstone:
        case DocumentMergeOutcome::applyWholeRow:
            updateLocalRow(table, merged, id);
            dropPending(table, uuid);
            return true;
        case DocumentMergeOutcome::noop:
            if (!newer)
                noteAgain(table, uuid);
            return true;
        }
    }
    // Last writer wins, the whole row: parties, items, payments, allocations, money accounts
    // and their movements, expenses, categories, closures.
    SyncValues withDevice = merged;
    // applyLww takes the device id from the values, so it is put back after having been stripped
    // above.
    setValue(withDevice, QString::fromLatin1(kVersionDeviceColumn), pulledDevice);
    const bool wrote = applyLww(table, *local, withDevice);
    if (wrote) {
        if (table == QLatin1String("items")) {
            noteItemStock(uuid);
        } else if (table == QLatin1String("payments")) {
            // The bill it paid before and the one it pays now, and those its parts settle.
            if (!isNull(local->value("invoice_id")))
                noteInvoiceStatus(local->intValue("invoice_id"), true);
            if (const SqlValue *now = findValue(merged, "invoice_id"); now && !isNull(*now))
                noteInvoiceStatus(timeOf(now), true);
            noteAllocationsOfPayment(uuid);
        } else if (table == QLatin1String("payment_allocations")) {
            // The pulled row says whether it is live; whether it still fits is decided again.
            ensureRefusedSettlementsTable();
            m_connection.execute(
                QStringLiteral("DELETE FROM sync_refused_allocations WHERE uuid = ?"), {uuid});
            // The new version may name another bill or another advance, so old and new are both
            // worked out again. An empty uuid does no harm: the first helper ignores it and
            // settleAdvance finds no payment for it.
            noteInvoiceStatusByUuid(local->text("invoice_uuid"));
            noteInvoiceStatusByUuid(textOf(findValue(merged, "invoice_uuid")));
            m_advancesToSettle.insert(local->text("payment_uuid"));
            m_advancesToSettle.insert(textOf(findValue(merged, "payment_uuid")));
        }
    }
    return wrote;
}

} // namespace tarsin
