/*
 * Defines the light and dark looks of the program and turns them into what Qt can apply: a
 * QPalette, a style sheet and fonts. Fixed colour schemes and status colours are joined into two
 * AppTheme objects, each made on first use and then shared by reference. palette() and
 * styleSheet() read their colours from such a theme, and blended shades come from mix(). The way
 * back goes through the palette: palette() stores the primary colour as the link colour, and
 * appThemeOf() recognises the theme by it, so the two must change together.
 */
#include "shared/ui/app_theme.h"

#include <QtGlobal>

namespace tarsin {

namespace {

// Expects "#RRGGBB" and gives an opaque colour. Text that QColor cannot parse yields an invalid
// colour, with no error raised, so a typing slip in the tables below shows up only on screen.
QColor hex(const char *text)
{
    return QColor(QLatin1StringView(text));
}

// The alpha runs from 0 (clear) to 255 (opaque), not from 0 to 1.
QColor withAlpha(const char *text, int alpha)
{
    QColor c = hex(text);
    c.setAlpha(alpha);
    return c;
}

// Blends linearly per channel, alpha included: t = 0 gives a, t = 1 gives b. Nothing clamps t, and
// outside 0 to 1 a channel can leave 0–255, which makes the QColor invalid. Mixing #1B1C19 towards
// #FFFFFF at 0.62 takes red from 27 to 27 + 228 × 0.62 = 168.36, rounded to 168, and gives #A8A9A8
// in all.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    const auto channel = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()), channel(a.alpha(), b.alpha()));
}

} // namespace

// Fields are assigned by name, so their order here does not matter, but a colour left out would
// keep whatever ColorScheme starts with. The "on" colours are meant for text and icons drawn over
// the colour they are named after.
ColorScheme ColorScheme::light()
{
    ColorScheme s;
    s.dark = false;
    // Besides colouring buttons and links this value identifies the theme: appThemeOf() compares a
    // palette's link colour with it, so it must differ from the dark scheme's primary.
    s.primary = hex("#C5372A");
    s.onPrimary = hex("#FFFFFF");
    s.primaryContainer = hex("#FFDAD3");
    s.onPrimaryContainer = hex("#410100");
    s.secondary = hex("#77574F");
    s.onSecondary = hex("#FFFFFF");
    s.secondaryContainer = hex("#FFDBD2");
    s.onSecondaryContainer = hex("#2C160F");
    s.tertiary = hex("#9A6A1C");
    s.onTertiary = hex("#FFFFFF");
    s.tertiaryContainer = hex("#FBE6C8");
    s.onTertiaryContainer = hex("#2E1B00");
    s.error = hex("#BA1A1A");
    s.onError = hex("#FFFFFF");
    s.errorContainer = hex("#FFDAD6");
    s.onErrorContainer = hex("#410002");
    s.surface = hex("#FFFFFF");
    s.onSurface = hex("#1B1C19");
    s.surfaceDim = hex("#E4E4DE");
    s.surfaceBright = hex("#FFFFFF");
    // From here to surfaceContainerHighest the tones step away from white, #FFFFFF to #E6E6E0.
    // Hover and selection backgrounds rely on these steps to stand out from the surface beneath.
    s.surfaceContainerLowest = hex("#FFFFFF");
    s.surfaceContainerLow = hex("#FBFBF9");
    s.surfaceContainer = hex("#F4F4F0");
    s.surfaceContainerHigh = hex("#ECECE6");
    s.surfaceContainerHighest = hex("#E6E6E0");
    s.onSurfaceVariant = hex("#56584F");
    s.outline = hex("#D7D8D0");
    s.outlineVariant = hex("#E9E9E3");
    s.shadow = hex("#141610");
    // The shadow's colour at 115 of 255, about 45 per cent, so what lies beneath still shows
    // through.
    s.scrim = withAlpha("#141610", 115);
    s.inverseSurface = hex("#303128");
    s.onInverseSurface = hex("#F1F1EA");
    // The dark scheme's primary, for use on the inverse surface, which is dark here.
    s.inversePrimary = hex("#FFB4A8");
    s.surfaceTint = hex("#C5372A");
    return s;
}

// The counterpart of light() with the contrast turned round: the accents are pale and the colours
// drawn on them are dark, as with #FFB4A8 under #5F1409.
ColorScheme ColorScheme::darkScheme()
{
    ColorScheme s;
    s.dark = true;
    // Must stay different from the light scheme's primary, for the same look-up in appThemeOf().
    s.primary = hex("#FFB4A8");
    s.onPrimary = hex("#5F1409");
    s.primaryContainer = hex("#A0342A");
    s.onPrimaryContainer = hex("#FFDAD3");
    s.secondary = hex("#E7BDB4");
    s.onSecondary = hex("#442A24");
    s.secondaryContainer = hex("#5D3F39");
    s.onSecondaryContainer = hex("#FFDBD2");
    s.tertiary = hex("#E8B96B");
    s.onTertiary = hex("#442B00");
    s.tertiaryContainer = hex("#5C3F12");
    s.onTertiaryContainer = hex("#FBE6C8");
    s.error = hex("#FFB4AB");
    s.onError = hex("#690005");
    s.errorContainer = hex("#93000A");
    s.onErrorContainer = hex("#FFDAD6");
    s.surface = hex("#171A16");
    s.onSurface = hex("#E6E7E0");
    s.surfaceDim = hex("#101310");
    s.surfaceBright = hex("#373B33");
    // The container tones run the other way from the light scheme: they grow lighter from #0B0E0B
    // to #323730, so a raised area is brighter than the page. The plain surface, #171A16, lies
    // between the lowest and the low step.
    s.surfaceContainerLowest = hex("#0B0E0B");
    s.surfaceContainerLow = hex("#1B1F19");
    s.surfaceContainer = hex("#1F231D");
    s.surfaceContainerHigh = hex("#272C24");
    s.surfaceContainerHighest = hex("#323730");
    s.onSurfaceVariant = hex("#B6B9AE");
    s.outline = hex("#3A3F37");
    s.outlineVariant = hex("#2A2E28");
    s.shadow = hex("#000000");
    // Stronger than in the light scheme, 153 of 255 or 60 per cent, because dimming shows less on
    // a dark page.
    s.scrim = withAlpha("#000000", 153);
    s.inverseSurface = hex("#E6E7E0");
    s.onInverseSurface = hex("#2B2F28");
    s.inversePrimary = hex("#C5372A");
    s.surfaceTint = hex("#FFB4A8");
    return s;
}

// The values are positional, in the order lerp() lists them: for success, warning and info in
// turn, the colour itself, its container and the colour on that container. All have the same type,
// so a swapped pair would compile and only look wrong.
AppStatusColors AppStatusColors::light()
{
    return {hex("#1B7F47"), hex("#D6F0DE"), hex("#04230F"), hex("#B45309"), hex("#FBE6C8"),
            hex("#2E1500"), hex("#1F5FA8"), hex("#D8E6F7"), hex("#04162E")};
}

// Same order as light(). The containers are dark here and the colours on them pale; for warning
// and info that pale colour is the light theme's container colour.
AppStatusColors AppStatusColors::dark()
{
    return {hex("#62D08C"), hex("#0E3A22"), hex("#C6F0D5"), hex("#E8B45F"), hex("#4A2E08"),
            hex("#FBE6C8"), hex("#8FB8E8"), hex("#10325C"), hex("#D8E6F7")};
}

// Gives this set at t = 0 and o at t = 1, for fading between themes. From light to dark at 0.5 the
// success red goes from 27 to 98 by way of 62.5, rounded to 63. Like mix() it expects t within 0
// to 1. The entries must keep the order of the fields, since the result is filled by position.
AppStatusColors AppStatusColors::lerp(const AppStatusColors &o, qreal t) const
{
    return {mix(success, o.success, t),
            mix(successContainer, o.successContainer, t),
            mix(onSuccessContainer, o.onSuccessContainer, t),
            mix(warning, o.warning, t),
            mix(warningContainer, o.warningContainer, t),
            mix(onWarningContainer, o.onWarningContainer, t),
            mix(info, o.info, t),
            mix(infoContainer, o.infoContainer, t),
            mix(onInfoContainer, o.onInfoContainer, t)};
}

// Gives the fixed measures of a text slot. The last number is the font weight, where 400 is normal
// and 600 is semi-bold.
TextStyle textStyle(TextSlot slot)
{
    // There is no default case, so a compiler with switch warnings on can point out a slot added
    // to the enum but not handled here.
    switch (slot) {
    case TextSlot::DisplaySmall:
        return {32, 40, 600};
    case TextSlot::HeadlineMedium:
        return {24, 30, 600};
    case TextSlot::TitleLarge:
        return {20, 26, 600};
    case TextSlot::TitleMedium:
        return {16, 22, 600};
    case TextSlot::TitleSmall:
        return {14, 20, 500};
    case TextSlot::BodyLarge:
        return {15, 22, 400};
    case TextSlot::BodyMedium:
        return {14, 20, 400};
    case TextSlot::BodySmall:
        return {12, 16, 400};
    case TextSlot::LabelLarge:
        return {14, 18, 600};
    case TextSlot::LabelMedium:
        return {12, 16, 600};
    case TextSlot::LabelSmall:
        return {11, 14, 600};
    }
    // Reached only by a value that matches no case above; it then gets the BodyMedium measures.
    return {14, 20, 400};
}

// The order is the order of preference: QFont tries the first family and turns to later ones for
// characters it lacks, so Latin text comes from IBM Plex Sans and each Indic or Arabic script from
// its Noto face. The names must match the families' real names exactly enough for Qt to find them,
// or that entry is passed over.
const QStringList &appFontFamilies()
{
    static const QStringList families = {
        QStringLiteral("IBM Plex Sans"),      QStringLiteral("Noto Sans Devanagari"),
        QStringLiteral("Noto Sans Tamil"),    QStringLiteral("Noto Sans Telugu"),
        QStringLiteral("Noto Sans Kannada"),  QStringLiteral("Noto Sans Malayalam"),
        QStringLiteral("Noto Sans Bengali"),  QStringLiteral("Noto Sans Gujarati"),
        QStringLiteral("Noto Sans Gurmukhi"), QStringLiteral("Noto Sans Oriya"),
        QStringLiteral("Noto Sans Ol Chiki"), QStringLiteral("Noto Sans Meetei Mayek"),
        QStringLiteral("Noto Sans Arabic"),
    };
    return families;
}

QFont appFont(TextSlot slot)
{
    const TextStyle style = textStyle(slot);
    QFont font;
    font.setFamilies(appFontFamilies());
    // Pixels rather than points, so the size does not vary with the screen's reported dots per
    // inch and fits the pixel measures in the style sheet.
    font.setPixelSize(style.pixelSize);
    // Qt 6 weights use the same 1 to 1000 scale as the table, so the number converts directly.
    font.setWeight(QFont::Weight(style.weight));
    return font;
}

// Maps the scheme to Qt's colour roles, for painting that the style sheet does not reach.
// setColor() without a group sets the active, inactive and disabled groups alike, so exceptions
// for one group have to follow.
QPalette AppTheme::palette() const
{
    const ColorScheme &s = scheme;
    QPalette p;
    // The page's own background and not the scheme's surface, so that cards and fields, which use
    // the surface, stand out from the page. appThemeOf() also falls back on this role.
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, s.surface);
    p.setColor(QPalette::AlternateBase, s.surfaceContainerLow);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    p.setColor(QPalette::Button, s.surfaceContainerHigh);
    p.setColor(QPalette::ButtonText, s.onSurface);
    p.setColor(QPalette::BrightText, s.onError);
    p.setColor(QPalette::Highlight, s.primary);
    p.setColor(QPalette::HighlightedText, s.onPrimary);
    // appThemeOf() reads this role to tell which theme a palette belongs to. Another colour here
    // would leave it guessing from the window's lightness.
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::LinkVisited, s.primary);
    p.setColor(QPalette::ToolTipBase, s.inverseSurface);
    p.setColor(QPalette::ToolTipText, s.onInverseSurface);
    p.setColor(QPalette::Light, s.surfaceBright);
    p.setColor(QPalette::Midlight, s.surfaceContainerHigh);
    p.setColor(QPalette::Mid, s.outline);
    p.setColor(QPalette::Dark, s.surfaceDim);
    p.setColor(QPalette::Shadow, s.shadow);
    // Moves the text 62 per cent of the way to the surface: #E6E7E0 on #171A16 becomes #666863 in
    // the dark theme. styleSheet() repeats the same mix for its disabled rules, so change both
    // together.
    const QColor disabledText = mix(s.onSurface, s.surface, 0.62);
    // Must come after the plain setColor() calls above, which would otherwise overwrite the
    // disabled group with the normal text colour.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

// Writes a colour in a form Qt style sheets understand. The hex form cannot carry the alpha the
// way it is written here, hence the second form for translucent colours.
QString cssColor(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb).toUpper();
    // Qt takes the alpha as 0 to 255, where web CSS expects 0 to 1. The light scheme's scrim comes
    // out as "rgba(20, 22, 16, 115)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// Builds the sheet from blocks of rules, each with its own placeholders counted from %1, so a
// number means a different colour from block to block. Adding a colour to a block means adding it
// at the matching place in that block's arg() list. Rules select widgets by class, by object name
// or by dynamic properties such as variant, card and nav, so those names are a contract with the
// code that sets them on widgets.
QString AppTheme::styleSheet() const
{
    const ColorScheme &s = scheme;
    const auto c = [](const QColor &colour) { return cssColor(colour); };
    // A small step towards the text colour, which darkens in the light theme and lightens in the
    // dark one without a separate case. In the light theme #ECECE6 becomes #DFE0DA.
    const QColor hover = mix(s.surfaceContainerHigh, s.onSurface, 0.06);
    // The same idea for filled buttons, moving towards the colour of their label: #C5372A becomes
    // #CA473B in the light theme.
    const QColor primaryHover = mix(s.primary, s.onPrimary, 0.08);
    // Where rules match equally specifically the later one wins, so the order of the blocks
    // matters. Focused input fields show a related balance: the border grows from 1 to 2 pixels
    // while the padding shrinks from 8 and 12 to 7 and 11, so border plus padding stays at 9 and
    // 13 and the text does not jump.
    QString css;
    // All colours go to a single arg() call, which replaces every placeholder in one pass. It also
    // reads two digits as one number, so %10 in the button block is the tenth colour and not %1
    // followed by a zero.
    css += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 4px 8px;"
                          " border-radius: 4px; }\n")
               .arg(c(s.inverseSurface), c(s.onInverseSurface));
    // Buttons: filled, outlined and text, all radius 6.
    css +=
        QStringLiteral("QPushButton { border-radius: 6px; padding: 0 16px; min-height: 40px;"
                       " background: %1; color: %2; border: none; font-weight: 600; }\n"
                       "QPushButton:hover { background: %3; }\n"
                       "QPushButton:disabled { color: %4; }\n"
                       "QPushButton[variant=\"filled\"] { background: %5; color: %6; }\n"
                       "QPushButton[variant=\"filled\"]:hover { background: %7; }\n"
                       "QPushButton[variant=\"filled\"]:disabled { background: %8; color: %4; }\n"
                       "QPushButton[variant=\"outlined\"] { background: transparent; color: %5;"
                       " border: 1px solid %9; }\n"
                       // A choice among outlined buttons (a payment method) shows which is on.
                       "QPushButton[variant=\"outlined\"]:checked { background: %10; color: %11;"
                       " border: 2px solid %5; }\n"
                       "QPushButton[variant=\"text\"] { background: transparent; color: %5;"
                       " min-height: 36px; padding: 0 12px; }\n"
                       "QPushButton[variant=\"text\"]:hover { background: %1; }\n")
            .arg(c(s.surfaceContainerHigh), c(s.onSurface), c(hover),
                 c(mix(s.onSurface, s.surface, 0.62)), c(s.primary), c(s.onPrimary),
                 c(primaryHover), c(s.surfaceContainerHighest), c(s.outline),
                 c(s.secondaryContainer), c(s.onSecondaryContainer));
    // Segmented controls: joined segments, the one that is on filled.
    css +=
        QStringLiteral("QPushButton[segmented=\"true\"] { background: %1; color: %2;"
                       " border: 1px solid %3; border-radius: 0; padding: 0 14px; min-height: 36px;"
                       " font-weight: 500; }\n"
                       "QPushButton[segmented=\"true\"]:hover { background: %4; }\n"
                       "QPushButton[segmented=\"true\"]:checked { background: %5; color: %6;"
                       " font-weight: 600; }\n"
                       "QPushButton[segmented=\"true\"]:disabled { color: %7; }\n"
                       "QPushButton[segmentEdge=\"first\"] { border-top-left-radius: 8px;"
                       " border-bottom-left-radius: 8px; }\n"
                       "QPushButton[segmentEdge=\"middle\"] { border-left: none; }\n"
                       "QPushButton[segmentEdge=\"last\"] { border-left: none;"
                       " border-top-right-radius: 8px; border-bottom-right-radius: 8px; }\n"
                       "QPushButton[segmentEdge=\"only\"] { border-radius: 8px; }\n")
            .arg(c(s.surface), c(s.onSurface), c(s.outline), c(s.surfaceContainer),
                 c(s.secondaryContainer), c(s.onSecondaryContainer),
                 c(mix(s.onSurface, s.surface, 0.62)));
    // Focus gets the same tint as hover, since the rule removes the border and keyboard users
    // would otherwise see no sign of focus. The avatar and calendar rules further down select more
    // narrowly and override parts of this for their own tool buttons.
    css +=
        QStringLiteral("QToolButton { border: none; border-radius: 6px; padding: 6px; background:"
                       " transparent; color: %1; }\n"
                       "QToolButton:hover { background: %2; }\n"
                       "QToolButton:focus { background: %2; }\n")
            .arg(c(s.onSurfaceVariant), c(hover));
    // Outlined, dense input fields.
    css += QStringLiteral(
               "QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {"
               " background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
               " padding: 8px 12px; selection-background-color: %4;"
               " selection-color: %5; }\n"
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus {"
               " border: 2px solid %9; padding: 7px 11px; }\n"
               "QLineEdit[error=\"true\"], QPlainTextEdit[error=\"true\"] {"
               " border: 1px solid %6; }\n"
               "QLineEdit[error=\"true\"]:focus, QPlainTextEdit[error=\"true\"]:focus {"
               " border: 2px solid %6; }\n"
               "QLineEdit:disabled, QComboBox:disabled { color: %7; }\n"
               "QComboBox::drop-down { border: none; width: 24px; }\n"
               "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
               " selection-background-color: %8; selection-color: %2; }\n")
               .arg(c(s.surface), c(s.onSurface), c(s.outline), c(s.primary), c(s.onPrimary),
                    c(s.error), c(mix(s.onSurface, s.surface, 0.62)), c(s.surfaceContainerHigh),
                    c(focusColor()));
    // Text colours chosen by a label's role or tone property. Qt evaluates such selectors when it
    // polishes the widget, so a label whose property changes later must be polished again to
    // change colour. The tone colours are the same ones toneColour() gives to code that paints
    // text itself; keep the two in step.
    css += QStringLiteral("QLabel[role=\"muted\"] { color: %1; }\n"
                          "QLabel[role=\"error\"] { color: %2; }\n"
                          "QLabel[role=\"fieldError\"] { color: %2; font-size: 12px; }\n"
                          "QLabel[tone=\"success\"] { color: %3; }\n"
                          "QLabel[tone=\"warning\"] { color: %4; }\n"
                          "QLabel[tone=\"error\"] { color: %2; }\n")
               .arg(c(s.onSurfaceVariant), c(s.error), c(status.success), c(status.warning));
    // Cards, chips, dividers.
    css += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2;"
                          " border-radius: 12px; }\n"
                          "QFrame[divider=\"true\"] { background: %2; border: none; }\n"
                          "QLabel[chip=\"true\"] { background: %3; border: 1px solid %2;"
                          " border-radius: 11px; padding: 2px 10px; color: %4; font-size: 11px;"
                          " font-weight: 600; }\n")
               .arg(c(s.surface), c(s.outlineVariant), c(s.surfaceContainerHigh), c(s.onSurface));
    // The frame: sidebar and top bar on one surface tone.
    css += QStringLiteral(
               "#appSidebar, #appTopBar { background: %1; }\n"
               "QPushButton[nav=\"true\"] { background: transparent; color: %2; border: none;"
               " border-radius: 10px; text-align: left; padding: 0 12px; min-height: 44px;"
               " max-height: 44px; font-weight: 500; }\n"
               "QPushButton[nav=\"true\"]:hover { background: %3; }\n"
               "QPushButton[nav=\"true\"][selected=\"true\"] { background: %4; color: %5;"
               " font-weight: 600; }\n"
               "QPushButton[nav=\"true\"][collapsed=\"true\"] { text-align: center;"
               " padding: 0; }\n"
               // The top bar's round business initial and its pill-shaped search field.
               "QToolButton#businessAvatar { border-radius: 15px; background: %4; color: %5;"
               " padding: 0; }\n"
               "QLineEdit#globalSearchField { background: %3; border: none;"
               " border-radius: 18px; padding-left: 4px; }\n")
               .arg(c(s.surfaceContainerLow), c(s.onSurfaceVariant), c(s.surfaceContainerHigh),
                    c(s.primaryContainer), c(s.onPrimaryContainer));
    // Table.
    css += QStringLiteral(
               "QTableView { background: %1; color: %2; border: none; gridline-color: %3;"
               " selection-background-color: %4; selection-color: %2; outline: 0; }\n"
               "QHeaderView::section { background: %5; color: %6; border: none;"
               " border-bottom: 1px solid %3; padding: 0 12px; height: 38px;"
               " font-weight: 600; }\n"
               "QScrollArea { background: transparent; border: none; }\n"
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
               "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }\n"
               "QScrollBar::handle { background: %7; border-radius: 4px; min-height: 24px;"
               " min-width: 24px; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
               .arg(c(s.surface), c(s.onSurface), c(s.outlineVariant), c(s.surfaceContainerHigh),
                    c(s.surfaceContainer), c(s.onSurfaceVariant), c(s.outline));
    // The day picker's month and year header: the calendar paints it in the highlight role,
    // the primary red, under the tool buttons' muted text; on its own surface it reads.
    css += QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }\n"
                          "QCalendarWidget QToolButton { color: %2; font-weight: 600; }\n"
                          "QCalendarWidget QToolButton:hover, QCalendarWidget QToolButton:focus {"
                          " background: %3; }\n"
                          "QCalendarWidget QSpinBox { background: %4; color: %2; }\n")
               .arg(c(s.surfaceContainerHigh), c(s.onSurface), c(hover), c(s.surface));
    // Snack bar, dialogs, menus, lists.
    css +=
        QStringLiteral(
            "#snackBar { background: %1; border-radius: 8px; }\n"
            "#snackBar QLabel { color: %2; }\n"
            "QDialog { background: %3; }\n"
            "QMenu { background: %4; color: %5; border: 1px solid %6; padding: 4px 0; }\n"
            "QMenu::item { padding: 0 16px; min-height: 48px; }\n"
            "QMenu::item:selected { background: %7; }\n"
            "QListView, QListWidget { background: %4; color: %5; border: none;"
            " outline: 0; }\n"
            "QCheckBox { color: %5; }\n")
            .arg(c(s.inverseSurface), c(s.onInverseSurface), c(s.surface), c(s.surfaceContainerLow),
                 c(s.onSurface), c(s.outlineVariant), c(s.surfaceContainerHigh));
    // No rule above names pageBackground; it reaches the widgets through the palette's window
    // colour. Apply the palette together with the sheet, or the page keeps its old background.
    return css;
}

// Gives painting code the colour for a tone. An empty result means the tone has no colour of its
// own and the caller should keep the one it already uses.
std::optional<QColor> toneColour(const AppTheme &theme, TextTone tone)
{
    switch (tone) {
    case TextTone::Plain:
        break;
    case TextTone::Success:
        return theme.status.success;
    case TextTone::Warning:
        return theme.status.warning;
    case TextTone::Error:
        return theme.scheme.error;
    }
    // Reached for Plain, which leaves the switch by its break, and for a value outside the enum.
    return std::nullopt;
}

// The page background is a separate argument because it need not be one of the scheme's tones: the
// light theme's #F7F7F4 lies between two container steps, while the dark theme's #101310 equals
// surfaceDim. The members are filled by position.
AppTheme buildAppTheme(const ColorScheme &scheme, const QColor &pageBackground,
                       const AppStatusColors &status)
{
    return {scheme, pageBackground, status};
}

// Made on the first call and never changed, so callers may keep the reference for as long as the
// program runs its normal course.
const AppTheme &lightAppTheme()
{
    static const AppTheme theme =
        buildAppTheme(ColorScheme::light(), hex("#F7F7F4"), AppStatusColors::light());
    return theme;
}

// Shared in the same way as the light theme; the look-up in appThemeOf() returns one of these two
// objects and never a copy.
const AppTheme &darkAppTheme()
{
    static const AppTheme theme =
        buildAppTheme(ColorScheme::darkScheme(), hex("#101310"), AppStatusColors::dark());
    return theme;
}

// Lets a widget find its theme from nothing but its palette, with no global setting for the
// current theme.
const AppTheme &appThemeOf(const QPalette &palette)
{
    // The link colour is each theme's primary and no style sheet rule of ours sets it; the
    // window colour is a rule's background on a styled widget (a filled button's primary), so
    // it tells the theme only where the link does not.
    const QColor link = palette.color(QPalette::Link);
    // QColor compares the alpha too, so only the exact opaque primary matches. The order of the
    // two tests does not matter while the primaries differ.
    if (link == darkAppTheme().scheme.primary)
        return darkAppTheme();
    if (link == lightAppTheme().scheme.primary)
        return lightAppTheme();
    // Palettes with neither link colour, such as the platform's own, are sorted by how dark the
    // window is on a scale of 0 to 255. For comparison, the dark page background #101310 has a
    // lightness of about 17 and the light one #F7F7F4 about 245, well to either side of 128.
    return palette.color(QPalette::Window).lightness() < 128 ? darkAppTheme() : lightAppTheme();
}

// The reference points into one of the two shared themes and not into the palette, so it stays
// valid after the palette is gone.
const AppStatusColors &appStatusColorsOf(const QPalette &palette)
{
    return appThemeOf(palette).status;
}

} // namespace tarsin
