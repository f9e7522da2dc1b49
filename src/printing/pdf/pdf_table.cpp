/*
 * Lays out and paints a table in three steps: column widths from the texts and the width on offer,
 * row heights from those widths, then fills, texts and lines from both. The widths are kept for
 * the last width asked for, and row heights are added to them as they are needed; changing the
 * heading, rows or columns discards both. The theme is not part of that key, so one table is to be
 * measured and painted with one theme. Splitting a row leaves the table alone and builds a second
 * one with fixed columns.
 */
#include "printing/pdf/pdf_table.h"

#include "printing/pdf/pdf_canvas.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace tarsin {

namespace {

// The least a flexible column keeps when the other columns are wide.
constexpr double kMinimumFlexText = 40;

Qt::Alignment textAlignment(PdfCellAlign align, bool header)
{
    switch (align) {
    case PdfCellAlign::None:
        return header ? Qt::AlignHCenter : Qt::AlignLeft;
    case PdfCellAlign::Left:
        return Qt::AlignLeft;
    case PdfCellAlign::Center:
        return Qt::AlignHCenter;
    case PdfCellAlign::Right:
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

} // namespace

PdfTable::PdfTable(std::vector<PdfTableColumn> columns, PdfTableStyle style)
    : m_columns(std::move(columns))
    , m_style(style)
{
}

// Makes exactly one cell per column: missing texts become empty cells and surplus ones are
// dropped. The measuring and painting loops rely on this when they index a row by column.
PdfTable::Row PdfTable::makeRow(const QStringList &texts, bool header) const
{
    Row row;
    row.reserve(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const QString text = qsizetype(i) < texts.size() ? texts[qsizetype(i)] : QString();
        row.emplace_back(text, header ? m_style.headerText : m_style.bodyText,
                         textAlignment(m_columns[i].align, header));
    }
    return row;
}

void PdfTable::setHeader(const QStringList &texts)
{
    m_header = makeRow(texts, true);
    // A negative width matches no real request, so the next one measures afresh.
    m_widthsFor = -1;
}

void PdfTable::addRow(const QStringList &texts)
{
    m_rows.push_back(makeRow(texts, false));
    m_widthsFor = -1;
}

// Cells already made keep their number and the horizontal alignment they were built with, so the
// new list needs as many columns as the old one.
void PdfTable::setColumns(std::vector<PdfTableColumn> columns)
{
    m_columns = std::move(columns);
    m_widthsFor = -1;
}

// Flexible columns are measured from their texts just as natural ones are. A fixed width already
// includes the padding, so none is added to it.
std::vector<PdfColumnExtent> PdfTable::columnExtents(const PdfTheme &theme) const
{
    const double padding = 2 * m_style.cellPadding;
    std::vector<PdfColumnExtent> extents(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const PdfTableColumn &column = m_columns[i];
        if (column.sizing == PdfTableColumn::Sizing::Fixed) {
            extents[i] = {column.value, column.value};
            continue;
        }
        double widestData = 0;
        double widestWord = 0;
        // A long table repeats its names and kinds: the words of each are measured once.
        QHash<QString, double> wordsOf;
        for (const Row &row : m_rows) {
            widestData = std::max(widestData, row[i].naturalWidth(theme));
            if (column.keepsWhole)
                continue;
            const QString &text = row[i].text();
            // A text without white space is a single word, so its natural width, which the cell
            // remembers, also serves as its widest word.
            if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); })) {
                widestWord = std::max(widestWord, row[i].naturalWidth(theme));
                continue;
            }
            auto known = wordsOf.constFind(text);
            if (known == wordsOf.cend())
                known = wordsOf.insert(text, row[i].widestWordWidth(theme));
            widestWord = std::max(widestWord, *known);
        }
        const double heading = m_header ? (*m_header)[i].naturalWidth(theme) : 0;
        const double headingWord = m_header ? (*m_header)[i].widestWordWidth(theme) : 0;
        // With padding 5, data at most 60 wide with a widest word of 30, and a heading 80 wide
        // with a widest word of 45, natural is 90 and least is 55; for a whole column least is 70.
        extents[i].natural = std::max(widestData, heading) + padding;
        extents[i].least =
            std::max(column.keepsWhole ? widestData : widestWord, headingWord) + padding;
    }
    return extents;
}

std::vector<double> PdfTable::columnWidths(const PdfTheme &theme, double width) const
{
    return widthsAt(theme, width);
}

// First gives fixed and natural columns the widths they want, then takes width back from natural
// ones if room is short, then shares the rest among flexible ones. The result refers to the cache,
// so asking for another width changes what it holds.
const std::vector<double> &PdfTable::widthsAt(const PdfTheme &theme, double width) const
{
    if (m_widthsFor == width)
        return m_widths;
    const double padding = 2 * m_style.cellPadding;
    std::vector<double> widths(m_columns.size(), 0);
    std::vector<double> least(m_columns.size(), 0); // below this a natural column breaks words
    double taken = 0;
    double flex = 0;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const PdfTableColumn &column = m_columns[i];
        if (column.sizing == PdfTableColumn::Sizing::Fixed) {
            widths[i] = least[i] = column.value;
        } else if (column.sizing == PdfTableColumn::Sizing::Natural) {
            double widestData = 0;
            double widestWord = 0;
            for (const Row &row : m_rows) {
                widestData = std::max(widestData, row[i].naturalWidth(theme));
                widestWord = std::max(widestWord, row[i].widestWordWidth(theme));
            }
            const double heading = m_header ? (*m_header)[i].naturalWidth(theme) : 0;
            const double headingWord = m_header ? (*m_header)[i].widestWordWidth(theme) : 0;
            widths[i] = std::max(widestData, heading) + padding;
            least[i] = std::max(column.keepsWhole ? widestData : widestWord, headingWord) + padding;
        } else {
            flex += column.value;
            continue;
        }
        taken += widths[i];
    }
    // One minimum for all flexible columns together, not one for each: with padding 5 it is 50.
    const double flexMinimum = flex > 0 ? padding + kMinimumFlexText : 0;
    double free = width - taken;
    if (free < flexMinimum && taken > 0) {
        // The natural columns give up what they can spare above their least widths, in
        // proportion; past that the flexible columns are narrowed instead.
        double spare = 0;
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].sizing == PdfTableColumn::Sizing::Natural)
                spare += widths[i] - least[i];
        }
        // Say width is 300 and two natural columns want 200 and 120, with least widths 80 and 100,
        // beside a flexible one. Free is -20, wanted is 70 and spare is 140, so share is 0.5: the
        // columns shrink to 140 and 110, and 50 is left for the flexible one.
        const double wanted = flexMinimum - free;
        // The cap of 1 stops each natural column at its least width, even if the table then ends
        // up wider than asked. Without spare width there is nothing to divide by.
        const double share = spare > 0 ? std::min(1.0, wanted / spare) : 0;
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].sizing == PdfTableColumn::Sizing::Natural)
                widths[i] -= (widths[i] - least[i]) * share;
        }
        taken = std::accumulate(widths.begin(), widths.end(), 0.0);
        free = width - taken;
    }
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        // Factors 1 and 2 split 90 free points into 30 and 60. When the others already take more
        // than the width, free is negative and flexible columns get 0.
        if (m_columns[i].sizing == PdfTableColumn::Sizing::Flex)
            widths[i] = std::max(0.0, free) * m_columns[i].value / flex;
    }
    m_widthsFor = width;
    m_widths = widths;
    // -1 marks a height as not yet measured; rowHeight() fills it in on first use. Only the
    // heading is measured right away.
    m_heights.assign(m_rows.size(), -1);
    m_headerHeight = m_header ? heightOf(*m_header, widths, theme) : 0;
    return m_widths;
}

// The tallest cell decides, plus padding above and below. Text width stops at 0 in a column
// narrower than its padding.
double PdfTable::heightOf(const Row &row, const std::vector<double> &widths,
                          const PdfTheme &theme) const
{
    double height = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const double inner = std::max(0.0, widths[i] - 2 * m_style.cellPadding);
        height = std::max(height, row[i].heightFor(theme, inner));
    }
    return height + 2 * m_style.cellPadding;
}

double PdfTable::headerHeight(const PdfTheme &theme, double width) const
{
    widthsAt(theme, width);
    return m_headerHeight;
}

double PdfTable::rowHeight(const PdfTheme &theme, double width, int row) const
{
    // Has to come first: it sizes m_heights and brings m_widths up to date for this width. The row
    // must lie in 0 .. rowCount() - 1.
    widthsAt(theme, width);
    double &height = m_heights[std::size_t(row)];
    if (height < 0)
        height = heightOf(m_rows[std::size_t(row)], m_widths, theme);
    return height;
}

QStringList PdfTable::textsOf(const Row &row)
{
    QStringList texts;
    texts.reserve(qsizetype(row.size()));
    for (const auto &cell : row)
        texts << cell.text();
    return texts;
}

// Rows before the split one keep their index; its pieces start at `row`, and later rows move down
// by the number of pieces less one.
std::shared_ptr<const PdfTable> PdfTable::withRowSplit(const PdfTheme &theme, double width, int row,
                                                       double first, double most) const
{
    const std::vector<double> widths = columnWidths(theme, width);
    std::vector<PdfTableColumn> columns;
    // Fixed columns keep the widths from depending on the pieces' shorter texts, which would
    // otherwise be measured anew.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        columns.push_back(PdfTableColumn::fixed(widths[i], m_columns[i].align));
    auto split = std::make_shared<PdfTable>(std::move(columns), m_style);
    if (m_header)
        split->setHeader(textsOf(*m_header));
    for (int index = 0; index < row; ++index)
        split->addRow(textsOf(m_rows[std::size_t(index)]));

    // Each cell's lines in runs that fit; a run always takes at least one line.
    const Row &tall = m_rows[std::size_t(row)];
    const double padding = 2 * m_style.cellPadding;
    std::vector<QStringList> runs(tall.size());
    qsizetype pieces = 1;
    for (std::size_t i = 0; i < tall.size(); ++i) {
        const double inner = std::max(0.0, widths[i] - padding);
        QStringList current;
        for (const QString &line : tall[i].wrappedLines(theme, inner)) {
            QStringList longer = current;
            longer << line;
            // Each run is measured as the cell it will become, with its own padding. For 12-point
            // lines, padding 5, first 40 and most 60, seven lines split into runs of 2 (34 high),
            // 4 (58) and 1.
            const PdfText probe(longer.join(QLatin1Char('\n')), tall[i].style());
            const double limit = runs[i].isEmpty() ? first : most;
            // The test for an empty run lets through a line that is taller than the limit by
            // itself, so the loop always moves on.
            if (!current.isEmpty() && probe.heightFor(theme, inner) + padding > limit) {
                runs[i] << current.join(QLatin1Char('\n'));
                current = {line};
            } else {
                current = std::move(longer);
            }
        }
        // What follows the last break is the cell's final run; a cell that never broke has just
        // this one.
        runs[i] << current.join(QLatin1Char('\n'));
        pieces = std::max(pieces, runs[i].size());
    }
    for (qsizetype piece = 0; piece < pieces; ++piece) {
        QStringList texts;
        // Cells with fewer runs are filled up with empty texts, so every piece has a text for each
        // column.
        for (const QStringList &cell : runs)
            texts << (piece < cell.size() ? cell[piece] : QString());
        split->addRow(texts);
    }
    for (int index = row + 1; index < rowCount(); ++index)
        split->addRow(textsOf(m_rows[std::size_t(index)]));
    return split;
}

// The width at which no cell would have to wrap: flexible columns count at their widest text, and
// their factors play no part.
double PdfTable::naturalWidth(const PdfTheme &theme) const
{
    double total = 0;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].sizing == PdfTableColumn::Sizing::Fixed) {
            total += m_columns[i].value;
            continue;
        }
        double widest = m_header ? (*m_header)[i].naturalWidth(theme) : 0;
        for (const Row &row : m_rows)
            widest = std::max(widest, row[i].naturalWidth(theme));
        total += widest + 2 * m_style.cellPadding;
    }
    return total;
}

double PdfTable::heightFor(const PdfTheme &theme, double width) const
{
    double height = headerHeight(theme, width);
    for (int row = 0; row < rowCount(); ++row)
        height += rowHeight(theme, width, row);
    return height;
}

// The inner width must be worked out as in heightOf(), or the texts would wrap differently from
// how the row was measured.
void PdfTable::paintRow(PdfCanvas &canvas, const Row &row, const std::vector<double> &widths,
                        const QPointF &topLeft, double height, bool header) const
{
    const PdfTheme &theme = canvas.theme();
    const double padding = m_style.cellPadding;
    double x = topLeft.x();
    for (std::size_t i = 0; i < row.size(); ++i) {
        const double inner = std::max(0.0, widths[i] - 2 * padding);
        double y = topLeft.y() + padding;
        const PdfCellAlign align = m_columns[i].align;
        // Centres over the full row height, padding included: a 12-point text in a 34-point row
        // starts 11 below its top. Other data cells stay at the top padding.
        if (header || align == PdfCellAlign::Center || align == PdfCellAlign::Right)
            y = topLeft.y() + (height - row[i].heightFor(theme, inner)) / 2;
        row[i].paint(canvas, QPointF(x + padding, y), inner);
        x += widths[i];
    }
}

void PdfTable::paintRows(PdfCanvas &canvas, const QPointF &topLeft, double width, int first,
                         int count, bool withHeader) const
{
    const PdfTheme &theme = canvas.theme();
    // The reference stays good through the loop, because rowHeight() asks for the same width and
    // the cache answers without recomputing.
    const std::vector<double> &widths = widthsAt(theme, width);
    const double tableWidth = std::accumulate(widths.begin(), widths.end(), 0.0);
    // Collects the top, the heading's bottom and each row's bottom, for the grid lines drawn at
    // the end.
    std::vector<double> edges{topLeft.y()};
    double y = topLeft.y();
    if (withHeader && m_header) {
        const QRectF band(QPointF(topLeft.x(), y), QSizeF(tableWidth, m_headerHeight));
        // The fill goes before the texts, which it would otherwise cover.
        if (m_style.headerFill)
            canvas.fillRect(band, *m_style.headerFill);
        paintRow(canvas, *m_header, widths, band.topLeft(), m_headerHeight, true);
        if (m_style.headerBottomLine) {
            // Moved up by half its thickness so that the line stays inside the band: 2 thick in a
            // band ending at 30, it covers 28 to 30.
            const double lineY = band.bottom() - m_style.headerBottomLine->width / 2;
            canvas.strokeLine(QPointF(band.left(), lineY), QPointF(band.right(), lineY),
                              m_style.headerBottomLine->width, m_style.headerBottomLine->color);
        }
        y = band.bottom();
        edges.push_back(y);
    }
    // A count that runs past the last row is cut off there.
    const int last = std::min(rowCount(), first + count);
    for (int row = first; row < last; ++row) {
        const double height = rowHeight(theme, width, row);
        paintRow(canvas, m_rows[std::size_t(row)], widths, QPointF(topLeft.x(), y), height, false);
        y += height;
        if (m_style.rowBottomLine) {
            const double lineY = y - m_style.rowBottomLine->width / 2;
            canvas.strokeLine(QPointF(topLeft.x(), lineY), QPointF(topLeft.x() + tableWidth, lineY),
                              m_style.rowBottomLine->width, m_style.rowBottomLine->color);
        }
        edges.push_back(y);
    }
    if (!m_style.grid || m_style.grid->width <= 0)
        return;
    const PdfBorder &grid = *m_style.grid;
    // Drawn last, so that the heading's fill cannot cover the grid. These lines are centred on the
    // edges, so half of the outer ones lies outside the table.
    for (const double edge : edges)
        canvas.strokeLine(QPointF(topLeft.x(), edge), QPointF(topLeft.x() + tableWidth, edge),
                          grid.width, grid.color);
    // The verticals reach half a line past the first and last edge, which fills out the corners.
    const double half = grid.width / 2;
    double x = topLeft.x();
    // One line more than there are columns, for the right-hand edge; the check below keeps the
    // last step from reading past the widths.
    for (std::size_t i = 0; i <= widths.size(); ++i) {
        canvas.strokeLine(QPointF(x, edges.front() - half), QPointF(x, edges.back() + half),
                          grid.width, grid.color);
        if (i < widths.size())
            x += widths[i];
    }
}

void PdfTable::paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const
{
    paintRows(canvas, topLeft, width, 0, rowCount(), true);
}

} // namespace tarsin
