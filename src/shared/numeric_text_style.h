#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <optional>

namespace tarsin {

// How figures in tables, totals and amount fields are drawn.
struct NumericTextStyle
{
    QFont font;
    QColor colour;
    qreal lineHeight = 18;
};

// The figure style derived from the surrounding font and palette: IBM Plex Mono, size 13 and
// weight 500 unless given, 18 px lines whatever the size, the palette's text colour unless given.
NumericTextStyle numericTextStyle(const QFont &surroundingFont, const QPalette &palette,
                                  std::optional<QColor> colour = std::nullopt,
                                  std::optional<int> weight = std::nullopt,
                                  std::optional<int> size = std::nullopt);

} // namespace tarsin
