/*
 * Turns an icon name and a colour into a QIcon that is drawn from vector data at whatever size a
 * widget asks for. appIcon() looks up the path text, svgFor() wraps it into a small SVG document
 * with the colour written in, and an SvgIconEngine holding that document goes into the icon.
 * Drawing happens later, when Qt asks the engine for a pixmap; results are kept both in the engine
 * and in the application-wide QPixmapCache. Since the SVG text carries the shape, colour and fill
 * together, it also serves as the cache's identity for an icon.
 */
#include "shared/ui/app_icons.h"

#include <QHash>
#include <QIconEngine>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

namespace tarsin {

namespace {

// Path data on a 24 × 24 grid; outlined icons are stroked, filled ones filled as well.
const QHash<QString, const char *> &iconPaths()
{
    // Built on the first call and kept for the program's life, so the stored pointers to string
    // literals stay valid for every caller. Two idioms recur in the data: a tiny stroke such as
    // "v.1" shows as a dot because svgFor() gives strokes round caps, and a circle such as "a2 2 0
    // 1 0 0-.1" ends 0.1 short of its start, because SVG leaves out an arc whose two ends
    // coincide.
    static const QHash<QString, const char *> paths = {
        {QStringLiteral("dashboard"), "M4 4h7v9H4zM13 4h7v5h-7zM13 11h7v9h-7zM4 15h7v5H4z"},
        {QStringLiteral("receipt"),
         "M6 3h12v18l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5L6 21zM9 8h6M9 12h6M9 16h4"},
        {QStringLiteral("quote"), "M5 4h14v16H5zM8 8h8M8 12h8M8 16h5"},
        {QStringLiteral("document"), "M6 3h8l4 4v14H6zM14 3v4h4M9 12h6M9 16h6"},
        {QStringLiteral("truck"),
         "M2 6h12v10H2zM14 9h4l3 3v4h-7zM6 19a2 2 0 1 0 0-.1M17 19a2 2 0 1 0 "
         "0-.1"},
        {QStringLiteral("assignment"), "M6 4h12v17H6zM9 4V3h6v1M9 10h6M9 14h6M9 18h4"},
        {QStringLiteral("assignmentReturn"),
         "M6 4h12v17H6zM9 4V3h6v1M15 12H9M11 9.5 8.5 12l2.5 2.5"},
        {QStringLiteral("cart"),
         "M3 4h2l2.5 11h10L20 7H6.2M9 20a1.4 1.4 0 1 0 0-.1M17 20a1.4 1.4 0 1 0 "
         "0-.1"},
        {QStringLiteral("image"), "M4 5h16v14H4zM4 16l5-5 4 4 3-3 4 4M15.5 9a1.5 1.5 0 1 0 0-.1"},
        {QStringLiteral("inventory"), "M3 7l9-4 9 4v10l-9 4-9-4zM3 7l9 4 9-4M12 11v10"},
        {QStringLiteral("people"),
         "M9 11a3.5 3.5 0 1 0 0-.1M2.5 20c.5-3.5 3-5.5 6.5-5.5s6 2 6.5 5.5M16 "
         "5a3 3 0 0 1 0 6M18 14.5c2 .6 3.3 2.4 3.5 5.5"},
        {QStringLiteral("payments"),
         "M3 6h18v12H3zM12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6M6 9v.1M18 15v.1"},
        {QStringLiteral("savings"),
         "M4 12a8 6 0 1 0 16 0 8 6 0 1 0-16 0M9 9h6M12 18v3M8 17l-1 3M16 17l1 3"},
        {QStringLiteral("barChart"), "M4 20h16M6 20V11h3v9M11 20V5h3v15M16 20v-6h3v6"},
        {QStringLiteral("bank"), "M3 9l9-5 9 5zM5 10v8M10 10v8M14 10v8M19 10v8M3 20h18"},
        {QStringLiteral("repeat"),
         "M4 12a6 6 0 0 1 6-6h8M15 3l3 3-3 3M20 12a6 6 0 0 1-6 6H6M9 21l-3-3 3-3"},
        {QStringLiteral("gear"),
         "M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6M12 2v3M12 19v3M2 12h3M19 12h3M4.9 "
         "4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1 7 17M17 7l2.1-2.1"},
        {QStringLiteral("help"), "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18M9.5 9a2.5 2.5 0 1 1 3.5 "
                                 "2.3c-.7.3-1 .9-1 1.7v.5M12 17v.1"},
        {QStringLiteral("lightMode"),
         "M12 16a4 4 0 1 0 0-8 4 4 0 0 0 0 8M12 2v2M12 20v2M2 12h2M20 12h2M4.9 "
         "4.9l1.4 1.4M17.7 17.7l1.4 1.4M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4"},
        {QStringLiteral("darkMode"), "M20 14.5A8 8 0 0 1 9.5 4 8 8 0 1 0 20 14.5"},
        {QStringLiteral("share"), "M18 8a3 3 0 1 0 0-.1M6 15a3 3 0 1 0 0-.1M18 22a3 3 0 1 0 "
                                  "0-.1M8.6 13.5l6.8-4M8.6 16.5l6.8 4"},
        {QStringLiteral("chat"), "M4 5h16v11H9l-5 4z"},
        {QStringLiteral("copy"), "M9 9h11v11H9zM5 15H4V4h11v1"},
        {QStringLiteral("mail"), "M3 6h18v12H3zM3 7l9 6 9-6"},
        {QStringLiteral("sms"), "M4 5h16v11H9l-5 4zM8 10.5v.1M12 10.5v.1M16 10.5v.1"},
        {QStringLiteral("tune"), "M4 6h9M17 6h3M15 4v4M4 12h3M11 12h9M9 10v4M4 18h11M19 18h1M17 "
                                 "16v4"},
        {QStringLiteral("print"), "M7 8V3h10v5M6 17H4V9h16v8h-2M7 14h10v7H7z"},
        {QStringLiteral("chevronLeft"), "M15 5l-7 7 7 7"},
        {QStringLiteral("chevronRight"), "M9 5l7 7-7 7"},
        {QStringLiteral("lock"), "M6 11h12v10H6zM8.5 11V8a3.5 3.5 0 0 1 7 0v3"},
        {QStringLiteral("lockOpen"), "M6 11h12v10H6zM8.5 11V8a3.5 3.5 0 0 1 6.8-1.2"},
        {QStringLiteral("restore"), "M4 12a8 8 0 1 0 2.4-5.7M4 4v4h4M12 8v4l3 2"},
        {QStringLiteral("deleteForever"), "M5 7h14M9 7V4h6v3M7 7l1 13h8l1-13M10 11l4 4M14 11l-4 4"},
        {QStringLiteral("backspace"), "M8 5h12v14H8l-6-7zM11 9l6 6M17 9l-6 6"},
        {QStringLiteral("info"), "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18M12 11v6M12 7.5v.1"},
        {QStringLiteral("plus"), "M12 5v14M5 12h14"},
        {QStringLiteral("search"),
         "M10.5 17a6.5 6.5 0 1 0 0-13 6.5 6.5 0 0 0 0 13M15.5 15.5 20 20"},
        {QStringLiteral("more"), "M12 5v.1M12 12v.1M12 19v.1"},
        {QStringLiteral("edit"), "M4 20h4L19 9l-4-4L4 16zM13 7l4 4"},
        {QStringLiteral("delete"), "M5 7h14M10 7V4h4v3M7 7l1 13h8l1-13"},
        // The list and detail pages.
        {QStringLiteral("return"), "M9 14 4 9l5-5M4 9h11a5 5 0 0 1 0 10h-3"},
        {QStringLiteral("openInNew"), "M14 4h6v6M20 4l-9 9M18 14v6H4V6h6"},
        {QStringLiteral("print"), "M7 9V3h10v6M7 17H4v-8h16v8h-3M7 14h10v7H7z"},
        {QStringLiteral("check"), "M5 12.5l4.5 4.5L19 7.5"},
        {QStringLiteral("pause"), "M9 5v14M15 5v14"},
        {QStringLiteral("play"), "M8 5v14l11-7z"},
        {QStringLiteral("calendar"), "M4 6h16v15H4zM4 10h16M8 3v5M16 3v5"},
        {QStringLiteral("removeCircle"), "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18M8 12h8"},
        // The home page and the command palette.
        {QStringLiteral("upload"), "M6 3h8l4 4v14H6zM14 3v4h4M12 18v-7M9 13.5 12 10.5l3 3"},
        {QStringLiteral("checkCircle"),
         "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18M8 12.5l2.8 2.8L16 10"},
        {QStringLiteral("trendingUp"), "M3 17l6-6 4 4 8-8M15 7h6v6"},
        {QStringLiteral("folder"), "M3 6h6l2 2h10v11H3z"},
        {QStringLiteral("warning"), "M12 3l10 18H2zM12 10v5M12 18v.1"},
        {QStringLiteral("backup"),
         "M7 18a5 5 0 0 1 0-10 6 6 0 0 1 11 2 4 4 0 0 1-1 8zM12 15V10M9.5 12.5 12 10l2.5 2.5"},
        // Cloud sync.
        {QStringLiteral("cloud"), "M7 18a5 5 0 0 1 0-10 6 6 0 0 1 11 2 4 4 0 0 1-1 8z"},
        {QStringLiteral("cloudDone"),
         "M7 18a5 5 0 0 1 0-10 6 6 0 0 1 11 2 4 4 0 0 1-1 8zM9.5 13.2l1.8 1.8 3.4-3.4"},
        {QStringLiteral("cloudSync"),
         "M7 18a5 5 0 0 1 0-10 6 6 0 0 1 11 2 4 4 0 0 1-1 8zM9.4 12.6a2.7 2.7 0 0 1 4.6-1.4M14 "
         "9.8v1.6h-1.6M14.6 13.4a2.7 2.7 0 0 1-4.6 1.4M10 16.2v-1.6h1.6"},
        {QStringLiteral("cloudOff"),
         "M7 18a5 5 0 0 1 0-10 6 6 0 0 1 11 2 4 4 0 0 1-1 8zM4 4l16 16"},
        {QStringLiteral("linkOff"),
         "M9 7H7a5 5 0 0 0 0 10h2M15 7h2a5 5 0 0 1 2.5 9.3M8 12h2M4 4l16 16"},
        {QStringLiteral("person"), "M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8M4.5 21c.5-4 3.4-6 7.5-6s7 "
                                   "2 7.5 6"},
        {QStringLiteral("error"), "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18M12 7.5v6M12 16.5v.1"},
    };
    return paths;
}

// How strongly the filled form tints the shapes: a full fill in the stroke colour would hide
// the strokes inside them (a receipt's lines, a dashboard's tiles) and leave a solid block.
constexpr double kFillOpacity = 0.3;

// Wraps the path in a one-path SVG document. The attributes are quoted with single quotes, so path
// data must not contain one. The text must come out identical for identical arguments, since the
// engine uses it as part of a cache key.
QByteArray svgFor(const char *path, const QColor &colour, bool filled)
{
    // HexRgb leaves the alpha out, so a translucent colour would turn opaque here; the alpha
    // travels separately as the two opacity attributes.
    const QByteArray c = colour.name(QColor::HexRgb).toLatin1();
    const QByteArray a = QByteArray::number(colour.alphaF(), 'f', 3);
    // The tint scales with the colour's own alpha: an opaque colour gives "0.300", one at half
    // alpha about "0.150", so the fill stays weaker than its strokes.
    const QByteArray fillAlpha = QByteArray::number(colour.alphaF() * kFillOpacity, 'f', 3);
    QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
                     "<path d='";
    svg += path;
    // With fill 'none' the fill-opacity has no effect, so one template serves both forms. The
    // stroke width is in grid units and scales with the icon: 1.8 on the 24-unit grid is 1.8
    // pixels at 24 × 24 and 3.6 at 48 × 48.
    svg += "' fill='" + (filled ? c : QByteArray("none")) + "' fill-opacity='" + fillAlpha +
           "' stroke='" + c + "' stroke-opacity='" + a +
           "' stroke-width='1.8' stroke-linecap='round' stroke-linejoin='round'/></svg>";
    return svg;
}

// Looks for a pixmap in three steps, cheapest first: the engine's own list, the shared
// QPixmapCache, then rendering the SVG. Mode and state are ignored, so a disabled or selected icon
// looks the same unless the caller makes it with another colour or fill.
class SvgIconEngine final : public QIconEngine
{
public:
    explicit SvgIconEngine(QByteArray svg)
        : m_svg(std::move(svg))
    {
    }
    // Drawn from the kept pixmap: a table paints an icon on every row, and a copied icon's new
    // engine would parse its drawing again at every paint.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Asks for device pixels, not logical ones, to stay sharp on scaled screens: a 16 × 16
        // rect at ratio 1.5 needs a 24 × 24 pixmap, which drawPixmap() then fits back into the 16
        // × 16 rect.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
    }
    // Every repaint of a button or label asks again; the drawing depends on the size alone.
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // The sizes compared and cached below are plain pixel sizes; no device pixel ratio is set
        // on the pixmap.
        QPixmap pixmap(size);
        if (size.isEmpty()) // a button squeezed to nothing asks for one; there is nothing to draw
            return pixmap;
        for (const QPixmap &drawn : std::as_const(m_drawn)) {
            if (drawn.size() == size)
                return drawn;
        }
        // The same icon in the same colour is asked for by many widgets (the cards' chevrons,
        // a list's row actions): parsed and drawn once for all of them.
        const QString key =
            QStringLiteral("tarsin-icon:%1x%2:").arg(size.width()).arg(size.height()) +
            QLatin1StringView(m_svg);
        // On a hit, find() replaces the blank pixmap with the cached one. The key holds size,
        // path, colour and opacity, so icons that differ in any of these cannot pick up each
        // other's drawing.
        if (!QPixmapCache::find(key, &pixmap)) {
            // A new pixmap's content is undefined, and the SVG covers only part of it; without
            // this the gaps would show garbage.
            pixmap.fill(Qt::transparent);
            {
                // The inner scope ends the painter before the pixmap is shared with the cache and
                // the list.
                QPainter painter(&pixmap);
                painter.setRenderHint(QPainter::Antialiasing);
                // Parsed only when both look-ups have missed, then kept for further sizes of the
                // same icon.
                if (!m_renderer)
                    m_renderer = std::make_unique<QSvgRenderer>(m_svg);
                m_renderer->render(&painter, QRect(QPoint(0, 0), size));
            }
            QPixmapCache::insert(key, pixmap);
        }
        // Kept here as well, since QPixmapCache may drop an entry at its memory limit or refuse
        // it.
        m_drawn.append(pixmap);
        return pixmap;
    }
    // The copy starts with the SVG text alone, without renderer or drawn list, and usually finds
    // its pixmaps in the shared cache. The caller owns the new engine.
    QIconEngine *clone() const override { return new SvgIconEngine(m_svg); }

private:
    // Never changed after construction; m_renderer and m_drawn are derived from it and would go
    // stale if it were.
    QByteArray m_svg;
    // Null until a size has to be rendered.
    std::unique_ptr<QSvgRenderer> m_renderer;
    QList<QPixmap> m_drawn; // one per size asked for, a handful at most
};

} // namespace

QIcon appIcon(const QString &name, const QColor &colour, bool filled)
{
    // Names are matched exactly, including case: "barChart" is found, "barchart" is not.
    const auto found = iconPaths().find(name);
    if (found == iconPaths().end())
        return {};
    // The QIcon takes ownership of the engine. Nothing is parsed or drawn yet, so making an icon
    // that is never shown costs only its text.
    return QIcon(new SvgIconEngine(svgFor(found.value(), colour, filled)));
}

} // namespace tarsin
