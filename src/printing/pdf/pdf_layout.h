#pragma once

#include "printing/pdf/pdf_element.h"

#include <QColor>
#include <QMarginsF>

#include <optional>

namespace tarsin {

// An empty vertical gap.
class PdfSpace final : public PdfElement
{
public:
    explicit PdfSpace(double height)
        : m_height(height)
    {
    }
    double height() const { return m_height; }

    double naturalWidth(const PdfTheme &) const override { return 0; }
    double heightFor(const PdfTheme &, double) const override { return m_height; }
    void paint(PdfCanvas &, const QPointF &, double) const override {}

private:
    double m_height;
};

// A full-width line `thickness` thick, centred in a band `band` high.
class PdfRule final : public PdfElement
{
public:
    PdfRule(double thickness, double band, QColor color = QColor(0, 0, 0));

    double naturalWidth(const PdfTheme &) const override { return 0; }
    double heightFor(const PdfTheme &, double) const override { return m_band; }
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    double m_thickness;
    double m_band;
    QColor m_color;
};

// A full-width filled bar.
class PdfBar final : public PdfElement
{
public:
    PdfBar(double height, QColor color);

    double naturalWidth(const PdfTheme &) const override { return 0; }
    double heightFor(const PdfTheme &, double) const override { return m_height; }
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    double m_height;
    QColor m_color;
};

// Children one under the other, each as wide as the column.
class PdfColumn final : public PdfElement
{
public:
    explicit PdfColumn(PdfElements children = {});
    void add(PdfElementPtr child) { m_children.push_back(std::move(child)); }
    bool isEmpty() const { return m_children.empty(); }

    double naturalWidth(const PdfTheme &theme) const override;
    double heightFor(const PdfTheme &theme, double width) const override;
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    PdfElements m_children;
};

// Children side by side. A child with a flex factor shares the width the others leave (by
// its factor); the others take their natural width. Without flexible children, `spread`
// pushes the children apart to the two edges.
class PdfRow final : public PdfElement
{
public:
    enum class Cross { Top, Bottom };

    explicit PdfRow(double gap = 0, Cross cross = Cross::Top, bool spread = false);
    void add(PdfElementPtr child, double flex = 0);

    double naturalWidth(const PdfTheme &theme) const override;
    double heightFor(const PdfTheme &theme, double width) const override;
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    struct Child
    {
        PdfElementPtr element;
        double flex;
    };
    std::vector<double> widthsFor(const PdfTheme &theme, double width) const;

    double m_gap;
    Cross m_cross;
    bool m_spread;
    std::vector<Child> m_children;
};

// A child at its natural width (or a fixed one), placed left, centred or right.
class PdfAlign final : public PdfElement
{
public:
    PdfAlign(PdfElementPtr child, Qt::Alignment alignment,
             std::optional<double> fixedWidth = std::nullopt);

    double naturalWidth(const PdfTheme &theme) const override;
    double heightFor(const PdfTheme &theme, double width) const override;
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    double childWidth(const PdfTheme &theme, double width) const;

    PdfElementPtr m_child;
    Qt::Alignment m_alignment;
    std::optional<double> m_fixedWidth;
};

// A line drawn along one or all sides of a box.
struct PdfBorder
{
    double width = 0;
    QColor color = QColor(0, 0, 0);
};

// A child inside padding, on an optional fill, with an optional border on every side.
class PdfBox final : public PdfElement
{
public:
    PdfBox(PdfElementPtr child, QMarginsF padding, std::optional<QColor> fill = std::nullopt,
           std::optional<PdfBorder> border = std::nullopt);

    double naturalWidth(const PdfTheme &theme) const override;
    double heightFor(const PdfTheme &theme, double width) const override;
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    PdfElementPtr m_child;
    QMarginsF m_padding;
    std::optional<QColor> m_fill;
    std::optional<PdfBorder> m_border;
};

} // namespace tarsin
