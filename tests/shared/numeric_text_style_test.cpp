/*
 * Checks the text style for figures: family, size, weight and line height have fixed defaults, the
 * colour defaults to the palette's text colour, and other font traits come from the surrounding
 * font.
 */
#include "shared/numeric_text_style.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

TEST(NumericTextStyle, DefaultsInheritTheRestFromTheSurroundingFont)
{
    QFont surrounding;
    surrounding.setItalic(true);
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Text, QColor(0x1c, 0x1b, 0x1f));

    const NumericTextStyle plain = numericTextStyle(surrounding, palette);
    EXPECT_EQ(plain.font.families(), QStringList{QStringLiteral("IBM Plex Mono")});
    EXPECT_EQ(plain.font.pixelSize(), 13);
    EXPECT_EQ(plain.font.weight(), QFont::Medium);
    EXPECT_TRUE(plain.font.italic());
    EXPECT_EQ(plain.colour, QColor(0x1c, 0x1b, 0x1f));
    EXPECT_EQ(plain.lineHeight, 18);

    // Explicit colour, weight and size replace the defaults; weight 700 is QFont::Bold.
    const NumericTextStyle total = numericTextStyle(surrounding, palette, QColor(Qt::red), 700, 20);
    EXPECT_EQ(total.font.pixelSize(), 20);
    EXPECT_EQ(total.font.weight(), QFont::Bold);
    EXPECT_EQ(total.colour, QColor(Qt::red));
    EXPECT_EQ(total.lineHeight, 18); // whatever the size
}

} // namespace
} // namespace tarsin
