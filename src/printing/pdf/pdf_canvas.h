#pragma once

#include "printing/pdf/pdf_theme.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <optional>

class QImage;

class QPainter;
class QTextLayout;
class QTextLine;

namespace tarsin {

// A painter whose coordinates are PDF points, whatever the device: a PDF page or an image.
class PdfCanvas final
{
public:
    // `pointScale` is the device's units per point.
    PdfCanvas(QPainter &painter, const PdfTheme &theme, double pointScale);

    const PdfTheme &theme() const { return m_theme; }

    void fillRect(const QRectF &rect, const QColor &color);
    // What is drawn from now on stays inside the rectangle; nothing clears it.
    void setClip(const std::optional<QRectF> &rect);
    void drawImage(const QRectF &rect, const QImage &image);
    // A line `width` thick centred on the segment.
    void strokeLine(const QPointF &from, const QPointF &to, double width, const QColor &color);
    // One line of text whose left end sits on the baseline point.
    void drawText(const QString &text, const QPointF &baselineLeft, const PdfTextStyle &style);
    // A laid-out paragraph (in font units) with its top left at the point.
    void drawLayout(const QTextLayout &layout, const QPointF &topLeft, const PdfTextStyle &style,
                    int lineCount);

private:
    void drawShapedLine(const QTextLayout &layout, const QTextLine &line, const QColor &colour);
    // Back to points after texts, for everything else that draws.
    void usePoints();

    QPainter &m_painter;
    const PdfTheme &m_theme;
    QTransform m_points; // points to the device
    // Single lines are drawn in font units with the font and pen they last set: a row of cells
    // then changes the painter's state once, not twice a cell.
    bool m_inFontUnits = false;
    std::optional<PdfTextStyle> m_textStyle;
};

} // namespace tarsin
