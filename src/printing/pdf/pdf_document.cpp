#include "printing/pdf/pdf_document.h"

#include "printing/pdf/pdf_canvas.h"
#include "printing/pdf/pdf_layout.h"
#include "printing/pdf/pdf_table.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__linux__)
#include <zlib.h>
#endif

namespace tarsin {

namespace {

constexpr double kPointsPerInch = 72;
// The rows of a table that go over to the next page with what is kept with them.
constexpr int kKeptRows = 2;

QPageSize pageSizeOf(const QSizeF &points)
{
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

// Qt's PDF writer compresses every page through fresh buffers of several megabytes. glibc by
// default gives such blocks back to the system when they are freed and faults them in again
// for the next page, which costs a long report more than drawing its text; with these limits
// they stay in the heap and every page reuses them.
void keepPageBuffersInHeap()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

#if defined(__linux__)
// Qt's writer compresses its streams at zlib's default level, which on a long report's pages
// (the same few operators over and over) costs about a quarter of the writing. Level 3 takes
// less than half its time for streams about a quarter larger (level 1 is hardly faster and
// makes them 42 % larger).
constexpr int kPageStreamLevel = 3;
// Set while this thread writes a document.
thread_local bool t_writingPdf = false;

struct WritingPdf
{
    WritingPdf() { t_writingPdf = true; }
    ~WritingPdf() { t_writingPdf = false; }
    WritingPdf(const WritingPdf &) = delete;
    WritingPdf &operator=(const WritingPdf &) = delete;
};
#endif

} // namespace

#if defined(__linux__)
// Qt's writer has no setting for its level and calls zlib's plain initialiser, which this
// program's own definition stands in for (the executable's symbols come first for every
// library). It does what zlib's does, at the pages' level only while a document is written on
// this thread: every other caller gets exactly the level it asks for.
extern "C" int deflateInit_(z_streamp stream, int level, const char *version, int streamSize)
{
    if (t_writingPdf && level == Z_DEFAULT_COMPRESSION)
        level = kPageStreamLevel;
    return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version,
                         streamSize);
}
#endif

PdfDocument::PdfDocument(PdfTheme theme)
    : m_theme(std::move(theme))
{
}

PdfKeepWithPrevious::PdfKeepWithPrevious(PdfElements children, PdfElements tighter)
    : m_children(std::move(children))
{
    if (!tighter.empty())
        m_tighter = std::make_shared<PdfKeepWithPrevious>(std::move(tighter));
}

double PdfKeepWithPrevious::naturalWidth(const PdfTheme &theme) const
{
    double widest = 0;
    for (const PdfElementPtr &child : m_children)
        widest = std::max(widest, child->naturalWidth(theme));
    return widest;
}

double PdfKeepWithPrevious::heightFor(const PdfTheme &theme, double width) const
{
    double height = 0;
    for (const PdfElementPtr &child : m_children)
        height += child->heightFor(theme, width);
    return height;
}

void PdfKeepWithPrevious::paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const
{
    double y = topLeft.y();
    for (const PdfElementPtr &child : m_children) {
        child->paint(canvas, QPointF(topLeft.x(), y), width);
        y += child->heightFor(canvas.theme(), width);
    }
}

void PdfDocument::addPageSet(const PdfPageGeometry &geometry, PdfElements body,
                             PdfElementPtr footer)
{
    if (!footer) {
        addPageSet(geometry, std::move(body), PdfPageFooter());
        return;
    }
    addPageSet(geometry, std::move(body), [footer](int, int) { return footer; });
}

void PdfDocument::addPageSet(const PdfPageGeometry &geometry, PdfElements body,
                             const PdfPageFooter &footer)
{
    const QMarginsF &margins = geometry.margins;
    const double width = geometry.size.width() - margins.left() - margins.right();
    const double footerHeight = footer ? footer(1, 1)->heightFor(m_theme, width) : 0;
    const std::size_t firstPage = m_pages.size();
    flow(geometry, body, footerHeight);
    if (!footer)
        return;
    const double bottom = geometry.size.height() - margins.bottom() - footerHeight;
    const int count = int(m_pages.size() - firstPage);
    for (std::size_t page = firstPage; page < m_pages.size(); ++page)
        m_pages[page].placements.push_back({footer(int(page - firstPage) + 1, count), nullptr,
                                            QPointF(margins.left(), bottom), width, 0, 0, true});
}

void PdfDocument::flow(const PdfPageGeometry &geometry, const PdfElements &body,
                       double footerHeight)
{
    const QMarginsF &margins = geometry.margins;
    const double width = geometry.size.width() - margins.left() - margins.right();
    const double top = margins.top();
    const double bottom = geometry.size.height() - margins.bottom() - footerHeight;
    const double room = bottom - top;
    // Drawing stops at the footer's top; a hair of slack keeps rules on the edge whole.
    const QRectF clip(QPointF(0, 0), QSizeF(geometry.size.width(), bottom + 0.5));

    // Elements kept with their table's last rows flow one by one when taller than a page.
    PdfElements elements;
    for (const PdfElementPtr &element : body) {
        const auto *keep = dynamic_cast<const PdfKeepWithPrevious *>(element.get());
        if (!keep || keep->heightFor(m_theme, width) <= room)
            elements.push_back(element);
        else if (keep->tighter() && keep->tighter()->heightFor(m_theme, width) <= room)
            elements.push_back(keep->tighter());
        else
            elements.insert(elements.end(), keep->children().begin(), keep->children().end());
    }

    double y = top;
    const auto newPage = [&] {
        m_pages.push_back({geometry.size, {}, clip});
        y = top;
    };
    newPage();
    for (std::size_t index = 0; index < elements.size(); ++index) {
        PdfElementPtr element = elements[index];
        if (const auto *table = dynamic_cast<const PdfTable *>(element.get())) {
            const double headerHeight = table->headerHeight(m_theme, width);
            double kept = 0;
            std::shared_ptr<PdfKeepWithPrevious> tighter;
            if (index + 1 < elements.size()) {
                if (const auto *keep =
                        dynamic_cast<const PdfKeepWithPrevious *>(elements[index + 1].get())) {
                    kept = keep->heightFor(m_theme, width);
                    tighter = keep->tighter();
                }
            }
            int row = 0;
            bool firstRowSplit = false;
            bool lastRowSplit = false;
            do {
                double height = headerHeight;
                int count = 0;
                while (row + count < table->rowCount() &&
                       y + height + table->rowHeight(m_theme, width, row + count) <= bottom) {
                    height += table->rowHeight(m_theme, width, row + count);
                    ++count;
                }
                const int next = row + count;
                if (next < table->rowCount() &&
                    table->rowHeight(m_theme, width, next) > room - headerHeight) {
                    // A row no page can hold goes on over the next pages at its lines, starting
                    // in the room left here when a few lines fit there.
                    const double left = bottom - y - height;
                    const double most = room - headerHeight;
                    const bool startsHere = left >= most / 8;
                    auto split =
                        table->withRowSplit(m_theme, width, next, startsHere ? left : most, most);
                    // A single line taller than a page cannot be split: it is clipped below.
                    if (split->rowCount() > table->rowCount()) {
                        table = split.get();
                        element = std::move(split);
                        if (!startsHere && count == 0 && y > top)
                            newPage();
                        continue;
                    }
                }
                if (count > 0 && row + count == table->rowCount() && kept > 0 &&
                    y + height + kept > bottom && tighter) {
                    // Set tighter, what follows may still fit under the rows: no page is
                    // added for it then.
                    const double tight = tighter->heightFor(m_theme, width);
                    if (y + height + tight <= bottom) {
                        elements[index + 1] = tighter;
                        kept = tight;
                    }
                }
                if (count == 0 && row == 0 && y > top && !firstRowSplit && table->rowCount() > 0) {
                    firstRowSplit = true;
                    // The table's first row does not fit under what stands above it: rather
                    // than leave this page to the heading alone, a row of several lines
                    // starts here and goes on over the next page.
                    const double left = bottom - y - headerHeight;
                    const double most = room - headerHeight;
                    if (left >= most / 4) {
                        auto split = table->withRowSplit(m_theme, width, 0, left, most);
                        if (split->rowCount() > table->rowCount()) {
                            table = split.get();
                            element = std::move(split);
                            continue;
                        }
                    }
                }
                if (count > 0 && row + count == table->rowCount() && kept > 0 &&
                    y + height + kept > bottom) {
                    // The last rows (at least the last one) go over with what must follow
                    // them, set loose or else tight, when they fit there together.
                    const auto heldHeightOf = [&](int held) {
                        double sum = 0;
                        for (int i = row + count - held; i < row + count; ++i)
                            sum += table->rowHeight(m_theme, width, i);
                        return sum;
                    };
                    // Moving every row of a table that starts here would leave this page to
                    // what stands above it: that is the last choice.
                    const bool startsHere = row == 0 && y > top;
                    int held = 0;
                    double heldHeight = 0;
                    for (const bool all : {false, true}) {
                        for (const bool tight : {false, true}) {
                            if (held > 0 || (tight && !tighter))
                                break;
                            const double after = tight ? tighter->heightFor(m_theme, width) : kept;
                            for (int n = std::min(kKeptRows, count); n >= 1 && held == 0; --n) {
                                if ((startsHere && n == count) != all ||
                                    headerHeight + heldHeightOf(n) + after > room)
                                    continue;
                                held = n;
                                heldHeight = heldHeightOf(n);
                                if (tight) {
                                    elements[index + 1] = tighter;
                                    kept = after;
                                }
                            }
                        }
                    }
                    if (held == count && startsHere && !lastRowSplit) {
                        // The table's last row is split instead, when it has lines to spare:
                        // its first lines fill this page, the rest go over with the close.
                        lastRowSplit = true;
                        const int last = row + count - 1;
                        const double lastHeight = table->rowHeight(m_theme, width, last);
                        // Most of the row stays, some lines of it go over, whether or not it
                        // would fit here whole.
                        const double first =
                            std::min(bottom - y - (height - lastHeight), lastHeight * 0.6);
                        const double most = room - headerHeight;
                        if (first >= most / 8) {
                            auto split = table->withRowSplit(m_theme, width, last, first,
                                                             std::max(most - kept, most / 4));
                            if (split->rowCount() > table->rowCount()) {
                                table = split.get();
                                element = std::move(split);
                                continue;
                            }
                        }
                    }
                    if (held > 0) {
                        if (held == count && y > top) {
                            newPage();
                            continue;
                        }
                        if (held < count) {
                            count -= held;
                            height -= heldHeight;
                        }
                    }
                }
                if (count == 0 && row < table->rowCount()) {
                    if (y > top) {
                        newPage(); // the heading and the next row go on together
                        continue;
                    }
                    // A row taller than a page whose single line is still too tall.
                    height += table->rowHeight(m_theme, width, row);
                    count = 1;
                }
                m_pages.back().placements.push_back(
                    {element, table, QPointF(margins.left(), y), width, row, count});
                y += height;
                row += count;
                if (row < table->rowCount())
                    newPage();
            } while (row < table->rowCount());
            continue;
        }
        const double height = element->heightFor(m_theme, width);
        if (y + height > bottom && y > top) {
            newPage();
            // A gap that would open the next page is dropped with the break.
            if (dynamic_cast<const PdfSpace *>(element.get()))
                continue;
        }
        m_pages.back().placements.push_back(
            {element, nullptr, QPointF(margins.left(), y), width, 0, 0});
        y += height;
    }
}

void PdfDocument::addRollPage(double width, const QMarginsF &margins, PdfElementPtr body)
{
    const double inner = width - margins.left() - margins.right();
    const double height = body->heightFor(m_theme, inner) + margins.top() + margins.bottom();
    Page page{QSizeF(width, std::ceil(height)), {}};
    page.placements.push_back(
        {std::move(body), nullptr, QPointF(margins.left(), margins.top()), inner, 0, 0});
    m_pages.push_back(std::move(page));
}

QSizeF PdfDocument::pageSize(int page) const
{
    return m_pages[std::size_t(page)].size;
}

void PdfDocument::paintPage(PdfCanvas &canvas, const Page &page) const
{
    for (const Placement &placement : page.placements) {
        // The body is clipped at the footer's top; the footer itself (below it) is not.
        const bool clipped = page.bodyClip.isValid() && !placement.isFooter;
        canvas.setClip(clipped ? std::optional<QRectF>(page.bodyClip) : std::nullopt);
        if (placement.table)
            placement.table->paintRows(canvas, placement.topLeft, placement.width,
                                       placement.firstRow, placement.rowCount, true);
        else
            placement.element->paint(canvas, placement.topLeft, placement.width);
    }
    canvas.flush();
}

QByteArray PdfDocument::toPdf(const QString &title) const
{
    keepPageBuffersInHeap();
#if defined(__linux__)
    const WritingPdf writing;
#endif
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Tarsin"));
        writer.setTitle(title);
        writer.setResolution(int(kPointsPerInch) * PdfTheme::kUnitsPerPoint);
        const QSizeF first = m_pages.empty() ? QSizeF(595.2756, 841.8898) : m_pages.front().size;
        writer.setPageLayout(QPageLayout(pageSizeOf(first), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter(&writer);
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            if (i > 0) {
                writer.setPageSize(pageSizeOf(m_pages[i].size));
                writer.newPage();
            }
            PdfCanvas canvas(painter, m_theme, PdfTheme::kUnitsPerPoint);
            paintPage(canvas, m_pages[i]);
        }
        painter.end();
    }
    return bytes;
}

QImage PdfDocument::pageImage(int page, double dotsPerInch) const
{
    const Page &source = m_pages[std::size_t(page)];
    const double scale = dotsPerInch / kPointsPerInch;
    QImage image(QSize(int(std::ceil(source.size.width() * scale)),
                       int(std::ceil(source.size.height() * scale))),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    PdfCanvas canvas(painter, m_theme, scale);
    paintPage(canvas, source);
    return image;
}

} // namespace tarsin
