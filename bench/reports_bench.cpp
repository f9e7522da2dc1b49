// Every report of the registry on the big book, through its registered builder on a read
// connection, for March 2025 and for the financial year 2024-25, each beside a bare loop that
// runs the very statements the report ran (caught as it ran them, values bound) over bare
// sqlite3 and builds one cell per column of every row, texts included. Then the exports of the
// register of every bill (100,000 rows) to CSV, XLSX and PDF. Prints the medians with their
// verdicts at the end.
#include "printing/invoice_fonts.h"
#include "printing/pdf/pdf_theme.h"
#include "reports/report_export.h"
#include "reports/report_registry.h"
#include "shared/csv.h"
#include "shared/ist_date.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "big_book.h"
#include "captured_statements.h"
#include "raw_rows.h"
#include "verdict.h"

using namespace tarsin;

namespace {

const std::int64_t kMarch = istMidnightMillis(2025, 3, 1);
const std::int64_t kApril = istMidnightMillis(2025, 4, 1);
const std::int64_t kYearStart = istMidnightMillis(2024, 4, 1);

ReportFilters filtersFor(bool year)
{
    ReportFilters filters;
    filters.range = {QStringLiteral("Custom"), year ? kYearStart : kMarch, kApril};
    return filters;
}

const std::vector<ReportDefinition> &definitions()
{
    static const std::vector<ReportDefinition> all = allReportDefinitions();
    return all;
}

const ReportDefinition &definition(const char *id)
{
    for (const ReportDefinition &entry : definitions()) {
        if (entry.id == QLatin1StringView(id))
            return entry;
    }
    std::abort();
}

// The statements of one run of the report, caught once per report and period.
const std::vector<bench::Captured> &statementsOf(const ReportDefinition &entry, bool year)
{
    static std::map<std::pair<QString, bool>, std::vector<bench::Captured>> caught;
    const auto key = std::pair{entry.id, year};
    const auto it = caught.find(key);
    if (it != caught.end())
        return it->second;
    AppDatabase &db = bench::bigBook().db();
    return caught[key] =
               bench::capturedWhile([&] { bench::wait(entry.builder(db, filtersFor(year))); });
}

// A report through the program: range(0) is 0 for the month, 1 for the year.
void report(benchmark::State &state, const char *id)
{
    AppDatabase &db = bench::bigBook().db();
    const ReportFilters filters = filtersFor(state.range(0) == 1);
    const ReportDefinition &entry = definition(id);
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::take(entry.builder(db, filters)).rows.size());
}

// The plainest way to the same cells: each statement the report ran, stepped over the bare
// handle of a read connection, one cell per column of every row.
void bare(benchmark::State &state, const char *id)
{
    AppDatabase &db = bench::bigBook().db();
    const std::vector<bench::Captured> &statements =
        statementsOf(definition(id), state.range(0) == 1);
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::wait(db.read([&](Connection &c) {
            ReportTable table;
            for (const bench::Captured &statement : statements) {
                sqlite3_stmt *st = bench::prepareCaptured(c.handle(), statement);
                bench::raw::stepIntoCells(st, table.rows);
                sqlite3_finalize(st);
            }
            return table.rows.size();
        })));
    }
    state.counters["statements"] = double(statements.size());
}

// The register of every bill of the book, as the viewer would hand it to an exporter.
const ReportTable &everyBill()
{
    static const ReportTable table = [] {
        ReportFilters filters;
        filters.range = {QStringLiteral("Custom"), kYearStart, istMidnightMillis(2026, 4, 1)};
        return bench::wait(definition("all-transactions").builder(bench::bigBook().db(), filters));
    }();
    return table;
}

void exportCsv(benchmark::State &state)
{
    const ReportTable &table = everyBill();
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(reportTableToCsv(table).toUtf8().size());
    state.counters["rows"] = double(table.rows.size());
}
BENCHMARK(exportCsv)->Unit(benchmark::kMillisecond)->Iterations(1);

// The plainest way to the same bytes: one std::string, every cell's export text made safe
// from formulas, quoted when it must be.
std::string plainCsv(const ReportTable &table)
{
    std::string csv;
    const auto cell = [&csv](const QString &text) {
        const std::string safe = csvSafeCell(text).toStdString();
        if (safe.find_first_of(",\"\r\n") == std::string::npos) {
            csv += safe;
            return;
        }
        csv += '"';
        for (const char c : safe) {
            if (c == '"')
                csv += '"';
            csv += c;
        }
        csv += '"';
    };
    const auto row = [&](const ReportRow &r, bool totals) {
        csv += "\r\n";
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (c > 0)
                csv += ',';
            const ReportCell value = c < r.cells.size() ? r.cells[c] : ReportCell();
            cell(c == 0 && totals && std::holds_alternative<std::monostate>(value)
                     ? QStringLiteral("Total")
                     : formatReportCellForExport(table.columns[c].type, value));
        }
    };
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (c > 0)
            csv += ',';
        cell(table.columns[c].label);
    }
    for (const ReportRow &r : table.rows)
        row(r, false);
    if (table.totals)
        row(*table.totals, true);
    return csv;
}

void exportCsvBare(benchmark::State &state)
{
    const ReportTable &table = everyBill();
    if (QByteArray::fromStdString(plainCsv(table)) != reportTableToCsv(table).toUtf8()) {
        state.SkipWithError("the plain CSV is not the program's");
        return;
    }
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(plainCsv(table).size());
}
BENCHMARK(exportCsvBare)->Unit(benchmark::kMillisecond)->Iterations(1);

void exportXlsx(benchmark::State &state)
{
    const ReportTable &table = everyBill();
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(reportTableToXlsx(table).size());
}
BENCHMARK(exportXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

// The plainest way to the sheet's XML: std::string, snprintf for every number and reference,
// a character at a time for text.
void appendEscaped(std::string &xml, const QString &text)
{
    for (const char c : text.toStdString()) {
        switch (c) {
        case '&':
            xml += "&amp;";
            break;
        case '<':
            xml += "&lt;";
            break;
        case '>':
            xml += "&gt;";
            break;
        case '"':
            xml += "&quot;";
            break;
        case '\'':
            xml += "&apos;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                xml += c;
        }
    }
}

std::string plainSheetXml(const ReportTable &table)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                      "main\"><sheetData>";
    char buffer[64];
    int number = 0;
    const auto row = [&](const std::vector<ReportCell> &cells, bool bold, bool header) {
        ++number;
        std::snprintf(buffer, sizeof buffer, "<row r=\"%d\">", number);
        xml += buffer;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const ReportCell empty;
            const ReportCell &value = header             ? ReportCell(table.columns[c].label)
                                      : c < cells.size() ? cells[c]
                                                         : empty;
            const ReportColumnType type = table.columns[c].type;
            QString text;
            if (std::holds_alternative<std::monostate>(value)) {
                if (c != 0 || !bold || header)
                    continue;
                text = QStringLiteral("Total");
            }
            std::snprintf(buffer, sizeof buffer, "<c r=\"%s%d\"%s",
                          xlsxColumnLetters(int(c)).toStdString().c_str(), number,
                          bold ? " s=\"1\"" : "");
            xml += buffer;
            const auto *integer = std::get_if<std::int64_t>(&value);
            if (integer && type == ReportColumnType::moneyPaise) {
                const long long paise = *integer;
                const unsigned long long magnitude =
                    paise < 0 ? 0ULL - static_cast<unsigned long long>(paise)
                              : static_cast<unsigned long long>(paise);
                std::snprintf(buffer, sizeof buffer, "><v>%s%llu.%02llu</v></c>",
                              paise < 0 ? "-" : "", magnitude / 100, magnitude % 100);
                xml += buffer;
                continue;
            }
            if (integer && type == ReportColumnType::integer) {
                std::snprintf(buffer, sizeof buffer, "><v>%lld</v></c>",
                              static_cast<long long>(*integer));
                xml += buffer;
                continue;
            }
            if (text.isEmpty())
                text = formatReportCellForExport(type, value);
            xml += " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
            appendEscaped(xml, text);
            xml += "</t></is></c>";
        }
        xml += "</row>";
    };
    row({}, true, true);
    for (const ReportRow &r : table.rows)
        row(r.cells, false, false);
    if (table.totals)
        row(table.totals->cells, true, false);
    xml += "</sheetData></worksheet>";
    return xml;
}

// The sheet alone zipped by libzip at the program's level, into memory.
std::size_t plainZipSize(const std::string &xml)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_t *sheet = zip_source_buffer(archive, xml.data(), xml.size(), 0);
    const zip_int64_t index = zip_file_add(archive, "xl/worksheets/sheet1.xml", sheet, 0);
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 5);
    zip_close(archive);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return std::size_t(size);
}

// The program's sheet part, read back from its workbook.
std::string programSheet(const QByteArray &workbook)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(workbook.constData(), zip_uint64_t(workbook.size()), 0, &error);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    std::string xml;
    if (archive) {
        zip_stat_t stat;
        zip_stat(archive, "xl/worksheets/sheet1.xml", 0, &stat);
        if (zip_file_t *file = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0)) {
            xml.resize(std::size_t(stat.size));
            zip_fread(file, xml.data(), stat.size);
            zip_fclose(file);
        }
        zip_discard(archive);
    } else {
        zip_source_free(source);
    }
    zip_error_fini(&error);
    return xml;
}

void exportXlsxBare(benchmark::State &state)
{
    const ReportTable &table = everyBill();
    if (plainSheetXml(table) != programSheet(reportTableToXlsx(table))) {
        state.SkipWithError("the plain sheet is not the program's");
        return;
    }
    const bench::CpuCounter cpu(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(plainZipSize(plainSheetXml(table)));
}
BENCHMARK(exportXlsxBare)->Unit(benchmark::kMillisecond)->Iterations(1);

// The header of the PDF, fixed so that two runs give the same file.
ReportPdfHeader pdfHeader()
{
    ReportPdfHeader header;
    header.shopName = QStringLiteral("Bench Traders");
    header.printedAtMillis = kApril;
    return header;
}

void exportPdf(benchmark::State &state)
{
    const ReportTable &table = everyBill();
    const InvoiceFonts &fonts = loadInvoiceFonts();
    std::size_t bytes = 0;
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        bytes = buildReportPdf(table, pdfHeader(), fonts).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(exportPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// The plainest way to pages of the same texts: Qt's PDF writer and painter, the program's
// fonts and cell texts, each cell drawn where its column starts (figures measured and put
// at its right end) on rows of one height, the heading row on every page; nothing wraps.
std::size_t plainPdfSize(const ReportTable &table, const InvoiceFonts &fonts)
{
    constexpr int unit = PdfTheme::kUnitsPerPoint;
    const PdfTheme theme = pdfThemeFromFonts(fonts);
    const QFont regular = theme.font(PdfTextStyle{9, false, false, QColor(0, 0, 0)});
    const QFont bold = theme.font(PdfTextStyle{9, true, false, QColor(0, 0, 0)});
    const QFontMetricsF metrics(regular);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72 * unit);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(841.89, 595.28), QPageSize::Point),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Point));
        QPainter painter(&writer);
        const double column = (841.89 - 56) * unit / double(table.columns.size());
        const double rowHeight = 19.0 * unit;
        const int rowsPerPage = 27;
        const auto drawRow = [&](double y, const QStringList &texts) {
            for (qsizetype c = 0; c < texts.size(); ++c) {
                double x = 28.0 * unit + double(c) * column + 4 * unit;
                if (table.columns[std::size_t(c)].isNumeric())
                    x += column - 8 * unit - metrics.horizontalAdvance(texts[c]);
                painter.drawText(QPointF(x, y), texts[c]);
            }
        };
        QStringList heading;
        for (const ReportColumn &c : table.columns)
            heading << c.label;
        int onPage = 0;
        for (const ReportRow &row : table.rows) {
            if (onPage == rowsPerPage) {
                writer.newPage();
                onPage = 0;
            }
            if (onPage == 0) {
                painter.setFont(bold);
                drawRow(40.0 * unit, heading);
                painter.setFont(regular);
            }
            QStringList texts;
            for (std::size_t c = 0; c < table.columns.size(); ++c)
                texts << formatReportCell(table.columns[c].type,
                                          c < row.cells.size() ? row.cells[c] : ReportCell());
            drawRow((40.0 + 19.0 * (onPage + 1)) * unit + rowHeight / 2, texts);
            ++onPage;
        }
        painter.end();
    }
    return std::size_t(bytes.size());
}

void exportPdfBare(benchmark::State &state)
{
    const ReportTable &table = everyBill();
    const InvoiceFonts &fonts = loadInvoiceFonts();
    std::size_t bytes = 0;
    const bench::CpuCounter cpu(state);
    for (auto _ : state) {
        bytes = plainPdfSize(table, fonts);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(exportPdfBare)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first `rows` rows of the register as PDF, CSV and XLSX, kept to be looked at.
void keepFiles(const QDir &folder, qsizetype rows)
{
    ReportTable table = everyBill();
    if (qsizetype(table.rows.size()) > rows)
        table.rows.resize(std::size_t(rows));
    const auto write = [&folder](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    };
    write(QStringLiteral("register.pdf"), buildReportPdf(table, pdfHeader(), loadInvoiceFonts()));
    write(QStringLiteral("register.csv"), reportTableToCsv(table).toUtf8());
    write(QStringLiteral("register.xlsx"), reportTableToXlsx(table));
}

} // namespace

int main(int argc, char **argv)
{
    // The PDF export lays out text, which needs the font database of a GUI application.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before the book opens, so every connection the program opens is traced.
    bench::traceEveryConnection();
    QGuiApplication gui(argc, argv);
    std::vector<std::string> ids;
    for (const ReportDefinition &entry : definitions())
        ids.push_back(entry.id.toStdString());
    for (const std::string &id : ids) {
        const char *name = id.c_str();
        benchmark::RegisterBenchmark(name, [name](benchmark::State &state) { report(state, name); })
            ->Arg(0)
            ->Arg(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((id + "-bare").c_str(),
                                     [name](benchmark::State &state) { bare(state, name); })
            ->Arg(0)
            ->Arg(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    // TARSIN_BENCH_KEEP_FILES=<folder> keeps the exports of the register's first rows there
    // (TARSIN_BENCH_KEEP_ROWS of them, 300 unless set), to look at and to compare two builds.
    if (const QString keep = qEnvironmentVariable("TARSIN_BENCH_KEEP_FILES"); !keep.isEmpty()) {
        const qsizetype rows = qEnvironmentVariableIsSet("TARSIN_BENCH_KEEP_ROWS")
                                   ? qEnvironmentVariableIntValue("TARSIN_BENCH_KEEP_ROWS")
                                   : 300;
        keepFiles(QDir(keep), rows);
    }
    // Repetitions of every benchmark in random order: on a shared machine a figure and its
    // baseline then meet the same load and the same state of the heap and caches.
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char *arg) {
            return std::strncmp(arg, "--benchmark_enable_random_interleaving", 38) == 0;
        }))
        args.push_back(interleave);
    bench::RecordingReporter reporter;
    bench::initialize(int(args.size()), args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench::printFigureHeading("Reports beside the bare loop over their own statements (ms)");
    for (const std::string &id : ids) {
        for (const auto &[arg, period] : {std::pair{"/0", "month"}, std::pair{"/1", "year"}}) {
            const std::string label = id + " (" + period + ")";
            const double ours = reporter.seconds(id + arg) * 1e3;
            const double bare = reporter.seconds(id + "-bare" + arg) * 1e3;
            if (ours == 0 && bare == 0)
                bench::printFigure(label.c_str(), 0, 0, 1.3); // filtered out: "not run"
            else
                bench::printRatio(label.c_str(), ours, bare, 1.3);
        }
    }
    // On a loaded machine the wall times wait for a processor; the processor time of the
    // whole program per run tells the work apart.
    bench::printFigureHeading("The same, processor time per run (ms)");
    for (const std::string &id : ids) {
        for (const auto &[arg, period] : {std::pair{"/0", "month"}, std::pair{"/1", "year"}}) {
            const std::string label = id + " (" + period + ")";
            const double ours = reporter.counter(id + arg, "cpuMs");
            const double bare = reporter.counter(id + "-bare" + arg, "cpuMs");
            if (ours == 0 && bare == 0)
                bench::printFigure(label.c_str(), 0, 0, 1.3);
            else
                bench::printRatio(label.c_str(), ours, bare, 1.3);
        }
    }
    bench::printFigureHeading("Exports of the register of every bill (ms)");
    std::printf("%zu rows\n", everyBill().rows.size());
    bench::printFigure("CSV", reporter.seconds("exportCsv") * 1e3,
                       reporter.seconds("exportCsvBare") * 1e3, 1000);
    bench::printFigure("XLSX", reporter.seconds("exportXlsx") * 1e3,
                       reporter.seconds("exportXlsxBare") * 1e3, 3000);
    bench::printFigure("PDF", reporter.seconds("exportPdf") * 1e3,
                       reporter.seconds("exportPdfBare") * 1e3, 10000);
    bench::printFigureHeading("The same, processor time per run (ms)");
    bench::printFigure("CSV", reporter.counter("exportCsv", "cpuMs"),
                       reporter.counter("exportCsvBare", "cpuMs"), 1000);
    bench::printFigure("XLSX", reporter.counter("exportXlsx", "cpuMs"),
                       reporter.counter("exportXlsxBare", "cpuMs"), 3000);
    bench::printFigure("PDF", reporter.counter("exportPdf", "cpuMs"),
                       reporter.counter("exportPdfBare", "cpuMs"), 10000);
    return 0;
}
