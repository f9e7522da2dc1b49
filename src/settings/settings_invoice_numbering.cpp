#include "settings/settings_invoice_numbering.h"

#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "database/connection.h"
#include "database/live_provider.h"
#include "invoicing/document_numbering.h"

namespace tarsin {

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
    const QString longest = nextInvoiceNumberText(prefix, fyLabel, series, 1);
    if (longest.size() <= 16)
        return std::nullopt;
    return QStringLiteral("Numbers like ") + longest + QStringLiteral(" are ") +
           QString::number(longest.size()) +
           QStringLiteral(" characters long; the GSTR-1 file allows at most 16. Choose a "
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
        bindFuture(*value, container.read(appDatabaseProvider).run([key](Connection &c) {
            return readLastInvoiceNumber(c, key.fyLabel, key.series);
        }));
        return value;
    });

} // namespace tarsin
