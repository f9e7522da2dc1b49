#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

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
    // The font of the style, sized in units (kUnitsPerPoint per point).
    const QFont &font(const PdfTextStyle &style) const;
    const QFontMetricsF &metrics(const PdfTextStyle &style) const;

private:
    struct Cache;
    struct Entry;
    const Entry &entry(const PdfTextStyle &style) const;

    PdfFontFaces m_faces;
    bool m_embedded;
    std::shared_ptr<Cache> m_cache;
};

} // namespace tarsin
