#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

class Connection;

// A sales-invoice counter: the financial year's label and the device's series letter ("" for
// the default series).
struct InvoiceSeriesKey
{
    QString fyLabel;
    QString series;

    bool operator<(const InvoiceSeriesKey &other) const
    {
        return fyLabel != other.fyLabel ? fyLabel < other.fyLabel : series < other.series;
    }
};
QString providerArgumentText(const InvoiceSeriesKey &key);

// The last sales-invoice number issued in the year on that series; 0 before the first.
std::int64_t readLastInvoiceNumber(Connection &c, const QString &fyLabel, const QString &series);

// "INV2025-26/0042", or "INV2025-26/B/0042" on a series; at least four digits.
QString nextInvoiceNumberText(const QString &prefix, const QString &fyLabel, const QString &series,
                              std::int64_t number);

// The warning shown when a document prefix makes numbers longer than the 16 characters the
// GSTR-1 file allows on this device's series; nothing when they fit.
std::optional<QString> numberLengthWarning(const QString &prefix, const QString &fyLabel,
                                           const QString &series);

// The warning shown when, at the pace of the year so far, the counter passes the 16
// characters before the year ends (a default "INV2025-26/" number reaches 17 characters at
// the 100,000th sale); nothing when the year's numbers fit.
std::optional<QString> counterLengthWarning(const QString &prefix, const QString &fyLabel,
                                            const QString &series, std::int64_t issued,
                                            std::int64_t nowMillis);

// The notes under the numbering card.
QString invoiceCounterNote();
QString invoiceSeriesNote(const QString &fyLabel, const QString &series);

// Read once per key; the numbering card invalidates its key when it is built, so a page
// opened after a save shows the new count.
extern const FamilyProvider<LiveValue<std::int64_t>, InvoiceSeriesKey> lastInvoiceNumberProvider;

} // namespace tarsin
