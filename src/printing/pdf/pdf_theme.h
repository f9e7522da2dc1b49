#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarsin {

// How one run of text looks: size in points, weight, slant and colour.
struct PdfTextStyle
{
    double size = 12;
    bool bold = false;
    bool italic = false;
    QColor color = QColor(0, 0, 0);

    bool operator==(const PdfTextStyle &) const = default;
};

// The family names of the faces a document writes in, as the font database registered them,
// and the families tried in order for characters the faces lack (other scripts).
struct PdfFontFaces
{
    QString regular;
    QString bold;
    QString italic;
    QString boldItalic;
    QStringList fallbacks;
};

// One line of text shaped in one style, in font units: its glyph runs as laid out from the top
// left, the ascent to its baseline and its advance (its width as the metrics measure it).
struct PdfShapedLine
{
    QList<QGlyphRun> runs;
    double ascent = 0;
    double advance = 0;
};

// The fonts of one document and their metrics. Text is shaped at kUnitsPerPoint pixels per
// point, so measuring and painting agree to a twentieth of a point on every device.
class PdfTheme final
{
public:
    static constexpr int kUnitsPerPoint = 20;

    // The PDF standard Helvetica faces, for documents built without embedded fonts.
    PdfTheme();
    explicit PdfTheme(PdfFontFaces faces);

    bool hasEmbeddedFonts() const { return m_embedded; }
    // Whether italic text of the style is the upright face leant over: every embedded face
    // costs a PDF its widths and character map, so embedded italics are set so.
    bool slantsItalic(const PdfTextStyle &style) const { return m_embedded && style.italic; }
    // The font of the style, sized in units (kUnitsPerPoint per point).
    const QFont &font(const PdfTextStyle &style) const;
    const QFontMetricsF &metrics(const PdfTextStyle &style) const;
    // A line of text shaped once and kept, for texts a document repeats (a long table's
    // dates, names, kinds and round amounts): the first time a text is measured it is only
    // noted; from its second time on it is shaped here, and every later measure and draw of
    // it skips shaping. Null for a text not (yet) kept: measure and draw it as usual.
    const PdfShapedLine *repeatedLine(const PdfTextStyle &style, const QString &text) const;
    // The kept line of the text, without noting it; null when it is not kept.
    const PdfShapedLine *keptLine(const PdfTextStyle &style, const QString &text) const;
    // A one-line text of plain characters (printable ASCII, the rupee sign and the dashes)
    // that the style's font sets each as its own glyph at its own advance, no two of them
    // kerned or joined, is set glyph by glyph from the font's character map, with what shaping
    // would give: each character and each pair of them is shaped once, when first met, to
    // find out. Its advance; nothing for any other text.
    std::optional<double> plainAdvance(const PdfTextStyle &style, QStringView text) const;
    // Its glyphs placed from the baseline point, appended to the lists, and their font; false,
    // appending nothing, for any other text.
    bool appendPlainGlyphs(const PdfTextStyle &style, QStringView text, const QPointF &baselineLeft,
                           QRawFont &font, QList<quint32> &glyphs, QList<QPointF> &positions) const;

private:
    struct Cache;
    struct Entry;
    // The cache is the theme's scratch, filled as the document asks.
    Entry &entry(const PdfTextStyle &style) const;
    // The entry with its character map, opened the first time it is asked for.
    Entry &plainEntry(const PdfTextStyle &style) const;
    // Whether the entry sets the text glyph by glyph (finding out for what it meets anew).
    static bool setsAsPlain(Entry &e, QStringView text);

    PdfFontFaces m_faces;
    bool m_embedded;
    std::shared_ptr<Cache> m_cache;
};

} // namespace tarsin
