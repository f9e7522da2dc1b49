/*
 * Checks the two ways a bill leaves through a printer: a printer set to PDF output has the
 * finished bytes written to its file, while a named printer is described by a list of arguments
 * for the print system. The first test builds a PDF from bill(), passes it through send() and
 * reads the file back, then repeats with a path that cannot be written to get the failure text.
 * The second compares argument lists alone, so it starts no print job.
 */
#include "printing/invoice_fonts.h"
#include "printing/invoice_pdf.h"
#include "printing/pdf_reader.h"
#include "printing/ui/pdf_print_service.h"
#include "shared/ist_date.h"
#include "support/wait.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

InvoiceDocument bill()
{
    // The amounts are stored ready made and have to agree with each other: 45000 paise at 500
    // basis points is 2250 of tax, split into 1125 and 1125, which makes a total of 47250.
    InvoiceDocument document;
    document.company.name = QStringLiteral("Test Traders");
    document.company.gstEnabled = true;
    document.invoice.invoiceType = QStringLiteral("sales");
    document.invoice.invoiceNumber = QStringLiteral("INV/25-26/0042");
    document.invoice.invoiceDate = istMidnightMillis(2025, 6, 1);
    InvoiceLine line;
    line.id = 1;
    line.description = QStringLiteral("Basmati rice 5 kg");
    line.quantityMilli = 1000;
    line.unit = QStringLiteral("bag");
    line.ratePaise = 45000;
    line.taxablePaise = 45000;
    line.taxRateBps = 500;
    line.cgstPaise = 1125;
    line.sgstPaise = 1125;
    line.lineTotalPaise = 47250;
    document.lines = {line};
    document.invoice.subtotalPaise = 45000;
    document.invoice.cgstPaise = 1125;
    document.invoice.sgstPaise = 1125;
    document.invoice.totalPaise = 47250;
    return document;
}

std::optional<QString> send(QPrinter &printer, const QByteArray &pdf)
{
    bool done = false;
    std::optional<QString> failure;
    // The callback writes to locals by reference, so the function has to wait here until it has
    // run. The expectation below tells a missing answer from a success, since both leave `failure`
    // empty.
    sendPdfToPrinter(printer, pdf, QStringLiteral("INV/25-26/0042"))
        .then([&](std::optional<QString> result) {
            failure = std::move(result);
            done = true;
        });
    EXPECT_TRUE(test::spinUntil([&] { return done; }));
    return failure;
}

TEST(PrintPath, PrintToFileWritesTheBillItselfWithSelectableText)
{
    const QByteArray pdf = buildInvoicePdf(bill(), &loadInvoiceFonts(), InvoicePrintFormat::A4);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    EXPECT_EQ(pdfPrintRouteFor(printer), PdfPrintRoute::File);
    EXPECT_EQ(send(printer, pdf), std::nullopt);
    QFile file(printer.outputFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray printed = file.readAll();
    // Equal bytes mean the PDF was passed on as it is and not drawn again, which keeps its text
    // searchable.
    EXPECT_EQ(printed, pdf);
    const QString text = test::pdfText(printed);
    EXPECT_TRUE(text.contains(QStringLiteral("Basmati rice 5 kg")));
    EXPECT_TRUE(text.contains(QStringLiteral("INV/25-26/0042")));
    EXPECT_TRUE(text.contains(QStringLiteral("472.5")));

    // A folder that cannot be written says so.
    printer.setOutputFileName(dir.filePath(QStringLiteral("no/such/folder/printed.pdf")));
    const std::optional<QString> failure = send(printer, pdf);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("The file could not be written")))
        << qPrintable(*failure);
}

TEST(PrintPath, ThePrintSystemGetsThePrinterCopiesPagesAndSides)
{
    PrintSystemJob job;
    job.printerName = QStringLiteral("Counter_Laser");
    job.copies = 3;
    job.fromPage = 2;
    job.toPage = 3;
    job.duplex = QPrinter::DuplexLongSide;
    const QStringList arguments =
        printSystemArguments(job, QStringLiteral("TAX INVOICE 7"), QStringLiteral("/tmp/a.pdf"));
    // The "--" ends the options, so the path after it cannot be read as one.
    EXPECT_EQ(arguments,
              (QStringList{"-d", "Counter_Laser", "-t", "TAX INVOICE 7", "-n", "3", "-P", "2-3",
                           "-o", "sides=two-sided-long-edge", "--", "/tmp/a.pdf"}));

    // One copy of every page, sides as the printer sets them: nothing beyond the printer.
    const PrintSystemJob plain{QStringLiteral("Roll"), 1, 0, 0, QPrinter::DuplexAuto};
    // An empty title becomes "Tarsin", and a page range of 0 to 0 stands for the whole document,
    // so no -P is given.
    EXPECT_EQ(printSystemArguments(plain, QString(), QStringLiteral("/tmp/b.pdf")),
              (QStringList{"-d", "Roll", "-t", "Tarsin", "--", "/tmp/b.pdf"}));
}

} // namespace
} // namespace tarsin
