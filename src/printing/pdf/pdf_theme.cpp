#include "printing/pdf/pdf_theme.h"

#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QThreadStorage>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tarsin {

namespace {

// The figures a font sets glyph by glyph: each one's glyph and advance, and the pairs of them
// that shaping does not set side by side.
struct Figures
{
    QHash<char16_t, std::pair<quint32, double>> glyphs;
    QSet<quint32> shapedPairs;
};

} // namespace

struct PdfTheme::Entry
{
    QFont font;
    QFontMetricsF metrics;
    QHash<QString, PdfShapedLine> lines;
    std::unordered_set<std::size_t> seen; // hashes of the texts measured once
    // The figures the font sets alone and unkerned: each one's glyph and advance.
    std::optional<Figures> figures;
    QRawFont raw;
};

struct PdfTheme::Cache
{
    std::unordered_map<quint64, Entry> entries;
};

namespace {

quint64 keyOf(const PdfTextStyle &style)
{
    const auto tenths = static_cast<quint64>(std::lround(style.size * 10));
    return (tenths << 2) | (style.bold ? 1u : 0u) | (style.italic ? 2u : 0u);
}

} // namespace

PdfTheme::PdfTheme()
    : m_faces{QStringLiteral("Helvetica"),
              QStringLiteral("Helvetica"),
              QStringLiteral("Helvetica"),
              QStringLiteral("Helvetica"),
              {}}
    , m_embedded(false)
    , m_cache(std::make_shared<Cache>())
{
}

namespace {

// The caches of the embedded faces, one set per thread (fonts are not shared across threads),
// kept from one document to the next: a bill's fonts, metrics and figures are made once, not
// once per bill. Thread storage lets them go with their thread or with the application.
struct ThreadCaches
{
    QHash<QString, std::shared_ptr<void>> byFaces;
};

QThreadStorage<ThreadCaches> &threadCaches()
{
    static QThreadStorage<ThreadCaches> caches;
    return caches;
}

QString facesKey(const PdfFontFaces &faces)
{
    return QStringList{faces.regular, faces.bold, faces.italic, faces.boldItalic}.join(u'\n') +
           u'\n' + faces.fallbacks.join(u'\n');
}

} // namespace

PdfTheme::PdfTheme(PdfFontFaces faces)
    : m_faces(std::move(faces))
    , m_embedded(true)
{
    std::shared_ptr<void> &kept = threadCaches().localData().byFaces[facesKey(m_faces)];
    if (!kept)
        kept = std::make_shared<Cache>();
    m_cache = std::static_pointer_cast<Cache>(kept);
}

PdfTheme::Entry &PdfTheme::entry(const PdfTextStyle &style) const
{
    const quint64 key = keyOf(style);
    auto found = m_cache->entries.find(key);
    if (found != m_cache->entries.end())
        return found->second;
    // Embedded italics are the upright face leant over when drawn (slantsItalic).
    const bool italic = style.italic && !m_embedded;
    const QString &face = style.bold ? (italic ? m_faces.boldItalic : m_faces.bold)
                                     : (italic ? m_faces.italic : m_faces.regular);
    QStringList families{face};
    families += m_faces.fallbacks;
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(std::max(1, int(std::lround(style.size * kUnitsPerPoint))));
    font.setWeight(style.bold ? (m_embedded ? QFont::DemiBold : QFont::Bold) : QFont::Normal);
    font.setItalic(italic);
    // Unhinted outlines: the widths measured here are the ones the PDF shows.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return m_cache->entries.emplace(key, Entry{font, QFontMetricsF(font), {}, {}, {}, {}})
        .first->second;
}

const QFont &PdfTheme::font(const PdfTextStyle &style) const
{
    return entry(style).font;
}

const QFontMetricsF &PdfTheme::metrics(const PdfTextStyle &style) const
{
    return entry(style).metrics;
}

namespace {

// Bounds on what a document keeps: lines kept, and texts noted before the notes start over.
constexpr qsizetype kKeptLines = 20'000;
constexpr std::size_t kNotedTexts = 1'000'000;

} // namespace

const PdfShapedLine *PdfTheme::keptLine(const PdfTextStyle &style, const QString &text) const
{
    const Entry &e = entry(style);
    const auto it = e.lines.constFind(text);
    return it == e.lines.cend() ? nullptr : &*it;
}

namespace {

constexpr char16_t kFigures[] = u"0123456789.,-/ \u20B9";

quint32 pairKey(char16_t a, char16_t b)
{
    return (quint32(a) << 16) | b;
}

// A line as a painter shapes it: its glyphs and their places from the top left.
QList<QGlyphRun> shapeLine(const QString &text, const QFont &font, double *ascent)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    if (!line.isValid())
        return {};
    if (ascent)
        *ascent = line.ascent();
    return line.glyphRuns();
}

// The figures of the font that shaping leaves alone: each maps to its own glyph with its own
// advance. Pairs that shaping moves apart or together (a kerned "//") are noted, and a text
// holding one is shaped as usual.
Figures plainFigures(const QFont &font, const QRawFont &raw)
{
    Figures figures;
    for (const char16_t c : kFigures) {
        if (c == 0)
            break;
        const QString text(QChar{c});
        const QList<quint32> glyphs = raw.glyphIndexesForString(text);
        if (glyphs.size() != 1 || glyphs.front() == 0)
            continue;
        figures.glyphs.insert(c, {glyphs.front(), raw.advancesForGlyphIndexes(glyphs).front().x()});
    }
    for (auto a = figures.glyphs.cbegin(); a != figures.glyphs.cend(); ++a) {
        for (auto b = figures.glyphs.cbegin(); b != figures.glyphs.cend(); ++b) {
            const QChar pair[] = {QChar{a.key()}, QChar{b.key()}};
            const QList<QGlyphRun> runs = shapeLine(QString(pair, 2), font, nullptr);
            const bool same =
                runs.size() == 1 && runs.front().rawFont() == raw &&
                runs.front().glyphIndexes() == QList<quint32>{a->first, b->first} &&
                runs.front().positions().size() == 2 &&
                runs.front().positions()[1].x() - runs.front().positions()[0].x() == a->second;
            if (!same)
                figures.shapedPairs.insert(pairKey(a.key(), b.key()));
        }
    }
    return figures;
}

} // namespace

PdfTheme::Entry &PdfTheme::figureEntry(const PdfTextStyle &style) const
{
    Entry &e = entry(style);
    if (!e.figures) {
        e.raw = QRawFont::fromFont(e.font);
        e.figures = e.raw.isValid() ? plainFigures(e.font, e.raw) : Figures();
    }
    return e;
}

bool PdfTheme::setsAsFigures(const Entry &e, const QString &text)
{
    if (e.figures->glyphs.isEmpty() || text.isEmpty())
        return false;
    char16_t previous = 0;
    for (const QChar c : text) {
        if (!e.figures->glyphs.contains(c.unicode()))
            return false;
        if (previous != 0 && e.figures->shapedPairs.contains(pairKey(previous, c.unicode())))
            return false;
        previous = c.unicode();
    }
    return true;
}

std::optional<double> PdfTheme::figureAdvance(const PdfTextStyle &style, const QString &text) const
{
    const Entry &e = figureEntry(style);
    if (!setsAsFigures(e, text))
        return std::nullopt;
    double x = 0;
    for (const QChar c : text)
        x += e.figures->glyphs.value(c.unicode()).second;
    return x;
}

bool PdfTheme::appendFigureGlyphs(const PdfTextStyle &style, const QString &text,
                                  const QPointF &baselineLeft, QRawFont &font,
                                  QList<quint32> &glyphs, QList<QPointF> &positions) const
{
    const Entry &e = figureEntry(style);
    if (!setsAsFigures(e, text))
        return false;
    // The sums the painter makes for a run of them drawn at the baseline point.
    double x = 0;
    for (const QChar c : text) {
        const std::pair<quint32, double> glyph = e.figures->glyphs.value(c.unicode());
        glyphs.append(glyph.first);
        positions.append(baselineLeft + QPointF(x, 0));
        x += glyph.second;
    }
    font = e.raw;
    return true;
}

const PdfShapedLine *PdfTheme::repeatedLine(const PdfTextStyle &style, const QString &text) const
{
    // Entries live in a node-based map and lines in a hash that only grows: a pointer handed
    // out stays good while the theme lives.
    Entry &e = entry(style);
    if (const auto it = e.lines.constFind(text); it != e.lines.cend())
        return &*it;
    if (e.lines.size() >= kKeptLines)
        return nullptr;
    if (e.seen.insert(qHash(text)).second) {
        if (e.seen.size() > kNotedTexts)
            e.seen.clear();
        return nullptr;
    }
    PdfShapedLine shaped;
    shaped.runs = shapeLine(text, e.font, &shaped.ascent);
    shaped.advance = e.metrics.horizontalAdvance(text);
    return &*e.lines.insert(text, std::move(shaped));
}

} // namespace tarsin
