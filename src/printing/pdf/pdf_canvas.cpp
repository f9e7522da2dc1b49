#include "printing/pdf/pdf_canvas.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace tarsin {

namespace {

constexpr double kFontUnit = 1.0 / PdfTheme::kUnitsPerPoint;

// Scripts whose glyphs map one to one onto their characters: their lines go in as text, which
// keeps a long report a few kilobytes a page instead of outlines of every glyph.
bool plainScript(QStringView text)
{
    for (const QChar c : text) {
        switch (c.script()) {
        case QChar::Script_Common:
        case QChar::Script_Inherited:
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
            continue;
        default:
            return false;
        }
    }
    return true;
}

// A lean of 12 degrees to the right about the baseline at `y` (y grows downwards).
QTransform slantAbout(double y)
{
    constexpr double kLean = 0.2126; // tan 12°
    return QTransform::fromTranslate(0, -y) * QTransform(1, 0, -kLean, 1, 0, 0) *
           QTransform::fromTranslate(0, y);
}

} // namespace

PdfCanvas::PdfCanvas(QPainter &painter, const PdfTheme &theme, double pointScale)
    : m_painter(painter)
    , m_theme(theme)
    , m_points(QTransform::fromScale(pointScale, pointScale))
{
    m_painter.setTransform(m_points);
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
}

PdfCanvas::~PdfCanvas()
{
    flush();
}

void PdfCanvas::flush()
{
    for (HeldRun &held : m_held) {
        QGlyphRun run;
        run.setRawFont(held.font);
        run.setGlyphIndexes(held.glyphs);
        run.setPositions(held.positions);
        m_painter.drawGlyphRun(QPointF(0, 0), run);
    }
    m_held.clear();
}

PdfCanvas::HeldRun &PdfCanvas::heldRun(const QRawFont &font)
{
    auto held = std::find_if(m_held.begin(), m_held.end(),
                             [&font](const HeldRun &h) { return h.font == font; });
    if (held == m_held.end())
        held = m_held.insert(m_held.end(), HeldRun{font, {}, {}});
    return *held;
}

// The run's glyphs where the painter would put them drawn at `origin` (the same sum it makes).
void PdfCanvas::hold(const QGlyphRun &run, const QPointF &origin)
{
    HeldRun &held = heldRun(run.rawFont());
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const qsizetype count = std::min(glyphs.size(), positions.size());
    held.glyphs.append(glyphs.first(count));
    held.positions.reserve(held.positions.size() + count);
    for (qsizetype i = 0; i < count; ++i)
        held.positions.append(origin + positions[i]);
}

void PdfCanvas::usePoints()
{
    flush();
    if (!m_inFontUnits)
        return;
    m_painter.setTransform(m_points);
    m_inFontUnits = false;
}

void PdfCanvas::fillRect(const QRectF &rect, const QColor &color)
{
    usePoints();
    m_painter.fillRect(rect, color);
}

void PdfCanvas::setClip(const std::optional<QRectF> &rect)
{
    usePoints();
    if (rect)
        m_painter.setClipRect(*rect);
    else
        m_painter.setClipping(false);
}

void PdfCanvas::drawImage(const QRectF &rect, const QImage &image)
{
    usePoints();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter.drawImage(rect, image);
}

void PdfCanvas::strokeLine(const QPointF &from, const QPointF &to, double width,
                           const QColor &color)
{
    // Over what was drawn before it, in the units the texts are drawn in: a table's rule under
    // every row then changes the painter's transform (which a PDF writes as a new graphics
    // state, its clip again with it) not twice a row but never.
    flush();
    const double scale = m_inFontUnits ? double(PdfTheme::kUnitsPerPoint) : 1.0;
    QPen pen(color);
    pen.setWidthF(width * scale);
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
    m_textStyle.reset();
    m_painter.drawLine(from * scale, to * scale);
}

void PdfCanvas::drawText(const QString &text, const QPointF &baselineLeft,
                         const PdfTextStyle &style)
{
    if (!m_inFontUnits) {
        m_painter.setTransform(QTransform::fromScale(kFontUnit, kFontUnit) * m_points);
        m_inFontUnits = true;
    }
    if (m_textStyle != style) {
        flush();
        m_painter.setFont(m_theme.font(style));
        m_painter.setPen(style.color);
        m_textStyle = style;
    }
    const QPointF baseline = baselineLeft * double(PdfTheme::kUnitsPerPoint);
    if (m_theme.slantsItalic(style)) {
        // The upright face leant over its baseline: one face fewer to embed.
        flush();
        m_painter.setTransform(slantAbout(baseline.y()) *
                               QTransform::fromScale(kFontUnit, kFontUnit) * m_points);
        m_painter.drawText(baseline, text);
        m_painter.setTransform(QTransform::fromScale(kFontUnit, kFontUnit) * m_points);
        return;
    }
    // The glyphs the theme sets from the character map or keeps, placed where the painter's
    // own drawText would put them: a row's cells go to the writer as one run, none of them
    // shaped again.
    m_plainGlyphs.clear();
    m_plainPositions.clear();
    QRawFont font;
    if (m_theme.appendPlainGlyphs(style, text, baseline, font, m_plainGlyphs, m_plainPositions)) {
        HeldRun &held = heldRun(font);
        held.glyphs.append(m_plainGlyphs);
        held.positions.append(m_plainPositions);
        return;
    }
    if (const PdfShapedLine *line = m_theme.keptLine(style, text)) {
        const QPointF origin = baseline - QPointF(0, line->ascent);
        for (const QGlyphRun &run : line->runs)
            hold(run, origin);
        return;
    }
    // A text met once (a bill's number) is shaped by the painter itself: a text layout would
    // cost it four times as much.
    flush();
    m_painter.drawText(baseline, text);
}

void PdfCanvas::drawLayout(const QTextLayout &layout, const QPointF &topLeft,
                           const PdfTextStyle &style, int lineCount)
{
    usePoints();
    m_painter.save();
    m_painter.translate(topLeft);
    m_painter.scale(kFontUnit, kFontUnit);
    for (int i = 0; i < lineCount && i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const QStringView text =
            QStringView(layout.text()).mid(line.textStart(), line.textLength());
        if (plainScript(text)) {
            // The glyphs shaped for the layout, with their characters: no second shaping.
            m_painter.setPen(style.color);
            const bool slant = m_theme.slantsItalic(style);
            if (slant) {
                m_painter.save();
                m_painter.setTransform(slantAbout(line.y() + line.ascent()) *
                                       m_painter.transform());
            }
            line.draw(&m_painter, QPointF(0, 0));
            if (slant)
                m_painter.restore();
        } else {
            drawShapedLine(layout, line, style.color);
        }
    }
    m_painter.restore();
}

// A PDF maps each glyph back to a character only through the font's character map, so the
// shaped glyphs of Indian scripts (conjuncts, reordered vowel signs) would read back as
// garbage. The line is drawn as glyph outlines instead, under an invisible copy of its
// characters in their plain glyphs, which copies, searches and extracts as typed.
void PdfCanvas::drawShapedLine(const QTextLayout &layout, const QTextLine &line,
                               const QColor &colour)
{
    QPainterPath outlines;
    QList<QRawFont> fonts;
    double left = std::numeric_limits<double>::max();
    for (const QGlyphRun &run : line.glyphRuns()) {
        const QRawFont font = run.rawFont();
        if (!fonts.contains(font))
            fonts.append(font);
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype g = 0; g < glyphs.size(); ++g) {
            outlines.addPath(font.pathForGlyph(glyphs[g]).translated(positions[g]));
            left = std::min(left, positions[g].x());
        }
    }
    m_painter.fillPath(outlines, colour);
    if (fonts.isEmpty())
        return;

    const QString text = layout.text().mid(line.textStart(), line.textLength());
    struct Piece
    {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> advances;
    };
    std::vector<Piece> pieces;
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
        const QString character = text.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
        const uint code = character.toUcs4().value(0);
        const auto font = std::find_if(fonts.begin(), fonts.end(), [&](const QRawFont &f) {
            return f.supportsCharacter(code);
        });
        if (font == fonts.end())
            continue;
        const QList<quint32> glyphs = font->glyphIndexesForString(character);
        if (glyphs.isEmpty() || glyphs.front() == 0)
            continue;
        if (pieces.empty() || !(pieces.back().font == *font))
            pieces.push_back({*font, {}, {}});
        const double advance = font->advancesForGlyphIndexes(glyphs).value(0).x();
        pieces.back().glyphs.append(glyphs.front());
        pieces.back().advances.append(QPointF(width, 0));
        width += advance;
    }
    // Spread over the drawn width, so a selection covers what the eye sees.
    const double scale = width > 0 ? line.naturalTextWidth() / width : 1;
    const double baseline = line.y() + line.ascent();
    m_painter.setPen(QColor(0, 0, 0, 0));
    for (Piece &piece : pieces) {
        QList<QPointF> positions;
        for (const QPointF &at : piece.advances)
            positions.append(QPointF(left + at.x() * scale, baseline));
        QGlyphRun run;
        run.setRawFont(piece.font);
        run.setGlyphIndexes(piece.glyphs);
        run.setPositions(positions);
        m_painter.drawGlyphRun(QPointF(0, 0), run);
    }
}

} // namespace tarsin
