#pragma once

#include "printing/pdf/pdf_element.h"

#include <QImage>
#include <QSizeF>

namespace tarsin {

// A picture (the shop's logo) scaled to fit a box, keeping its shape, at the left.
class PdfImage final : public PdfElement
{
public:
    PdfImage(QImage image, QSizeF box);

    bool isNull() const { return m_image.isNull(); }

    double naturalWidth(const PdfTheme &) const override { return m_size.width(); }
    double heightFor(const PdfTheme &, double) const override { return m_size.height(); }
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    QImage m_image;
    QSizeF m_size;
};

} // namespace tarsin
