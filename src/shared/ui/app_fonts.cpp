#include "shared/ui/app_fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace tarsin {

QStringList registerAppFonts()
{
    static const QStringList families = [] {
        QStringList found;
        const QDir dir(QStringLiteral(":/assets/fonts"));
        for (const QString &name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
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
