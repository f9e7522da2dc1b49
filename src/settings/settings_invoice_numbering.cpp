/*
 * Reads the last issued sales-invoice number and turns a prefix, year label, series and serial
 * into number text and length warnings. Both warnings measure the text that nextInvoiceNumberText
 * builds instead of adding up part lengths, so they follow the formatter. One speaks when even
 * serial 1 is too long, the other only when serial 1 fits, so the two do not appear together for
 * the same prefix, year and series. The provider runs the database read as a future and hands out
 * a live value bound to it.
 */
#include "settings/settings_invoice_numbering.h"

#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "database/connection.h"
#include "database/live_provider.h"
#include "invoicing/document_numbering.h"
#include "shared/financial_year.h"

#include <algorithm>

namespace tarsin {

// Joins the two parts with a comma, as in "2025-26,B"; the default series leaves nothing after the
// comma.
QString providerArgumentText(const InvoiceSeriesKey &key)
{
    return key.fyLabel + QLatin1Char(',') + key.series;
}

std::int64_t readLastInvoiceNumber(Connection &c, const QString &fyLabel, const QString &series)
{
    return DocumentNumbering(c).invoiceCounterValue(fyLabel, series);
}

QString nextInvoiceNumberText(const QString &prefix, const QString &fyLabel, const QString &series,
                              std::int64_t number)
{
    return series.isEmpty() ? formatDocumentNumber(prefix, fyLabel, number)
                            : formatSeriesDocumentNumber(prefix, fyLabel, series, number);
}

QString invoiceCounterNote()
{
    return QStringLiteral(
        "The counter resets to 0001 each April 1 (IST) and is allocated automatically \u2014 it "
        "stays gap-free, so it can\u2019t be edited by hand. Change the prefix in Business "
        "profile above.");
}

std::optional<QString> numberLengthWarning(const QString &prefix, const QString &fyLabel,
                                           const QString &series)
{
    // Serials are padded to four digits, so the text for 1 is as long as the text for 9999 and
    // stands for them all.
    const QString longest = nextInvoiceNumberText(prefix, fyLabel, series, 1);
    if (longest.size() <= 16)
        return std::nullopt;
    return QStringLiteral("Numbers like ") + longest + QStringLiteral(" are ") +
           QString::number(longest.size()) +
           QStringLiteral(" characters long; the GSTR-1 file allows at most 16. Choose a "
                          "shorter prefix than \u201c") +
           prefix + QStringLiteral("\u201d.");
}

std::optional<QString> counterLengthWarning(const QString &prefix, const QString &fyLabel,
                                            const QString &series, std::int64_t issued,
                                            std::int64_t nowMillis)
{
    if (issued < 1 || nextInvoiceNumberText(prefix, fyLabel, series, 1).size() > 16)
        return std::nullopt; // nothing to project from, or the prefix's own warning says it
    const std::int64_t start = fyStartMillis(fyLabel);
    const std::int64_t end = fyEndMillis(fyLabel);
    // Clamping keeps the divisor at 1 or more when the clock is before the year's start; after its
    // end the whole year counts as elapsed, so the projection equals the issued count.
    const std::int64_t elapsed = std::clamp<std::int64_t>(nowMillis - start, 1, end - start);
    // Scales the count to a full year: 30000 issued after a quarter of it projects to 120000. The
    // product is taken in long double because a count times a year in milliseconds can overflow 64
    // bits.
    const std::int64_t projected =
        std::int64_t(static_cast<long double>(issued) * (end - start) / elapsed);
    // The first serial whose number is too long: one more digit than fits.
    std::int64_t tooLong = 1;
    // Length grows only at powers of ten, so trying those is enough. With "INV" and "2025-26",
    // 10000 gives 16 characters and 100000 gives 17, so the loop stops at 100000 and a projection
    // of 120000 warns that the counter passes 99999.
    while (nextInvoiceNumberText(prefix, fyLabel, series, tooLong).size() <= 16)
        tooLong *= 10;
    if (projected < tooLong)
        return std::nullopt;
    const QString example = nextInvoiceNumberText(prefix, fyLabel, series, tooLong);
    return QStringLiteral("At this year’s pace the counter passes ") +
           QString::number(tooLong - 1) + QStringLiteral(" before the year ends: numbers like ") +
           example + QStringLiteral(" are ") + QString::number(example.size()) +
           QStringLiteral(" characters long, and the GSTR-1 file allows at most 16. Choose a "
                          "shorter prefix than \u201c") +
           prefix + QStringLiteral("\u201d.");
}

QString invoiceSeriesNote(const QString &fyLabel, const QString &series)
{
    if (!series.isEmpty())
        return QStringLiteral("This device numbers on series \u201c") + series +
               QStringLiteral("\u201d (numbers like INV") + fyLabel + QLatin1Char('/') + series +
               QStringLiteral("/0042). Each series is a separate GST series and appears as "
                              "its own row in GSTR-1 table 13 (documents issued).");
    return QStringLiteral("When you add a second device it gets its own series letter (numbers "
                          "like INV") +
           fyLabel +
           QStringLiteral("/B/0042), so numbers never clash. Each series is a separate GST "
                          "series \u2014 it appears as its own row in GSTR-1 table 13 "
                          "(documents issued).");
}

const FamilyProvider<LiveValue<std::int64_t>, InvoiceSeriesKey> lastInvoiceNumberProvider(
    QStringLiteral("lastInvoiceNumberProvider"),
    [](ProviderContainer &container, const InvoiceSeriesKey &key) {
        auto value = std::make_unique<LiveValue<std::int64_t>>();
        // The key is captured by value because the read may run after this function has returned,
        // when the reference could dangle.
        bindFuture(*value, container.read(appDatabaseProvider).run([key](Connection &c) {
            return readLastInvoiceNumber(c, key.fyLabel, key.series);
        }));
        return value;
    });

} // namespace tarsin
