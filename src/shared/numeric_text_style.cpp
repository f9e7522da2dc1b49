#include "shared/numeric_text_style.h"

namespace tarsin {

NumericTextStyle numericTextStyle(const QFont &surroundingFont, const QPalette &palette,
                                  std::optional<QColor> colour, std::optional<int> weight,
                                  std::optional<int> size)
{
    NumericTextStyle style;
    style.font = surroundingFont;
    // A monospaced face keeps every digit the same width, so columns of figures line up even
    // where the toolkit cannot switch on tabular figures.
    style.font.setFamilies({QStringLiteral("IBM Plex Mono")});
    style.font.setStyleHint(QFont::Monospace);
    style.font.setPixelSize(size.value_or(13));
    style.font.setWeight(static_cast<QFont::Weight>(weight.value_or(500)));
    style.colour = colour.value_or(palette.color(QPalette::Active, QPalette::Text));
    style.lineHeight = 18;
    return style;
}

} // namespace tarsin
