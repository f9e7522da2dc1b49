#pragma once

#include "printing/pdf/pdf_element.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace tarsin {

enum class BarcodeSymbology { ean13, code128 };

// A one-dimensional barcode (through libzint) drawn in black across the full width it is
// given, `barHeight` points high, with its quiet zones; no caption. A text the symbology cannot
// encode draws nothing (isEncoded is false).
class PdfBarcode final : public PdfElement
{
public:
    PdfBarcode(const QString &text, BarcodeSymbology symbology, double barHeight);

    bool isEncoded() const { return m_width > 0; }

    double naturalWidth(const PdfTheme &) const override { return m_width; }
    double heightFor(const PdfTheme &, double) const override { return m_barHeight; }
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    double m_barHeight;
    double m_width = 0;  // in modules
    double m_height = 0; // in modules
    std::vector<QRectF> m_bars;
};

} // namespace tarsin
