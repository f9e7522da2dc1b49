#pragma once

#include "printing/pdf/pdf_element.h"
#include "printing/pdf/pdf_theme.h"

#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

namespace tarsin {

class PdfTable;

// The footer of one page of a page set, told which page it is (from 1) and how many the set
// has. Every page's footer must be as tall as the first page's.
using PdfPageFooter = std::function<PdfElementPtr(int pageNumber, int pageCount)>;

// Elements that go on the page of the rows before them: a table standing just before keeps
// its last rows back for them when they would not fit under it. A tighter setting of the same
// elements, when given, is used where it fits under the rows and the loose one does not,
// before any row is moved. Taller than a page (both ways), they flow one by one.
class PdfKeepWithPrevious final : public PdfElement
{
public:
    explicit PdfKeepWithPrevious(PdfElements children, PdfElements tighter = {});

    const PdfElements &children() const { return m_children; }
    // The tighter setting, or nothing.
    const std::shared_ptr<PdfKeepWithPrevious> &tighter() const { return m_tighter; }

    double naturalWidth(const PdfTheme &theme) const override;
    double heightFor(const PdfTheme &theme, double width) const override;
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    PdfElements m_children;
    std::shared_ptr<PdfKeepWithPrevious> m_tighter;
};

// A page size in points with its margins.
struct PdfPageGeometry
{
    QSizeF size;
    QMarginsF margins;
};

// The document builder every PDF of the program goes through: page sets of flowing content
// and single roll pages, laid out once when added, then written as PDF bytes or drawn as
// images. Used by one thread at a time.
class PdfDocument final
{
public:
    explicit PdfDocument(PdfTheme theme = PdfTheme());

    const PdfTheme &theme() const { return m_theme; }

    // The body's elements one under the other over as many pages as they need, with the
    // footer at the foot of every page. Tables split between rows and repeat their heading
    // row; any other element that does not fit on what is left of a page starts the next one.
    // Nothing is drawn below the footer's top.
    void addPageSet(const PdfPageGeometry &geometry, PdfElements body,
                    PdfElementPtr footer = nullptr);
    void addPageSet(const PdfPageGeometry &geometry, PdfElements body, const PdfPageFooter &footer);
    // One page `width` wide and exactly as tall as the body and the margins: a receipt roll.
    void addRollPage(double width, const QMarginsF &margins, PdfElementPtr body);

    int pageCount() const { return int(m_pages.size()); }
    QSizeF pageSize(int page) const;

    QByteArray toPdf(const QString &title = QString()) const;
    // The page drawn on white at `dotsPerInch`.
    QImage pageImage(int page, double dotsPerInch) const;

private:
    struct Placement
    {
        PdfElementPtr element;
        const PdfTable *table = nullptr; // set when only some rows are drawn
        QPointF topLeft;
        double width = 0;
        int firstRow = 0;
        int rowCount = 0;
        bool isFooter = false;
    };
    struct Page
    {
        QSizeF size;
        std::vector<Placement> placements;
        QRectF bodyClip = {}; // empty: nothing clipped
    };
    void flow(const PdfPageGeometry &geometry, const PdfElements &body, double footerHeight);
    void paintPage(PdfCanvas &canvas, const Page &page) const;

    PdfTheme m_theme;
    std::vector<Page> m_pages;
};

} // namespace tarsin
