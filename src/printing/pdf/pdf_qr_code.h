#pragma once

#include "printing/pdf/pdf_element.h"

#include <QColor>
#include <QString>

#include <vector>

namespace tarsin {

// A QR code of a text as a square of `size` points, drawn as filled modules (vectors in a
// PDF), error correction level L, without a caption.
class PdfQrCode final : public PdfElement
{
public:
    PdfQrCode(const QString &text, double size, QColor color = QColor(0, 0, 0));

    // Modules per side; 0 when the text could not be encoded (then nothing is drawn).
    int moduleCount() const { return m_modules; }
    bool isDark(int row, int column) const;

    double naturalWidth(const PdfTheme &) const override { return m_size; }
    double heightFor(const PdfTheme &, double) const override { return m_size; }
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    double m_size;
    QColor m_color;
    int m_modules = 0;
    std::vector<bool> m_dark;
};

} // namespace tarsin
