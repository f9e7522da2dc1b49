/*
 * Turns a text into a square grid of dark and light modules once, in the constructor, and paints
 * that stored grid as often as asked. When encoding fails the grid stays empty: the element still
 * takes up its square but draws nothing.
 */
#include "printing/pdf/pdf_qr_code.h"

#include "platform/qr_library.h"
#include "printing/pdf/pdf_canvas.h"

#include <memory>

namespace tarsin {

PdfQrCode::PdfQrCode(const QString &text, double size, QColor color)
    : m_size(size)
    , m_color(color)
{
    const QByteArray bytes = text.toUtf8();
    // 8-bit mode, version chosen by length; the UTF-8 bytes are encoded as they are.
    const QrLibrary &qr = qrLibrary();
    // The library's own free function is the deleter, so the code is released even if sizing
    // m_dark throws.
    std::unique_ptr<QRcode, decltype(qr.free)> code(
        qr.encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.data()), 0,
                      QR_ECLEVEL_L),
        qr.free);
    if (!code)
        return;
    m_modules = code->width;
    m_dark.resize(std::size_t(m_modules) * std::size_t(m_modules));
    // Only the lowest bit tells dark from light; the library uses the others for flags.
    for (std::size_t i = 0; i < m_dark.size(); ++i)
        m_dark[i] = (code->data[i] & 1) != 0;
}

bool PdfQrCode::isDark(int row, int column) const
{
    return m_dark[std::size_t(row) * std::size_t(m_modules) + std::size_t(column)];
}

void PdfQrCode::paint(PdfCanvas &canvas, const QPointF &topLeft, double) const
{
    if (m_modules == 0)
        return;
    // 25 modules at size 50 make each 2 points; dark columns 3 to 5 become one rectangle, 6 points
    // in and 6 wide.
    const double module = m_size / m_modules;
    // Runs of dark modules as one rectangle each; slightly overlapping rows leave no seams.
    for (int row = 0; row < m_modules; ++row) {
        int column = 0;
        while (column < m_modules) {
            if (!isDark(row, column)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < m_modules && isDark(row, column))
                ++column;
            canvas.fillRect(QRectF(topLeft.x() + start * module, topLeft.y() + row * module,
                                   (column - start) * module, module * 1.02),
                            m_color);
        }
    }
}

} // namespace tarsin
