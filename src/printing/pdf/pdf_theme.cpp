#include "printing/pdf/pdf_theme.h"

#include <QRawFont>
#include <QTextLayout>
#include <QThreadStorage>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tarsin {

namespace {

// What shaping was found to do with a character or a pair of them, as first met.
enum class PlainFinding : std::int8_t { unknown, yes, no };

// The characters a font sets glyph by glyph, found as they are met: each one's glyph and
// advance, and for each pair of them whether shaping sets the two side by side at their own
// advances (no kerning, no ligature). ASCII in flat tables, looked up for every character of a
// long report; the rupee sign and the dashes in hashes beside them.
struct PlainGlyphs
{
    static constexpr int kAscii = 0x80;
    struct Glyph
    {
        PlainFinding plain = PlainFinding::unknown;
        quint32 index = 0;
        double advance = 0;
    };
    std::array<Glyph, kAscii> ascii;
    std::vector<PlainFinding> asciiPairs =
        std::vector<PlainFinding>(kAscii * kAscii, PlainFinding::unknown);
    QHash<char16_t, Glyph> others;
    QHash<quint32, PlainFinding> otherPairs;
};

} // namespace

struct PdfTheme::Entry
{
    QFont font;
    QFontMetricsF metrics;
    QHash<QString, PdfShapedLine> lines;
    std::unordered_set<std::size_t> seen; // hashes of the texts measured once
    std::unique_ptr<PlainGlyphs> plain;   // made with `raw` at the first plain text asked for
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
    return m_cache->entries.emplace(key, Entry{font, QFontMetricsF(font), {}, {}, nullptr, {}})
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

// Whether the character may be set from the character map at all: printable ASCII, the rupee
// sign, the dashes and the middle dot; any other goes through shaping.
bool isPlainCandidate(char16_t c)
{
    return (c >= 0x20 && c < 0x7F) || c == u'\u20B9' || c == u'\u2013' || c == u'\u2014' ||
           c == u'\u00B7';
}

PlainGlyphs::Glyph &glyphSlot(PlainGlyphs &plain, char16_t c)
{
    return c < PlainGlyphs::kAscii ? plain.ascii[c] : plain.others[c];
}

PlainFinding &pairSlot(PlainGlyphs &plain, char16_t a, char16_t b)
{
    if (a < PlainGlyphs::kAscii && b < PlainGlyphs::kAscii)
        return plain.asciiPairs[std::size_t(a) * PlainGlyphs::kAscii + b];
    return plain.otherPairs[(quint32(a) << 16) | b];
}

// The character alone: one glyph of the font itself, at the advance the metrics give it.
PlainGlyphs::Glyph findGlyph(char16_t c, const QFont &font, const QFontMetricsF &metrics,
                             const QRawFont &raw)
{
    PlainGlyphs::Glyph glyph;
    glyph.plain = PlainFinding::no;
    if (!isPlainCandidate(c))
        return glyph;
    const QString text(QChar{c});
    const QList<quint32> indexes = raw.glyphIndexesForString(text);
    if (indexes.size() != 1 || indexes.front() == 0)
        return glyph;
    const double advance = raw.advancesForGlyphIndexes(indexes).front().x();
    const QList<QGlyphRun> runs = shapeLine(text, font, nullptr);
    if (runs.size() != 1 || !(runs.front().rawFont() == raw) ||
        runs.front().glyphIndexes() != indexes || metrics.horizontalAdvance(text) != advance)
        return glyph;
    glyph = {PlainFinding::yes, indexes.front(), advance};
    return glyph;
}

// The two characters side by side as shaping sets them: their own glyphs, the second where
// the first one's advance ends. A kerned pair ("//") or a ligature ("fi") is not plain.
bool pairIsPlain(const PlainGlyphs::Glyph &a, const PlainGlyphs::Glyph &b, QChar first,
                 QChar second, const QFont &font, const QRawFont &raw)
{
    const QChar pair[] = {first, second};
    const QList<QGlyphRun> runs = shapeLine(QString(pair, 2), font, nullptr);
    return runs.size() == 1 && runs.front().rawFont() == raw &&
           runs.front().glyphIndexes() == QList<quint32>{a.index, b.index} &&
           runs.front().positions().size() == 2 &&
           runs.front().positions()[1].x() - runs.front().positions()[0].x() == a.advance;
}

} // namespace

PdfTheme::Entry &PdfTheme::plainEntry(const PdfTextStyle &style) const
{
    Entry &e = entry(style);
    if (!e.plain) {
        e.raw = QRawFont::fromFont(e.font);
        e.plain = std::make_unique<PlainGlyphs>();
    }
    return e;
}

bool PdfTheme::setsAsPlain(Entry &e, QStringView text)
{
    if (!e.raw.isValid() || text.isEmpty())
        return false;
    PlainGlyphs &plain = *e.plain;
    PlainGlyphs::Glyph previous;
    QChar previousChar;
    for (const QChar c : text) {
        if (!isPlainCandidate(c.unicode()))
            return false;
        PlainGlyphs::Glyph &slot = glyphSlot(plain, c.unicode());
        if (slot.plain == PlainFinding::unknown)
            slot = findGlyph(c.unicode(), e.font, e.metrics, e.raw);
        if (slot.plain == PlainFinding::no)
            return false;
        const PlainGlyphs::Glyph glyph = slot; // a copy: the slot's hash may grow below
        if (previous.plain == PlainFinding::yes) {
            PlainFinding &pair = pairSlot(plain, previousChar.unicode(), c.unicode());
            if (pair == PlainFinding::unknown)
                pair = pairIsPlain(previous, glyph, previousChar, c, e.font, e.raw)
                           ? PlainFinding::yes
                           : PlainFinding::no;
            if (pair == PlainFinding::no)
                return false;
        }
        previous = glyph;
        previousChar = c;
    }
    return true;
}

std::optional<double> PdfTheme::plainAdvance(const PdfTextStyle &style, QStringView text) const
{
    Entry &e = plainEntry(style);
    if (!setsAsPlain(e, text))
        return std::nullopt;
    double x = 0;
    for (const QChar c : text)
        x += glyphSlot(*e.plain, c.unicode()).advance;
    return x;
}

bool PdfTheme::appendPlainGlyphs(const PdfTextStyle &style, QStringView text,
                                 const QPointF &baselineLeft, QRawFont &font,
                                 QList<quint32> &glyphs, QList<QPointF> &positions) const
{
    Entry &e = plainEntry(style);
    if (!setsAsPlain(e, text))
        return false;
    // The sums the painter makes for a run of them drawn at the baseline point.
    double x = 0;
    glyphs.reserve(glyphs.size() + text.size());
    positions.reserve(positions.size() + text.size());
    for (const QChar c : text) {
        const PlainGlyphs::Glyph &glyph = glyphSlot(*e.plain, c.unicode());
        glyphs.append(glyph.index);
        positions.append(baselineLeft + QPointF(x, 0));
        x += glyph.advance;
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
