/*
 * Carries PDF bytes from the print dialog to a printer or a file and reports failure as text. The
 * dialog fills in a QPrinter, whose settings then select a route: the bytes written out unchanged,
 * a temporary file handed to lp, or pages rendered to images and painted. Page counting and
 * rendering run on pool threads, each with a document of its own, while the painter stays in the
 * coroutine. The QPrinter travels by reference through these coroutines, so it has to live until
 * the awaited task is done.
 */
#include "printing/ui/pdf_print_service.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>
#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace tarsin {

namespace {

// A page rendered for a printer without a PDF path; finer gains nothing on paper and only
// costs memory (a 1200 dpi A4 page is 560 MB).
constexpr double kMostPagesDotsPerInch = 300;

QPageSize pageSizeOf(const QSizeF &points)
{
    // An exact match keeps a page that is a point or two off A4 at its own size; a fuzzy match
    // would swap in the standard one.
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

// Empty on Windows or when lp is not on the PATH, which pdfPrintRouteFor takes as having no print
// system.
QString printSystemCommand()
{
#ifdef Q_OS_WIN
    return QString();
#else
    return QStandardPaths::findExecutable(QStringLiteral("lp"));
#endif
}

std::optional<QString> writeFile(const QString &path, const QByteArray &pdf)
{
    QSaveFile file(path);
    // QSaveFile collects the bytes in a temporary file that commit() renames over the target, so a
    // failure at any of the three steps leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        return QStringLiteral("The file could not be written: ") + file.errorString();
    return std::nullopt;
}

// A null image marks a failed render; the size is that of the paper page, whatever resolution the
// image has.
struct RenderedPage
{
    QImage image;
    QSizeF points;
};

// Runs on a pool thread: its own reader over the bytes, one page.
RenderedPage renderPage(const QByteArray &pdf, int page, double dotsPerInch)
{
    // Declared before the document so that it is destroyed after it, since the document reads from
    // this device.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || page >= document.pageCount())
        return {};
    const QSizeF points = document.pagePointSize(page);
    // A point is 1/72 inch: a page of 595 x 842 points at 300 dpi becomes 2479.2 x 3508.3, rounded
    // up to 2480 x 3509 dots.
    const double dotsPerPoint = dotsPerInch / 72.0;
    const QSize dots(int(std::ceil(points.width() * dotsPerPoint)),
                     int(std::ceil(points.height() * dotsPerPoint)));
    return {document.render(page, dots), points};
}

// Gives 0 for unreadable bytes, which printPageByPage reports as an error.
int pageCountOf(const QByteArray &pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    return document.status() == QPdfDocument::Status::Ready ? document.pageCount() : 0;
}

QCoro::Task<std::optional<QString>> printThroughPrintSystem(QPrinter &printer, QByteArray pdf,
                                                            QString jobName)
{
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("tarsin-print-XXXXXX.pdf")));
    // write() may only fill a buffer, so flush() is what brings out an error such as a full disk
    // before lp is started.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        co_return QStringLiteral("The print file could not be written.");
    // Closing keeps the file on disk; it is removed when the coroutine ends and the object is
    // destroyed.
    file.close();
    QProcess process;
    process.setProgram(printSystemCommand());
    // The arguments go to lp as a list without a shell, so spaces or quotes in the job name need
    // no escaping.
    process.setArguments(printSystemArguments(printSystemJobOf(printer), jobName, file.fileName()));
    // Puts lp's error output into readAll() below, where it becomes the message for the user.
    process.setProcessChannelMode(QProcess::MergedChannels);
    auto coProcess = qCoro(process);
    if (!co_await coProcess.start())
        co_return QStringLiteral("The print system could not be started.");
    co_await coProcess.waitForFinished(60'000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
        co_return said.isEmpty() ? QStringLiteral("The print system refused the job.") : said;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> printPageByPage(QPrinter &printer, QByteArray pdf)
{
    const int pages = co_await QtConcurrent::run(pageCountOf, pdf);
    if (pages == 0)
        co_return QStringLiteral("The PDF could not be read.");
    // A 600 dpi printer gets pages rendered at 300 dpi, a 203 dpi printer at 203.
    const double dotsPerInch = std::min<double>(printer.resolution(), kMostPagesDotsPerInch);
    // Moves the origin to the corner of the paper instead of the printable area, matching the zero
    // margins and the drawing at (0, 0).
    printer.setFullPage(true);
    const auto pageLayoutFor = [](const QSizeF &points) {
        return QPageLayout(pageSizeOf(points), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                           QPageLayout::Point);
    };
    QPainter painter;
    for (int page = 0; page < pages; ++page) {
        const RenderedPage rendered =
            co_await QtConcurrent::run(renderPage, pdf, page, dotsPerInch);
        if (rendered.image.isNull())
            co_return QStringLiteral("The PDF could not be read.");
        // A layout must be set before its page starts. begin() opens the first page itself, so
        // calling newPage() there too would put out a blank sheet.
        if (page == 0) {
            printer.setPageLayout(pageLayoutFor(rendered.points));
            if (!painter.begin(&printer))
                co_return QStringLiteral("The printer could not be started.");
        } else {
            printer.setPageLayout(pageLayoutFor(rendered.points));
            printer.newPage();
        }
        // Uses the printer's own resolution, not the capped one: at 1200 dpi a width of 595 points
        // covers about 9917 dots, and the smaller image is stretched to fill it.
        const double dotsPerPoint = printer.resolution() / 72.0;
        painter.drawImage(QRectF(QPointF(0, 0), rendered.points * dotsPerPoint), rendered.image);
    }
    painter.end();
    co_return std::nullopt;
}

} // namespace

PdfPrintRoute pdfPrintRouteFor(const QPrinter &printer)
{
    // PDF output without a file name does not count as the File route and goes on to the tests
    // below.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return PdfPrintRoute::File;
    if (!printSystemCommand().isEmpty() && !printer.printerName().isEmpty())
        return PdfPrintRoute::PrintSystem;
    return PdfPrintRoute::Pages;
}

PrintSystemJob printSystemJobOf(const QPrinter &printer)
{
    PrintSystemJob job;
    job.printerName = printer.printerName();
    job.copies = printer.copyCount();
    // Other range settings keep both pages at 0, which printSystemArguments turns into no -P
    // option.
    if (printer.printRange() == QPrinter::PageRange) {
        job.fromPage = printer.fromPage();
        job.toPage = printer.toPage();
    }
    job.duplex = printer.duplex();
    return job;
}

// Two copies of pages 3 to 5 on printer "Office", long side, give: -d Office -t <job name> -n 2 -P
// 3-5 -o sides=two-sided-long-edge -- <path>.
QStringList printSystemArguments(const PrintSystemJob &job, const QString &jobName,
                                 const QString &path)
{
    QStringList arguments{QStringLiteral("-d"), job.printerName, QStringLiteral("-t"),
                          jobName.isEmpty() ? QStringLiteral("Tarsin") : jobName};
    const int copies = std::max(1, job.copies);
    if (copies > 1)
        arguments << QStringLiteral("-n") << QString::number(copies);
    // An end before the start is raised to it, so 4 and 0 give "4-4".
    if (job.fromPage > 0)
        arguments << QStringLiteral("-P")
                  << QString::number(job.fromPage) + QLatin1Char('-') +
                         QString::number(std::max(job.fromPage, job.toPage));
    switch (job.duplex) {
    case QPrinter::DuplexLongSide:
        arguments << QStringLiteral("-o") << QStringLiteral("sides=two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        arguments << QStringLiteral("-o") << QStringLiteral("sides=two-sided-short-edge");
        break;
    case QPrinter::DuplexNone:
        arguments << QStringLiteral("-o") << QStringLiteral("sides=one-sided");
        break;
    // Adds no option, leaving the sides to the queue's own default.
    case QPrinter::DuplexAuto:
        break;
    }
    // Ends the options, so that a path beginning with a dash is still read as a file.
    arguments << QStringLiteral("--") << path;
    return arguments;
}

QCoro::Task<std::optional<QString>> sendPdfToPrinter(QPrinter &printer, QByteArray pdf,
                                                     QString jobName)
{
    switch (pdfPrintRouteFor(printer)) {
    case PdfPrintRoute::File:
        co_return writeFile(printer.outputFileName(), pdf);
    case PdfPrintRoute::PrintSystem:
        co_return co_await printThroughPrintSystem(printer, std::move(pdf), std::move(jobName));
    case PdfPrintRoute::Pages:
        break;
    }
    // The job name is not passed on, because a painted job takes its name from the printer's
    // docName, set in printPdf.
    co_return co_await printPageByPage(printer, std::move(pdf));
}

QCoro::Task<std::optional<QString>> DialogPdfPrintService::printPdf(QWidget *parent, QByteArray pdf,
                                                                    QString jobName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    // exec() runs a nested event loop in which the parent, and the dialog with it, may be
    // destroyed; the QPointer then turns null and the delete below does nothing.
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int answer = dialog->exec();
    delete dialog;
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    // Awaited here rather than returned as a task, which keeps the local printer alive in this
    // frame until the job is done.
    co_return co_await sendPdfToPrinter(printer, std::move(pdf), std::move(jobName));
}

} // namespace tarsin
