/*
 * Checks the two themes, the fonts and the plain-text handling of labels and tooltips, partly by
 * comparing values and partly by drawing widgets and reading their pixels. Tests that switch theme
 * set the application's palette and style sheet together and go back to the light theme at the
 * end, because both belong to the whole process and other tests draw with the light sheet. Fonts
 * are judged by measured widths and by the family that really drew a glyph, not just by the names
 * asked for.
 */
#include "shared/ui/app_fonts.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/data_table_model.h"
#include "shared/ui/ui_helpers.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    // Set before the window is shown, so the style sheet's rule for the property is matched when
    // the field is first polished; a later change would need a repolish.
    refused->setProperty("error", true);
    refused->move(0, 60);
    window.resize(300, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // hasFocus is true only inside the active window, so activation comes before the focus
    // request.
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
    // Halfway, with a half rounded up: red 27 and 98 give 62.5, so 63 (3F); green 127 and 208 give
    // 167.5, so 168 (A8); blue 71 and 140 give 105.5, so 106 (6A).
    EXPECT_EQ(mid, QColor(0x3F, 0xA8, 0x6A));
}

TEST(ThemeTest, TypeScale)
{
    EXPECT_EQ(textStyle(TextSlot::TitleLarge).pixelSize, 20);
    EXPECT_EQ(textStyle(TextSlot::TitleLarge).lineHeight, 26);
    EXPECT_EQ(textStyle(TextSlot::LabelSmall).weight, 600);
    const QFont font = appFont(TextSlot::BodyMedium);
    EXPECT_EQ(font.pixelSize(), 14);
    // The order is the fallback order: Qt tries the first family and goes down the list for
    // characters it lacks.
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
    // Zero is the measure for the other nine digits. With equal digits, the two amounts below,
    // both made of eight digits, two commas and a point, come out equally wide as well.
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
        // A QFont tells what was asked for, not what was used, so the text is laid out and the
        // first glyph run names the family that supplied the glyphs. glyphRuns has nothing to
        // return until a line has been created.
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
    // No parent takes the label, so the test deletes it. A QLabel left in its default format would
    // guess that this text is markup and show it bold, without the tags.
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
        // The helper and the model's tooltip role must both pass. The list is built once per text,
        // so row moves on by one for each.
        for (const QString &tip :
             {plainToolTip(text), model.data(model.index(row++, 0), Qt::ToolTipRole).toString()}) {
            QTextDocument document;
            // Escaping alone is not enough: a tip that Qt does not take for markup is shown letter
            // by letter, entities and all, so "A & B Stores" would fail if it were merely escaped.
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
    // The format without alpha makes each pixel opaque, so it can be compared exactly with an
    // opaque theme colour; blended edge pixels just do not match.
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
    // Large bold figures have strokes several pixels wide, which leaves pixels of the pure colour
    // between the blended edges.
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
        // The tone is set once, under the light theme. After the switch the label must take the
        // dark colour with no further call, and no pixel of the light one may be left.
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

namespace {

// The ink of a drawn button: of its pixels, the one that stands out most from its background
// (the pixel at its left edge, inside the rounding), so that a text or an icon too pale for
// its fill fails.
double drawnContrast(QWidget &host, QWidget &widget)
{
    // The host is grabbed rather than the widget, so a button without a fill of its own is
    // measured against the page behind it. The button gets at least 120 by 40 pixels, which leaves
    // room around the label for sampling the fill.
    host.resize(400, 120);
    widget.setGeometry(QRect(QPoint(20, 20), widget.sizeHint().expandedTo(QSize(120, 40))));
    const QImage image = host.grab(widget.geometry()).toImage();
    const QColor background = image.pixelColor(8, image.height() / 2);
    // 1 is the contrast of two equal colours, so a button whose ink cannot be seen returns 1.
    double best = 1;
    // Four pixels at each side are left out so that a border there is not taken for ink.
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            best = std::max(best, test::contrastRatio(image.pixelColor(x, y), background));
    return best;
}

} // namespace

// Every kind of button, in both themes, reads at 4.5 : 1 or better, its icon as its text; the
// icon takes its colour from the theme, not from the button's own fill.
TEST(ThemeTest, EveryButtonsTextAndIconStandOutFromItsFill)
{
    const auto applyTheme = [](const AppTheme &theme) {
        QApplication::setPalette(theme.palette());
        qApp->setStyleSheet(theme.styleSheet());
    };
    for (const AppTheme *theme : {&lightAppTheme(), &darkAppTheme()}) {
        SCOPED_TRACE(theme == &darkAppTheme() ? "dark" : "light");
        applyTheme(*theme);
        // Pairs of the theme's own colours, as the style sheet sets them.
        const ColorScheme &s = theme->scheme;
        const std::pair<QColor, QColor> pairs[] = {
            {s.onPrimary, s.primary},
            {s.onSurface, s.surfaceContainerHigh},
            {s.primary, theme->pageBackground},
            {s.primary, s.surface},
            {s.onSecondaryContainer, s.secondaryContainer},
            {s.onPrimaryContainer, s.primaryContainer},
        };
        for (const auto &[ink, fill] : pairs)
            EXPECT_GE(test::contrastRatio(ink, fill), 4.5)
                << ink.name().toStdString() << " on " << fill.name().toStdString();

        QWidget host;
        host.setObjectName(QStringLiteral("contrastHost"));
        host.setAttribute(Qt::WA_StyledBackground);
        // The rule names the host by its id, so the background does not spread to the buttons
        // inside, which keep the application's look.
        host.setStyleSheet(QStringLiteral("#contrastHost { background: ") +
                           theme->pageBackground.name() + QStringLiteral("; }"));
        const struct
        {
            const char *name;
            ButtonVariant variant;
            bool checked;
        } buttons[] = {
            {"filled", ButtonVariant::Filled, false},
            {"outlined", ButtonVariant::Outlined, false},
            {"outlined, chosen", ButtonVariant::Outlined, true},
            {"plain", ButtonVariant::Plain, false},
            {"tonal", ButtonVariant::Tonal, false},
        };
        for (const auto &b : buttons) {
            SCOPED_TRACE(b.name);
            QPushButton *button = makeButton(QStringLiteral("Cash"), b.variant, &host);
            // setChecked has no effect on a button that is not checkable, so the order matters for
            // the chosen one.
            button->setCheckable(b.checked);
            button->setChecked(b.checked);
            // Polishing applies the sheet, and the size hint read next can depend on its font and
            // padding.
            button->ensurePolished();
            EXPECT_GE(drawnContrast(host, *button), 4.5);
            // The buttons share one host and one place, so one left visible could show through the
            // next.
            button->hide();
            // An icon alone, coloured as the filled buttons colour theirs.
            if (b.variant == ButtonVariant::Filled) {
                // Without its text the button's ink is the icon alone. The button was hidden
                // above, so it must be shown again or the grab would miss it.
                button->setText(QString());
                button->setIcon(appIcon(QStringLiteral("plus"),
                                        appThemeOf(button->palette()).scheme.onPrimary));
                button->setIconSize(QSize(24, 24));
                button->show();
                EXPECT_GE(drawnContrast(host, *button), 4.5) << "the icon";
                button->hide();
            }
        }
    }
    applyTheme(lightAppTheme());
}
