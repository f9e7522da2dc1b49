#include "printing/pdf/pdf_theme.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tarsin {

struct PdfTheme::Entry
{
    QFont font;
    QFontMetricsF metrics;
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

PdfTheme::PdfTheme(PdfFontFaces faces)
    : m_faces(std::move(faces))
    , m_embedded(true)
    , m_cache(std::make_shared<Cache>())
{
}

const PdfTheme::Entry &PdfTheme::entry(const PdfTextStyle &style) const
{
    const quint64 key = keyOf(style);
    auto found = m_cache->entries.find(key);
    if (found != m_cache->entries.end())
        return found->second;
    const QString &face = style.bold ? (style.italic ? m_faces.boldItalic : m_faces.bold)
                                     : (style.italic ? m_faces.italic : m_faces.regular);
    QStringList families{face};
    families += m_faces.fallbacks;
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(std::max(1, int(std::lround(style.size * kUnitsPerPoint))));
    font.setWeight(style.bold ? (m_embedded ? QFont::DemiBold : QFont::Bold) : QFont::Normal);
    font.setItalic(style.italic);
    // Unhinted outlines: the widths measured here are the ones the PDF shows.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return m_cache->entries.emplace(key, Entry{font, QFontMetricsF(font)}).first->second;
}

const QFont &PdfTheme::font(const PdfTextStyle &style) const
{
    return entry(style).font;
}

const QFontMetricsF &PdfTheme::metrics(const PdfTextStyle &style) const
{
    return entry(style).metrics;
}

} // namespace tarsin
