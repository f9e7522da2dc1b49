/*
 * Encodes a text once, in the constructor, into rectangles in the encoder's own units, and scales
 * them to the page when painting. Each early return in the constructor leaves the width at zero,
 * the mark by which isEncoded and paint know there is nothing to draw.
 */
#include "printing/pdf/pdf_barcode.h"

#include "platform/zint_library.h"
#include "printing/pdf/pdf_canvas.h"

#include <memory>

namespace tarsin {

PdfBarcode::PdfBarcode(const QString &text, BarcodeSymbology symbology, double barHeight)
    : m_barHeight(barHeight)
{
    const ZintLibrary &zint = zintLibrary();
    // Frees the symbol on every way out; the bars are therefore copied into m_bars below.
    std::unique_ptr<zint_symbol, decltype(zint.Delete)> symbol(zint.Create(), zint.Delete);
    if (!symbol)
        return;
    QByteArray data = text.toUtf8();
    if (symbology == BarcodeSymbology::ean13) {
        symbol->symbology = BARCODE_EANX;
        data = data.left(12); // zint adds the check digit, which the caller has verified
    } else {
        symbol->symbology = BARCODE_CODE128;
        symbol->input_mode = UNICODE_MODE;
    }
    symbol->show_hrt = 0;
    // Quiet zones on both sides, so scanners find where the symbol starts.
    symbol->whitespace_width = 10;
    const int status = zint.Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()),
        0);
    // Zint's warnings rank below ZINT_ERROR, so a symbol made with a warning is still used.
    if (status >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0)
        return;
    m_width = symbol->vector->width;
    m_height = symbol->vector->height;
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        m_bars.emplace_back(r->x, r->y, r->width, r->height);
}

void PdfBarcode::paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const
{
    if (m_width <= 0 || m_height <= 0)
        return;
    // The axes scale separately: with m_width 200 drawn 100 pt wide, a bar at 20 lands at 10,
    // whatever the height.
    const double sx = width / m_width;
    const double sy = m_barHeight / m_height;
    for (const QRectF &bar : m_bars) {
        canvas.fillRect(QRectF(topLeft.x() + bar.x() * sx, topLeft.y() + bar.y() * sy,
                               bar.width() * sx, bar.height() * sy),
                        QColor(0, 0, 0));
    }
}

} // namespace tarsin
