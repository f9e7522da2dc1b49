/*
 * Builds page content by nesting elements: leaves draw a line or a filled rectangle, containers
 * stack, line up, align or pad their children. A width goes down the tree and a height comes back;
 * painting then goes down again with a top left point. Nothing measured is stored, so paint works
 * the sizes out anew and needs the same width that heightFor was given. Rows and aligned elements
 * take their children's widths from one helper in both passes, which keeps what is measured and
 * what is drawn in step.
 */
#include "printing/pdf/pdf_layout.h"

#include "printing/pdf/pdf_canvas.h"

#include <algorithm>
#include <numeric>

namespace tarsin {

PdfRule::PdfRule(double thickness, double band, QColor color)
    : m_thickness(thickness)
    , m_band(band)
    , m_color(color)
{
}

void PdfRule::paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const
{
    // The stroke is centred on its segment, so half the band puts it mid-band: at top 100 with a
    // band of 10 and thickness 1 it covers 104.5 to 105.5.
    const double y = topLeft.y() + m_band / 2;
    canvas.strokeLine(QPointF(topLeft.x(), y), QPointF(topLeft.x() + width, y), m_thickness,
                      m_color);
}

PdfBar::PdfBar(double height, QColor color)
    : m_height(height)
    , m_color(color)
{
}

void PdfBar::paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const
{
    canvas.fillRect(QRectF(topLeft, QSizeF(width, m_height)), m_color);
}

PdfColumn::PdfColumn(PdfElements children)
    : m_children(std::move(children))
{
}

double PdfColumn::naturalWidth(const PdfTheme &theme) const
{
    double widest = 0;
    for (const auto &child : m_children)
        widest = std::max(widest, child->naturalWidth(theme));
    return widest;
}

double PdfColumn::heightFor(const PdfTheme &theme, double width) const
{
    double height = 0;
    for (const auto &child : m_children)
        height += child->heightFor(theme, width);
    return height;
}

void PdfColumn::paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const
{
    double y = topLeft.y();
    for (const auto &child : m_children) {
        child->paint(canvas, QPointF(topLeft.x(), y), width);
        // Advances by the height at the very width just painted; another width could wrap
        // differently and make the children overlap or drift apart.
        y += child->heightFor(canvas.theme(), width);
    }
}

PdfRow::PdfRow(double gap, Cross cross, bool spread)
    : m_gap(gap)
    , m_cross(cross)
    , m_spread(spread)
{
}

// A flex above 0 makes the child share the leftover width by that weight; at 0 it starts from its
// natural width.
void PdfRow::add(PdfElementPtr child, double flex)
{
    m_children.push_back({std::move(child), flex});
}

double PdfRow::naturalWidth(const PdfTheme &theme) const
{
    double total = 0;
    for (const Child &child : m_children)
        total += child.element->naturalWidth(theme);
    // The size is unsigned: without the floor of 1, an empty row would wrap round to a huge number
    // of gaps.
    return total + m_gap * double(std::max<std::size_t>(m_children.size(), 1) - 1);
}

// Gaps and natural widths are taken off first, and the flex children split the rest. Width 100,
// gap 5, one natural child of 20 and flexes 1 and 3: 70 is free, giving 17.5 and 52.5.
std::vector<double> PdfRow::widthsFor(const PdfTheme &theme, double width) const
{
    std::vector<double> widths;
    const double gaps = m_gap * double(std::max<std::size_t>(m_children.size(), 1) - 1);
    double fixed = 0;
    double flex = 0;
    for (const Child &child : m_children) {
        const double natural = child.flex > 0 ? 0 : child.element->naturalWidth(theme);
        widths.push_back(natural);
        fixed += natural;
        flex += child.flex;
    }
    const double free = width - gaps - fixed;
    if (flex > 0) {
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            // With no room left the flex children get zero, not a negative width.
            if (m_children[i].flex > 0)
                widths[i] = std::max(0.0, free) * m_children[i].flex / flex;
        }
    }
    // Naturals of 80 and 120 in 100 without gaps are halved to 40 and 60. Testing fixed also keeps
    // the division from being by zero.
    if (free < 0 && fixed > 0) {
        // Too wide: the natural children give up width in proportion, and wrap.
        const double keep = std::max(0.0, width - gaps) / fixed;
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            if (m_children[i].flex <= 0)
                widths[i] *= keep;
        }
    }
    return widths;
}

double PdfRow::heightFor(const PdfTheme &theme, double width) const
{
    const auto widths = widthsFor(theme, width);
    double height = 0;
    for (std::size_t i = 0; i < m_children.size(); ++i)
        height = std::max(height, m_children[i].element->heightFor(theme, widths[i]));
    return height;
}

void PdfRow::paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const
{
    const PdfTheme &theme = canvas.theme();
    const auto widths = widthsFor(theme, width);
    const double used = std::accumulate(widths.begin(), widths.end(), 0.0) +
                        m_gap * double(std::max<std::size_t>(m_children.size(), 1) - 1);
    double gap = m_gap;
    const bool hasFlex = std::any_of(m_children.begin(), m_children.end(),
                                     [](const Child &child) { return child.flex > 0; });
    // Spreading widens only the gaps: three children of 20 with gap 5 in 100 use 70, so each gap
    // grows by 15 to 20. Flex children have already taken the free room, and a single child has no
    // gap to divide by.
    if (m_spread && !hasFlex && m_children.size() > 1 && used < width)
        gap += (width - used) / double(m_children.size() - 1);
    const double height = heightFor(theme, width);
    double x = topLeft.x();
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        const PdfElement &child = *m_children[i].element;
        double y = topLeft.y();
        // Shorter children move down until their bottoms meet the tallest one's.
        if (m_cross == Cross::Bottom)
            y += height - child.heightFor(theme, widths[i]);
        child.paint(canvas, QPointF(x, y), widths[i]);
        x += widths[i] + gap;
    }
}

PdfAlign::PdfAlign(PdfElementPtr child, Qt::Alignment alignment, std::optional<double> fixedWidth)
    : m_child(std::move(child))
    , m_alignment(alignment)
    , m_fixedWidth(fixedWidth)
{
}

double PdfAlign::childWidth(const PdfTheme &theme, double width) const
{
    // Capped at the width offered, so even a fixed width cannot spill over, and the offsets in
    // paint stay at zero or more.
    return std::min(width, m_fixedWidth ? *m_fixedWidth : m_child->naturalWidth(theme));
}

double PdfAlign::naturalWidth(const PdfTheme &theme) const
{
    return m_fixedWidth ? *m_fixedWidth : m_child->naturalWidth(theme);
}

double PdfAlign::heightFor(const PdfTheme &theme, double width) const
{
    return m_child->heightFor(theme, childWidth(theme, width));
}

void PdfAlign::paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const
{
    const double inner = childWidth(canvas.theme(), width);
    double x = topLeft.x();
    // An inner width of 40 in 100 starts 60 in when right-aligned, 30 in when centred; with
    // neither flag it stays at the left.
    if (m_alignment & Qt::AlignRight)
        x += width - inner;
    else if (m_alignment & Qt::AlignHCenter)
        x += (width - inner) / 2;
    m_child->paint(canvas, QPointF(x, topLeft.y()), inner);
}

PdfBox::PdfBox(PdfElementPtr child, QMarginsF padding, std::optional<QColor> fill,
               std::optional<PdfBorder> border)
    : m_child(std::move(child))
    , m_padding(padding)
    , m_fill(fill)
    , m_border(border)
{
}

double PdfBox::naturalWidth(const PdfTheme &theme) const
{
    return m_child->naturalWidth(theme) + m_padding.left() + m_padding.right();
}

double PdfBox::heightFor(const PdfTheme &theme, double width) const
{
    // Padding wider than the box leaves the child a width of zero; paint applies the same floor,
    // so both wrap alike.
    return m_child->heightFor(theme, std::max(0.0, width - m_padding.left() - m_padding.right())) +
           m_padding.top() + m_padding.bottom();
}

void PdfBox::paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const
{
    // Fill, child, border is the order that matters: a later fill would cover the child, and the
    // border stays on top of both.
    const QRectF box(topLeft, QSizeF(width, heightFor(canvas.theme(), width)));
    if (m_fill)
        canvas.fillRect(box, *m_fill);
    m_child->paint(canvas, topLeft + QPointF(m_padding.left(), m_padding.top()),
                   std::max(0.0, width - m_padding.left() - m_padding.right()));
    if (m_border && m_border->width > 0) {
        // Inside the box, so a bordered box is exactly as large as it measures.
        const double half = m_border->width / 2;
        const QRectF edge = box.adjusted(half, half, -half, -half);
        canvas.strokeLine(edge.topLeft(), edge.topRight(), m_border->width, m_border->color);
        canvas.strokeLine(edge.bottomLeft(), edge.bottomRight(), m_border->width, m_border->color);
        // The side strokes run half a border further at both ends, up to the box's outer edge,
        // which fills the corners that the top and bottom strokes stop short of.
        canvas.strokeLine(edge.topLeft() - QPointF(0, half), edge.bottomLeft() + QPointF(0, half),
                          m_border->width, m_border->color);
        canvas.strokeLine(edge.topRight() - QPointF(0, half), edge.bottomRight() + QPointF(0, half),
                          m_border->width, m_border->color);
    }
}

} // namespace tarsin
