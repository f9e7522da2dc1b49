#include "app/nav_destinations.h"
#include "settings/settings_categories.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

struct Coverage
{
    int inked = 0;   // pixels in the full colour: the strokes
    int covered = 0; // pixels with any of it
};

Coverage coverageOf(const QString &name, bool filled)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    appIcon(name, lightAppTheme().scheme.onPrimaryContainer, filled).paint(&painter, image.rect());
    painter.end();
    Coverage coverage;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = image.pixelColor(x, y).alpha();
            coverage.inked += alpha >= 250;
            coverage.covered += alpha > 0;
        }
    }
    return coverage;
}

// A selected item's icon keeps its drawing: the shapes are tinted, not filled solid, so a
// dashboard's tiles or a receipt's lines still show; and it still differs from the plain form.
TEST(IconsTest, SelectedIconsAreTintedNotSolid)
{
    QStringList names;
    for (const NavDestination &d : navDestinations())
        names.append(d.icon);
    names.append(settingsDestination().icon);
    for (const SettingsCategory &category : settingsCategories())
        names.append(category.icon);
    names.removeDuplicates();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const Coverage plain = coverageOf(name, false);
        const Coverage selected = coverageOf(name, true);
        ASSERT_GT(plain.inked, 0);
        EXPECT_LE(selected.inked, plain.inked * 3 / 2);
        EXPECT_GT(selected.covered, plain.covered);
    }
}

} // namespace
