#include "database/migrations/perf_indexes.h"

#include "database/connection.h"

#include <QHash>
#include <QString>

namespace tarsin {

namespace {

// deleted_at is a column, never the whole condition of a partial index: nearly every row is
// live, and the planner takes an index on the live rows for reads of the whole table, which
// then look up every row.
const PerfIndex indexesPerfIndexes[] = {
    // One party's bills and, with the two below, everything its ledger and balance read,
    // from the indexes alone: a busy party's rows lie all over the tables.
    {"perf_invoices_party_ledger",
     "CREATE INDEX IF NOT EXISTS perf_invoices_party_ledger ON invoices(party_id, deleted_at, "
     "invoice_type, invoice_date, invoice_number, total_paise)"},
    // A party's on-account payments (its ledger, its advances) and all it paid.
    {"perf_payments_party",
     "CREATE INDEX IF NOT EXISTS perf_payments_party ON payments(party_id, invoice_id, "
     "deleted_at, method, cheque_status, direction, amount_paise, payment_date)"},
    // The payments of one bill with what its paid amount and the ledger read.
    {"perf_payments_invoice_money",
     "CREATE INDEX IF NOT EXISTS perf_payments_invoice_money ON payments(invoice_id, "
     "deleted_at, method, cheque_status, direction, amount_paise, payment_date)"},
    // The payments recorded on one account in the order they moved its money (the id beside
    // the date is the statement's order within a day), with every column a balance before an
    // instant sums and a statement reads narrow, so a period of the account is one range of
    // the index, sorted already.
    {"perf_payments_account_money",
     "CREATE INDEX IF NOT EXISTS perf_payments_account_money ON payments(account_uuid, "
     "COALESCE(cleared_at, payment_date), id, method, deleted_at, direction, amount_paise, "
     "payment_date, cleared_at)"},
    // The cheques cleared into each account, by the account they count on, the same way (the
    // columns of its condition and of both expressions too, or the planner does not count the
    // index as enough).
    {"perf_payments_cleared_cheques",
     "CREATE INDEX IF NOT EXISTS perf_payments_cleared_cheques ON "
     "payments(COALESCE(cheque_deposit_account_uuid, account_uuid), COALESCE(cleared_at, "
     "payment_date), id, method, cheque_status, deleted_at, direction, amount_paise, "
     "payment_date, cleared_at, cheque_deposit_account_uuid, account_uuid) WHERE method = "
     "'cheque' AND cheque_status = 'cleared' AND deleted_at IS NULL"},
    // The live cheques in the register's order (newest cheque date first, then the latest
    // recorded), with every column it reads (its condition's two and the date's two as well,
    // or the planner does not count the index as enough), so that it reads neither the other
    // payments nor the cheques' own rows and sorts nothing; in date order the look-ups of
    // their bills stay close together.
    {"perf_payments_cheques",
     "CREATE INDEX IF NOT EXISTS perf_payments_cheques ON payments(COALESCE(cheque_date, "
     "payment_date), id, cheque_date, payment_date, method, deleted_at, cheque_number, "
     "amount_paise, cheque_status, party_id, invoice_id, cheque_deposit_account_uuid, "
     "account_uuid) WHERE method = 'cheque' AND deleted_at IS NULL"},
    // The newest payment of a method that names an account (the account a payment form
    // starts on), found at the end of the method's range rather than by sorting them all.
    // Only for reads that ask for an account: led by the method, the planner took it for the
    // cheque register's and the year-end's reads too.
    {"perf_payments_method_latest",
     "CREATE INDEX IF NOT EXISTS perf_payments_method_latest ON payments(method, payment_date, "
     "id, deleted_at, account_uuid) WHERE account_uuid IS NOT NULL"},
    // A bill's number by its id without reading the bill's row, which lies anywhere in a big
    // file: the cheque register looks up the bill of each cheque (named with INDEXED BY, as
    // the planner takes the rowid).
    {"perf_invoices_id_number",
     "CREATE INDEX IF NOT EXISTS perf_invoices_id_number ON invoices(id, invoice_number)"},
    // The home page's day and month of sales, and its dues, summed from the index alone.
    {"perf_invoices_sales_figures",
     "CREATE INDEX IF NOT EXISTS perf_invoices_sales_figures ON invoices(invoice_type, "
     "deleted_at, invoice_date, total_paise, paid_paise)"},
    // The palette's search of bill numbers: read newest first from the index alone until it
    // has found its few, never the bills themselves (the id beside the date keeps the order
    // the search returns).
    {"perf_invoices_number_search",
     "CREATE INDEX IF NOT EXISTS perf_invoices_number_search ON invoices(invoice_date, id, "
     "invoice_number, deleted_at)"},
    // An item's movements grouped by location, summed from the index alone.
    {"perf_stock_movements_item_location",
     "CREATE INDEX IF NOT EXISTS perf_stock_movements_item_location ON "
     "stock_movements(item_uuid, godown_uuid, deleted_at, base_quantity_milli)"},
    // The closing stock: each item's movements with the bill each names and the date they
    // count on otherwise, from the index alone.
    {"perf_stock_movements_item_closing",
     "CREATE INDEX IF NOT EXISTS perf_stock_movements_item_closing ON "
     "stock_movements(item_uuid, deleted_at, source_invoice_uuid, created_at, "
     "base_quantity_milli)"},
    // A bill's date by its uuid without reading the bill's row, which lies anywhere in the
    // file (the closing stock names it with INDEXED BY: the planner takes the unique index).
    {"perf_invoices_uuid_date",
     "CREATE INDEX IF NOT EXISTS perf_invoices_uuid_date ON invoices(uuid, invoice_date)"},
    // The batches in stock by expiry date: the home page's expired and near-expiry reads take
    // a range of it (a few rows) rather than reading and sorting every batch. Its condition is
    // the reads' own; batches in stock with a date are few beside every batch ever bought.
    {"perf_item_batches_expiry",
     "CREATE INDEX IF NOT EXISTS perf_item_batches_expiry ON item_batches(exp_date_utc_millis, "
     "created_at, id) WHERE deleted_at IS NULL AND qty_milli > 0 AND exp_date_utc_millis IS "
     "NOT NULL"},
};

} // namespace

std::span<const PerfIndex> perfIndexes()
{
    return indexesPerfIndexes;
}

void createPerfIndexes(Connection &connection)
{
    QHash<QString, QString> stored;
    for (const SqlRow &row : connection.query(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")))
        stored.insert(row.text(u"name"), row.text(u"sql"));
    for (const PerfIndex &index : indexesPerfIndexes) {
        QString statement = QString::fromLatin1(index.statement);
        // An index of that name from an earlier build, shaped otherwise, is made again.
        const QString name = QString::fromLatin1(index.name);
        const auto old = stored.constFind(name);
        const QString shape =
            QString(statement).replace(QStringLiteral(" IF NOT EXISTS"), QString());
        // Already there as it should be: every opening would only have SQLite parse it again.
        if (old != stored.cend() && *old == shape)
            continue;
        if (old != stored.cend())
            connection.execute(QStringLiteral("DROP INDEX ") + name);
        connection.execute(statement);
    }
}

void dropPerfIndexesOn(Connection &connection, const QStringList &tables)
{
    for (const PerfIndex &index : indexesPerfIndexes) {
        const QString statement = QString::fromLatin1(index.statement);
        // "... ON table(": the names come from the constant list above.
        const qsizetype on = statement.indexOf(QStringLiteral(" ON ")) + 4;
        const QString table = statement.mid(on, statement.indexOf(QLatin1Char('('), on) - on);
        if (tables.contains(table))
            connection.execute(QStringLiteral("DROP INDEX IF EXISTS ") +
                               QString::fromLatin1(index.name));
    }
}

} // namespace tarsin
