#pragma once

#include "printing/pdf/pdf_element.h"
#include "printing/pdf/pdf_layout.h"
#include "printing/pdf/pdf_text.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace tarsin {

// Where a column puts its texts. None centres the heading and puts data at the top left;
// centre and right also centre the data vertically in its row.
enum class PdfCellAlign { None, Left, Center, Right };

struct PdfTableColumn
{
    enum class Sizing { Fixed, Natural, Flex };

    Sizing sizing = Sizing::Natural;
    double value = 0; // the width of a fixed column, the factor of a flexible one
    PdfCellAlign align = PdfCellAlign::None;
    bool keepsWhole = false; // a natural column whose data never wraps

    // As wide as its widest cell; when the table is short of room it gives width up, its
    // heading wrapping only between words.
    static PdfTableColumn natural(PdfCellAlign align = PdfCellAlign::None)
    {
        return {Sizing::Natural, 0, align};
    }
    // A natural column of figures or codes: its widest data cell is its least width, so an
    // amount, a rate or an HSN code never breaks inside itself.
    static PdfTableColumn whole(PdfCellAlign align = PdfCellAlign::None)
    {
        return {Sizing::Natural, 0, align, true};
    }
    static PdfTableColumn fixed(double width, PdfCellAlign align = PdfCellAlign::None)
    {
        return {Sizing::Fixed, width, align};
    }
    // A share of what the other columns leave.
    static PdfTableColumn flex(double factor, PdfCellAlign align = PdfCellAlign::None)
    {
        return {Sizing::Flex, factor, align};
    }
};

// How narrow a column may be and how wide it would like to be, padding included.
struct PdfColumnExtent
{
    double least = 0;   // its widest unbreakable text: the heading's or a cell's widest word,
                        // a whole column's widest cell
    double natural = 0; // its widest text on one line
};

struct PdfTableStyle
{
    double cellPadding = 5;
    std::optional<PdfBorder> grid; // outside and between every row and column
    std::optional<QColor> headerFill;
    std::optional<PdfBorder> headerBottomLine;
    std::optional<PdfBorder> rowBottomLine; // under every body row
    PdfTextStyle headerText;
    PdfTextStyle bodyText;
};

// A table of texts across the full width, with a heading row. On a flowing page set it is
// split between rows, and the heading row starts every page it continues on.
class PdfTable final : public PdfElement
{
public:
    PdfTable(std::vector<PdfTableColumn> columns, PdfTableStyle style);

    // One text per column; a short list leaves the last cells empty.
    void setHeader(const QStringList &texts);
    void addRow(const QStringList &texts);
    // New sizings for the same columns, so that a caller can set the widths it worked out
    // from the texts (and from those of a table that has to line up under this one).
    void setColumns(std::vector<PdfTableColumn> columns);

    // Each column's extent over its heading and rows; a fixed column's is its width.
    std::vector<PdfColumnExtent> columnExtents(const PdfTheme &theme) const;

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return int(m_columns.size()); }
    std::vector<double> columnWidths(const PdfTheme &theme, double width) const;
    double headerHeight(const PdfTheme &theme, double width) const;
    double rowHeight(const PdfTheme &theme, double width, int row) const;
    // Rows first .. first + count - 1, under the heading row when asked.
    void paintRows(PdfCanvas &canvas, const QPointF &topLeft, double width, int first, int count,
                   bool withHeader) const;

    // This table with row `row` split at its cells' line boundaries: the first piece at most
    // `first` tall, each further piece at most `most`; the columns held at the widths they have
    // at `width`, so the pieces line up. A page then never clips a row taller than itself.
    std::shared_ptr<const PdfTable> withRowSplit(const PdfTheme &theme, double width, int row,
                                                 double first, double most) const;

    double naturalWidth(const PdfTheme &theme) const override;
    double heightFor(const PdfTheme &theme, double width) const override;
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    // A row's cells held in place: one allocation a row, not one a cell.
    using Row = std::vector<PdfText>;
    Row makeRow(const QStringList &texts, bool header) const;
    static QStringList textsOf(const Row &row);
    // The widths at `width`, worked out once for it (a long table asks for every row).
    const std::vector<double> &widthsAt(const PdfTheme &theme, double width) const;
    double heightOf(const Row &row, const std::vector<double> &widths, const PdfTheme &theme) const;
    void paintRow(PdfCanvas &canvas, const Row &row, const std::vector<double> &widths,
                  const QPointF &topLeft, double height, bool header) const;

    std::vector<PdfTableColumn> m_columns;
    PdfTableStyle m_style;
    std::optional<Row> m_header;
    std::vector<Row> m_rows;
    mutable double m_widthsFor = -1;
    mutable std::vector<double> m_widths;
    mutable std::vector<double> m_heights; // per row, for m_widthsFor
    mutable double m_headerHeight = 0;
};

} // namespace tarsin
