#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tarsin {

// What the update feed's "version.json" offers: its version and optional notes.
struct RemoteVersionInfo
{
    QString version;
    std::optional<QString> notes;
    bool operator==(const RemoteVersionInfo &) const = default;
};

// A version as its numbers: 1.4.2 is {1, 4, 2}.
struct AppVersion
{
    QList<qint64> parts;
    QString toString() const;
    bool operator==(const AppVersion &) const = default;
};

struct UpdateStatus
{
    bool available = false;
    std::optional<QString> latestVersion;
    std::optional<QString> notes;
    bool operator==(const UpdateStatus &) const = default;
};

// An object with non-blank "version" and "url" texts; anything else is no information.
std::optional<RemoteVersionInfo> parseVersionInfo(const nlohmann::json &value);

// "v1.4.2+17" is 1.4.2, "2.0.0-beta.3" 2.0.0, "1.2.x.4" 1.2; nothing without a number.
std::optional<AppVersion> parseAppVersion(const QString &text);

// Negative, zero or positive; missing positions count as 0, so 1.2 equals 1.2.0.
int compareAppVersions(const AppVersion &a, const AppVersion &b);

// Available only when both versions parse and the feed's is newer; the feed's version text is
// shown as written there.
UpdateStatus updateStatusFor(const QString &runningVersion,
                             const std::optional<RemoteVersionInfo> &feed);

} // namespace tarsin
