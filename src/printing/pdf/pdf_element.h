#pragma once

#include <QPointF>

#include <memory>
#include <vector>

namespace tarsin {

class PdfCanvas;
class PdfTheme;

// One piece of a laid-out page, sized in points. An element is measured for a width, then
// painted at that width; it keeps no page position of its own.
class PdfElement
{
public:
    PdfElement() = default;
    PdfElement(const PdfElement &) = delete;
    PdfElement &operator=(const PdfElement &) = delete;
    virtual ~PdfElement() = default;

    // The width it takes when nothing is wrapped.
    virtual double naturalWidth(const PdfTheme &theme) const = 0;
    virtual double heightFor(const PdfTheme &theme, double width) const = 0;
    virtual void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const = 0;
};

using PdfElementPtr = std::shared_ptr<const PdfElement>;
using PdfElements = std::vector<PdfElementPtr>;

} // namespace tarsin
