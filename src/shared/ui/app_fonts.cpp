#include "shared/ui/app_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QResource>

namespace tarsin {

QStringList registerAppFonts()
{
    static const QStringList families = [] {
        QStringList found;
        const QDir dir(QStringLiteral(":/assets/fonts"));
        for (const QString &name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
            // The resource's own bytes (stored uncompressed), not a copy read through a file.
            const QByteArray data = QResource(dir.filePath(name)).uncompressedData();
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
