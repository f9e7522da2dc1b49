/*
 * Holds a database file to two accounts: what its writer reported line by line, and what the
 * file's own rows must add up to. take() builds the expected rows from the reported lines and
 * remembers the write that was announced but not yet answered. adoptUnreported() settles that
 * write by reading the file, and missing() then lists expected rows the file does not hold, so the
 * calls belong in that order. bookProblems() needs no reports: it compares the schema with a
 * reference and works out totals, stock, payments and number series again from the rows. Problems
 * come back as text, and an empty list means every check held.
 */
#include "crash_books.h"

#include "database/app_database.h"
#include "invoicing/pre_sale_doc_type.h"
#include "money/payment_status.h"
#include "money/payments_dao.h"
#include "support/stock_invariant.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarsin::test {

namespace {

// Gives nothing both for a field that is absent and for one that is not a whole number, so a
// caller cannot confuse either with a real 0.
std::optional<std::int64_t> idField(const QList<QByteArray> &fields, int index)
{
    if (fields.size() <= index)
        return std::nullopt;
    bool ok = false;
    const std::int64_t value = fields[index].toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QString textField(const QList<QByteArray> &fields, int index)
{
    return fields.size() > index ? QString::fromUtf8(fields[index]) : QString();
}

// Reads a bill in the same shape take() stores it, so missing() can compare the two field by
// field. Deleted bills are returned too, with isLive false; nothing is returned only when the row
// itself is gone.
std::optional<WriterReports::Bill> billInFile(Connection &c, std::int64_t id)
{
    const auto row = c.queryOne(QStringLiteral("SELECT invoice_type, invoice_number, deleted_at, "
                                               "total_paise FROM invoices WHERE id = ?"),
                                {id});
    if (!row)
        return std::nullopt;
    // The bill is live when deleted_at holds no value. The test is on presence, not on the number,
    // so even a stamp of 0 would count as deleted.
    return WriterReports::Bill{row->text(u"invoice_type"), row->text(u"invoice_number"),
                               !row->optInt(u"deleted_at"), row->intValue(u"total_paise")};
}

// The document stores its bill by uuid while the reports name bills by id, so the subquery
// translates one into the other. A document without a bill, or with a uuid that no invoice has,
// gives NULL and so no bill.
std::optional<WriterReports::Document> documentInFile(Connection &c, std::int64_t id)
{
    const auto row = c.queryOne(
        QStringLiteral("SELECT d.doc_number, (SELECT i.id FROM invoices i WHERE i.uuid = "
                       "d.converted_invoice_uuid) AS bill FROM documents d WHERE d.id = ?"),
        {id});
    if (!row)
        return std::nullopt;
    return WriterReports::Document{row->text(u"doc_number"), row->optInt(u"bill")};
}

// Allocations hang on the payment's uuid, so their sum is taken in a subquery. COALESCE turns the
// NULL that SUM gives over no rows into 0, the value take() starts a new payment with.
std::optional<WriterReports::Payment> paymentInFile(Connection &c, std::int64_t id)
{
    const auto row = c.queryOne(
        QStringLiteral("SELECT p.invoice_id, p.amount_paise, p.cheque_status, (SELECT "
                       "COALESCE(SUM(a.amount_paise), 0) FROM payment_allocations a WHERE "
                       "a.payment_uuid = p.uuid) AS allocated FROM payments p WHERE p.id = ?"),
        {id});
    if (!row)
        return std::nullopt;
    // take() leaves the cheque status empty until a bounce or clear line arrives. An open cheque
    // is therefore read as empty too, or each one still waiting would differ from its report in
    // missing().
    QString cheque = row->text(u"cheque_status");
    if (cheque == QLatin1StringView("open"))
        cheque.clear();
    return WriterReports::Payment{row->optInt(u"invoice_id"), row->intValue(u"amount_paise"),
                                  cheque, row->intValue(u"allocated")};
}

std::vector<std::int64_t> idsOf(Connection &c, const QString &sql)
{
    std::vector<std::int64_t> ids;
    for (const SqlRow &row : c.query(sql))
        ids.push_back(row.intValue(u"id"));
    return ids;
}

// Whether the row is there and live; nothing when it is not there at all.
std::optional<bool> rowIsLive(Connection &c, const QString &table, std::int64_t id)
{
    // The table names come from the fixed calls below.
    const auto row = c.queryOne(QStringLiteral("SELECT deleted_at IS NULL AS live FROM ") + table +
                                    QStringLiteral(" WHERE id = ?"),
                                {id});
    if (!row)
        return std::nullopt;
    return row->intValue(u"live") != 0;
}

// The binned kinds: "item", "party", "template" and their tables.
const QString *binTable(QStringView kind)
{
    static const QString items = QStringLiteral("items");
    static const QString parties = QStringLiteral("parties");
    static const QString templates = QStringLiteral("invoice_templates");
    if (kind == u"item")
        return &items;
    if (kind == u"party")
        return &parties;
    if (kind == u"template")
        return &templates;
    return nullptr;
}

// Direction in which a bill moves goods: -1 out of stock for a sale or a purchase return, 1 into
// stock for the rest. Line quantities carry no direction, so billProblems() multiplies by this:
// lines of 5000 on a sale must have movements summing to -5000, on a sales return to 5000.
int stockSign(const QString &invoiceType)
{
    if (invoiceType == QLatin1StringView("sales") ||
        invoiceType == QLatin1StringView("purchase_return"))
        return -1;
    return 1;
}

// The header's figures equal the sums of its live rows, so no line or charge is missing.
QStringList totalsProblems(const QString &what, const SqlRow &row)
{
    QStringList problems;
    const auto expectSum = [&](const char *header, const char *rows) {
        const std::int64_t stored = row.intValue(QLatin1StringView(header));
        const std::int64_t summed = row.intValue(QLatin1StringView(rows));
        if (stored != summed) {
            problems << QStringLiteral("%1: %2 %3 but its rows sum to %4")
                            .arg(what, QLatin1StringView(header))
                            .arg(stored)
                            .arg(summed);
        }
    };
    expectSum("subtotal_paise", "sum_taxable");
    expectSum("cgst_paise", "sum_cgst");
    expectSum("sgst_paise", "sum_sgst");
    expectSum("igst_paise", "sum_igst");
    expectSum("cess_paise", "sum_cess");
    // The sums above tie each part to its rows; this ties the total to the parts. The round-off
    // has no rows behind it, so it enters only here. For example, 10030 taxable, 903 CGST, 903
    // SGST and a round-off of -36 must give a total of 11800.
    const std::int64_t parts = row.intValue(u"subtotal_paise") + row.intValue(u"cgst_paise") +
                               row.intValue(u"sgst_paise") + row.intValue(u"igst_paise") +
                               row.intValue(u"cess_paise") + row.intValue(u"round_off_paise");
    if (parts != row.intValue(u"total_paise")) {
        problems << QStringLiteral("%1: total %2 but its parts add to %3")
                        .arg(what)
                        .arg(row.intValue(u"total_paise"))
                        .arg(parts);
    }
    // A header of zeros without rows would pass the checks above, since 0 equals 0, so having no
    // live line is a problem of its own.
    if (row.intValue(u"live_lines") == 0)
        problems << what + QStringLiteral(": no live line");
    return problems;
}

// Builds the select columns that totalsProblems() reads. The text refers to the outer row as "o",
// so the calling query must give its header table that alias, and it ends without a comma, so
// callers start what follows with one. Only fixed names may be passed, as they go into the SQL
// unbound.
QString rowSums(const char *lines, const char *charges, const char *owner)
{
    const auto sum = [&](const char *table, const char *column) {
        return QStringLiteral("(SELECT COALESCE(SUM(r.%2), 0) FROM %1 r WHERE r.%3 = o.id AND "
                              "r.deleted_at IS NULL)")
            .arg(QLatin1StringView(table), QLatin1StringView(column), QLatin1StringView(owner));
    };
    QString sql;
    // Each of these amounts can sit on a line or on a charge, so both tables are added. Cutting
    // the six characters of "_paise" names the result: taxable_paise becomes sum_taxable. Cess is
    // summed below from the lines alone.
    for (const char *column : {"taxable_paise", "cgst_paise", "sgst_paise", "igst_paise"}) {
        sql += sum(lines, column) + QLatin1Char('+') + sum(charges, column) +
               QStringLiteral(" AS sum_") + QLatin1StringView(column).chopped(6) +
               QStringLiteral(", ");
    }
    sql += sum(lines, "cess_paise") + QStringLiteral(" AS sum_cess, ");
    sql += QStringLiteral("(SELECT COUNT(*) FROM %1 r WHERE r.%2 = o.id AND r.deleted_at IS "
                          "NULL) AS live_lines, ")
               .arg(QLatin1StringView(lines), QLatin1StringView(owner));
    sql += QStringLiteral("(SELECT COUNT(*) FROM %1 r WHERE r.%2 = o.id AND r.deleted_at IS "
                          "NULL) AS live_charges")
               .arg(QLatin1StringView(charges), QLatin1StringView(owner));
    return sql;
}

// Checks every bill, deleted ones included, against its lines, charges, payments and stock
// movements. One query gathers the sums per bill, and the loop compares them.
QStringList billProblems(Connection &c)
{
    QStringList problems;
    PaymentsDao payments(c);
    // The stocked sum takes base_quantity_milli, or quantity_milli where the former is 0. The join
    // leaves out lines without an item, and the is_service test leaves out services, as neither
    // should move stock. Deletion is matched by equal stamps: lines_deleted_with_it counts the
    // lines that share the bill's deleted_at.
    const QString sql =
        QStringLiteral("SELECT o.*, ") + rowSums("invoice_lines", "invoice_charges", "invoice_id") +
        QStringLiteral(
            ", (SELECT COALESCE(SUM(m.base_quantity_milli), 0) FROM stock_movements m WHERE "
            "m.source_invoice_uuid = o.uuid AND m.deleted_at IS NULL) AS moved, "
            "(SELECT COALESCE(SUM(CASE WHEN l.base_quantity_milli <> 0 THEN l.base_quantity_milli "
            "ELSE l.quantity_milli END), 0) FROM invoice_lines l JOIN items t ON t.id = l.item_id "
            "WHERE l.invoice_id = o.id AND l.deleted_at IS NULL AND t.is_service = 0) AS stocked, "
            "(SELECT COUNT(*) FROM invoice_lines l WHERE l.invoice_id = o.id AND l.deleted_at = "
            "o.deleted_at) AS lines_deleted_with_it, "
            "(SELECT COUNT(*) FROM payments p WHERE p.invoice_id = o.id AND p.deleted_at IS NULL) "
            "AS live_payments, "
            "(SELECT COUNT(*) FROM payments p WHERE p.invoice_id = o.id AND p.deleted_at IS NOT "
            "NULL AND p.deleted_at IS NOT o.deleted_at) AS stray_payments "
            "FROM invoices o ORDER BY o.id");
    for (const SqlRow &row : c.query(sql)) {
        const QString type = row.text(u"invoice_type");
        const QString what = QStringLiteral("%1 %2 (%3)")
                                 .arg(type, row.text(u"invoice_number"))
                                 .arg(row.intValue(u"id"));
        // SQL's IS NOT treats NULL as an ordinary value, so one test serves both cases: on a live
        // bill any deleted payment is stray, on a deleted bill any payment with another stamp is.
        if (row.intValue(u"stray_payments") != 0)
            problems << what + QStringLiteral(": a payment deleted apart from it");
        // A deleted bill must have taken everything along: no live line, charge or payment, no
        // stock still moved, and at least one line with the same stamp. The totals are not
        // compared afterwards, because they sum live rows, of which none should be left.
        if (row.optInt(u"deleted_at")) {
            if (row.intValue(u"live_lines") != 0 || row.intValue(u"live_charges") != 0 ||
                row.intValue(u"live_payments") != 0 || row.intValue(u"moved") != 0 ||
                row.intValue(u"lines_deleted_with_it") == 0) {
                problems << what + QStringLiteral(": deleted, but not together with its lines, "
                                                  "charges, payments and stock");
            }
            continue;
        }
        problems << totalsProblems(what, row);
        const std::int64_t expectedMove = stockSign(type) * row.intValue(u"stocked");
        if (row.intValue(u"moved") != expectedMove) {
            problems << QStringLiteral("%1: its lines move %2 but its movements %3")
                            .arg(what)
                            .arg(expectedMove)
                            .arg(row.intValue(u"moved"));
        }
        // The paid amount and status stored on the bill are copies of what its payments say. Both
        // are worked out again with the program's own functions, so a payment saved without its
        // bill being updated, or the other way round, shows up here.
        const std::int64_t paid = payments.sumPaidForInvoice(row.intValue(u"id"), type);
        const QString status = invoicePaymentStatus(paid, row.intValue(u"total_paise"));
        if (row.intValue(u"paid_paise") != paid || row.text(u"status") != status) {
            problems << QStringLiteral("%1: stored %2 paid, %3, but its payments give %4, %5")
                            .arg(what)
                            .arg(row.intValue(u"paid_paise"))
                            .arg(row.text(u"status"))
                            .arg(paid)
                            .arg(status);
        }
    }
    return problems;
}

// Checks the totals of live documents and that each conversion is there in full or not at all.
// Deleted documents are skipped.
QStringList documentProblems(Connection &c)
{
    QStringList problems;
    const QString sql =
        QStringLiteral("SELECT o.*, ") +
        rowSums("document_lines", "document_charges", "document_id") +
        QStringLiteral(", (SELECT COUNT(*) FROM document_links k WHERE k.source_document_uuid = "
                       "o.uuid) AS links, (SELECT COUNT(*) FROM document_links k WHERE "
                       "k.source_document_uuid = o.uuid AND k.invoice_uuid = "
                       "o.converted_invoice_uuid) AS matching, (SELECT invoice_type FROM invoices "
                       "WHERE uuid = o.converted_invoice_uuid) AS bill_type FROM documents o "
                       "ORDER BY o.id");
    for (const SqlRow &row : c.query(sql)) {
        const QString what =
            QStringLiteral("%1 (%2)").arg(row.text(u"doc_number")).arg(row.intValue(u"id"));
        if (row.optInt(u"deleted_at"))
            continue;
        problems << totalsProblems(what, row);
        const QString status = row.text(u"status");
        const bool converted = status == QLatin1StringView("converted");
        // The bill a document turned into must be of the kind its type calls for, a purchase or a
        // sale.
        const QString billType = convertsIntoPurchase(preSaleDocTypeFromWire(row.text(u"doc_type")))
                                     ? QStringLiteral("purchase")
                                     : QStringLiteral("sales");
        // A converted document needs a single link, pointing to the very bill named in
        // converted_invoice_uuid, and that bill must exist with the right type. If the bill row is
        // absent, bill_type is NULL and the comparison fails. Any other document must be open,
        // with no link and no bill uuid, so a status other than these two is a problem as well.
        const bool whole =
            converted ? row.intValue(u"links") == 1 && row.intValue(u"matching") == 1 &&
                            row.text(u"bill_type") == billType
                      : status == QLatin1StringView("open") && row.intValue(u"links") == 0 &&
                            !row.optText(u"converted_invoice_uuid");
        if (!whole) {
            problems << QStringLiteral("%1: %2, converted into \"%3\" (%4), %5 link(s), %6 to it")
                            .arg(what, status, row.text(u"converted_invoice_uuid"),
                                 row.text(u"bill_type"))
                            .arg(row.intValue(u"links"))
                            .arg(row.intValue(u"matching"));
        }
    }
    return problems;
}

// Ties a counter to the numbers it issued. counter is the doc_type in document_counters, while
// type is the value in the table's typeColumn; they differ for bills, where the counter
// "credit_note" numbers the "sales_return" rows.
struct Series
{
    QString counter;
    QString table;
    QString typeColumn;
    QString type;
    QString numberColumn;
    QString prefix;
};

// Every number in a counter's series and year is one of 1..last_number, each used once.
QStringList counterProblems(Connection &c)
{
    const auto profile = c.queryOne(QStringLiteral(
        "SELECT invoice_prefix, credit_note_prefix, purchase_prefix, debit_note_prefix FROM "
        "company_profile LIMIT 1"));
    // The fallback serves only when there is no profile row; a prefix stored in the profile is
    // used as it is. The whole table is held to the present prefix, so the check expects it not to
    // change once bills are numbered.
    const auto prefix = [&](const char16_t *column, const char *fallback) {
        return profile ? profile->text(column) : QString::fromLatin1(fallback);
    };
    std::vector<Series> series = {
        {QStringLiteral("invoice"), QStringLiteral("invoices"), QStringLiteral("invoice_type"),
         QStringLiteral("sales"), QStringLiteral("invoice_number"),
         prefix(u"invoice_prefix", "INV")},
        {QStringLiteral("credit_note"), QStringLiteral("invoices"), QStringLiteral("invoice_type"),
         QStringLiteral("sales_return"), QStringLiteral("invoice_number"),
         prefix(u"credit_note_prefix", "CN")},
        {QStringLiteral("purchase"), QStringLiteral("invoices"), QStringLiteral("invoice_type"),
         QStringLiteral("purchase"), QStringLiteral("invoice_number"),
         prefix(u"purchase_prefix", "PB")},
        {QStringLiteral("debit_note"), QStringLiteral("invoices"), QStringLiteral("invoice_type"),
         QStringLiteral("purchase_return"), QStringLiteral("invoice_number"),
         prefix(u"debit_note_prefix", "DN")},
    };
    for (PreSaleDocType type :
         {PreSaleDocType::Estimate, PreSaleDocType::Proforma, PreSaleDocType::DeliveryChallan,
          PreSaleDocType::SaleOrder, PreSaleDocType::PurchaseOrder}) {
        // For these documents the counter and the type share one name, and the prefix comes from
        // the type, not from the profile.
        series.push_back({preSaleDocTypeWire(type), QStringLiteral("documents"),
                          QStringLiteral("doc_type"), preSaleDocTypeWire(type),
                          QStringLiteral("doc_number"), preSaleDocTypePrefix(type)});
    }

    QStringList problems;
    std::map<std::pair<QString, QString>, std::vector<std::int64_t>> used;
    for (const Series &s : series) {
        // Matches the prefix, a year and a number of at least four digits. With the prefix INV,
        // INV2024-25/0007 gives the year 2024-25 and the number 7. The prefix is escaped so that a
        // dot or bracket in it stands for itself.
        const QRegularExpression shape(QLatin1Char('^') + QRegularExpression::escape(s.prefix) +
                                       QStringLiteral("(\\d{4}-\\d{2})/(\\d{4,})$"));
        // Identifiers from the fixed list above; the type is bound.
        for (const SqlRow &row : c.query(QStringLiteral("SELECT %1 AS number FROM %2 WHERE %3 = ?")
                                             .arg(s.numberColumn, s.table, s.typeColumn),
                                         {s.type})) {
            const QString number = row.text(u"number");
            const auto match = shape.match(number);
            if (!match.hasMatch()) {
                problems << QStringLiteral("%1 number %2 is not of its series").arg(s.type, number);
                continue;
            }
            used[{s.counter, match.captured(1)}].push_back(match.captured(2).toLongLong());
        }
    }
    for (const SqlRow &row : c.query(QStringLiteral(
             "SELECT fy, doc_type, last_number FROM document_counters ORDER BY doc_type, fy"))) {
        const auto key = std::make_pair(row.text(u"doc_type"), row.text(u"fy"));
        // Taking the entry out of the map as its counter is met leaves behind only the numbers
        // that no counter accounts for, which the last loop reports. A counter that has no numbers
        // gets an empty list here and passes only if it stands at 0.
        std::vector<std::int64_t> numbers = used[key];
        used.erase(key);
        std::sort(numbers.begin(), numbers.end());
        const std::int64_t last = row.intValue(u"last_number");
        const bool duplicate = std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end();
        // With no duplicate, as many numbers as the counter says, and all of them within 1 to
        // last, the set can only be 1..last. A counter at 3 with the numbers 1, 2 and 4 has the
        // right count but fails on the highest; 1, 2 and 2 fails as a duplicate.
        if (duplicate || static_cast<std::int64_t>(numbers.size()) != last ||
            (!numbers.empty() && (numbers.front() < 1 || numbers.back() > last))) {
            problems << QStringLiteral("counter %1 %2 at %3 but %4 numbers issued, highest %5%6")
                            .arg(key.first, key.second)
                            .arg(last)
                            .arg(numbers.size())
                            .arg(numbers.empty() ? 0 : numbers.back())
                            .arg(duplicate ? QStringLiteral(", one twice") : QString());
        }
    }
    for (const auto &[key, numbers] : used) {
        problems << QStringLiteral("%1 numbers of %2 without their counter")
                        .arg(numbers.size())
                        .arg(key.first + QLatin1Char(' ') + key.second);
    }
    return problems;
}

} // namespace

// Takes one line of the writer's account, in the order written, and updates the expected rows.
// Fields are split at single spaces, so no value may contain one. A line whose word or field count
// fits no branch changes no expected row.
void WriterReports::take(const QByteArray &line)
{
    const QList<QByteArray> fields = line.split(' ');
    const QByteArray &op = fields.first();
    // Announces a write before its outcome is known. The text after "try " is kept, for example
    // "edit 7", until a later line settles it; if none comes, adoptUnreported() looks in the file
    // for the answer.
    if (op == "try") {
        m_inDoubt = QString::fromUtf8(line.mid(4));
        return;
    }
    if (op == "opened" || op == "ready")
        return;
    // Any other line answers the announced write, so the doubt ends here. A refusal ends it too
    // but leaves nothing to expect in the file.
    m_inDoubt.clear();
    if (op == "refused")
        return;
    // Counted before the id is looked at, so a line without a usable id still raises the count
    // though it changes nothing else.
    ++m_facts;
    const auto id = idField(fields, 1);
    const auto amount = [&](int index) { return idField(fields, index).value_or(0); };
    if (!id)
        return;
    // Picks the map for a binned kind, or null. The null is what lets the branches below try a
    // word as a kind before giving it another meaning.
    const auto binned = [&](const QByteArray &kind) -> std::map<std::int64_t, bool> * {
        if (kind == "item")
            return &m_items;
        if (kind == "party")
            return &m_parties;
        if (kind == "template")
            return &m_templates;
        return nullptr;
    };
    // Branch order matters little for the binned kinds, because the suffix is cut off first:
    // "itemdelete" leaves "item" and marks that item deleted. A plain "delete" leaves an empty
    // kind, which has no map, and so reaches the bill branch further down.
    if (op == "profile") {
        m_hasProfile = true;
    } else if (auto *rows = binned(op)) {
        (*rows)[*id] = true;
    } else if (op.endsWith("delete") && binned(op.chopped(6))) {
        (*binned(op.chopped(6)))[*id] = false;
    } else if (op.endsWith("restore") && binned(op.chopped(7))) {
        (*binned(op.chopped(7)))[*id] = true;
    } else if (op == "purgepay") {
        // Forgetting the payment is not enough: only the remembered id lets missing() notice that
        // the purged row is still in the file.
        m_payments.erase(*id);
        m_purgedPayments.insert(*id);
    } else if (op == "bill" && fields.size() == 5) {
        m_bills[*id] = {textField(fields, 2), textField(fields, 3), true, amount(4)};
    } else if (op == "edit" && fields.size() == 3) {
        // Edit, delete and restore change an entry that an earlier line must have made. For an
        // unknown id the index would create a blank bill, which no stored row is likely to match.
        m_bills[*id].totalPaise = amount(2);
    } else if (op == "delete" || op == "restore") {
        m_bills[*id].isLive = op == "restore";
    } else if (op == "doc" && fields.size() == 3) {
        m_documents[*id] = {textField(fields, 2), std::nullopt};
    } else if (op == "convert" && fields.size() == 6) {
        // One line covers both halves of a conversion. "convert 4 9 sales INV2024-25/0003 11800"
        // marks document 4 as converted into bill 9 and also enters bill 9 as live with a total of
        // 11800.
        const std::int64_t bill = amount(2);
        m_documents[*id].convertedInto = bill;
        m_bills[bill] = {textField(fields, 3), textField(fields, 4), true, amount(5)};
    } else if (op == "pay" && fields.size() == 4) {
        m_payments[*id] = {idField(fields, 2), amount(3), QString(), 0};
    } else if (op == "advance" && fields.size() == 3) {
        m_payments[*id] = {std::nullopt, amount(2), QString(), 0};
    } else if (op == "settle" && fields.size() == 3) {
        // Adds up, since an advance can be settled in steps: 30000 and then 20000 must be found as
        // 50000 allocated, the sum paymentInFile() reads.
        m_payments[*id].allocatedPaise += amount(2);
    } else if (op == "bounce") {
        m_payments[*id].chequeStatus = QStringLiteral("bounced");
    } else if (op == "clear") {
        m_payments[*id].chequeStatus = QStringLiteral("cleared");
    }
}

// Brings the expected rows in line with the file where the reports leave the outcome open. Call it
// after the last line has been taken and before missing(); otherwise a write that was saved but
// never confirmed would be listed as a loss.
void WriterReports::adoptUnreported(Connection &c)
{
    // Splitting an empty text still gives one empty element, so first() is valid when nothing is
    // in doubt; the empty word then matches no branch.
    const QStringList doubt = m_inDoubt.split(QLatin1Char(' '));
    const std::int64_t id = doubt.size() > 1 ? doubt[1].toLongLong() : 0;
    const QString &op = doubt.first();
    if (op == QLatin1StringView("profile")) {
        m_hasProfile = c.queryOne(QStringLiteral("SELECT 1 FROM company_profile")).has_value();
    } else if (op == QLatin1StringView("delete") || op == QLatin1StringView("restore") ||
               op == QLatin1StringView("edit")) {
        // Either state of the bill is acceptable, so the file's version replaces the expected one.
        // If the row is not there at all, the old entry stays and missing() reports it.
        if (const auto bill = billInFile(c, id))
            m_bills[id] = *bill;
    } else if (op == QLatin1StringView("convert")) {
        // Only the document is read again here. The bill of the conversion, if it was saved, is
        // new to the reports and is picked up by the sweep below; whether the two halves agree is
        // for documentProblems() to judge.
        if (const auto document = documentInFile(c, id))
            m_documents[id] = *document;
    } else if (op == QLatin1StringView("settle") || op == QLatin1StringView("bounce") ||
               op == QLatin1StringView("clear")) {
        if (const auto payment = paymentInFile(c, id))
            m_payments[id] = *payment;
    } else if (op == QLatin1StringView("purgepay")) {
        // A row that is gone means the purge went through, so the id moves to the purged ones. If
        // it is still there, the purge did not happen and the payment stays expected as before.
        if (!paymentInFile(c, id)) {
            m_payments.erase(id);
            m_purgedPayments.insert(id);
        }
    } else {
        // What remains is a delete or restore of a binned kind, such as "itemdelete 3", or a write
        // that makes a new row. The latter ends in neither suffix and is left to the sweep below.
        for (const char *suffix : {"delete", "restore"}) {
            if (!op.endsWith(QLatin1StringView(suffix)))
                continue;
            const QString kind = op.chopped(qsizetype(std::strlen(suffix)));
            if (const QString *table = binTable(kind)) {
                std::map<std::int64_t, bool> &rows = kind == QLatin1StringView("item") ? m_items
                                                     : kind == QLatin1StringView("party")
                                                         ? m_parties
                                                         : m_templates;
                if (const auto live = rowIsLive(c, *table, id))
                    rows[id] = *live;
            }
        }
    }
    m_inDoubt.clear();

    // Rows made without a line (the write in doubt) are taken as they stand.
    for (std::int64_t item : idsOf(c, QStringLiteral("SELECT id FROM items")))
        m_items.emplace(item, *rowIsLive(c, QStringLiteral("items"), item));
    for (std::int64_t party : idsOf(c, QStringLiteral("SELECT id FROM parties")))
        m_parties.emplace(party, *rowIsLive(c, QStringLiteral("parties"), party));
    for (std::int64_t templ : idsOf(c, QStringLiteral("SELECT id FROM invoice_templates")))
        m_templates.emplace(templ, *rowIsLive(c, QStringLiteral("invoice_templates"), templ));
    for (std::int64_t bill : idsOf(c, QStringLiteral("SELECT id FROM invoices"))) {
        // The index would overwrite, so reported bills are passed over first; the same goes for
        // documents and payments below.
        if (!m_bills.count(bill))
            m_bills[bill] = *billInFile(c, bill);
    }
    for (std::int64_t document : idsOf(c, QStringLiteral("SELECT id FROM documents"))) {
        if (!m_documents.count(document))
            m_documents[document] = *documentInFile(c, document);
    }
    for (std::int64_t payment : idsOf(c, QStringLiteral("SELECT id FROM payments"))) {
        if (!m_payments.count(payment))
            m_payments[payment] = *paymentInFile(c, payment);
    }
}

// Compares each expected row with the file and names those that are absent or differ in any
// recorded field, so "missing" also covers a row that is there with an older state. It changes
// nothing in the reports.
QStringList WriterReports::missing(Connection &c) const
{
    QStringList problems;
    if (m_hasProfile && !c.queryOne(QStringLiteral("SELECT 1 FROM company_profile")))
        problems << QStringLiteral("reported company profile missing");
    const auto expectRows = [&](const std::map<std::int64_t, bool> &rows, const char *kind) {
        const QString what = QLatin1StringView(kind);
        for (const auto &[id, live] : rows) {
            // rowIsLive() gives an optional, and an empty one is unequal to both true and false.
            // An absent row is therefore a problem even when the row was expected to be deleted.
            if (rowIsLive(c, *binTable(what), id) != live)
                problems << QStringLiteral("reported %1 %2 %3 missing")
                                .arg(live ? QStringLiteral("live") : QStringLiteral("deleted"),
                                     what)
                                .arg(id);
        }
    };
    expectRows(m_items, "item");
    expectRows(m_parties, "party");
    expectRows(m_templates, "template");
    for (std::int64_t id : m_purgedPayments) {
        if (paymentInFile(c, id))
            problems << QStringLiteral("purged payment %1 still there").arg(id);
    }
    for (const auto &[id, bill] : m_bills) {
        const auto stored = billInFile(c, id);
        if (!stored || stored->type != bill.type || stored->number != bill.number ||
            stored->isLive != bill.isLive || stored->totalPaise != bill.totalPaise) {
            problems << QStringLiteral("reported %1 %2 (%3) %4 with total %5 missing")
                            .arg(bill.type, bill.number)
                            .arg(id)
                            .arg(bill.isLive ? QStringLiteral("live") : QStringLiteral("deleted"))
                            .arg(bill.totalPaise);
        }
    }
    for (const auto &[id, document] : m_documents) {
        const auto stored = documentInFile(c, id);
        if (!stored || stored->number != document.number ||
            stored->convertedInto != document.convertedInto) {
            problems
                << QStringLiteral("reported document %1 (%2)%3 missing")
                       .arg(document.number)
                       .arg(id)
                       .arg(document.convertedInto
                                ? QStringLiteral(" converted into %1").arg(*document.convertedInto)
                                : QString());
        }
    }
    for (const auto &[id, payment] : m_payments) {
        const auto stored = paymentInFile(c, id);
        if (!stored || stored->invoiceId != payment.invoiceId ||
            stored->amountPaise != payment.amountPaise ||
            stored->chequeStatus != payment.chequeStatus ||
            stored->allocatedPaise != payment.allocatedPaise) {
            problems << QStringLiteral("reported payment %1 of %2 (%3, %4 allocated) missing")
                            .arg(id)
                            .arg(payment.amountPaise)
                            .arg(payment.chequeStatus)
                            .arg(payment.allocatedPaise);
        }
    }
    return problems;
}

// Describes each schema object as one line of type, name, table and SQL, so two schemas can be
// compared as plain lists. The result serves as the referenceSchema of bookProblems().
QStringList schemaOf(Connection &c)
{
    QStringList objects;
    for (const SqlRow &row : c.query(QStringLiteral(
             "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")))
        objects << QStringList{row.text(u"type"), row.text(u"name"), row.text(u"tbl_name"),
                               row.text(u"sql")}
                       .join(QLatin1Char('|'));
    return objects;
}

QStringList bookProblems(Connection &c, const QStringList &referenceSchema)
{
    QStringList problems;
    const QString integrity =
        c.queryOne(QStringLiteral("PRAGMA integrity_check"))->text(u"integrity_check");
    if (integrity != QLatin1StringView("ok"))
        problems << QStringLiteral("integrity: ") + integrity;
    // Lists rows whose parent is absent, whether or not foreign keys were enforced when they were
    // written; a sound file gives no rows.
    for (const SqlRow &row : c.query(QStringLiteral("PRAGMA foreign_key_check"))) {
        problems << QStringLiteral("foreign key: %1 row %2 to %3")
                        .arg(row.text(u"table"))
                        .arg(row.intValue(u"rowid"))
                        .arg(row.text(u"parent"));
    }
    const QString journal =
        c.queryOne(QStringLiteral("PRAGMA journal_mode"))->text(u"journal_mode");
    if (journal != QLatin1StringView("wal"))
        problems << QStringLiteral("journal mode ") + journal;
    const auto version =
        std::get<std::int64_t>(c.queryValue(QStringLiteral("PRAGMA user_version")));
    if (version != AppDatabase::schemaVersion)
        problems << QStringLiteral("user_version %1").arg(version);
    const QStringList schema = schemaOf(c);
    // Compared in both directions, since each pass sees only one kind of difference. An object
    // whose SQL text changed appears twice, as lacking in its reference form and as extra in its
    // present one.
    for (const QString &object : referenceSchema) {
        if (!schema.contains(object))
            problems << QStringLiteral("schema lacks ") + object;
    }
    for (const QString &object : schema) {
        if (!referenceSchema.contains(object))
            problems << QStringLiteral("schema has an extra ") + object;
    }

    // The rows the creation seeds, each once.
    const auto count = [&](const char *sql) {
        return std::get<std::int64_t>(c.queryValue(QString::fromLatin1(sql)));
    };
    if (count("SELECT COUNT(*) FROM money_accounts WHERE is_default = 1 AND deleted_at IS NULL") !=
        1)
        problems << QStringLiteral("not one default money account");
    // Both counts are needed: seeding twice would give 14 rows with 7 names, and a lost category
    // replaced by a double would give 7 rows with 6 names. It also means the workload must not add
    // or delete categories.
    if (count("SELECT COUNT(*) FROM expense_categories WHERE deleted_at IS NULL") != 7 ||
        count("SELECT COUNT(DISTINCT name) FROM expense_categories WHERE deleted_at IS NULL") != 7)
        problems << QStringLiteral("the seeded expense categories are not there once each");
    // None is allowed as well as one, since a profile may not have been saved yet; missing()
    // checks that a reported one is there.
    if (count("SELECT COUNT(*) FROM company_profile") > 1)
        problems << QStringLiteral("more than one company profile");
    // A payment without an invoice is an advance, and its live allocations may use it up but not
    // exceed it: 30000 and 25000 drawn from an advance of 50000 is a problem, 30000 and 20000 is
    // not.
    if (count("SELECT COUNT(*) FROM payments p WHERE p.invoice_id IS NULL AND p.amount_paise < "
              "(SELECT COALESCE(SUM(a.amount_paise), 0) FROM payment_allocations a WHERE "
              "a.payment_uuid = p.uuid AND a.deleted_at IS NULL)") != 0)
        problems << QStringLiteral("an advance allocated beyond its amount");
    if (count("SELECT COUNT(*) FROM payment_allocations a JOIN invoices i ON i.uuid = "
              "a.invoice_uuid WHERE a.deleted_at IS NULL AND i.deleted_at IS NOT NULL") != 0)
        problems << QStringLiteral("a live allocation to a deleted bill");

    // These checks read the business rows, each returning its own list, and run even if the file
    // checks above found something, so one call gives the full picture.
    problems << billProblems(c) << documentProblems(c) << counterProblems(c)
             << stockInvariantViolations(c) << serialInvariantViolations(c);
    return problems;
}

} // namespace tarsin::test
