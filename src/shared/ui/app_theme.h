#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarsin {

// The Material 3 colour roles the program sets; the others follow from these.
struct ColorScheme
{
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor onSurfaceVariant, outline, outlineVariant, shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

    static ColorScheme light();
    static ColorScheme darkScheme();
};

// Success, warning and information colours, each with a container and its text colour.
struct AppStatusColors
{
    QColor success, successContainer, onSuccessContainer;
    QColor warning, warningContainer, onWarningContainer;
    QColor info, infoContainer, onInfoContainer;

    static AppStatusColors light();
    static AppStatusColors dark();

    // Each colour moved linearly (per channel, alpha included) towards other's by t.
    AppStatusColors lerp(const AppStatusColors &other, qreal t) const;
    bool operator==(const AppStatusColors &) const = default;
};

// The slots of the type scale.
enum class TextSlot {
    DisplaySmall,
    HeadlineMedium,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
};

struct TextStyle
{
    int pixelSize;
    int lineHeight; // pixels
    int weight;     // CSS weight, 400 regular .. 700 bold
};

TextStyle textStyle(TextSlot slot);

// "IBM Plex Sans" and then the Noto fallbacks for Indian scripts and Arabic, in that order.
const QStringList &appFontFamilies();

// The font of a slot, with the family list and its fallbacks.
QFont appFont(TextSlot slot);

struct AppTheme
{
    ColorScheme scheme;
    QColor pageBackground;
    AppStatusColors status;

    // The border of the focused field: the information blue, because the brand's primary red
    // is next to the error red and a focused field must not look refused.
    QColor focusColor() const { return status.info; }

    QPalette palette() const;
    // One stylesheet for the whole application.
    QString styleSheet() const;
};

// The colour a figure carries beyond the palette's text colour. Drawn by a rule of the
// application's sheet from the label's "tone" property (see setTextTone): a sheet of the label's
// own would be parsed and cascaded again for that label alone.
enum class TextTone { Plain, Success, Warning, Error };

// The colour of a tone; none for Plain, which is the palette's text colour.
std::optional<QColor> toneColour(const AppTheme &theme, TextTone tone);

AppTheme buildAppTheme(const ColorScheme &scheme, const QColor &pageBackground,
                       const AppStatusColors &status);
const AppTheme &lightAppTheme();
const AppTheme &darkAppTheme();

// The theme whose palette a widget carries (never absent: light unless the palette is dark).
const AppTheme &appThemeOf(const QPalette &palette);
const AppStatusColors &appStatusColorsOf(const QPalette &palette);

// "#RRGGBB", or "rgba(r, g, b, a)" for a translucent colour, for stylesheets.
QString cssColor(const QColor &colour);

} // namespace tarsin
