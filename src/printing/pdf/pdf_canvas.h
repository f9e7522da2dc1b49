#pragma once

#include "printing/pdf/pdf_theme.h"

#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QTransform>

#include <optional>
#include <vector>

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
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas &) = delete;
    PdfCanvas &operator=(const PdfCanvas &) = delete;

    const PdfTheme &theme() const { return m_theme; }

    void fillRect(const QRectF &rect, const QColor &color);
    // What is drawn from now on stays inside the rectangle; nothing clears it.
    void setClip(const std::optional<QRectF> &rect);
    void drawImage(const QRectF &rect, const QImage &image);
    // A line `width` thick centred on the segment.
    void strokeLine(const QPointF &from, const QPointF &to, double width, const QColor &color);
    // One line of text whose left end sits on the baseline point. Lines of one style drawn one
    // after another are held and go to the painter as one glyph run per font (a table row's
    // cells become one run, not ten), when anything else is drawn or at flush().
    void drawText(const QString &text, const QPointF &baselineLeft, const PdfTextStyle &style);
    // Draws the lines still held; before the page ends.
    void flush();
    // A laid-out paragraph (in font units) with its top left at the point.
    void drawLayout(const QTextLayout &layout, const QPointF &topLeft, const PdfTextStyle &style,
                    int lineCount);

private:
    void drawShapedLine(const QTextLayout &layout, const QTextLine &line, const QColor &colour);
    struct HeldRun
    {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    HeldRun &heldRun(const QRawFont &font);
    void hold(const QGlyphRun &run, const QPointF &origin);
    // Back to points after texts, for everything else that draws.
    void usePoints();

    QPainter &m_painter;
    const PdfTheme &m_theme;
    QTransform m_points; // points to the device
    // Single lines are drawn in font units with the font and pen they last set: a row of cells
    // then changes the painter's state once, not twice a cell.
    bool m_inFontUnits = false;
    std::optional<PdfTextStyle> m_textStyle;
    std::vector<HeldRun> m_held;  // one per font, in the order first met
    QList<quint32> m_plainGlyphs; // scratch of drawText, kept for its room
    QList<QPointF> m_plainPositions;
};

} // namespace tarsin
