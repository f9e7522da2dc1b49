/*
 * Builds bills in memory, lays them out as PDFs and reads the PDFs back, so the checks fall on
 * what the paper shows: text in its order, QR codes, page counts and embedded images. The bills
 * come from fixture helpers, and a test changes the fields that matter to it before calling
 * buildInvoicePdf. Money is in paise, quantities in thousandths and tax rates in basis points:
 * 2500 at 45000 with 500 prints as 2.5 kg, 1,125 and 5%. One test compares a bill's whole text
 * with a golden file, and a disabled one writes samples to look at.
 */
#include "printing/invoice_fonts.h"
#include "printing/invoice_pdf.h"
#include "printing/invoice_share_service.h"
#include "printing/pdf_reader.h"
#include "printing/print_fixtures.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

using namespace test;

// Points at the object loadInvoiceFonts returns by reference, so nothing is copied and the caller
// must not delete it.
const InvoiceFonts *fonts()
{
    return &loadInvoiceFonts();
}

// Turns the yes or no of containsInOrder into a text that can be compared with QString(): empty
// when the needles were found in order, otherwise the one reported missing. A failed EXPECT_EQ
// then prints the missing text instead of a bare false.
QString missingFromBillLayout(const QString &text, const QStringList &needles)
{
    QString missing;
    return containsInOrder(text, needles, &missing) ? QString() : missing;
}

// The golden file's text; when the actual text differs it is left beside the test as
// "<name>.actual" to compare and, where the change is meant, copy over.
void expectGolden(const char *name, const QString &actual)
{
    QFile file(QStringLiteral(TARSIN_GOLDEN_DIR "/") + QString::fromUtf8(name));
    // EXPECT and not ASSERT: when the golden file can't be opened, the test fails but goes on with
    // an empty golden text. The texts then differ and the ".actual" file is still written, which
    // gives a first version for a new golden.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QString golden = QString::fromUtf8(file.readAll());
    EXPECT_EQ(actual, golden) << name;
    if (actual != golden) {
        // The name is relative, so the file lands in the working directory of the test run.
        QFile out(QString::fromUtf8(name) + QStringLiteral(".actual"));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
    }
}

// Twelve lines with five-figure amounts, a discount and cess on one of them.
InvoiceDocument twelveLineBill()
{
    std::vector<InvoiceLine> lines;
    for (int i = 1; i <= 12; ++i)
        lines.push_back(printingLine(QStringLiteral("Basmati rice premium grade %1").arg(i),
                                     1000 * (i % 4 + 1), 307275 + 113 * i, i % 2 ? 1800 : 500,
                                     i == 3 ? 1050 : 0));
    lines[1].hsnCode = QStringLiteral("11010000");
    // The cess of 30.13 is entered by hand on the fifth line and on the invoice, in the cess and
    // in the total of both. Keep these figures in step.
    lines[4].cessPaise = 3013;
    lines[4].lineTotalPaise += 3013;
    InvoiceDocument document = printingInvoice(std::move(lines));
    document.invoice.cessPaise = 3013;
    document.invoice.totalPaise += 3013;
    return document;
}

// Carries two numbers: the shop's own PB/25-26/0003 and the supplier's SV/7781. The tests look for
// the supplier's number and date. The month counts from 1, so (2025, 5, 29) prints as 29/05/2025.
InvoiceDocument purchaseBill()
{
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Sugar 50 kg bag"), 20000, 290000)});
    Invoice &invoice = document.invoice;
    invoice.invoiceType = QStringLiteral("purchase");
    invoice.invoiceNumber = QStringLiteral("PB/25-26/0003");
    invoice.supplierBillNumber = QStringLiteral("SV/7781");
    invoice.supplierBillDate = istMidnightMillis(2025, 5, 29);
    document.party = printingParty(QStringLiteral("Shree Sugar Mills"));
    return document;
}

// The shop is the buyer here, so the paper must not ask anyone to pay it, thank a customer or call
// itself a tax invoice. The layouts are checked for the same texts, and the absence of a QR code
// is read from the PDF as well as from the wording.
TEST(BillLayout, APurchaseBillIsTheShopsRecordOfTheSuppliersBill)
{
    const InvoiceDocument document = purchaseBill();
    for (const InvoicePrintFormat format :
         {InvoicePrintFormat::A4, InvoicePrintFormat::A5, InvoicePrintFormat::Thermal80}) {
        SCOPED_TRACE(int(format));
        const QByteArray pdf = buildInvoicePdf(document, fonts(), format);
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("PURCHASE BILL")));
        EXPECT_TRUE(text.contains(QStringLiteral("SV/7781")));
        EXPECT_TRUE(text.contains(QStringLiteral("29/05/2025")));
        EXPECT_TRUE(text.contains(QStringLiteral("Shree Sugar Mills")));
        for (const char *absent :
             {"TAX INVOICE", "Pay by UPI", "Scan to pay", "Bill To", "Thank you for your business"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
        EXPECT_TRUE(pdfQrCodes(pdf).isEmpty());
    }
    // The order of the texts is checked on A4 alone; the loop above asks just for their presence.
    const QString page = pdfText(buildInvoicePdf(document, fonts(), InvoicePrintFormat::A4));
    EXPECT_EQ(
        missingFromBillLayout(page, {"Supplier bill no: SV/7781", "Supplier bill date: 29/05/2025",
                                     "Bill from", "Shree Sugar Mills"}),
        QString());
    // The message goes to the supplier, so it confirms the recorded bill and holds neither a
    // request to pay nor a payment link.
    const QString message = invoiceShareMessage(document);
    EXPECT_TRUE(message.contains(QStringLiteral("recorded your bill SV/7781")))
        << qPrintable(message);
    EXPECT_FALSE(message.contains(QStringLiteral("Pay"))) << qPrintable(message);
    EXPECT_FALSE(message.contains(QStringLiteral("upi:")));
}

TEST(BillLayout, APaidSaleAsksForNoPaymentAndAPartPaidOneForTheBalance)
{
    InvoiceDocument document = printingInvoiceOfLines(2);
    // Paid equals total, which leaves a balance of zero and so nothing to put into a payment code.
    document.invoice.paidPaise = document.invoice.totalPaise;
    for (const InvoicePrintFormat format :
         {InvoicePrintFormat::A4, InvoicePrintFormat::Thermal58}) {
        const QByteArray paid = buildInvoicePdf(document, fonts(), format);
        EXPECT_FALSE(pdfText(paid).contains(QStringLiteral("Pay by UPI"))) << int(format);
        EXPECT_TRUE(pdfQrCodes(paid).isEmpty()) << int(format);
    }
    EXPECT_FALSE(invoiceShareMessage(document).contains(QStringLiteral("Pay here")));
    // Leaves 12345 paise open. The QR code must ask for that balance, am=123.45 in rupees, and not
    // for the whole total.
    document.invoice.paidPaise = document.invoice.totalPaise - 12345;
    const QStringList codes =
        pdfQrCodes(buildInvoicePdf(document, fonts(), InvoicePrintFormat::A4));
    // Stops the test here if there is no code, because front() on an empty list is undefined.
    ASSERT_EQ(codes.size(), 1);
    EXPECT_TRUE(codes.front().contains(QStringLiteral("am=123.45"))) << qPrintable(codes.front());
}

// The heading follows from the lines: with a tax rate of 0 on the one line there is no tax to
// invoice, so the tax columns and the intra-state note go as well.
TEST(BillLayout, ASaleWithNoTaxOnAnyLineIsABillOfSupply)
{
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Fresh vegetables"), 3000, 4000, 0)});
    // Makes sure GST is switched on for the shop. Otherwise the heading could come from the shop's
    // setting and the test would prove nothing about the lines.
    ASSERT_TRUE(document.company.gstEnabled);
    for (const InvoicePrintFormat format :
         {InvoicePrintFormat::A4, InvoicePrintFormat::Thermal58}) {
        SCOPED_TRACE(int(format));
        const QString text = pdfText(buildInvoicePdf(document, fonts(), format));
        EXPECT_TRUE(text.contains(QStringLiteral("BILL OF SUPPLY")));
        for (const char *absent : {"TAX INVOICE", "GST%", "CGST", "Intra-state"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    }
    EXPECT_TRUE(pdfText(buildInvoicePdf(document, fonts(), InvoicePrintFormat::A4))
                    .contains(QStringLiteral("Computer-generated bill of supply.")));
}

// The needles must appear in this order in the extracted text, so they also pin the order of the
// columns. Rice: 2.5 kg at 450 is 1,125 taxable, and 5% splits into 2.5% twice, 28.125 each,
// printed as 28.13. Ghee: 600 at 12% gives 36 and 36. Biscuits: 4 at 25 is 100, and 18% gives 9
// and 9.
TEST(BillLayout, ATaxInvoiceCarriesWhatTheRulesAskFor)
{
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Basmati rice"), 2500, 45000, 500),
                         printingLine(QStringLiteral("Ghee 1 l"), 1000, 60000, 1200),
                         printingLine(QStringLiteral("Biscuits"), 4000, 2500, 1800)});
    // An unregistered buyer from another state.
    document.party->gstin.reset();
    // Only the buyer's state changes. The invoice keeps its own place of supply, 29, so the tax is
    // still split into CGST and SGST although the buyer's address is in state 33.
    document.party->stateCode = QStringLiteral("33");
    const QString text = pdfText(buildInvoicePdf(document, fonts(), InvoicePrintFormat::A4));
    EXPECT_EQ(missingFromBillLayout(text, {"TAX INVOICE",
                                           "Reverse charge: No",
                                           "Bill To",
                                           "Place of supply",
                                           "Ravi Kumar",
                                           "29 \u2013 Karnataka",
                                           "State: 33 \u2013 Tamil Nadu",
                                           "Basmati rice",
                                           "2.5 kg",
                                           "Ghee 1 l",
                                           "1 kg",
                                           "GST%",
                                           "Taxable",
                                           "CGST rate",
                                           "CGST",
                                           "SGST rate",
                                           "SGST",
                                           "5%",
                                           "1,125",
                                           "2.5%",
                                           "28.13",
                                           "2.5%",
                                           "28.13",
                                           "12%",
                                           "600",
                                           "6%",
                                           "36",
                                           "18%",
                                           "100",
                                           "9%",
                                           "9",
                                           "Subtotal"}),
              QString());

    // A credit note names the bill it corrects, with its date.
    document.invoice.invoiceType = QStringLiteral("sales_return");
    // The note holds no date. The "dated 01/06/2025" expected below comes from originalBill,
    // joined to the note's text when the bill is printed.
    document.invoice.notes = QStringLiteral("Against invoice INV/25-26/0007");
    document.originalBill =
        PrintedOriginalBill{QStringLiteral("INV/25-26/0007"), istMidnightMillis(2025, 6, 1)};
    EXPECT_TRUE(pdfText(buildInvoicePdf(document, fonts(), InvoicePrintFormat::A4))
                    .contains(QStringLiteral("Against invoice INV/25-26/0007 dated 01/06/2025")));
}

TEST(BillLayout, BatchAndSerialNumbersPrintUnderTheirLines)
{
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Paracetamol 500 strip"), 2000, 3500, 1200),
                         printingLine(QStringLiteral("Phone X2"), 2000, 1200000, 1800)});
    // Tracking is kept by line id and not by position in the list. The expiry is stored as a day,
    // 31 March 2027, but prints as month and year, 03/2027.
    document.lineTracking[document.lines[0].id] = {
        QStringLiteral("PCM2291"), istMidnightMillis(2027, 3, 31), {}};
    // No batch and no expiry, just serial numbers: two of them for a quantity of 2000, which is 2
    // units.
    document.lineTracking[document.lines[1].id] = {
        QString(),
        std::nullopt,
        {QStringLiteral("356938035643809"), QStringLiteral("356938035643817")}};
    for (const InvoicePrintFormat format :
         {InvoicePrintFormat::A4, InvoicePrintFormat::A5, InvoicePrintFormat::Thermal58}) {
        SCOPED_TRACE(int(format));
        // A narrow roll breaks these texts over several lines. Folding each run of white space
        // into one space lets the same needles serve the roll and the sheets.
        const QString text =
            pdfText(buildInvoicePdf(document, fonts(), format))
                .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        EXPECT_EQ(missingFromBillLayout(text, {"Paracetamol 500 strip",
                                               "Batch PCM2291 \u00B7 Exp 03/2027", "Phone X2",
                                               "S/N: 356938035643809,", "356938035643817"}),
                  QString());
    }
}

TEST(BillLayout, ARollForARegisteredBuyerCarriesHsnTaxableAndAddressAndShowsDiscounts)
{
    // 2 kg at 150 is 300, less the discount of 2000 paise is 280, the taxable value expected
    // below. The rate still prints as 150, before the discount.
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Toor dal"), 2000, 15000, 500, 2000)});
    const QString text = pdfText(buildInvoicePdf(document, fonts(), InvoicePrintFormat::Thermal80));
    EXPECT_EQ(
        missingFromBillLayout(text, {"GSTIN: 29AAAAA0000A1Z5", "4 Market Road, Mysuru", "Toor dal",
                                     "Less discount 20", "2 kg", "150", "HSN 1006", "Taxable 280"}),
        QString());
    // A walk-in's roll stays short.
    document.party.reset();
    // With no party on the bill the HSN line goes, but the discount stays, since it explains the
    // amount the customer pays.
    const QString walkIn =
        pdfText(buildInvoicePdf(document, fonts(), InvoicePrintFormat::Thermal80));
    EXPECT_FALSE(walkIn.contains(QStringLiteral("HSN")));
    EXPECT_TRUE(walkIn.contains(QStringLiteral("Less discount 20")));
}

TEST(BillLayout, ATwelveLineA5BillKeepsEveryFigureOnOneLine)
{
    // A5 is the narrow sheet for this many columns, so a figure that does not fit its column would
    // be broken over two lines.
    const QByteArray pdf = buildInvoicePdf(twelveLineBill(), fonts(), InvoicePrintFormat::A5);
    const QString text = pdfText(pdf);
    expectGolden("a5_twelve_lines.txt", text);
    // Each line's rate, taxable value and amount read whole on its row.
    for (const InvoiceLine &line : twelveLineBill().lines) {
        // The expected figure comes from the formatter, commas included, and must stand in the
        // text unbroken. A value wrapped inside its cell would not be found.
        EXPECT_TRUE(text.contains(formatPrintedMoney(line.lineTotalPaise)))
            << line.description.toStdString();
        EXPECT_TRUE(text.contains(formatPrintedMoney(line.ratePaise)))
            << line.description.toStdString();
    }
    // An eight-digit code is the widest text the HSN column gets in this bill, and it must not
    // wrap either.
    EXPECT_TRUE(text.contains(QStringLiteral("11010000")));
    EXPECT_LE(pdfPageSizes(pdf).size(), 2);
    // No cess on any line: no Cess column.
    InvoiceDocument noCess = twelveLineBill();
    // Take the cess off the line total before setting it to zero; the other way round would
    // subtract nothing.
    noCess.lines[4].lineTotalPaise -= noCess.lines[4].cessPaise;
    noCess.lines[4].cessPaise = 0;
    noCess.invoice.cessPaise = 0;
    EXPECT_FALSE(pdfText(buildInvoicePdf(noCess, fonts(), InvoicePrintFormat::A5))
                     .contains(QStringLiteral("Cess")));
}

// The limits kept here are one line on A5 and four on A4, with one line of terms added so that the
// closing block has its usual parts. The bills are unpaid, so the payment code has to fit on the
// sheet too.
TEST(BillLayout, ShortBillsAreOneSheet)
{
    const struct Case
    {
        InvoicePrintFormat format;
        int lines;
    } cases[] = {{InvoicePrintFormat::A5, 1}, {InvoicePrintFormat::A4, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        InvoiceDocument document = printingInvoiceOfLines(c.lines);
        document.company.printTermsAndConditions =
            QStringLiteral("Goods once sold are not taken back.");
        const QByteArray pdf = buildInvoicePdf(document, fonts(), c.format);
        EXPECT_EQ(pdfPageSizes(pdf).size(), 1);
        EXPECT_EQ(pdfQrCodes(pdf).size(), 1);
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Page 1 of 1")));
    }
}

TEST(BillLayout, EveryPageSaysWhichBillCopyAndPageItIs)
{
    const QByteArray pdf =
        buildInvoicePdfCopies(printingInvoiceOfLines(45), fonts(), InvoicePrintFormat::A4,
                              InvoiceTheme::Classic, std::nullopt, 2);
    const int pages = int(pdfPageSizes(pdf).size());
    // Four pages for two copies means at least two pages a copy. With one page each, the first
    // page would also be the last and the checks on where the totals stand would say nothing.
    ASSERT_GE(pages, 4);
    ASSERT_EQ(pages % 2, 0);
    const int perCopy = pages / 2;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdfText(pdf, page, page);
        const bool original = page <= perCopy;
        // Page numbers start again with the second copy. With 6 pages perCopy is 3, so page 5 is n
        // = 2 of the duplicate and must read "Page 2 of 3".
        const int n = original ? page : page - perCopy;
        EXPECT_TRUE(text.contains(QStringLiteral("INV/25-26/0007 \u00B7 ") +
                                  (original ? QStringLiteral("ORIGINAL FOR RECIPIENT")
                                            : QStringLiteral("DUPLICATE FOR TRANSPORTER")) +
                                  QStringLiteral(" \u00B7 Page %1 of %2").arg(n).arg(perCopy)));
        // The totals, words, QR and signature close the last page of each copy with rows.
        const bool last = n == perCopy;
        // Comparing with last checks both ways: the totals must be on the closing page of a copy
        // and must be missing from the pages before it.
        EXPECT_EQ(text.contains(QStringLiteral("Subtotal")), last);
        EXPECT_EQ(text.contains(QStringLiteral("Authorised Signatory")), last);
        if (last) {
            // The last two items must share the page with the totals. The space after the number
            // keeps the needle from matching a longer number.
            EXPECT_TRUE(text.contains(QStringLiteral("Item 45 ")));
            EXPECT_TRUE(text.contains(QStringLiteral("Item 44 ")));
            EXPECT_EQ(pdfQrCodes(pdf, page).size(), 1);
        }
    }
}

TEST(BillLayout, LongTermsRunOverPagesLineByLineAndNothingIsLost)
{
    InvoiceDocument document = printingInvoiceOfLines(3);
    QStringList terms;
    for (int i = 1; i <= 90; ++i)
        terms << QStringLiteral("Term %1: goods are dispatched at the buyer's risk.").arg(i);
    document.company.printTermsAndConditions = terms.join(QLatin1Char('\n'));
    // Each run of ten x becomes the ten characters "long note ", so the note is 60 repeats and
    // wraps over several lines.
    document.company.printFooterNote =
        QString(600, QLatin1Char('x'))
            .replace(QRegularExpression(QStringLiteral("x{10}")), QStringLiteral("long note "));
    for (const InvoicePrintFormat format : {InvoicePrintFormat::A4, InvoicePrintFormat::A5}) {
        SCOPED_TRACE(int(format));
        const QByteArray pdf = buildInvoicePdf(document, fonts(), format);
        const int pages = int(pdfPageSizes(pdf).size());
        ASSERT_GE(pages, 2);
        // The colon matters: "Term 1" alone would also be found in "Term 10".
        QStringList expected{QStringLiteral("Terms & Conditions"), QStringLiteral("Term 1:")};
        for (int i = 2; i <= 90; ++i)
            expected << QStringLiteral("Term %1:").arg(i);
        expected << QStringLiteral("long note long note");
        QString all;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(pdf, page, page);
            // The footer is the page's last text: nothing is drawn over or under it.
            const QStringList lines = text.trimmed().split(QLatin1Char('\n'));
            EXPECT_TRUE(lines.back().contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)))
                << page << qPrintable(lines.back());
            // The pages are joined so that the order of the 90 terms is checked across page
            // breaks. A term dropped or moved at a break shows up as the missing needle.
            all += text;
        }
        EXPECT_EQ(missingFromBillLayout(all, expected), QString());
        // The heading starts a page only together with its first lines.
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(pdf, page, page);
            if (text.contains(QStringLiteral("Terms & Conditions"))) {
                // Term 2 on the heading's page proves that the heading was not left alone at the
                // foot of a page.
                EXPECT_TRUE(text.contains(QStringLiteral("Term 2:"))) << page;
            }
        }
    }
}

// The logo needs both the profile's switch and a readable file. Each is taken away in turn, and
// the count of embedded images must drop from 1 to 0.
TEST(BillLayout, TheShopsLogoPrintsWhenTheProfileShowsIt)
{
    QTemporaryDir dir;
    QImage logo(400, 200, QImage::Format_RGB32);
    logo.fill(QColor(0x1A, 0x73, 0xE8));
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(path));
    InvoiceDocument document = printingInvoiceOfLines(1);
    document.company.logoPath = path;
    document.company.printShowLogo = true;
    EXPECT_EQ(pdfImageCount(buildInvoicePdf(document, fonts(), InvoicePrintFormat::A4)), 1);
    document.company.printShowLogo = false;
    EXPECT_EQ(pdfImageCount(buildInvoicePdf(document, fonts(), InvoicePrintFormat::A4)), 0);
    document.company.printShowLogo = true;
    // A logo file that has gone leaves a bill without a picture; it must not stop the printing.
    document.company.logoPath = dir.filePath(QStringLiteral("gone.png"));
    EXPECT_EQ(pdfImageCount(buildInvoicePdf(document, fonts(), InvoicePrintFormat::A4)), 0);
}

// Not a check: writes the bills above as PDFs into the working folder, to look at them
// (--gtest_also_run_disabled_tests --gtest_filter=*WritesSamples).
TEST(BillLayout, DISABLED_WritesSamples)
{
    // The lambda returns nothing, as ASSERT_TRUE needs. A file that can't be opened fails the
    // test, but the samples after it are still written.
    const auto write = [](const char *name, const QByteArray &pdf) {
        QFile file(QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
    };
    InvoiceDocument terms = printingInvoiceOfLines(4);
    terms.company.printTermsAndConditions =
        QStringLiteral("Goods once sold are not taken back.\nSubject to Bengaluru jurisdiction.");
    write("a4_four_lines.pdf", buildInvoicePdf(terms, fonts(), InvoicePrintFormat::A4));
    write("a5_one_line.pdf",
          buildInvoicePdf(printingInvoiceOfLines(1), fonts(), InvoicePrintFormat::A5));
    write("a5_twelve_lines.pdf",
          buildInvoicePdf(twelveLineBill(), fonts(), InvoicePrintFormat::A5));
    write("a5_three_copies.pdf",
          buildInvoicePdfCopies(printingInvoiceOfLines(3), fonts(), InvoicePrintFormat::A5,
                                InvoiceTheme::Modern, std::nullopt, 3));
    write("purchase_a4.pdf", buildInvoicePdf(purchaseBill(), fonts(), InvoicePrintFormat::A4));
    write("purchase_roll.pdf",
          buildInvoicePdf(purchaseBill(), fonts(), InvoicePrintFormat::Thermal80));
    // One line with batch, expiry and discount and one with a serial number, written below on the
    // narrowest roll and on A4 to compare how the extra lines are set.
    InvoiceDocument tracked = printingInvoice(
        {printingLine(QStringLiteral("Paracetamol 500 strip"), 2000, 3500, 1200, 500),
         printingLine(QStringLiteral("Phone X2"), 1000, 1200000, 1800)});
    tracked.lineTracking[tracked.lines[0].id] = {
        QStringLiteral("PCM2291"), istMidnightMillis(2027, 3, 31), {}};
    tracked.lineTracking[tracked.lines[1].id] = {
        QString(), std::nullopt, {QStringLiteral("356938035643809")}};
    write("tracked_roll.pdf", buildInvoicePdf(tracked, fonts(), InvoicePrintFormat::Thermal58));
    write("tracked_a4.pdf", buildInvoicePdf(tracked, fonts(), InvoicePrintFormat::A4));
    InvoiceDocument longTerms = printingInvoiceOfLines(3);
    QStringList lines;
    for (int i = 1; i <= 90; ++i)
        lines << QStringLiteral("Term %1: goods are dispatched at the buyer's risk.").arg(i);
    longTerms.company.printTermsAndConditions = lines.join(QLatin1Char('\n'));
    write("long_terms_a5.pdf", buildInvoicePdf(longTerms, fonts(), InvoicePrintFormat::A5));
}

} // namespace
} // namespace tarsin
