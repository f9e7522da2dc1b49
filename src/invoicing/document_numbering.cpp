/*
 * Turns a date and a kind of bill or document into the next unused number, using counters kept in
 * the database. The date gives the financial-year label; label, doc type and optional device
 * series pick one counter row. nextFree is the centre: it advances that counter, formats the value
 * and checks it against live numbers, searching onward and storing the counter again when the
 * first candidate is in use. The nextFree entry points leave the transaction to their caller,
 * while the allocate ones open one themselves. invoiceCounterValue reads a counter without moving
 * it.
 */
#include "invoicing/document_numbering.h"

#include "company/company_profile_dao.h"
#include "database/connection.h"
#include "invoicing/invoice_kind_traits.h"
#include "shared/financial_year.h"
#include "shared/invalid_argument_error.h"
#include "shared/user_facing_error.h"

namespace tarsin {

namespace {

// rightJustified does not truncate by default, so 7 gives "0007" and 12345 stays "12345".
QString paddedDocumentNumbering(std::int64_t counter)
{
    return QString::number(counter).rightJustified(4, QLatin1Char('0'));
}

// A value that holds no integer, null included, counts as 0, so callers need no branch for it.
std::int64_t intOfDocumentNumbering(const SqlValue &value)
{
    const auto *number = std::get_if<std::int64_t>(&value);
    return number ? *number : 0;
}

} // namespace

// Prefix "A-", label "24-25" and counter 7 give "A-24-25/0007". nextFree builds the same leading
// part for its range read, so the two must change together.
QString formatDocumentNumber(const QString &prefix, const QString &fyLabel, std::int64_t counter)
{
    return prefix + fyLabel + QLatin1Char('/') + paddedDocumentNumbering(counter);
}

// With series "B" the same input gives "A-24-25/B/0007"; the extra slash keeps it apart from the
// plain number with that counter.
QString formatSeriesDocumentNumber(const QString &prefix, const QString &fyLabel,
                                   const QString &series, std::int64_t counter)
{
    return prefix + fyLabel + QLatin1Char('/') + series + QLatin1Char('/') +
           paddedDocumentNumbering(counter);
}

// One upsert both steps and reads the counter: a missing row is created at 1, a row at 41 becomes
// 42, and RETURNING hands back the new value. ON CONFLICT needs a unique key on exactly the
// columns it names. An empty series uses the shared table, a filled one its own row per series.
std::int64_t DocumentNumbering::nextCounterValue(const QString &fyLabel, const QString &docType,
                                                 const QString &series)
{
    if (series.isEmpty()) {
        return intOfDocumentNumbering(connection().queryValue(
            QStringLiteral("INSERT INTO document_counters (fy, doc_type, last_number) VALUES (?, "
                           "?, 1) ON CONFLICT(fy, doc_type) DO UPDATE SET last_number = "
                           "last_number + 1 RETURNING last_number"),
            {fyLabel, docType}));
    }
    return intOfDocumentNumbering(connection().queryValue(
        QStringLiteral("INSERT INTO device_series_counters (fy, doc_type, series, last_number) "
                       "VALUES (?, ?, ?, 1) ON CONFLICT(fy, doc_type, series) DO UPDATE SET "
                       "last_number = last_number + 1 RETURNING last_number"),
        {fyLabel, docType, series}));
}

// Soft-deleted bills do not hold on to their number, and the same number may be live under another
// invoice_type.
bool DocumentNumbering::invoiceNumberTaken(const QString &number, const QString &invoiceType)
{
    return connection()
        .queryOne(QStringLiteral("SELECT 1 FROM invoices WHERE invoice_number = ? AND "
                                 "invoice_type = ? AND deleted_at IS NULL LIMIT 1"),
                  {number, invoiceType})
        .has_value();
}

bool DocumentNumbering::docNumberTaken(const QString &number, PreSaleDocType type)
{
    return connection()
        .queryOne(QStringLiteral("SELECT 1 FROM documents WHERE doc_number = ? AND doc_type = ? "
                                 "AND deleted_at IS NULL LIMIT 1"),
                  {number, preSaleDocTypeWire(type)})
        .has_value();
}

QString DocumentNumbering::getDeviceSeries()
{
    const SqlValue series = connection().queryValue(QStringLiteral(
        "SELECT device_series FROM company_profile WHERE deleted_at IS NULL LIMIT 1"));
    const auto *text = std::get_if<QString>(&series);
    // A null column also becomes the empty string, which sends the caller to the shared counter.
    return text ? *text : QString();
}

// For a document, owner.type carries the wire text of its kind and is turned back into the enum
// here.
bool DocumentNumbering::isTaken(const NumberOwner &owner, const QString &number)
{
    return owner.isDocument ? docNumberTaken(number, preSaleDocTypeFromWire(owner.type))
                            : invoiceNumberTaken(number, owner.type);
}

QSet<QString> DocumentNumbering::takenWithPrefix(const NumberOwner &owner,
                                                 const QString &numberPrefix)
{
    // Every number of the series ends its prefix with "/", so [prefix, prefix with "0" for
    // the "/") holds exactly the series' numbers, read from the index in one range.
    QString upper = numberPrefix;
    // "0" directly follows "/" in character order, so "A-24-25/" gets the upper bound "A-24-250".
    // The prefix must not be empty, since back() needs a last character. Without a series the
    // range also takes in numbers that carry one; they match no plain candidate because of their
    // extra slash.
    upper.back() = QLatin1Char('0');
    const QString sql =
        owner.isDocument
            ? QStringLiteral("SELECT doc_number AS n FROM documents WHERE doc_number >= ? AND "
                             "doc_number < ? AND doc_type = ? AND deleted_at IS NULL")
            : QStringLiteral("SELECT invoice_number AS n FROM invoices WHERE invoice_number >= ? "
                             "AND invoice_number < ? AND invoice_type = ? AND deleted_at IS NULL");
    QSet<QString> taken;
    for (const SqlRow &row : connection().query(sql, {numberPrefix, upper, owner.type}))
        taken.insert(row.text(u"n"));
    return taken;
}

// A plain UPDATE is enough because nextFree has already created the row through nextCounterValue;
// without a row nothing would be stored.
void DocumentNumbering::setCounterValue(const QString &fyLabel, const QString &docType,
                                        const QString &series, std::int64_t value)
{
    if (series.isEmpty()) {
        connection().execute(QStringLiteral("UPDATE document_counters SET last_number = ? WHERE "
                                            "fy = ? AND doc_type = ?"),
                             {value, fyLabel, docType});
    } else {
        connection().execute(QStringLiteral("UPDATE device_series_counters SET last_number = ? "
                                            "WHERE fy = ? AND doc_type = ? AND series = ?"),
                             {value, fyLabel, docType, series});
    }
}

// Example: the counter stands at 4 and numbers 5 to 7 are live. The first step gives 5, which is
// taken; the set read then rules out 6 and 7, 8 is returned and stored, and the next call starts
// at 9. In the usual case the first candidate is free and the range is not read.
QString DocumentNumbering::nextFree(const QString &prefix, const QString &fyLabel,
                                    const QString &docType, const QString &series,
                                    const NumberOwner &owner)
{
    std::int64_t counter = nextCounterValue(fyLabel, docType, series);
    QString numberPrefix = prefix + fyLabel + QLatin1Char('/');
    if (!series.isEmpty())
        numberPrefix += series + QLatin1Char('/');
    const auto numberOf = [&](std::int64_t value) {
        return series.isEmpty() ? formatDocumentNumber(prefix, fyLabel, value)
                                : formatSeriesDocumentNumber(prefix, fyLabel, series, value);
    };
    QString number = numberOf(counter);
    if (!isTaken(owner, number))
        return number;
    // A run of numbers that arrived by sync or import: test the following candidates against
    // the series' numbers read at once, as if the counter had been advanced for each, and
    // store where it ends.
    const QSet<QString> taken = takenWithPrefix(owner, numberPrefix);
    // Starts at 1 because the first candidate was already tested, so kMaxAttempts counts that one
    // too.
    for (int attempt = 1; attempt < kMaxAttempts; ++attempt) {
        number = numberOf(++counter);
        if (!taken.contains(number)) {
            setCounterValue(fyLabel, docType, series, counter);
            return number;
        }
    }
    throw InvalidStateError(QStringLiteral("Could not allocate a free ") + docType +
                            QStringLiteral(" number for ") + fyLabel + QStringLiteral(" after ") +
                            QString::number(kMaxAttempts) + QStringLiteral(" attempts."));
}

QString DocumentNumbering::nextFreeInvoiceNumber(std::int64_t dateMillis, const QString &docType)
{
    const InvoiceKindTraits *traits = invoiceKindTraitsForDocType(docType);
    // An unknown docType is refused before a counter row could be created for it.
    if (!traits) {
        throw InvalidArgumentError(QStringLiteral("docType"), docType,
                                   QStringLiteral("not an invoice number series"));
    }
    const auto profile = CompanyProfileDao(connection()).getCompanyProfile();
    if (!profile) {
        throw InvalidStateError(
            QStringLiteral("Company profile not set up — cannot allocate a document number."));
    }
    // Two keys are in play: docType selects the counter, while the invoice type selects the bills
    // the number is compared with. The prefix is a pointer to a member of the profile, so each
    // series reads its own field.
    return nextFree((*profile).*(traits->prefix), fyLabelForMillis(dateMillis), docType,
                    profile->deviceSeries, {false, traits->invoiceType.toString()});
}

QString DocumentNumbering::nextFreeDocNumber(PreSaleDocType type, std::int64_t dateMillis)
{
    // The wire text serves as both counter key and owner type, and the prefix comes from the kind,
    // not from the profile.
    return nextFree(preSaleDocTypePrefix(type), fyLabelForMillis(dateMillis),
                    preSaleDocTypeWire(type), getDeviceSeries(), {true, preSaleDocTypeWire(type)});
}

QString DocumentNumbering::allocateDocumentNumber(std::int64_t dateMillis, const QString &docType)
{
    // Counter step, collision search and final store commit together. Once committed, the counter
    // stays advanced even if the number is not used.
    return connection().transaction([&] { return nextFreeInvoiceNumber(dateMillis, docType); });
}

QString DocumentNumbering::allocateInvoiceNumber(std::int64_t dateMillis)
{
    return allocateDocumentNumber(dateMillis, QStringLiteral("invoice"));
}

QString DocumentNumbering::allocateCreditNoteNumber(std::int64_t dateMillis)
{
    return allocateDocumentNumber(dateMillis, QStringLiteral("credit_note"));
}

QString DocumentNumbering::allocatePurchaseNumber(std::int64_t dateMillis)
{
    return allocateDocumentNumber(dateMillis, QStringLiteral("purchase"));
}

QString DocumentNumbering::allocateDebitNoteNumber(std::int64_t dateMillis)
{
    return allocateDocumentNumber(dateMillis, QStringLiteral("debit_note"));
}

std::int64_t DocumentNumbering::invoiceCounterValue(const QString &fyLabel)
{
    return invoiceCounterValue(fyLabel, getDeviceSeries());
}

// Returns the last counter reached, so values that nextFree skipped are included: after the jump
// from 5 to 8 it reads 8.
std::int64_t DocumentNumbering::invoiceCounterValue(const QString &fyLabel, const QString &series)
{
    if (series.isEmpty()) {
        return intOfDocumentNumbering(connection().queryValue(
            QStringLiteral("SELECT last_number FROM document_counters WHERE fy = ? AND doc_type "
                           "= 'invoice'"),
            {fyLabel}));
    }
    return intOfDocumentNumbering(connection().queryValue(
        QStringLiteral("SELECT last_number FROM device_series_counters WHERE fy = ? AND doc_type "
                       "= 'invoice' AND series = ?"),
        {fyLabel, series}));
}

} // namespace tarsin
