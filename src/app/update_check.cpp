/*
 * Decides whether the feed offers something newer than the running version. parseVersionInfo picks
 * the texts out of the JSON, parseAppVersion turns a text into numbers, compareAppVersions orders
 * two of them, and updateStatusFor joins the last two. Unusable input gives an empty optional or a
 * default status.
 */
#include "app/update_check.h"

#include <QStringList>

namespace tarsin {

namespace {

// A missing key, a value that is not a string and a text of spaces alone all count as absent;
// other text comes back trimmed.
std::optional<QString> nonBlankText(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(found->get<std::string>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString AppVersion::toString() const
{
    QStringList texts;
    for (qint64 part : parts)
        texts.append(QString::number(part));
    return texts.join(QLatin1Char('.'));
}

std::optional<RemoteVersionInfo> parseVersionInfo(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto version = nonBlankText(value, "version");
    // The url must be present for the feed to count, but its text is not kept.
    if (!version || !nonBlankText(value, "url"))
        return std::nullopt;
    return RemoteVersionInfo{*version, nonBlankText(value, "notes")};
}

std::optional<AppVersion> parseAppVersion(const QString &text)
{
    QString rest = text.trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    if (rest.startsWith(QLatin1Char('v')) || rest.startsWith(QLatin1Char('V')))
        rest.remove(0, 1);
    // The suffix is dropped, so "2.0.0-beta.3" compares equal to "2.0.0".
    rest = rest.section(QLatin1Char('+'), 0, 0).section(QLatin1Char('-'), 0, 0).trimmed();
    AppVersion version;
    for (const QString &piece : rest.split(QLatin1Char('.'))) {
        const QString digits = piece.trimmed();
        bool isNumber = !digits.isEmpty();
        for (QChar c : digits)
            isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        // A run of digits too large for qint64 leaves ok false, just as a non-number does.
        const qint64 number = isNumber ? digits.toLongLong(&ok) : 0;
        // Stops instead of skipping: in "1.x.4" the 4 would otherwise slide into second place and
        // read as 1.4.
        if (!ok)
            break;
        version.parts.append(number);
    }
    if (version.parts.isEmpty())
        return std::nullopt;
    return version;
}

int compareAppVersions(const AppVersion &a, const AppVersion &b)
{
    const qsizetype length = std::max(a.parts.size(), b.parts.size());
    for (qsizetype i = 0; i < length; ++i) {
        // For 1.4 against 1.4.1 the third step compares 0 with 1 and returns -1.
        const qint64 x = i < a.parts.size() ? a.parts[i] : 0;
        const qint64 y = i < b.parts.size() ? b.parts[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

UpdateStatus updateStatusFor(const QString &runningVersion,
                             const std::optional<RemoteVersionInfo> &feed)
{
    if (!feed)
        return {};
    const auto running = parseAppVersion(runningVersion);
    const auto latest = parseAppVersion(feed->version);
    if (!running || !latest || compareAppVersions(*latest, *running) <= 0)
        return {};
    return UpdateStatus{true, feed->version, feed->notes};
}

} // namespace tarsin
