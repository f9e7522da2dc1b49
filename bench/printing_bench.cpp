// Invoice PDFs built to bytes and the first preview page shown, each beside QPdfWriter writing
// the same text with no layout at all, in the same run; medians of repeated runs.

#include "printing/invoice_fonts.h"
#include "printing/invoice_pdf.h"
#include "printing/ui/pdf_preview_pane.h"
#include "printing/ui/pdf_print_service.h"
#include "shared/file_save.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "verdict.h"

namespace tarsin {
namespace {

// Amounts are worked in paise so that lines and totals agree. For i = 1 the quantity is 2000
// thousandths and the rate 10150 paise, giving 20300 taxable, 1827 each of CGST and SGST, and a
// line total of 23954. Nothing is random, so the same count gives the same bill on each call, and
// a count of 0 gives no lines and zero totals.
InvoiceDocument invoiceOfLines(int count)
{
    CompanyProfileData company;
    company.name = QStringLiteral("Test Traders");
    company.gstin = QStringLiteral("29ABCDE1234F1Z5");
    company.gstEnabled = true;
    company.address = QStringLiteral("12 MG Road, Bengaluru");
    company.phone = QStringLiteral("080 2345 6789");
    company.invoiceTheme = QStringLiteral("classic");
    // The optional blocks are switched on, and the UPI address filled in for the QR code, so the
    // layout benchmarks are asked for these parts as well as the table.
    company.printShowReceivedBalance = true;
    company.printShowSignatoryBlock = true;
    company.printShowAmountInWords = true;
    company.printShowUpiQr = true;
    company.upiVpa = QStringLiteral("testtraders@okicici");
    Invoice invoice;
    invoice.invoiceType = QStringLiteral("sales");
    invoice.invoiceNumber = QStringLiteral("INV/25-26/0007");
    invoice.invoiceDate = istMidnightMillis(2025, 6, 1);
    invoice.placeOfSupplyStateCode = QStringLiteral("29");
    std::vector<InvoiceLine> lines;
    for (int i = 1; i <= count; ++i) {
        InvoiceLine line;
        line.id = i;
        line.description = QStringLiteral("Basmati rice premium %1 kg").arg(i);
        line.hsnCode = QStringLiteral("1006");
        // The quantity cycles through 2, 3 and 1 kg as i goes 1, 2, 3, in whole thousands, so
        // dividing by 1000 for the taxable amount leaves no remainder.
        line.quantityMilli = 1000 * (i % 3 + 1);
        line.unit = QStringLiteral("kg");
        line.ratePaise = 10000 + 150 * i;
        line.taxRateBps = 1800;
        line.taxablePaise = line.quantityMilli * line.ratePaise / 1000;
        line.cgstPaise = line.taxablePaise * 9 / 100;
        line.sgstPaise = line.cgstPaise;
        line.lineTotalPaise = line.taxablePaise + 2 * line.cgstPaise;
        invoice.subtotalPaise += line.taxablePaise;
        invoice.cgstPaise += line.cgstPaise;
        invoice.sgstPaise += line.sgstPaise;
        lines.push_back(line);
    }
    invoice.totalPaise = invoice.subtotalPaise + invoice.cgstPaise + invoice.sgstPaise;
    Party party;
    party.name = QStringLiteral("Ravi Kumar");
    party.gstin = QStringLiteral("29AAAAA0000A1Z5");
    // The fields are filled by position, so the order must follow InvoiceDocument's members. The
    // party has to be present because rawPdf dereferences it without a check.
    return {company, invoice, lines, {}, party, {}};
}

// Every text the invoice prints, one per drawText, top to bottom: no measuring, wrapping,
// tables or page flow beyond starting a new page at the foot.
QByteArray rawPdf(const InvoiceDocument &document, const QSizeF &pageSize)
{
    // Nine heading texts come first, then one text for each line and two totals, so a bill of 20
    // lines makes 31 texts and one of 500 makes 511.
    QStringList texts{document.company.name,
                      document.company.gstin,
                      document.company.address,
                      document.company.phone,
                      QStringLiteral("TAX INVOICE"),
                      document.invoice.invoiceNumber,
                      formatIstDate(document.invoice.invoiceDate),
                      document.party->name,
                      document.party->gstin.value_or(QString())};
    int position = 0;
    for (const InvoiceLine &line : document.lines) {
        // One string stands for a whole table row, so the raw writer makes a single drawText call
        // where a layout would place cells. The 18% is a literal that matches the 1800 basis
        // points set by invoiceOfLines; change both together.
        texts << QString::number(++position) + QLatin1Char(' ') + line.description +
                     QLatin1Char(' ') + line.hsnCode.value_or(QString()) + QLatin1Char(' ') +
                     formatQuantity(line.quantityMilli) + QLatin1Char(' ') +
                     formatPrintedMoney(line.ratePaise) + QLatin1Char(' ') +
                     formatPrintedMoney(line.taxablePaise) + QStringLiteral(" 18% ") +
                     formatPrintedMoney(line.cgstPaise + line.sgstPaise) + QLatin1Char(' ') +
                     formatPrintedMoney(line.lineTotalPaise);
    }
    texts << formatPrintedMoney(document.invoice.subtotalPaise)
          << formatPrintedMoney(document.invoice.totalPaise);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so the positions and steps below can be
    // compared directly with pageSize, which is in points.
    writer.setResolution(72);
    // ExactMatch keeps the given size instead of letting Qt snap it to a nearby standard one,
    // which matters for the receipt's made-up height. The layout is set before the painter begins,
    // so it applies to the first page too.
    const QPageSize size(pageSize, QPageSize::Point, QString(), QPageSize::ExactMatch);
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QPainter painter(&writer);
    painter.setFont(QFont(loadInvoiceFonts().regular.family, 9));
    double y = 40;
    for (const QString &text : texts) {
        // The foot is tested before drawing, so a new page is started just when there is text to
        // put on it. On A4 the last baseline is at 40 + 14 * 54 = 796, which makes 55 texts a
        // page: 31 texts fit on one page and 511 take ten.
        if (y > pageSize.height() - 40) {
            writer.newPage();
            y = 40;
        }
        painter.drawText(QPointF(32, y), text);
        y += 14;
    }
    // Ending the painter makes the writer finish the PDF in the buffer. Returning the bytes before
    // this would give an incomplete file.
    painter.end();
    return bytes;
}

// The bill is made before the loop, so the time covers building the PDF and not filling in the
// data. DoNotOptimize keeps the compiler from dropping a result that nothing reads.
void BM_A4Invoice(benchmark::State &run)
{
    const InvoiceDocument document = invoiceOfLines(int(run.range(0)));
    for (auto _ : run)
        benchmark::DoNotOptimize(
            buildInvoicePdf(document, &loadInvoiceFonts(), InvoicePrintFormat::A4));
}

// The baseline for BM_A4Invoice: the same bill on a page of 210 by 297 mm, given in points. Both
// must be registered with the same line counts for the summary to pair them.
void BM_A4RawWriter(benchmark::State &run)
{
    const InvoiceDocument document = invoiceOfLines(int(run.range(0)));
    for (auto _ : run)
        benchmark::DoNotOptimize(rawPdf(document, QSizeF(595.2756, 841.8898)));
}

void BM_Thermal80Receipt(benchmark::State &run)
{
    const InvoiceDocument document = invoiceOfLines(int(run.range(0)));
    for (auto _ : run)
        benchmark::DoNotOptimize(
            buildInvoicePdf(document, &loadInvoiceFonts(), InvoicePrintFormat::Thermal80));
}

// The page is 80 mm wide in points, and its height grows by one 14-point step for each bill line:
// 20 lines give 40 + 14 * 32 = 488 points.
void BM_ThermalRawWriter(benchmark::State &run)
{
    const InvoiceDocument document = invoiceOfLines(int(run.range(0)));
    const double height = 40 + 14 * double(document.lines.size() + 12);
    for (auto _ : run)
        benchmark::DoNotOptimize(rawPdf(document, QSizeF(226.7717, height)));
}

// Wraps bytes that already exist in a task, the form the preview's callback returns. The bytes are
// taken by value so that the coroutine owns them for as long as it lives.
QCoro::Task<QByteArray> ready(QByteArray bytes)
{
    co_return bytes;
}

// From the click to the first page painted: the PDF built, loaded by QtPdf and drawn in the
// preview pane, as the invoice view does it.
void measurePreview(benchmark::State &run, bool raw)
{
    // The container is declared before the pane that refers to it and so is destroyed after it.
    // Both are made once, outside the loop, so creating and showing the pane is not timed.
    ProviderContainer container;
    PdfPreviewPane pane(container);
    pane.resize(900, 1100);
    pane.show();
    const InvoiceDocument document = invoiceOfLines(20);
    int key = 0;
    for (auto _ : run) {
        bool shown = false;
        // The connection is made before showPdf, so a signal sent during that call is not missed.
        const auto connection =
            QObject::connect(&pane, &PdfPreviewPane::pagesShown, [&] { shown = true; });
        // The key goes up by one on each pass, so no two passes of a run show the pane a document
        // under the same key.
        pane.showPdf(
            QString::number(++key),
            [&] {
                return ready(
                    raw ? rawPdf(document, QSizeF(595.2756, 841.8898))
                        : buildInvoicePdf(document, &loadInvoiceFonts(), InvoicePrintFormat::A4));
            },
            QStringLiteral("INV.pdf"), 700);
        // The pane's work needs the event loop, which is turned here by hand on this thread. The
        // loop leaves once pagesShown has set the flag.
        while (!shown)
            QCoreApplication::processEvents();
        // The slot writes to a flag that lives for one pass, so it must be disconnected before
        // that flag goes out of scope.
        QObject::disconnect(connection);
        auto *view = pane.findChild<QPdfView *>();
        // Grabbing the viewport forces it to be painted into a pixmap, so drawing the page counts
        // in the time and not just the signal that it is ready.
        benchmark::DoNotOptimize(view->viewport()->grab());
    }
}

void BM_FirstPreviewPage(benchmark::State &run)
{
    measurePreview(run, false);
}

void BM_FirstPreviewPageRawWriter(benchmark::State &run)
{
    measurePreview(run, true);
}

// The peak resident memory since the last reset, in MB; the reset makes the next peak start
// from what is resident now.
double peakResidentMegabytes()
{
    // The figure comes from the kernel's status text, so 0 means it could not be read, either
    // because the file did not open or because it has no VmHWM line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Dropping the six characters of the label and trimming leaves a number and its unit:
        // "5120 kB" gives 5120, and dividing by 1024 gives 5 MB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs resets the peak to the present resident size. Where the file cannot
    // be opened nothing changes, and the older peak stays in force.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The bill's bytes (built once, off the UI thread in the program) handed to a printer the
// way the print dialog leaves it, all on this thread; the peak memory above what was resident
// before is the counter "peakMB".
void measurePrint(benchmark::State &run, int route)
{
    // The PDF is built once before the loop, so all routes are timed on the same finished bytes
    // and the cost of layout stays out of the figures.
    const QByteArray pdf = buildInvoicePdf(invoiceOfLines(int(run.range(0))), &loadInvoiceFonts(),
                                           InvoicePrintFormat::A4);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    double peak = 0;
    for (auto _ : run) {
        // The reset must come before the first reading, or an earlier pass's peak would be taken
        // as the starting level and hide this pass's growth. With 120 MB before and a peak of 150
        // MB, the pass counts as 30. These readings fall inside the timed loop on every route.
        resetPeakResident();
        const double before = peakResidentMegabytes();
        // Route 0 writes the bytes straight to a file, route 1 sends them through
        // sendPdfToPrinter, and any other value draws the pages as images. All write to the same
        // path, so later passes replace the earlier output.
        if (route == 0) {
            benchmark::DoNotOptimize(saveBytesToPath(pdf, path));
        } else if (route == 1) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            bool done = false;
            // The continuation refers to the local flag, and the task works on the local printer,
            // so the wait below must finish before this block ends. It notes completion whatever
            // the result holds; the result itself is not looked at.
            sendPdfToPrinter(printer, pdf, QStringLiteral("INV"))
                .then([&done](std::optional<QString>) { done = true; });
            while (!done)
                QCoreApplication::processEvents();
        } else {
            // What printing did before: every page rendered at 600 dpi and drawn as an image.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setResolution(600);
            // With the full page on, the painter's origin is the corner of the paper and not of
            // the printable area, so an image of the whole page lands at (0, 0) without a shift.
            printer.setFullPage(true);
            // The buffer is declared before the reader and so outlives it, as the reader goes on
            // using the device while pages are rendered.
            QBuffer buffer;
            buffer.setData(pdf);
            buffer.open(QIODevice::ReadOnly);
            QPdfDocument reader;
            reader.load(&buffer);
            QPainter painter(&printer);
            for (int page = 0; page < reader.pageCount(); ++page) {
                // Beginning the painter has already opened the first page, so newPage is called
                // between pages: three pages need two calls.
                if (page > 0)
                    printer.newPage();
                const QSizeF points = reader.pagePointSize(page);
                // Points are 72 to the inch, so an A4 page of about 595.28 by 841.89 points
                // becomes 4961 by 7016 dots. At four bytes a dot that is about 139 million bytes
                // for one page's image, which is why this route's peak is worth watching.
                const QSize dots((points * 600.0 / 72.0).toSize());
                painter.drawImage(QRectF(QPointF(0, 0), QSizeF(dots)), reader.render(page, dots));
            }
        }
        // Read after the route's block has closed, so its printer and painter have been destroyed
        // and the work of finishing the file is included. The largest growth of the passes is
        // kept.
        peak = std::max(peak, peakResidentMegabytes() - before);
    }
    run.counters["peakMB"] = peak;
}

void BM_SavePdf(benchmark::State &run)
{
    measurePrint(run, 0);
}

void BM_PrintToFilePrinter(benchmark::State &run)
{
    measurePrint(run, 1);
}

void BM_PrintRasterised600Dpi(benchmark::State &run)
{
    measurePrint(run, 2);
}

// An odd number, so the median is the time of one real repetition, the fifth in order, and not an
// average of two.
constexpr int kRepetitions = 9;

// The argument is the number of bill lines and becomes part of the name the summary looks up, such
// as BM_A4Invoice/20. Changing it here means changing the names in main as well.
BENCHMARK(BM_A4Invoice)
    ->Arg(20)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_A4RawWriter)
    ->Arg(20)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Thermal80Receipt)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ThermalRawWriter)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
// The pass count is fixed at five instead of being chosen by the library, giving 45 timed previews
// over the nine repetitions. With no argument, the lookup name has no suffix.
BENCHMARK(BM_FirstPreviewPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstPreviewPageRawWriter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_SavePdf)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PrintToFilePrinter)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
// Two passes in each of three repetitions, so its median rests on fewer readings than the others.
BENCHMARK(BM_PrintRasterised600Dpi)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Keeps the median of each benchmark for the summary.
class MedianReporter final : public benchmark::ConsoleReporter
{
public:
    // Keys are built from the function name and arguments alone. The full run name would also
    // carry the iteration and repetition settings, and the lookups in main would not find it.
    // Times arrive in the benchmark's own unit, which is milliseconds for all those registered
    // here.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[run.run_name.function_name +
                          (run.run_name.args.empty() ? std::string() : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_cpuMedians[run.run_name.function_name + (run.run_name.args.empty()
                                                               ? std::string()
                                                               : "/" + run.run_name.args)] =
                    run.GetAdjustedCPUTime();
            // Only the usual aggregates are reported; the mean of the runs' peaks stands for it.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean") {
                const auto peak = run.counters.find("peakMB");
                // Benchmarks without the counter are passed over. The key has a slash in every
                // case, which suits the three that set peakMB, as all of them take an argument.
                if (peak != run.counters.end())
                    m_peaks[run.run_name.function_name + "/" + run.run_name.args] = peak->second;
            }
        }
        // The base class does the console printing, so without this call the usual table would not
        // appear.
        ConsoleReporter::ReportRuns(runs);
    }
    // Gives 0 for a name with no reading, such as a benchmark left out by a filter on the command
    // line or a misspelt name in main.
    double median(const std::string &name) const
    {
        const auto found = m_medians.find(name);
        return found == m_medians.end() ? 0 : found->second;
    }

    // The processor time of the run's thread, beside the wall time above: on a loaded machine
    // the two part.
    double cpuMedian(const std::string &name) const
    {
        const auto found = m_cpuMedians.find(name);
        return found == m_cpuMedians.end() ? 0 : found->second;
    }

    double peak(const std::string &name) const
    {
        const auto found = m_peaks.find(name);
        return found == m_peaks.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> m_medians;
    std::map<std::string, double> m_cpuMedians;
    std::map<std::string, double> m_peaks;
};

} // namespace
} // namespace tarsin

int main(int argc, char **argv)
{
    // The platform must be chosen before QApplication is constructed, since that is when Qt reads
    // it. A value already set in the environment is kept, so the benchmarks can also run on a real
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Called once before any benchmark starts, so the first load of the fonts does not fall into a
    // timed pass. It comes after QApplication because Qt's fonts need the application object.
    tarsin::loadInvoiceFonts();
    // QApplication has by now taken its own options out of argc and argv, and the benchmark
    // library reads what is left.
    benchmark::Initialize(&argc, argv);
    tarsin::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Each row pairs a measured name with its baseline and a target in milliseconds. The names
    // must match the reporter's keys exactly, or the figure is read as 0. The last row has Save
    // PDF as its baseline, not the raw writer.
    const struct
    {
        const char *what;
        const char *layout;
        const char *raw;
        double target;
    } rows[] = {
        {"A4, 20 lines, to bytes", "BM_A4Invoice/20", "BM_A4RawWriter/20", 30},
        {"A4, 500 lines, to bytes", "BM_A4Invoice/500", "BM_A4RawWriter/500", 1000},
        {"receipt 80 mm, 20 lines", "BM_Thermal80Receipt/20", "BM_ThermalRawWriter/20", 15},
        {"first preview page shown", "BM_FirstPreviewPage", "BM_FirstPreviewPageRawWriter", 150},
        {"A4 60 lines to file printer", "BM_PrintToFilePrinter/60", "BM_SavePdf/60", 50},
    };
    tarsin::bench::printFigureHeading("medians, ms: printing beside a raw QPdfWriter");
    for (const auto &row : rows)
        tarsin::bench::printFigure(row.what, reporter.median(row.layout), reporter.median(row.raw),
                                   row.target);
    tarsin::bench::printFigureHeading("medians, processor ms: the same");
    for (const auto &row : rows)
        tarsin::bench::printFigure(row.what, reporter.cpuMedian(row.layout),
                                   reporter.cpuMedian(row.raw), row.target);
    // The bill against the plain writer: within three times its time, wall and processor.
    tarsin::bench::printFigureHeading("A4, 20 lines: ratio to the raw writer");
    tarsin::bench::printRatio("wall time", reporter.median("BM_A4Invoice/20"),
                              reporter.median("BM_A4RawWriter/20"), 3);
    tarsin::bench::printRatio("processor time", reporter.cpuMedian("BM_A4Invoice/20"),
                              reporter.cpuMedian("BM_A4RawWriter/20"), 3);
    // Printing holds the window for its one synchronous step (the file written, or lp
    // started): the target is that step under 50 ms, with memory like Save PDF's.
    const double print = reporter.median("BM_PrintToFilePrinter/60");
    std::printf("\n%-28s %10s %10s\n", "print, A4 60 lines", "median ms", "peak MB");
    std::printf("%-28s %10.2f %10.1f\n", "Save PDF (raw baseline)",
                reporter.median("BM_SavePdf/60"), reporter.peak("BM_SavePdf/60"));
    std::printf("%-28s %10.2f %10.1f\n", "file printer", print,
                reporter.peak("BM_PrintToFilePrinter/60"));
    std::printf("%-28s %10.2f %10.1f\n", "old: pages at 600 dpi",
                reporter.median("BM_PrintRasterised600Dpi/60"),
                reporter.peak("BM_PrintRasterised600Dpi/60"));
    // A reading of 0 means the benchmark did not run, so it must not pass as being under 50 ms.
    std::printf("file printer: %s (target 50 ms)\n", print > 0 && print < 50 ? "met" : "MISSED");
    return 0;
}
