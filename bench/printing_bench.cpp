// Invoice PDFs built to bytes and the first preview page shown, each beside QPdfWriter writing
// the same text with no layout at all, in the same run; medians of repeated runs.

#include "printing/invoice_fonts.h"
#include "printing/invoice_pdf.h"
#include "printing/ui/pdf_preview_pane.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "verdict.h"

namespace tarsin {
namespace {

InvoiceDocument invoiceOfLines(int count)
{
    CompanyProfileData company;
    company.name = QStringLiteral("Test Traders");
    company.gstin = QStringLiteral("29ABCDE1234F1Z5");
    company.gstEnabled = true;
    company.address = QStringLiteral("12 MG Road, Bengaluru");
    company.phone = QStringLiteral("080 2345 6789");
    company.invoiceTheme = QStringLiteral("classic");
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
    return {company, invoice, lines, {}, party, {}};
}

// Every text the invoice prints, one per drawText, top to bottom: no measuring, wrapping,
// tables or page flow beyond starting a new page at the foot.
QByteArray rawPdf(const InvoiceDocument &document, const QSizeF &pageSize)
{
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
    writer.setResolution(72);
    const QPageSize size(pageSize, QPageSize::Point, QString(), QPageSize::ExactMatch);
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QPainter painter(&writer);
    painter.setFont(QFont(loadInvoiceFonts().regular.family, 9));
    double y = 40;
    for (const QString &text : texts) {
        if (y > pageSize.height() - 40) {
            writer.newPage();
            y = 40;
        }
        painter.drawText(QPointF(32, y), text);
        y += 14;
    }
    painter.end();
    return bytes;
}

void BM_A4Invoice(benchmark::State &run)
{
    const InvoiceDocument document = invoiceOfLines(int(run.range(0)));
    for (auto _ : run)
        benchmark::DoNotOptimize(
            buildInvoicePdf(document, &loadInvoiceFonts(), InvoicePrintFormat::A4));
}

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

void BM_ThermalRawWriter(benchmark::State &run)
{
    const InvoiceDocument document = invoiceOfLines(int(run.range(0)));
    const double height = 40 + 14 * double(document.lines.size() + 12);
    for (auto _ : run)
        benchmark::DoNotOptimize(rawPdf(document, QSizeF(226.7717, height)));
}

QCoro::Task<QByteArray> ready(QByteArray bytes)
{
    co_return bytes;
}

// From the click to the first page painted: the PDF built, loaded by QtPdf and drawn in the
// preview pane, as the invoice view does it.
void measurePreview(benchmark::State &run, bool raw)
{
    ProviderContainer container;
    PdfPreviewPane pane(container);
    pane.resize(900, 1100);
    pane.show();
    const InvoiceDocument document = invoiceOfLines(20);
    int key = 0;
    for (auto _ : run) {
        bool shown = false;
        const auto connection =
            QObject::connect(&pane, &PdfPreviewPane::pagesShown, [&] { shown = true; });
        pane.showPdf(
            QString::number(++key),
            [&] {
                return ready(
                    raw ? rawPdf(document, QSizeF(595.2756, 841.8898))
                        : buildInvoicePdf(document, &loadInvoiceFonts(), InvoicePrintFormat::A4));
            },
            QStringLiteral("INV.pdf"), 700);
        while (!shown)
            QCoreApplication::processEvents();
        QObject::disconnect(connection);
        auto *view = pane.findChild<QPdfView *>();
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

constexpr int kRepetitions = 9;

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

// Keeps the median of each benchmark for the summary.
class MedianReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[run.run_name.function_name +
                          (run.run_name.args.empty() ? std::string() : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double median(const std::string &name) const
    {
        const auto found = m_medians.find(name);
        return found == m_medians.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> m_medians;
};

} // namespace
} // namespace tarsin

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarsin::loadInvoiceFonts();
    benchmark::Initialize(&argc, argv);
    tarsin::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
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
    };
    tarsin::bench::printFigureHeading("medians, ms: printing beside a raw QPdfWriter");
    for (const auto &row : rows)
        tarsin::bench::printFigure(row.what, reporter.median(row.layout), reporter.median(row.raw),
                                   row.target);
    return 0;
}
