/*
 * These tests turn small in-memory report tables into CSV, XLSX and PDF and check what a reader of
 * each format would get. CSV is compared byte for byte. Workbooks are written to a temporary
 * folder and opened by a Python process, so the tests need Python with openpyxl installed. PDFs
 * are read back as page sizes, text and placed words, which shows whether columns fit, headings
 * repeat and names print properly. The tables hold raw values (paise, thousandths, basis points,
 * epoch milliseconds), and each export does its own formatting.
 */
#include "printing/invoice_fonts.h"
#include "printing/pdf_reader.h"
#include "reports/report_export.h"
#include "shared/ist_date.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

namespace tarsin {
namespace {

// The smallest useful table: one text and one money column, a row and totals. Several tests take a
// copy and replace only the cells they are about.
ReportTable cashTable()
{
    ReportTable table;
    table.title = QStringLiteral("Cash flow");
    table.note = QStringLiteral("01/03/2025 to 31/03/2025");
    table.columns = {{QStringLiteral("Source"), ReportColumnType::text},
                     {QStringLiteral("Amount"), ReportColumnType::moneyPaise}};
    table.rows = {ReportRow{{QStringLiteral("Cash"), std::int64_t{12345}}, {}}};
    // The first cell is left empty on purpose: the exports put the word Total there themselves.
    table.totals = ReportRow{{{}, std::int64_t{12345}}, {}};
    return table;
}

// Three columns of every kind of cell, two rows and totals.
ReportTable mixedTable()
{
    ReportTable table;
    table.title = QStringLiteral("GSTR-2/2B · Purchase ITC reconciliation");
    table.columns = {{QStringLiteral("Name"), ReportColumnType::text},
                     {QStringLiteral("Amount"), ReportColumnType::moneyPaise},
                     {QStringLiteral("Qty"), ReportColumnType::quantityMilli},
                     {QStringLiteral("Rate"), ReportColumnType::percentBps},
                     {QStringLiteral("Date"), ReportColumnType::date},
                     {QStringLiteral("Count"), ReportColumnType::integer}};
    // The first name needs quoting in CSV and escaping in XML, and the second holds a line break.
    // The single negative paisa checks that the sign survives when the rupee part is zero.
    table.rows = {
        ReportRow{{QStringLiteral("Shah, \"big\" <traders> & co"), std::int64_t{-1},
                   std::int64_t{1500}, std::int64_t{1800}, istMidnightMillis(2025, 3, 5),
                   std::int64_t{3}},
                  {}},
        ReportRow{{QStringLiteral("two\nlines"), std::int64_t{12'345'650}, {}, {}, {}, {}}, {}},
    };
    // −1 + 12'345'650 = 12'345'649 paise; empty cells between the sums must stay empty and not
    // become zeros.
    table.totals = ReportRow{{{}, std::int64_t{12'345'649}, {}, {}, {}, std::int64_t{3}}, {}};
    return table;
}

TEST(ReportCsv, WritesHeaderRowsAndTotalsAsExactBytes)
{
    // Lines are parted by CRLF, with none after the last line.
    EXPECT_EQ(reportTableToCsv(cashTable()).toUtf8(),
              QByteArray("Source,Amount\r\nCash,123.45\r\nTotal,123.45"));
    // Fields with commas, quotes or line breaks are quoted and inner quotes doubled; the line
    // break inside a name stays a plain LF. Money has two decimals and no grouping, 1500
    // thousandths read 1.5 and 1800 basis points 18%.
    EXPECT_EQ(reportTableToCsv(mixedTable()).toUtf8(),
              QByteArray("Name,Amount,Qty,Rate,Date,Count\r\n"
                         "\"Shah, \"\"big\"\" <traders> & co\",-0.01,1.5,18%,05/03/2025,3\r\n"
                         "\"two\nlines\",123456.50,,,,\r\n"
                         "Total,123456.49,,,,3"));
}

TEST(ReportCsv, GuardsTextThatWouldRunAsAFormulaAndKeepsMinusOnMoney)
{
    ReportTable table = cashTable();
    table.rows = {ReportRow{{QStringLiteral("=HYPERLINK(\"http://x\")"), std::int64_t{-500}}, {}},
                  ReportRow{{QStringLiteral("@cmd"), std::int64_t{0}}, {}}};
    table.totals.reset();
    // The apostrophe goes in before the quoting, so it ends up inside the quotes. It applies to
    // text alone: −500 paise keeps its bare minus as −5.00 and stays a number for a spreadsheet.
    EXPECT_EQ(reportTableToCsv(table).toUtf8(),
              QByteArray("Source,Amount\r\n\"'=HYPERLINK(\"\"http://x\"\")\",-5.00\r\n'@cmd,0.00"));
}

TEST(ReportExportNames, UseTheIndianCalendarDatesOfTheRangeOnAnyMachine)
{
    // A UTC machine reads 00:00 IST on 1 June as 31 May.
    qputenv("TZ", "UTC");
    // The C library reads TZ again on this call. The setting belongs to the whole process and is
    // not put back afterwards.
    tzset();
    // The range ends at the first instant after it, 1 July, so the file name must step back to 30
    // June for its last day.
    const DateRange june{QStringLiteral("Custom"), istMidnightMillis(2025, 6, 1),
                         istMidnightMillis(2025, 7, 1)};
    EXPECT_EQ(exportFileName(QStringLiteral("sale-register"), june, QStringLiteral(".csv")),
              QStringLiteral("tarsin-sale-register-2025-06-01_to_2025-06-30.csv"));
    const DateRange march{QStringLiteral("Custom"), istMidnightMillis(2025, 3, 1),
                          istMidnightMillis(2025, 4, 1)};
    EXPECT_EQ(exportFileName(QStringLiteral("sale-register"), march, QStringLiteral(".xlsx")),
              QStringLiteral("tarsin-sale-register-2025-03-01_to_2025-03-31.xlsx"));
    // The label of the range does not enter the name; the dates alone tell one financial year's
    // file from another's.
    const DateRange fy{QStringLiteral("This FY"), istMidnightMillis(2024, 4, 1),
                       istMidnightMillis(2025, 4, 1)};
    EXPECT_EQ(exportFileName(QStringLiteral("gstr3b"), fy, QStringLiteral(".pdf")),
              QStringLiteral("tarsin-gstr3b-2024-04-01_to_2025-03-31.pdf"));
}

TEST(ReportXlsx, SheetNamesAndColumnLetters)
{
    // The slash, which Excel forbids in sheet names, becomes a space, and the result is cut to
    // Excel's limit of 31 characters.
    EXPECT_EQ(xlsxSheetName(QStringLiteral("GSTR-2/2B · Purchase ITC reconciliation")),
              QStringLiteral("GSTR-2 2B · Purchase ITC reconc"));
    // When only forbidden characters were there, nothing is left after trimming, and a sheet must
    // have a name.
    EXPECT_EQ(xlsxSheetName(QStringLiteral("//**/")), QStringLiteral("Report"));
    // Each forbidden character becomes one space and only the ends are trimmed, so "]", ":" and
    // the space after them leave three spaces inside.
    EXPECT_EQ(xlsxSheetName(QStringLiteral(" [Day]: book ")), QStringLiteral("Day   book"));
    // Indexes count from zero and the letters have no zero digit: 26 single letters and 676 pairs
    // cover 0 to 701, so 702 is the first with three letters.
    const std::pair<int, const char *> letters[] = {{0, "A"},   {25, "Z"},   {26, "AA"},
                                                    {27, "AB"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &[column, text] : letters)
        EXPECT_EQ(xlsxColumnLetters(column), QLatin1StringView(text)) << column;
}

// Reads the workbook with openpyxl: the sheet's title, then per cell its reference, its
// value's type, its value and whether it is bold.
QJsonDocument readWorkbook(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    // The checks here are EXPECT and not ASSERT, because a gtest ASSERT returns from the function
    // without a value and this one must return a document.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes to disk; the Python process must not start on a half-written file.
    file.close();
    QProcess python;
    // With -c, Python puts the first extra argument in sys.argv[1], which is how the script gets
    // the path. Empty cells are skipped, so they do not appear in the list at all.
    python.start(QStringLiteral("/usr/bin/python3"), // Debian's, where python3-openpyxl lives

                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "import json, sys, openpyxl\n"
                      "book = openpyxl.load_workbook(sys.argv[1])\n"
                      "sheet = book.active\n"
                      "cells = [[c.coordinate, type(c.value).__name__, c.value, bool(c.font.b)]\n"
                      "         for row in sheet.iter_rows() for c in row if c.value is not None]\n"
                      "print(json.dumps({'title': sheet.title, 'sheets': len(book.sheetnames),\n"
                      "                  'rows': sheet.max_row, 'cells': cells}))\n"),
                  path});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // If the script failed, its output does not parse and the document is null, so the comparisons
    // in the calling test fail as well.
    return QJsonDocument::fromJson(python.readAllStandardOutput());
}

TEST(ReportXlsx, OpensInASpreadsheetReaderWithTheSameCellsAndTypes)
{
    const QJsonDocument book = readWorkbook(reportTableToXlsx(mixedTable()));
    EXPECT_EQ(book[QStringLiteral("title")].toString(),
              QStringLiteral("GSTR-2 2B · Purchase ITC reconc"));
    EXPECT_EQ(book[QStringLiteral("sheets")].toInt(), 1);
    // The heading, two rows and totals make four, so neither the title nor the note takes up a row
    // of the sheet.
    EXPECT_EQ(book[QStringLiteral("rows")].toInt(), 4);
    QStringList cells;
    // Flattens each cell to "reference type value", with "bold" added where it applies, so that
    // one list comparison covers everything.
    for (const QJsonValue &cell : book[QStringLiteral("cells")].toArray()) {
        const QJsonArray c = cell.toArray();
        cells << c[0].toString() + QLatin1Char(' ') + c[1].toString() + QLatin1Char(' ') +
                     c[2].toVariant().toString() +
                     (c[3].toBool() ? QStringLiteral(" bold") : QString());
    }
    // Money and counts arrive as numbers that can be summed, money in rupees; quantities, rates
    // and dates arrive as the text a user sees. The gaps at C3 to F3 and C4 to E4 are the empty
    // cells, and bold marks the heading and the totals.
    EXPECT_EQ(cells, (QStringList{
                         "A1 str Name bold",
                         "B1 str Amount bold",
                         "C1 str Qty bold",
                         "D1 str Rate bold",
                         "E1 str Date bold",
                         "F1 str Count bold",
                         "A2 str Shah, \"big\" <traders> & co",
                         "B2 float -0.01",
                         "C2 str 1.5",
                         "D2 str 18%",
                         "E2 str 05/03/2025",
                         "F2 int 3",
                         "A3 str two\nlines",
                         "B3 float 123456.5",
                         "A4 str Total bold",
                         "B4 float 123456.49 bold",
                         "F4 int 3 bold",
                     }));
}

// Looks at the raw XML inside the archive, which the spreadsheet reader would hide: how text is
// stored, how it is escaped and which parts exist.
TEST(ReportXlsx, WritesTheSheetAsInlineStringsWithEscapedQuotes)
{
    const QByteArray bytes = reportTableToXlsx(mixedTable());
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("book.xlsx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QProcess unzip;
    unzip.start(QStringLiteral("/usr/bin/python3"), // Debian's, where python3-openpyxl lives

                {QStringLiteral("-c"),
                 QStringLiteral("import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1])\n"
                                "print('|'.join(z.namelist()))\n"
                                "print(z.read('xl/worksheets/sheet1.xml').decode())\n"),
                 file.fileName()});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString out = QString::fromUtf8(unzip.readAllStandardOutput());
    // The line break at the end of the expected list proves that no further part follows, such as
    // a shared strings table; the text has to sit in the sheet itself.
    EXPECT_TRUE(out.startsWith(
        QStringLiteral("[Content_Types].xml|_rels/.rels|xl/workbook.xml|"
                       "xl/_rels/workbook.xml.rels|xl/styles.xml|xl/worksheets/sheet1.xml\n")))
        << out.toStdString();
    // In XML the ampersand and angle brackets must be escaped for the sheet to parse, and
    // xml:space keeps spaces at the ends of a name. A number carries no type attribute and is
    // written without grouping.
    EXPECT_TRUE(out.contains(QStringLiteral(
        "<c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Shah, &quot;big&quot; "
        "&lt;traders&gt; &amp; co</t></is></c><c r=\"B2\"><v>-0.01</v></c>")))
        << out.toStdString();
    // Style 1 is the bold one: B4 is a totals cell, which the reader above reports as bold.
    EXPECT_TRUE(out.contains(QStringLiteral("<c r=\"B4\" s=\"1\"><v>123456.49</v></c>")));
}

TEST(ReportXlsx, ControlCharactersInANameNeverReachTheWorkbook)
{
    ReportTable table = cashTable();
    table.title = QStringLiteral("Cash\u0001 flow");
    // XML 1.0 does not allow these characters even when escaped, so one of them would make the
    // whole sheet unreadable. The literal keeps its embedded NUL, because its length is fixed when
    // it is compiled.
    table.rows = {ReportRow{{QStringLiteral("Bad\u0001na\u001Bme\u0000"), std::int64_t{100}}, {}},
                  ReportRow{{QStringLiteral("After"), std::int64_t{200}}, {}}};
    table.totals = ReportRow{{{}, std::int64_t{300}}, {}};
    const QJsonDocument book = readWorkbook(reportTableToXlsx(table));
    EXPECT_EQ(book[QStringLiteral("title")].toString(), QStringLiteral("Cash flow"));
    EXPECT_EQ(book[QStringLiteral("rows")].toInt(), 4);
    QStringList cells;
    for (const QJsonValue &cell : book[QStringLiteral("cells")].toArray())
        cells << cell.toArray()[2].toVariant().toString();
    // The characters vanish without leaving a space, and the rows after the bad name are still
    // there. 100 paise are stored as one rupee and so read back as 1.
    EXPECT_EQ(cells, (QStringList{"Source", "Amount", "Badname", "1", "After", "2", "Total", "3"}));
}

// Builds a table of any length from equal rows, to force page breaks where needed. Numbers are
// padded to four digits, so the last of 80 rows is INV-0080.
ReportTable longTable(int rows)
{
    ReportTable table;
    table.title = QStringLiteral("Sale report");
    table.note = QStringLiteral("01/03/2025 to 31/03/2025 · Status: Unpaid");
    table.columns = {{QStringLiteral("No."), ReportColumnType::text},
                     {QStringLiteral("Date"), ReportColumnType::date},
                     {QStringLiteral("Total"), ReportColumnType::moneyPaise}};
    for (int i = 1; i <= rows; ++i)
        table.rows.push_back(ReportRow{{QStringLiteral("INV-%1").arg(i, 4, 10, QLatin1Char('0')),
                                        istMidnightMillis(2025, 3, 1), std::int64_t{12'345'650}},
                                       {}});
    // The multiplication is done in 64 bits, so a long table does not overflow: 80 rows give
    // 987'652'000 paise, printed as ₹98,76,520.00.
    table.totals = ReportRow{{{}, {}, std::int64_t{12'345'650} * rows}, {}};
    return table;
}

TEST(ReportPdf, PrintsTheShopBlockAndRepeatsTheHeadingOnEveryPage)
{
    const InvoiceFonts &fonts = loadInvoiceFonts();
    ReportPdfHeader header{QStringLiteral("Test Traders"), QStringLiteral("29ABCDE1234F1Z5"),
                           QStringLiteral("MG Road, Bengaluru")};
    const QByteArray pdf = buildReportPdf(longTable(80), header, fonts);
    const QList<QSizeF> sizes = test::pdfPageSizes(pdf);
    // Without a second page the loop below would check nothing, so the test stops here if 80 rows
    // ever fit on one.
    ASSERT_GE(sizes.size(), 2);
    // A4 on its side, in points.
    EXPECT_EQ(sizes.front(), QSizeF(842, 595));
    const QString first = test::pdfText(pdf, 1, 1);
    EXPECT_TRUE(test::containsInOrder(first, {"Test Traders", "GSTIN: 29ABCDE1234F1Z5",
                                              "MG Road, Bengaluru", "Sale report",
                                              "01/03/2025 to 31/03/2025 · Status: Unpaid", "No.",
                                              "Date", "Total", "INV-0001", "₹1,23,456.50"}));
    // Later pages repeat the column headings before their rows, but the shop block stands on the
    // first page alone.
    for (int page = 2; page <= sizes.size(); ++page) {
        SCOPED_TRACE(page);
        const QString text = test::pdfText(pdf, page, page);
        EXPECT_TRUE(test::containsInOrder(text, {"No.", "Date", "Total", "INV-"}));
        EXPECT_FALSE(text.contains(QStringLiteral("Test Traders")));
    }
    // The totals come once the last row is printed, with amounts grouped the Indian way.
    const QString last = test::pdfText(pdf, int(sizes.size()), int(sizes.size()));
    EXPECT_TRUE(test::containsInOrder(last, {"INV-0080", "Total", "₹98,76,520.00"}));
}

TEST(ReportPdf, EveryPageCarriesThePrintingTimeAndItsPageNumber)
{
    ReportPdfHeader header;
    // 14:30 is 870 minutes, or 52'200'000 milliseconds, after midnight in India; the footer must
    // show Indian time whatever the zone of the machine.
    header.printedAtMillis = istMidnightMillis(2025, 6, 5) + (14 * 60 + 30) * 60'000;
    const QByteArray pdf = buildReportPdf(longTable(80), header, loadInvoiceFonts());
    // The count is read from the finished file, so "Page 1 of 3" is checked against the pages that
    // really exist.
    const int pages = int(test::pdfPageSizes(pdf).size());
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        // The footer is the lowest text on the page, hence the last line once trailing white space
        // is trimmed.
        const QStringList lines = test::pdfText(pdf, page, page).trimmed().split(QLatin1Char('\n'));
        EXPECT_TRUE(test::containsInOrder(lines.back(),
                                          {"Sale report", "Printed 05/06/2025 14:30 IST",
                                           QStringLiteral("Page %1 of %2").arg(page).arg(pages)}))
            << qPrintable(lines.back());
    }
}

TEST(ReportPdf, WithoutAProfileTheShopBlockReadsTarsinAlone)
{
    // With an empty header the application's name takes the shop's place, and the GSTIN line is
    // left out rather than printed with nothing after it.
    const QByteArray pdf = buildReportPdf(longTable(1), ReportPdfHeader{}, loadInvoiceFonts());
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.trimmed().startsWith(QStringLiteral("Tarsin")));
    EXPECT_FALSE(text.contains(QStringLiteral("GSTIN")));
}

// The register's eleven columns, shared out evenly, once left about 70 points to each: a bill
// number of the form "INV2024-25/30039" and a total in the hundreds of crores broke in two.
TEST(ReportPdf, BillNumbersAndAmountsStayWholeOnTheirLines)
{
    ReportTable table;
    table.title = QStringLiteral("Sale register");
    table.note = QStringLiteral("01/04/2024 to 31/03/2025");
    for (const char *label : {"No.", "Type", "Party", "Status"})
        table.columns.push_back({QString::fromUtf8(label), ReportColumnType::text});
    // Goes in second place, so the order becomes No., Date, Type, Party, Status.
    table.columns.insert(table.columns.begin() + 1,
                         {QStringLiteral("Date"), ReportColumnType::date});
    // Each money column goes in just before Status, which keeps them in the order listed. The
    // cells of the rows below follow this final order, not the order of the calls.
    for (const char *label : {"Taxable", "Tax", "Total", "Received", "Balance"})
        table.columns.insert(table.columns.end() - 1,
                             {QString::fromUtf8(label), ReportColumnType::moneyPaise});
    const std::int64_t big = 503'784'110'400; // ₹5,03,78,41,104.00
    const QString partyName =
        QStringLiteral("Sri Venkateshwara Agencies and General Wholesale Merchants Pvt Ltd");
    table.rows = {ReportRow{{QStringLiteral("INV2024-25/30039"), istMidnightMillis(2025, 3, 1),
                             QStringLiteral("Sale"), partyName, big, big, big, big, big,
                             QStringLiteral("Unpaid")},
                            {}},
                  ReportRow{{QStringLiteral("INV2024-25/30040"), istMidnightMillis(2025, 3, 2),
                             QStringLiteral("Sale"), QStringLiteral("Cash"), std::int64_t{100},
                             std::int64_t{18}, std::int64_t{118}, std::int64_t{118},
                             std::int64_t{0}, QStringLiteral("Paid")},
                            {}}};
    // Twice the big amount is ₹10,07,56,82,208.00, the widest text in the table. Totals must count
    // towards the column width too, or this one would break.
    table.totals = ReportRow{{{}, {}, {}, {}, big * 2, big * 2, big * 2, big * 2, big * 2, {}}, {}};
    const QByteArray pdf = buildReportPdf(table, ReportPdfHeader{}, loadInvoiceFonts());
    // One page, so the text searched below holds the whole table.
    ASSERT_EQ(test::pdfPageSizes(pdf).size(), 1);
    const QString text = test::pdfText(pdf);
    // A value broken over two lines would have a line break inside it in the extracted text, so
    // finding it unbroken shows that it stayed whole.
    for (const char *whole : {"INV2024-25/30039", "INV2024-25/30040", "₹5,03,78,41,104.00",
                              "₹10,07,56,82,208.00", "01/03/2025", "Received"}) {
        SCOPED_TRACE(whole);
        EXPECT_TRUE(text.contains(QString::fromUtf8(whole))) << qPrintable(text);
    }
    // The party's name takes the width left and wraps at its spaces.
    EXPECT_TRUE(test::containsInOrder(text, {"Sri", "Venkateshwara", "Merchants Pvt Ltd"}))
        << qPrintable(text);
}

// Twelve columns of crores cannot all be whole on one page: they keep their shares and wrap,
// rather than pushing the last columns off the page.
TEST(ReportPdf, ColumnsTooWideForThePageKeepTheirShares)
{
    ReportTable table;
    table.title = QStringLiteral("Wide");
    ReportRow row;
    for (int i = 1; i <= 12; ++i) {
        table.columns.push_back({QStringLiteral("Col%1").arg(i), ReportColumnType::moneyPaise});
        // Read without the odd grouping this is 50'378'411'040'000 paise, or
        // ₹5,03,78,41,10,400.00, a hundred times the amount in the test above.
        row.cells.push_back(std::int64_t{503'784'110'400'00});
    }
    table.rows = {row};
    const QByteArray pdf = buildReportPdf(table, ReportPdfHeader{}, loadInvoiceFonts());
    // The width must be solved by wrapping: neither a larger page nor a second one is acceptable.
    ASSERT_EQ(test::pdfPageSizes(pdf), (QList<QSizeF>{QSizeF(842, 595)}));
    const QString text = test::pdfText(pdf);
    // The last headings are the ones that would be lost if the columns ran past the right edge.
    EXPECT_TRUE(test::containsInOrder(text, {"Col1", "Col11", "Col12"})) << qPrintable(text);
    // Not finding the amount in one piece confirms that the columns really were too narrow, so the
    // test does reach the case it is meant for.
    EXPECT_FALSE(text.contains(QStringLiteral("₹5,03,78,41,10,400.00"))) << qPrintable(text);
}

// Names pasted from elsewhere carry tabs and control characters: they must neither print as
// boxes nor indent their cell.
TEST(ReportPdf, CellTextsDropControlCharactersAndLeadingTabs)
{
    ReportTable table = cashTable();
    // The first row is the yardstick for the left edge of the column. The others bring leading
    // tabs, control characters inside a word, and a tab between two words with a control character
    // at the end.
    table.rows = {ReportRow{{QStringLiteral("Plain"), std::int64_t{100}}, {}},
                  ReportRow{{QStringLiteral("\t\tIndented"), std::int64_t{200}}, {}},
                  ReportRow{{QStringLiteral("Bad\u0001na\u001Bme\u007F"), std::int64_t{300}}, {}},
                  ReportRow{{QStringLiteral("Two\tparts\u0085"), std::int64_t{400}}, {}}};
    table.totals.reset();
    const QByteArray pdf = buildReportPdf(table, ReportPdfHeader{}, loadInvoiceFonts());
    const QList<test::PdfWord> words = test::pdfWords(pdf);
    // Returns the first word with exactly this text, or null. The pointer leads into the list
    // above, which is not changed afterwards, so it stays valid to the end of the test.
    const auto find = [&words](const QString &text) -> const test::PdfWord * {
        for (const test::PdfWord &word : words)
            if (word.text == text)
                return &word;
        return nullptr;
    };
    const test::PdfWord *plain = find(QStringLiteral("Plain"));
    const test::PdfWord *indented = find(QStringLiteral("Indented"));
    // Stops before the pointers are used if either word is missing.
    ASSERT_TRUE(plain && indented);
    // Half a point of tolerance allows for the different shapes of the letters P and I; a tab
    // would shift the word much further.
    EXPECT_NEAR(indented->xMin, plain->xMin, 0.5);
    // Control characters inside a word are dropped and its parts joined.
    EXPECT_TRUE(find(QStringLiteral("Badname")));
    // A tab between words must still part them; were it dropped like the others, the page would
    // read "Twoparts".
    EXPECT_TRUE(find(QStringLiteral("Two")) && find(QStringLiteral("parts")));
    // Searches the whole page, headings and footer included, for the control ranges below 0x20 and
    // from 0x7F to 0x9F, which covers DEL and the 0x85 used above.
    for (const test::PdfWord &word : words)
        for (const QChar c : word.text)
            EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                << qPrintable(word.text);
}

} // namespace
} // namespace tarsin
