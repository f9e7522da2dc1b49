/*
 * Reads finished PDFs for the tests by running command-line tools on them and parsing what they
 * print. Each reader writes the bytes to a temporary folder of its own, runs pdftotext, pdfinfo,
 * pdfimages, pdffonts or pdftoppm with zbarimg, and turns the output into words, sizes or codes.
 * The tools have to be installed and on the search path. When one cannot be started, its output is
 * empty and the reader returns an empty result, which a test sees as a failed expectation.
 */
#include "printing/pdf_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace tarsin::test {

namespace {

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Also false when the program could not be started, so a missing tool and one that runs over
    // 30 seconds both give empty output.
    if (!process.waitForFinished(30000))
        return {};
    return process.readAllStandardOutput();
}

// Holds the PDF in a temporary folder for as long as the object lives. The folder goes with it,
// along with page images written beside the PDF, so a reader must keep the object until its last
// tool has run.
class PdfOnDisk
{
public:
    explicit PdfOnDisk(const QByteArray &pdf)
    {
        // The file is local to the constructor, so it is flushed and closed before a tool opens it
        // by path.
        QFile file(path());
        file.open(QIODevice::WriteOnly);
        file.write(pdf);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("doc.pdf")); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace

QString pdfText(const QByteArray &pdf, int firstPage, int lastPage)
{
    const PdfOnDisk file(pdf);
    QStringList arguments{QStringLiteral("-layout"), QStringLiteral("-enc"),
                          QStringLiteral("UTF-8"), QStringLiteral("-f"),
                          QString::number(firstPage)};
    // A last page of 0 or less sets no end, and the text runs on to the last page of the document.
    if (lastPage > 0)
        arguments << QStringLiteral("-l") << QString::number(lastPage);
    arguments << file.path() << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), arguments));
}

QList<PdfWord> pdfWords(const QByteArray &pdf)
{
    const PdfOnDisk file(pdf);
    const QString html = QString::fromUtf8(run(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                      QStringLiteral("UTF-8"), file.path(), QStringLiteral("-")}));
    // Matches page starts as well as words, as the words themselves do not say which page they are
    // on. Both come in document order, so counting page tags numbers the words, from 1.
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" "
                       "xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        QString text = match.captured(5);
        // The ampersand has to come last. A printed "&lt;" arrives as "&amp;lt;"; with &amp;
        // replaced first it would turn into "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({page, text, match.captured(1).toDouble(), match.captured(2).toDouble(),
                         match.captured(3).toDouble(), match.captured(4).toDouble()});
    }
    return words;
}

int pdfImageCount(const QByteArray &pdf)
{
    const PdfOnDisk file(pdf);
    const QStringList lines =
        QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file.path()}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Empty output has no heading lines, and 0 - 2 is raised to 0.
    return std::max(0, int(lines.size()) - 2); // two heading lines
}

QList<QSizeF> pdfPageSizes(const QByteArray &pdf)
{
    const PdfOnDisk file(pdf);
    // With a page range pdfinfo prints one "Page n size" line for each page, and the pattern below
    // needs that number. The high last page stands for the end of the document.
    const QString info = QString::fromUtf8(run(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                    QStringLiteral("100000"), file.path()}));
    static const QRegularExpression size(
        QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"),
        QRegularExpression::MultilineOption);
    QList<QSizeF> sizes;
    for (auto match = size.globalMatch(info); match.hasNext();) {
        const auto m = match.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

QStringList pdfFonts(const QByteArray &pdf)
{
    const PdfOnDisk file(pdf);
    const QStringList lines =
        QString::fromUtf8(run(QStringLiteral("pdffonts"), {file.path()})).split(QLatin1Char('\n'));
    QStringList fonts;
    // name, type (one or two words), encoding, then the emb, sub and uni columns.
    static const QRegularExpression row(QStringLiteral("^(\\S+)\\s.*\\s(yes|no)\\s+(yes|no)\\s+"
                                                       "(yes|no)\\s+\\d+\\s+\\d+$"));
    // Skips the two heading lines; on empty output mid(2) gives an empty list.
    for (const QString &line : lines.mid(2)) {
        const auto m = row.match(line.trimmed());
        // The result is the font name and its emb column, such as "Name yes" for an embedded font.
        if (m.hasMatch())
            fonts << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    return fonts;
}

// The page as an uncompressed grey map: the same pixels the scanner reads, without a PNG's
// compression and decompression, which took two thirds of each call at 300 dpi.
QStringList pdfQrCodes(const QByteArray &pdf, int page)
{
    const PdfOnDisk file(pdf);
    const QString prefix = file.filePath(QStringLiteral("page"));
    // With -singlefile no page number is added to the name, and -gray makes it a .pgm, so the
    // image is found below at prefix + ".pgm". run() waits for the end, so the image is there
    // before the scanner starts.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
         QStringLiteral("-gray"), file.path(), prefix});
    const QString output = QString::fromUtf8(
        run(QStringLiteral("zbarimg"),
            {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
             QStringLiteral("-Sqrcode.enable"), prefix + QStringLiteral(".pgm")}));
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList pdfBarcodes(const QByteArray &pdf, int page)
{
    const PdfOnDisk file(pdf);
    const QString prefix = file.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
         QStringLiteral("-gray"), file.path(), prefix});
    // Without --raw each line keeps its symbology in front, as in "EAN-13:" or "CODE-128:", so a
    // caller can check the kind of barcode too. All kinds are switched off first and then two
    // switched on; the order of these options matters.
    const QString output = QString::fromUtf8(
        run(QStringLiteral("zbarimg"),
            {QStringLiteral("-q"), QStringLiteral("-Sdisable"), QStringLiteral("-Sean13.enable"),
             QStringLiteral("-Scode128.enable"), prefix + QStringLiteral(".pgm")}));
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool containsInOrder(const QString &text, const QStringList &needles, QString *missing)
{
    qsizetype from = 0;
    for (const QString &needle : needles) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0) {
            if (missing)
                *missing = needle;
            return false;
        }
        // Goes on after the end of the match, so needles cannot overlap and one listed twice must
        // occur twice. In "a b a", the needles a, b, a are found, but b, a, b fail at the second
        // b.
        from = at + needle.size();
    }
    return true;
}

} // namespace tarsin::test
