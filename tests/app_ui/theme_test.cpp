#include "shared/ui/app_fonts.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/data_table_model.h"
#include "shared/ui/ui_helpers.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "colour_checks.h"

using namespace tarsin;

TEST(ThemeTest, BothSchemesCarryTheirRolesAndStatusColours)
{
    const AppTheme &light = lightAppTheme();
    const AppTheme &dark = darkAppTheme();
    EXPECT_EQ(light.scheme.primary, QColor(QStringLiteral("#C5372A")));
    EXPECT_EQ(dark.scheme.primary, QColor(QStringLiteral("#FFB4A8")));
    EXPECT_EQ(light.pageBackground, QColor(QStringLiteral("#F7F7F4")));
    EXPECT_EQ(dark.pageBackground, QColor(QStringLiteral("#101310")));
    EXPECT_EQ(light.scheme.scrim.alpha(), 115);
    EXPECT_EQ(dark.scheme.scrim.alpha(), 153);
    EXPECT_EQ(dark.scheme.surfaceContainerHighest, QColor(QStringLiteral("#323730")));
    EXPECT_EQ(light.status.success, QColor(QStringLiteral("#1B7F47")));
    EXPECT_EQ(dark.status.onInfoContainer, QColor(QStringLiteral("#D8E6F7")));

    // Every palette the program sets finds its status colours again.
    EXPECT_EQ(appStatusColorsOf(light.palette()), light.status);
    EXPECT_EQ(appStatusColorsOf(dark.palette()), dark.status);
    EXPECT_EQ(appStatusColorsOf(QPalette()), light.status);
}

// A focused field must not look like a refused one: its border is no shade of the error red,
// and it stands out from the field's surface.
TEST(ThemeTest, TheFocusBorderIsNotTheErrorRed)
{
    for (const AppTheme *theme : {&lightAppTheme(), &darkAppTheme()}) {
        SCOPED_TRACE(theme->scheme.dark ? "dark" : "light");
        EXPECT_GE(test::hueDistance(theme->focusColor(), theme->scheme.error), 90);
        EXPECT_GE(test::contrastRatio(theme->focusColor(), theme->scheme.surface), 3.0);
    }

    // As drawn (the tests run with the light stylesheet): the focused field's top border.
    QWidget window;
    auto *focused = new QLineEdit(&window);
    auto *refused = new QLineEdit(&window);
    refused->setProperty("error", true);
    refused->move(0, 60);
    window.resize(300, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    focused->setFocus();
    ASSERT_TRUE(focused->hasFocus());
    const auto border = [](QLineEdit *edit) {
        return edit->grab().toImage().pixelColor(edit->width() / 2, 0);
    };
    EXPECT_EQ(border(focused), lightAppTheme().focusColor());
    EXPECT_EQ(border(refused), lightAppTheme().scheme.error);
}

TEST(ThemeTest, StatusColoursInterpolatePerChannel)
{
    const AppStatusColors a = AppStatusColors::light();
    const AppStatusColors b = AppStatusColors::dark();
    EXPECT_EQ(a.lerp(b, 0), a);
    EXPECT_EQ(a.lerp(b, 1), b);
    const QColor mid = a.lerp(b, 0.5).success; // #1B7F47 .. #62D08C
    EXPECT_EQ(mid, QColor(0x3F, 0xA8, 0x6A));
}

TEST(ThemeTest, TypeScale)
{
    EXPECT_EQ(textStyle(TextSlot::TitleLarge).pixelSize, 20);
    EXPECT_EQ(textStyle(TextSlot::TitleLarge).lineHeight, 26);
    EXPECT_EQ(textStyle(TextSlot::LabelSmall).weight, 600);
    const QFont font = appFont(TextSlot::BodyMedium);
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.families().first(), QStringLiteral("IBM Plex Sans"));
    EXPECT_EQ(font.families().last(), QStringLiteral("Noto Sans Arabic"));
    EXPECT_EQ(font.families().size(), 13);
}

TEST(FontTest, EmbeddedFamiliesAreRegistered)
{
    const QStringList families = registerAppFonts();
    for (const QString &family : appFontFamilies())
        EXPECT_TRUE(families.contains(family)) << family.toStdString();
    EXPECT_TRUE(families.contains(QStringLiteral("IBM Plex Mono")));
}

TEST(FontTest, FiguresHaveOneWidthSoAmountColumnsLineUp)
{
    // Qt 6.4 cannot switch OpenType features on, so this rests on Plex's default figures.
    const QFontMetrics metrics(appFont(TextSlot::BodyMedium));
    const int zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << digit;
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("1,11,111.11")),
              metrics.horizontalAdvance(QStringLiteral("8,88,888.88")));
}

TEST(FontTest, IndianScriptsRenderThroughTheFallbacks)
{
    const struct
    {
        QString text;
        QString family;
    } cases[] = {{QStringLiteral("\u0930\u093e\u092e"), QStringLiteral("Noto Sans Devanagari")},
                 {QStringLiteral("\u0bb0\u0bbe\u0bae\u0bcd"), QStringLiteral("Noto Sans Tamil")},
                 {QStringLiteral("Ram"), QStringLiteral("IBM Plex Sans")}};
    for (const auto &c : cases) {
        QTextLayout layout(c.text, appFont(TextSlot::BodyMedium));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        EXPECT_EQ(runs.first().rawFont().familyName(), c.family) << c.text.toStdString();
    }
}

TEST(PlainTextTest, LabelsShowMarkupAsTyped)
{
    QLabel *label = makeLabel(QStringLiteral("<b>Ram & Sons</b>"), TextSlot::BodyMedium, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<b>Ram & Sons</b>"));
    delete label;
}

// A tooltip is read the way QToolTip reads it: as markup whenever the text might be markup.
TEST(PlainTextTest, TooltipsOfOutsideTextShowItAsTyped)
{
    const QString shown[] = {QStringLiteral("<b>Ram & Sons</b>"), QStringLiteral("Shah <Traders>"),
                             QStringLiteral("A & B Stores"), QStringLiteral("<i>x")};
    DataTableModel model;
    int row = 0;
    model.setColumns({TableColumn{QStringLiteral("Name"),
                                  [&](int r) { return shown[r]; },
                                  {},
                                  {},
                                  {},
                                  1,
                                  140,
                                  false,
                                  {},
                                  400,
                                  false,
                                  {}}});
    model.setRowCount(int(std::size(shown)));
    for (const QString &text : shown) {
        SCOPED_TRACE(text.toStdString());
        for (const QString &tip :
             {plainToolTip(text), model.data(model.index(row++, 0), Qt::ToolTipRole).toString()}) {
            QTextDocument document;
            if (Qt::mightBeRichText(tip))
                document.setHtml(tip);
            else
                document.setPlainText(tip);
            EXPECT_EQ(document.toPlainText(), text);
        }
    }
}

namespace {

// Whether the label, drawn, shows the colour in the solid middle of some stroke.
bool drawsColour(QLabel &label, const QColor &colour)
{
    const QImage picture = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (QColor(picture.pixel(x, y)) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

// A figure's tone comes from a rule of the application's sheet, so it follows a change of theme
// without the figure being drawn again by its screen.
TEST(ThemeTest, ToneLabelsDrawInTheirThemesColour)
{
    QLabel label;
    label.setText(QStringLiteral("88,888"));
    QFont font = appFont(TextSlot::HeadlineMedium);
    font.setPixelSize(40);
    font.setWeight(QFont::Bold);
    label.setFont(font);
    label.resize(label.sizeHint());
    const struct
    {
        TextTone tone;
        QColor light;
        QColor dark;
    } cases[] = {
        {TextTone::Success, lightAppTheme().status.success, darkAppTheme().status.success},
        {TextTone::Warning, lightAppTheme().status.warning, darkAppTheme().status.warning},
        {TextTone::Error, lightAppTheme().scheme.error, darkAppTheme().scheme.error},
        {TextTone::Plain, lightAppTheme().scheme.onSurface, darkAppTheme().scheme.onSurface},
    };
    const auto applyTheme = [](const AppTheme &theme) {
        QApplication::setPalette(theme.palette());
        qApp->setStyleSheet(theme.styleSheet());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.tone));
        applyTheme(lightAppTheme());
        setTextTone(&label, c.tone);
        EXPECT_TRUE(drawsColour(label, c.light));
        applyTheme(darkAppTheme());
        EXPECT_TRUE(drawsColour(label, c.dark));
        EXPECT_FALSE(drawsColour(label, c.light));
    }
    applyTheme(lightAppTheme());
    setTextTone(&label, TextTone::Plain);
    EXPECT_TRUE(drawsColour(label, lightAppTheme().scheme.onSurface));
}
