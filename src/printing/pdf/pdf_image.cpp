/*
 * Fits a picture into its box once, when built, so measuring and painting share one size.
 */
#include "printing/pdf/pdf_image.h"

#include "printing/pdf/pdf_canvas.h"

namespace tarsin {

PdfImage::PdfImage(QImage image, QSizeF box)
    : m_image(std::move(image))
{
    if (m_image.isNull() || m_image.width() == 0 || m_image.height() == 0)
        return;
    // A 200 x 100 image in a 50 x 50 box becomes 50 x 25.
    m_size = QSizeF(m_image.size()).scaled(box, Qt::KeepAspectRatio);
}

void PdfImage::paint(PdfCanvas &canvas, const QPointF &topLeft, double) const
{
    if (!m_image.isNull())
        canvas.drawImage(QRectF(topLeft, m_size), m_image);
}

} // namespace tarsin
