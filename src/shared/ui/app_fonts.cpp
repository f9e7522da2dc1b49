#include "shared/ui/app_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QResource>
#include <QSet>

#include <optional>

namespace tarsin {

namespace {

// The system's font families by lower-cased name, read before any face of ours is added: one
// look-up each, where QFontDatabase::hasFamily() runs fontconfig's substitution rules on
// every name it is asked about.
QSet<QString> systemFamilies()
{
    QSet<QString> names;
    for (const QString &family : QFontDatabase::families())
        names.insert(family.toLower());
    return names;
}

// The family of an embedded Noto face that the system already has from the very file it was
// copied from at build time (fonts-noto-core, which the package depends on): drawn from there
// it looks the same, and registering it again would cost every start the font's scan.
std::optional<QString> familyOnTheSystem(const QString &name, qint64 size,
                                         const QSet<QString> &onTheSystem)
{
    static const QRegularExpression noto(QStringLiteral("^NotoSans([A-Za-z]+)-Regular\\.ttf$"));
    const QRegularExpressionMatch match = noto.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    // "MeeteiMayek" is "Noto Sans Meetei Mayek".
    static const QRegularExpression wordStart(QStringLiteral("(?<=[a-z])(?=[A-Z])"));
    QString script = match.captured(1);
    script.replace(wordStart, QStringLiteral(" "));
    const QString family = QStringLiteral("Noto Sans ") + script;
    const QFileInfo system(QStringLiteral(TARSIN_SYSTEM_NOTO_DIR "/") + name);
    if (!system.isFile() || system.size() != size || !onTheSystem.contains(family.toLower()))
        return std::nullopt;
    return family;
}

} // namespace

QStringList registerAppFonts()
{
    static const QStringList families = [] {
        QStringList found;
        const QSet<QString> onTheSystem = systemFamilies();
        const QDir dir(QStringLiteral(":/assets/fonts"));
        for (const QString &name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
            const QResource resource(dir.filePath(name));
            if (const std::optional<QString> family =
                    familyOnTheSystem(name, resource.size(), onTheSystem)) {
                found.append(*family);
                continue;
            }
            // The resource's own bytes (stored uncompressed), not a copy read through a file.
            const QByteArray data = resource.uncompressedData();
            const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
            if (id < 0)
                continue;
            for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
                if (!found.contains(family))
                    found.append(family);
            }
        }
        return found;
    }();
    return families;
}

} // namespace tarsin
