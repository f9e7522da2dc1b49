/*
 * Prepares an item's serial list for display: a badge for each status, the rows that match a
 * search, and the text for a search without a match.
 */
#include "items/serial_list_filter.h"

namespace tarsin {

SerialStatusBadgeText serialStatusBadge(const QString &status)
{
    if (status == u"in_stock")
        return {QStringLiteral("In stock"), SerialStatusTone::success};
    if (status == u"sold")
        return {QStringLiteral("Sold"), SerialStatusTone::primary};
    if (status == u"returned")
        return {QStringLiteral("Returned"), SerialStatusTone::error};
    // A status without a case here stays visible under its stored text, in the muted tone.
    return {status, SerialStatusTone::muted};
}

std::vector<ItemSerial> filterSerials(const std::vector<ItemSerial> &serials, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    // A blank query means no filter, so the whole list comes back.
    if (needle.isEmpty())
        return serials;
    std::vector<ItemSerial> matching;
    for (const ItemSerial &serial : serials) {
        if (serial.serialNo.toLower().contains(needle))
            matching.push_back(serial);
    }
    return matching;
}

QString noSerialMatchesText(const QString &query)
{
    // Trimmed as in filterSerials, so the message quotes the text searched for, though in the case
    // the user typed.
    return QStringLiteral("No serial matches \"") + query.trimmed() + QStringLiteral("\".");
}

} // namespace tarsin
