#pragma once

#include "printing/pdf/pdf_element.h"
#include "printing/pdf/pdf_theme.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTextLayout;

namespace tarsin {

// A text that wraps at word boundaries (inside a word when one word is too wide), each line
// aligned left, centred or right in the width; line feeds start new lines. With a line limit
// the text stops after that many lines.
class PdfText final : public PdfElement
{
public:
    explicit PdfText(QString text, PdfTextStyle style = {}, Qt::Alignment alignment = Qt::AlignLeft,
                     int maxLines = 0);
    // Moved when a table row is built; an element is never copied.
    PdfText(PdfText &&other) noexcept;
    ~PdfText() override;

    const QString &text() const { return m_text; }
    const PdfTextStyle &style() const { return m_style; }

    // The widest run without a space: the least width at which no word breaks.
    double widestWordWidth(const PdfTheme &theme) const;
    // The lines as laid out at the width, each its own text.
    QStringList wrappedLines(const PdfTheme &theme, double width) const;

    double naturalWidth(const PdfTheme &theme) const override;
    double heightFor(const PdfTheme &theme, double width) const override;
    void paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const override;

private:
    struct Paragraph
    {
        std::unique_ptr<QTextLayout> layout;
        int lineCount = 0; // the lines shown
        double top = 0;
    };
    struct Laid
    {
        double width = -1;
        double height = 0;
        // Empty for a single line drawn straight (most cells of a long table: kept small).
        std::vector<Paragraph> paragraphs;
    };
    bool fitsOnOneLine(const PdfTheme &theme, double width) const;
    const Laid &laidOut(const PdfTheme &theme, double width) const;

    QString m_text;
    PdfTextStyle m_style;
    Qt::Alignment m_alignment;
    int m_maxLines;
    bool m_simple; // one line of Latin text: measured and drawn without a text layout
    mutable double m_natural = -1;
    mutable double m_widestWord = -1;
    mutable Laid m_laid;
};

} // namespace tarsin
