/*
 * Measures, wraps and paints a text along two paths. Plain text that fits on one line is measured
 * and drawn directly; everything else goes through one QTextLayout per paragraph. Both natural
 * widths and the latest layout are kept in the object, without regard to the theme they were made
 * with. Measuring happens in the theme's units, and results are turned into points before they are
 * handed out.
 */
#include "printing/pdf/pdf_text.h"

#include "printing/pdf/pdf_canvas.h"

#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace tarsin {

namespace {

constexpr double kUnit = PdfTheme::kUnitsPerPoint;
// Widths are compared with this much slack, so a text laid out at its own natural width
// never wraps through rounding.
constexpr double kSlack = 0.01;

// A line feed also rules a text out, because simple texts are treated as a single line throughout.
bool isPlainLatin(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            continue; // ASCII, most of a long table, without the script looked up
        // Latin and the common signs (the rupee sign, dashes, digits): no combining marks and
        // no scripts that need shaping.
        if (c == QLatin1Char('\n') ||
            (c.script() != QChar::Script_Latin && c.script() != QChar::Script_Common))
            return false;
    }
    return true;
}

// A text wider than its room starts at the left edge whatever its alignment. With 30 free, right
// gives 30 and centred 15.
double alignedOffset(Qt::Alignment alignment, double free)
{
    if (free <= 0)
        return 0;
    if (alignment & Qt::AlignRight)
        return free;
    if (alignment & Qt::AlignHCenter)
        return free / 2;
    return 0;
}

} // namespace

PdfText::PdfText(QString text, PdfTextStyle style, Qt::Alignment alignment, int maxLines)
    : m_text(std::move(text))
    , m_style(style)
    , m_alignment(alignment)
    , m_maxLines(maxLines)
    , m_simple(isPlainLatin(m_text))
{
}

// The measurements and layout come along, so a moved text need not be measured again.
PdfText::PdfText(PdfText &&other) noexcept
    : PdfElement()
    , m_text(std::move(other.m_text))
    , m_style(other.m_style)
    , m_alignment(other.m_alignment)
    , m_maxLines(other.m_maxLines)
    , m_simple(other.m_simple)
    , m_natural(other.m_natural)
    , m_widestWord(other.m_widestWord)
    , m_laid(std::move(other.m_laid))
{
}

PdfText::~PdfText() = default;

double PdfText::naturalWidth(const PdfTheme &theme) const
{
    // Negative means not measured yet; an empty text is remembered as 0.
    if (m_natural < 0) {
        const QFontMetricsF &metrics = theme.metrics(m_style);
        double widest = 0;
        // The theme's two quicker sources are tried first; either may have no answer, and then the
        // font metrics measure the text.
        if (m_simple) { // one line
            if (const std::optional<double> plain = theme.plainAdvance(m_style, m_text))
                widest = *plain;
            else if (const PdfShapedLine *line = theme.repeatedLine(m_style, m_text))
                widest = line->advance;
            else
                widest = metrics.horizontalAdvance(m_text);
        } else {
            for (const QString &paragraph : m_text.split(QLatin1Char('\n')))
                widest = std::max(widest, metrics.horizontalAdvance(paragraph));
        }
        m_natural = widest / kUnit;
    }
    return m_natural;
}

double PdfText::widestWordWidth(const PdfTheme &theme) const
{
    if (m_widestWord < 0) {
        const QFontMetricsF &metrics = theme.metrics(m_style);
        double widest = 0;
        // Split by hand: a pattern compiled per text cost a bill more than measuring it.
        qsizetype start = -1;
        // Runs one step past the end so that a word with no space after it is measured too: "net
        // total" has its words measured at 3 and at 9.
        for (qsizetype i = 0; i <= m_text.size(); ++i) {
            if (i < m_text.size() && !m_text[i].isSpace()) {
                if (start < 0)
                    start = i;
                continue;
            }
            if (start >= 0) {
                const QStringView word = QStringView(m_text).mid(start, i - start);
                const std::optional<double> plain = theme.plainAdvance(m_style, word);
                widest =
                    std::max(widest, plain ? *plain : metrics.horizontalAdvance(word.toString()));
            }
            start = -1;
        }
        m_widestWord = widest / kUnit;
    }
    return m_widestWord;
}

QStringList PdfText::wrappedLines(const PdfTheme &theme, double width) const
{
    const Laid &laid = laidOut(theme, width);
    // No paragraphs means laidOut() took the one-line path, so the text is its own only line.
    if (laid.paragraphs.empty())
        return {m_text};
    QStringList lines;
    for (std::size_t i = 0; i < laid.paragraphs.size(); ++i) {
        const QTextLayout &layout = *laid.paragraphs[i].layout;
        const QString paragraph = layout.text();
        // Keeps a paragraph without lines as an empty string, so that it survives when the lines
        // are joined again.
        if (laid.paragraphs[i].lineCount == 0)
            lines << QString();
        for (int n = 0; n < laid.paragraphs[i].lineCount; ++n) {
            const QTextLine line = layout.lineAt(n);
            // Trimming drops the space at which the line was broken.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    return lines;
}

bool PdfText::fitsOnOneLine(const PdfTheme &theme, double width) const
{
    return m_simple && naturalWidth(theme) <= width + kSlack;
}

// Keeps one layout only: another width replaces it, along with what earlier references show. An
// empty paragraph list is the sign for the one-line path, which paint() and wrappedLines() test.
const PdfText::Laid &PdfText::laidOut(const PdfTheme &theme, double width) const
{
    if (m_laid.width == width)
        return m_laid;
    Laid laid;
    laid.width = width;
    const QFont &font = theme.font(m_style);
    if (fitsOnOneLine(theme, width)) {
        laid.height = theme.metrics(m_style).height() / kUnit;
        m_laid = std::move(laid);
        return m_laid;
    }
    QTextOption option;
    // Breaks between words where it can, and inside a word only when that word is wider than the
    // line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
    option.setUseDesignMetrics(true);
    // The same slack as in fitsOnOneLine(), and at least one unit, so a column without any width
    // still gets usable lines.
    const double lineWidth = std::max(1.0, (width + kSlack) * kUnit);
    // Zero or less means no limit. The allowance is shared by all paragraphs, so once it is used
    // up the remaining text is left out of the height as well.
    int linesLeft = m_maxLines > 0 ? m_maxLines : std::numeric_limits<int>::max();
    double y = 0;
    for (const QString &paragraph : m_text.split(QLatin1Char('\n'))) {
        if (linesLeft <= 0)
            break;
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        double paragraphY = 0;
        int lines = 0;
        while (linesLeft > 0) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, paragraphY));
            paragraphY += line.height();
            ++lines;
            --linesLeft;
        }
        layout->endLayout();
        // The paragraph's top is in points, while the line positions inside its layout are in the
        // theme's units.
        laid.paragraphs.push_back({std::move(layout), lines, y});
        y += paragraphY / kUnit;
    }
    laid.height = y;
    m_laid = std::move(laid);
    return m_laid;
}

double PdfText::heightFor(const PdfTheme &theme, double width) const
{
    return laidOut(theme, width).height;
}

void PdfText::paint(PdfCanvas &canvas, const QPointF &topLeft, double width) const
{
    const PdfTheme &theme = canvas.theme();
    const Laid &laid = laidOut(theme, width);
    if (laid.paragraphs.empty()) {
        // No layout has aligned this text, so it is done here: 40 wide in 100, right-aligned, it
        // starts at 60. The ascent leads from the top of the line down to its baseline.
        const double x = alignedOffset(m_alignment, width - naturalWidth(theme));
        const double ascent = theme.metrics(m_style).ascent() / kUnit;
        canvas.drawText(m_text, topLeft + QPointF(x, ascent), m_style);
        return;
    }
    // Horizontal alignment is already part of these layouts, so only the paragraph's top is added.
    for (const Paragraph &paragraph : laid.paragraphs)
        canvas.drawLayout(*paragraph.layout, topLeft + QPointF(0, paragraph.top), m_style,
                          paragraph.lineCount);
}

} // namespace tarsin
