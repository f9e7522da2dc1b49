/*
 * Builds PDFs for invoices, credit and debit notes, estimates, delivery challans and thermal
 * receipts, then reads them back to check what a customer would see. Most tests take a document
 * from the print fixtures, change a few fields, pass it to a builder with the shared fonts, and
 * inspect the bytes for page sizes, text, fonts, decoded QR codes or a single pixel. The text
 * checks go through missingFrom, which reports the needle that broke the order. The worked figures
 * of twoLineSale also feed the challan and estimate tests, so changing them means changing the
 * expected text in several places.
 */
#include "printing/document_preview_pdf.h"
#include "printing/invoice_fonts.h"
#include "printing/invoice_pdf.h"
#include "printing/pdf_reader.h"
#include "printing/print_fixtures.h"
#include "printing/upi_payment_link.h"
#include "shared/ist_date.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

using namespace test;

// Hands the builders the address of the object that loadInvoiceFonts returns by reference. The
// caller doesn't own it and must not delete it.
const InvoiceFonts *fontsInvoicePdf()
{
    return &loadInvoiceFonts();
}

// The sale of the reading-order test: two lines, a charge, part paid.
InvoiceDocument twoLineSale()
{
    // Quantities are in thousandths, money in paise and rates in hundredths of a percent. The
    // first line is 2 × 450.00 = 900.00, plus 18% tax of 162.00, giving 1,062.00. The second is
    // 2.5 × 40.00 = 100.00, less 5.00 discount = 95.00. Its 5% tax is rounded per half, 2.375 to
    // 2.38 twice, so 4.76 is printed and not 4.75.
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Basmati rice 5 kg"), 2000, 45000),
                         printingLine(QStringLiteral("Toor dal"), 2500, 4000, 500, 500)});
    InvoiceCharge packing;
    packing.label = QStringLiteral("Packing");
    packing.sacCode = QStringLiteral("9985");
    packing.amountPaise = 5000;
    packing.taxRateBps = 1800;
    packing.taxablePaise = 5000;
    // 18% of 50.00 is 9.00, split evenly between the two taxes, so the charge prints as 59.
    packing.cgstPaise = 450;
    packing.sgstPaise = 450;
    document.charges = {packing};
    Invoice &invoice = document.invoice;
    // The totals are set by hand and must agree with the lines and the charge. Subtotal: 900.00 +
    // 95.00 + 50.00 = 1,045.00. Each tax half: 81.00 + 2.38 + 4.50 = 87.88. Together that is
    // 1,220.76, which the round-off of 0.24 lifts to 1,221.00.
    invoice.subtotalPaise = 104500;
    invoice.cgstPaise = 8788;
    invoice.sgstPaise = 8788;
    invoice.roundOffPaise = 24;
    invoice.totalPaise = 122100;
    // Leaves 1,221.00 − 500.00 = 721.00 due, the sum that the balance row and the UPI link must
    // both show.
    invoice.paidPaise = 50000;
    return document;
}

// Returns an empty string when the needles appear in order, otherwise the one that containsInOrder
// reports. Comparing the result with QString() rather than asserting a bool puts the missing
// needle in the failure message.
QString missingFrom(const QString &text, const QStringList &needles)
{
    QString missing;
    return containsInOrder(text, needles, &missing) ? QString() : missing;
}

TEST(InvoicePdf, AnA4InvoiceHoldsEveryFigureInReadingOrder)
{
    const QByteArray pdf =
        buildInvoicePdf(twoLineSale(), fontsInvoicePdf(), InvoicePrintFormat::A4);
    // A4 and A5 sizes are compared exactly, in whole points, and the one-element list also proves
    // that this bill fits on a single page.
    EXPECT_EQ(pdfPageSizes(pdf), QList<QSizeF>{QSizeF(595, 842)});
    const QString text = pdfText(pdf);
    // The letterhead and title block are checked for presence only, not for order. The table and
    // totals below are checked in sequence.
    for (const char *header :
         {"Test Traders", "GSTIN: 29ABCDE1234F1Z5", "12 MG Road, Bengaluru", "Phone: 080 2345 6789",
          "shop@example.com", "TAX INVOICE", "No: INV/25-26/0007", "Date: 01/06/2025"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(header))) << header;
    // Short needles such as "1", "2" and "5" prove little alone; their place between longer
    // neighbours is what pins each figure to its column. Amounts print in rupees without trailing
    // zeros, so 45000 paise is "450" while 9976 paise is "99.76". The dash stands in the discount
    // column of the line that has no discount.
    EXPECT_EQ(missingFrom(text, {"Bill To",
                                 "Place of supply",
                                 "Ravi Kumar",
                                 "29",
                                 "GSTIN: 29AAAAA0000A1Z5",
                                 "4 Market Road, Mysuru",
                                 "Phone: 9876543210",
                                 "#",
                                 "Description",
                                 "HSN",
                                 "Qty",
                                 "Rate",
                                 "Disc",
                                 "Taxable",
                                 "GST%",
                                 "Tax",
                                 "Amount",
                                 "1",
                                 "Basmati rice 5 kg",
                                 "1006",
                                 "2",
                                 "450",
                                 "\u2014",
                                 "900",
                                 "18%",
                                 "162",
                                 "1,062",
                                 "2",
                                 "Toor dal",
                                 "1006",
                                 "2.5",
                                 "40",
                                 "5",
                                 "95",
                                 "5%",
                                 "4.76",
                                 "99.76",
                                 "Additional charge",
                                 "SAC",
                                 "Taxable",
                                 "GST%",
                                 "Tax",
                                 "Amount",
                                 "Packing",
                                 "9985",
                                 "50",
                                 "18%",
                                 "9",
                                 "59",
                                 "Subtotal",
                                 "1,045",
                                 "CGST",
                                 "87.88",
                                 "SGST",
                                 "87.88",
                                 "Round off",
                                 "0.24",
                                 "Total",
                                 "1,221",
                                 "Received",
                                 "500",
                                 "Balance due",
                                 "721",
                                 "Amount in words: Rupees One Thousand Two Hundred Twenty-One Only",
                                 "For Test Traders",
                                 "Authorised Signatory",
                                 "Intra-state supply (CGST + SGST). Computer-generated invoice."}),
              QString());
    // The payment QR sits beside the totals.
    EXPECT_EQ(
        missingFrom(text, {"Pay by UPI", "Scan to pay", "testtraders@okicici", "Amount in words"}),
        QString());
    // No line carries cess, so its row must be left out rather than printed as zero. Amounts are
    // also printed without the rupee sign.
    EXPECT_FALSE(text.contains(QStringLiteral("Cess")));
    EXPECT_FALSE(text.contains(QStringLiteral("\u20B9")));

    // Every font is embedded; the italic amount in words is the regular face leant over, so
    // the bill embeds two faces, not three.
    const QStringList used = pdfFonts(pdf);
    // Guards the loop below, which would pass without checking anything if no fonts were reported.
    EXPECT_FALSE(used.isEmpty());
    // Each entry from pdfFonts ends in " yes" when the font is embedded.
    for (const QString &font : used)
        EXPECT_TRUE(font.endsWith(QStringLiteral(" yes"))) << font.toStdString();
    EXPECT_EQ(used.size(), 2) << used.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(used.filter(QStringLiteral("IBMPlexSans-Italic")).isEmpty())
        << used.join(QLatin1Char(',')).toStdString();
}

TEST(InvoicePdf, TheQrDecodesToTheInvoiceUpiLinkOnAPageAndAReceipt)
{
    const InvoiceDocument document = twoLineSale();
    const auto link = invoiceUpiLink(document.company, document.invoice);
    // Stops the test here if there is no link, because the lines below dereference it.
    ASSERT_TRUE(link);
    // The link asks for the balance, 1,221.00 less the 500.00 already paid, and not for the
    // invoice total.
    EXPECT_TRUE(link->contains(QStringLiteral("am=721.00")));
    for (const InvoicePrintFormat format :
         {InvoicePrintFormat::A4, InvoicePrintFormat::Thermal58}) {
        SCOPED_TRACE(int(format));
        // Comparing with a one-element list checks two things: that there is exactly one QR code
        // in the PDF, and that it decodes to the link character for character.
        EXPECT_EQ(pdfQrCodes(buildInvoicePdf(document, fontsInvoicePdf(), format)),
                  QStringList{*link});
    }
}

TEST(InvoicePdf, NoPaymentQrWhereNoPaymentIsAsked)
{
    // Each case makes one kind of change to a sale that otherwise prints a QR code, as the tests
    // above show, so a missing code can be put down to that change.
    const struct Case
    {
        const char *name;
        std::function<void(InvoiceDocument &, InvoicePdfOptions &)> change;
    } cases[] = {
        {"credit note",
         [](InvoiceDocument &d, InvoicePdfOptions &) {
             d.invoice.invoiceType = QStringLiteral("sales_return");
         }},
        {"credit note with a title of its own",
         [](InvoiceDocument &d, InvoicePdfOptions &o) {
             // With a title override the bill no longer says it is a credit note. The invoice
             // type, not the printed title, must decide whether payment is asked for.
             d.invoice.invoiceType = QStringLiteral("sales_return");
             o.titleOverride = QStringLiteral("ESTIMATE");
         }},
        {"QR switched off",
         [](InvoiceDocument &d, InvoicePdfOptions &) { d.company.printShowUpiQr = false; }},
        {"no UPI id", [](InvoiceDocument &d, InvoicePdfOptions &) { d.company.upiVpa = {}; }},
        {"blank UPI id",
         [](InvoiceDocument &d, InvoicePdfOptions &) { d.company.upiVpa = QStringLiteral("  "); }},
        {"UPI id carrying parameters",
         [](InvoiceDocument &d, InvoicePdfOptions &) {
             // An ampersand starts a new parameter in a payment link, so this id would bring an
             // amount of its own into the link. Such an id gets no QR code at all.
             d.company.upiVpa = QStringLiteral("shop@upi&am=1");
         }},
        {"amounts hidden", [](InvoiceDocument &, InvoicePdfOptions &o) { o.hideAmounts = true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sale and fresh options for each case keep one change from leaking into the next.
        InvoiceDocument document = twoLineSale();
        InvoicePdfOptions options;
        c.change(document, options);
        const QByteArray pdf =
            buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::A4, options);
        // The caption and the code are checked separately, since either could be left behind
        // without the other.
        EXPECT_FALSE(pdfText(pdf).contains(QStringLiteral("Pay by UPI")));
        EXPECT_TRUE(pdfQrCodes(pdf).isEmpty());
    }
}

TEST(InvoicePdf, SixtyLinesFlowOntoPagesThatRepeatTheHeadingAndTheFooter)
{
    const QByteArray pdf =
        buildInvoicePdf(printingInvoiceOfLines(60), fontsInvoicePdf(), InvoicePrintFormat::A4);
    const QList<QSizeF> sizes = pdfPageSizes(pdf);
    // With a single page the first and last page would be the same, and the loop would say nothing
    // about repeated headings.
    ASSERT_GE(sizes.size(), 2);
    QString all;
    for (int page = 1; page <= sizes.size(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(sizes[page - 1], QSizeF(595, 842));
        // Pages are numbered from 1 for pdfText but from 0 in the size list, hence the page - 1
        // above.
        const QString text = pdfText(pdf, page, page);
        // The column heading and the footer must appear once on each page. The party block belongs
        // to the first page and the totals to the last.
        EXPECT_EQ(text.count(QStringLiteral("Description")), 1);
        EXPECT_EQ(text.count(QStringLiteral("Computer-generated invoice.")), 1);
        EXPECT_EQ(text.contains(QStringLiteral("Bill To")), page == 1);
        EXPECT_EQ(text.contains(QStringLiteral("Subtotal")), page == sizes.size());
        all += text;
    }
    QStringList items;
    // The trailing space keeps "Item 1 " from matching inside "Item 10". Searching the joined text
    // of all pages in order shows that no row is lost or moved at a page break.
    for (int i = 1; i <= 60; ++i)
        items << QStringLiteral("Item %1 ").arg(i);
    EXPECT_EQ(missingFrom(all, items), QString());
}

TEST(InvoicePdf, WithoutGstTheTitleColumnsAndFooterLeaveTaxOut)
{
    // 3 × 25.00 at a tax rate of 0. The rate matters: a taxed line would make the bill carry GST
    // even with the company switch off, as the invoiceCarriesGst checks further down show.
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Notebook"), 3000, 2500, 0)});
    // A shop that never registered: no GSTIN on file.
    document.company.gstEnabled = false;
    document.company.gstin.clear();
    InvoiceCharge delivery;
    delivery.label = QStringLiteral("Delivery");
    delivery.taxablePaise = 3000;
    document.charges = {delivery};
    const QByteArray pdf = buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::A5);
    for (const QSizeF &size : pdfPageSizes(pdf))
        EXPECT_EQ(size, QSizeF(420, 595));
    const QString text = pdfText(pdf);
    // A5 leaves out the Disc column no line fills.
    EXPECT_EQ(missingFrom(text, {"Invoice", "#", "Description", "HSN", "Qty", "Rate", "Amount",
                                 "Notebook", "Additional charge", "SAC", "Amount", "Delivery", "30",
                                 "Subtotal", "Total"}),
              QString());
    for (const char *absent :
         {"TAX INVOICE", "Taxable", "GST%", "CGST", "IGST", "Intra-state", "Disc"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    EXPECT_TRUE(text.contains(QStringLiteral("Computer-generated invoice.")));

    // The same bill with GST registered and no tax on any line is a bill of supply.
    document.company.gstEnabled = true;
    // Both the switch and the number are put back while the untaxed line stays, which gives the
    // third title: neither "Invoice" nor "TAX INVOICE".
    document.company.gstin = printingCompany().gstin;
    const QString supply =
        pdfText(buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::A5));
    EXPECT_TRUE(supply.contains(QStringLiteral("BILL OF SUPPLY")));
    EXPECT_FALSE(supply.contains(QStringLiteral("TAX INVOICE")));
}

TEST(InvoicePdf, ACreditNotePrintsItsAmountsPositive)
{
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Returned rice"), 1000, 100000, 1800, 0)});
    // A return is stored with negative amounts, while its quantity and rate stay positive. The
    // line is 1 × 1,000.00 plus 18%, so 1,180.00 is stored as -118000 and has to print as "1,180".
    for (InvoiceLine &line : document.lines) {
        line.taxablePaise = -line.taxablePaise;
        line.cgstPaise = -line.cgstPaise;
        line.sgstPaise = -line.sgstPaise;
        line.lineTotalPaise = -line.lineTotalPaise;
    }
    Invoice &invoice = document.invoice;
    invoice.invoiceType = QStringLiteral("sales_return");
    invoice.invoiceNumber = QStringLiteral("CN/25-26/0002");
    invoice.notes = QStringLiteral("Against invoice INV/25-26/0007");
    invoice.subtotalPaise = -100000;
    invoice.cgstPaise = -9000;
    invoice.sgstPaise = -9000;
    // The sign flip applies to the round-off too: +50 paise is stored, and "-0.5" is printed. The
    // total goes the other way, from -118050 to "1,180.5".
    invoice.roundOffPaise = 50;
    invoice.totalPaise = -118050;
    const QString text =
        pdfText(buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::A4));
    EXPECT_EQ(missingFrom(text, {"CREDIT NOTE", "Against invoice INV/25-26/0007", "Returned rice",
                                 "1,000", "1,180", "Subtotal", "1,000", "CGST", "90", "Round off",
                                 "-0.5", "Total", "1,180.5",
                                 "Amount in words: Rupees One Thousand One Hundred Eighty and "
                                 "Fifty Paise Only",
                                 "Computer-generated credit note."}),
              QString());
    // Catches a thousands amount that kept its minus, such as "-1,000" or "-1,180", without
    // tripping over the expected "-0.5".
    EXPECT_FALSE(text.contains(QStringLiteral("-1,")));

    // invoice is a reference into document, so this change reaches the next build. The type alone
    // turns the closing line into that of a debit note.
    invoice.invoiceType = QStringLiteral("purchase_return");
    EXPECT_TRUE(pdfText(buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::A4))
                    .contains(QStringLiteral("Computer-generated debit note.")));
}

TEST(InvoicePdf, CopiesAreLabelledPageSetsOnPagesAndRepeatsOnRolls)
{
    const InvoiceDocument document = printingInvoiceOfLines(3);
    // Five copies go past the three named labels, so the fourth and fifth fall back to a numbered
    // "COPY" label.
    const QByteArray five =
        buildInvoicePdfCopies(document, fontsInvoicePdf(), InvoicePrintFormat::A5,
                              InvoiceTheme::Classic, std::nullopt, 5);
    const QString labels = pdfText(five);
    EXPECT_EQ(missingFrom(labels, {"ORIGINAL FOR RECIPIENT", "DUPLICATE FOR TRANSPORTER",
                                   "TRIPLICATE FOR SUPPLIER", "COPY 4", "COPY 5"}),
              QString());
    // Each label at the top of its own page set and in the foot of every page of it.
    for (const char *label :
         {"ORIGINAL FOR RECIPIENT", "DUPLICATE FOR TRANSPORTER", "TRIPLICATE FOR SUPPLIER"})
        EXPECT_GE(labels.count(QString::fromUtf8(label)), 2) << label;
    // The title appears once per copy, so five titles mean five complete bills.
    EXPECT_EQ(labels.count(QStringLiteral("TAX INVOICE")), 5);

    // A request for zero copies still yields one bill, and it has no copy label.
    const QByteArray one =
        buildInvoicePdfCopies(document, fontsInvoicePdf(), InvoicePrintFormat::A4,
                              InvoiceTheme::Classic, std::nullopt, 0);
    EXPECT_EQ(pdfPageSizes(one).size(), 1);
    EXPECT_FALSE(pdfText(one).contains(QStringLiteral("ORIGINAL")));

    const QByteArray rolls =
        buildInvoicePdfCopies(document, fontsInvoicePdf(), InvoicePrintFormat::Thermal80,
                              InvoiceTheme::Modern, std::nullopt, 3);
    const QList<QSizeF> sizes = pdfPageSizes(rolls);
    // On a roll each copy is one page of the same size, and none is labelled as an original. The
    // size check also protects the indexing below.
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_EQ(sizes[1], sizes[2]);
    EXPECT_FALSE(pdfText(rolls).contains(QStringLiteral("ORIGINAL")));
}

TEST(InvoicePdf, ItemFieldsPrintAsRowsUnderTheirLine)
{
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Phone"), 1000, 900000),
                         printingLine(QStringLiteral("Cover"), 1000, 20000)});
    // The line's item id is the key into itemFieldValues, so the fields follow the item and must
    // print under this line and not under the next.
    document.lines[0].itemId = 42;
    document.itemFieldValues[42] = {{QStringLiteral("IMEI"), QStringLiteral("356938035643809")},
                                    {QStringLiteral("Colour"), QStringLiteral("Blue")}};
    const QString text =
        pdfText(buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::A4));
    // The "2" between "Colour: Blue" and "Cover" is the next row number, which shows that field
    // rows take no number of their own.
    EXPECT_EQ(missingFrom(text, {"Phone", "IMEI: 356938035643809", "Colour: Blue", "2", "Cover"}),
              QString());
}

TEST(InvoicePdf, IndianScriptsComeOutAsTextInTheirEmbeddedFonts)
{
    const QString devanagari = QStringLiteral("राम किराना");
    const QString tamil = QStringLiteral("முருகன் ஸ்டோர்ஸ்");
    InvoiceDocument document = printingInvoiceOfLines(1);
    document.party = printingParty(devanagari);
    document.lines[0].description = tamil;
    const QByteArray pdf = buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::A4);
    const QString text = pdfText(pdf);
    // The text read back must equal the original string. Correct-looking glyphs aren't enough:
    // they also have to map back to the right characters for search and copy to work.
    EXPECT_TRUE(text.contains(devanagari)) << text.toStdString();
    EXPECT_TRUE(text.contains(tamil)) << text.toStdString();
    const QStringList used = pdfFonts(pdf);
    // Exactly one match means the script's font was used and appears as a single face.
    EXPECT_EQ(used.filter(QStringLiteral("NotoSansDevanagari")).size(), 1);
    EXPECT_EQ(used.filter(QStringLiteral("NotoSansTamil")).size(), 1);
}

// The colour of one point of the first page, drawn by poppler at 72 dpi.
QColor pixelAt(const QByteArray &pdf, int x, int y)
{
    // The directory and both files are deleted when this object goes out of scope, after the image
    // has been read into memory.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.pdf"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(pdf);
    // Closing flushes the bytes to disk before the external program opens the file.
    out.close();
    // Waits for pdftoppm to finish. At 72 dpi one pixel is one point, so x and y can be given in
    // page points from the top left. With -singlefile only one page is drawn and the name gets no
    // page number, which is why page.png can be opened directly.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"),
                       QStringLiteral("-png"), file, dir.filePath(QStringLiteral("page"))});
    return QImage(dir.filePath(QStringLiteral("page.png"))).pixelColor(x, y);
}

TEST(InvoicePdf, TheThemeAndAccentComeFromTheProfile)
{
    InvoiceDocument document = printingInvoiceOfLines(1);
    document.company.invoiceTheme = QStringLiteral("modern");
    // Surrounding spaces and lower-case digits in the stored colour are accepted.
    document.company.invoiceAccentColor = QStringLiteral("  #8e2440 ");
    // Inside the modern header box, above the shop name.
    EXPECT_EQ(pixelAt(buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::A4), 36, 36),
              QColor(0x8E, 0x24, 0x40));
    // Five digits are not a colour, so the modern theme's own accent is used instead.
    document.company.invoiceAccentColor = QStringLiteral("8E244");
    EXPECT_EQ(pixelAt(buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::A4), 36, 36),
              QColor(0x3F, 0x51, 0xB5));
    // Stored theme names match by exact case. "Modern" falls back to the classic theme, which
    // leaves this point white.
    document.company.invoiceTheme = QStringLiteral("Modern");
    EXPECT_EQ(pixelAt(buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::A4), 36, 36),
              QColor(Qt::white));
    // The preview's own theme and accent win; "Theme default" is the theme's accent.
    document.company.invoiceAccentColor = QStringLiteral("#8E2440");
    // The profile still holds "Modern", which reads as classic, and now a valid accent as well.
    // The colour at this point can therefore come only from the arguments passed here.
    EXPECT_EQ(pixelAt(buildInvoicePdfCopies(document, fontsInvoicePdf(), InvoicePrintFormat::A4,
                                            InvoiceTheme::Modern, std::nullopt, 1),
                      36, 36),
              QColor(0x3F, 0x51, 0xB5));
}

TEST(InvoicePrintOptions, HexColoursThemesAndTitles)
{
    // One leading # is optional, and exactly six hex digits must follow. "0x8E24" and "# 8E244"
    // have six characters where the digits belong, but a lenient number parser could accept the
    // prefix or skip the space, so both must be refused.
    const struct Case
    {
        std::optional<QString> text;
        std::optional<QColor> colour;
    } cases[] = {
        {QStringLiteral("#8E2440"), QColor(0x8E, 0x24, 0x40)},
        {QStringLiteral("  #8e2440  "), QColor(0x8E, 0x24, 0x40)},
        {QStringLiteral("8e2440"), QColor(0x8E, 0x24, 0x40)},
        {QStringLiteral("#8E244"), std::nullopt},
        {QStringLiteral("##8E2440"), std::nullopt},
        {QStringLiteral("0x8E24"), std::nullopt},
        {QStringLiteral("# 8E244"), std::nullopt},
        {QStringLiteral("#GGGGGG"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(parseHexColor(c.text), c.colour);
    }
    EXPECT_EQ(resolveInvoiceAccent(InvoiceTheme::Minimal, std::nullopt), QColor(0x00, 0x89, 0x7B));
    EXPECT_EQ(resolveInvoiceAccent(InvoiceTheme::Modern, QStringLiteral("bad")),
              QColor(0x3F, 0x51, 0xB5));
    // Both lookups are case-sensitive and their spellings differ: themes are stored in lower case,
    // formats in upper case. Text that doesn't match gives the classic theme or A4 rather than an
    // error.
    EXPECT_EQ(invoiceThemeFromStoredText(QStringLiteral("minimal")), InvoiceTheme::Minimal);
    EXPECT_EQ(invoiceThemeFromStoredText(QStringLiteral("Modern")), InvoiceTheme::Classic);
    EXPECT_EQ(invoicePrintFormatFromStoredText(QStringLiteral("THERMAL_80")),
              InvoicePrintFormat::Thermal80);
    EXPECT_EQ(invoicePrintFormatFromStoredText(QStringLiteral("thermal_80")),
              InvoicePrintFormat::A4);

    // The number is the factor applied to stored amounts for printing: -1 for returns, which are
    // stored negative. Passing false changes the title of a sale to "Invoice", while a credit note
    // keeps its title.
    EXPECT_EQ(invoiceTitleAndSign(QStringLiteral("sales")),
              std::make_pair(1, QStringLiteral("TAX INVOICE")));
    EXPECT_EQ(invoiceTitleAndSign(QStringLiteral("sales"), false),
              std::make_pair(1, QStringLiteral("Invoice")));
    EXPECT_EQ(invoiceTitleAndSign(QStringLiteral("purchase_return")),
              std::make_pair(-1, QStringLiteral("DEBIT NOTE")));
    EXPECT_EQ(invoiceTitleAndSign(QStringLiteral("sales_return"), false),
              std::make_pair(-1, QStringLiteral("CREDIT NOTE")));

    Invoice invoice;
    std::vector<InvoiceLine> lines(1);
    // One sign of GST is tried at a time. The third argument is enough alone, as is a rate on a
    // line or a single paisa of IGST on the invoice.
    EXPECT_FALSE(invoiceCarriesGst(invoice, lines, false));
    EXPECT_TRUE(invoiceCarriesGst(invoice, lines, true));
    lines[0].cessPaise = 100; // cess alone is no GST
    EXPECT_FALSE(invoiceCarriesGst(invoice, lines, false));
    lines[0].taxRateBps = 500;
    EXPECT_TRUE(invoiceCarriesGst(invoice, lines, false));
    // Clears the rate so that the IGST set next is the only thing that can make the result true.
    lines[0].taxRateBps = 0;
    invoice.igstPaise = 1;
    EXPECT_TRUE(invoiceCarriesGst(invoice, lines, false));

    // Rates are in hundredths of a percent and lose trailing zeros: 250 / 100 prints as "2.5%".
    EXPECT_EQ(gstRateText(1800), QStringLiteral("18%"));
    EXPECT_EQ(gstRateText(250), QStringLiteral("2.5%"));
    EXPECT_EQ(gstRateText(0), QStringLiteral("0%"));
}

// Recasts twoLineSale as a pre-sale document with the same totals, so 1,221 is the expected total
// here too. The lines are copied field by field because DocumentLine is a separate type from
// InvoiceLine; the discount is not among the copied fields.
DocumentWithLines challan()
{
    const InvoiceDocument sale = twoLineSale();
    DocumentWithLines document;
    Document &d = document.document;
    d.id = 3;
    d.docType = QStringLiteral("delivery_challan");
    d.docNumber = QStringLiteral("DC2025-26-0004");
    d.docDate = istMidnightMillis(2025, 6, 1);
    d.partyId = 5;
    d.status = QStringLiteral("open");
    d.subtotalPaise = sale.invoice.subtotalPaise;
    d.cgstPaise = sale.invoice.cgstPaise;
    d.sgstPaise = sale.invoice.sgstPaise;
    d.roundOffPaise = sale.invoice.roundOffPaise;
    d.totalPaise = sale.invoice.totalPaise;
    d.vehicleNumber = QStringLiteral("KA01AB1234");
    d.transportNote = QStringLiteral("Fragile, keep dry");
    d.dueDate = istMidnightMillis(2025, 6, 5);
    for (const InvoiceLine &line : sale.lines) {
        DocumentLine l;
        l.description = line.description;
        l.hsnCode = line.hsnCode;
        l.quantityMilli = line.quantityMilli;
        l.unit = line.unit;
        l.ratePaise = line.ratePaise;
        l.taxRateBps = line.taxRateBps;
        l.taxablePaise = line.taxablePaise;
        l.cgstPaise = line.cgstPaise;
        l.sgstPaise = line.sgstPaise;
        l.lineTotalPaise = line.lineTotalPaise;
        document.lines.push_back(l);
    }
    DocumentCharge charge;
    charge.label = QStringLiteral("Packing");
    charge.taxablePaise = 5000;
    document.charges = {charge};
    return document;
}

TEST(DocumentPreviewPdf, AChallanWithAmountsHiddenKeepsItsTitleAndSignatures)
{
    // The final false hides the amounts. Quantities, transport details and both signature blocks
    // must stay, since the paper still serves as proof of delivery.
    const QByteArray pdf =
        documentPreviewPdf(challan(), PreSaleDocType::DeliveryChallan, printingCompany(),
                           printingParty(), fontsInvoicePdf(), InvoicePrintFormat::A4, false);
    const QString text = pdfText(pdf);
    EXPECT_EQ(missingFrom(text, {"DELIVERY CHALLAN", "No: DC2025-26-0004", "Ravi Kumar",
                                 "Delivery by: 05/06/2025", "#", "Description", "HSN", "Qty",
                                 "Basmati rice 5 kg", "Vehicle No: KA01AB1234", "Fragile, keep dry",
                                 "Delivered By", "(Signature)", "Received By", "(Signature)",
                                 "Computer-generated delivery challan."}),
              QString());
    // Matching is case-sensitive. "Packing" is on the list because a charge is nothing but an
    // amount, so its whole row goes, not just the figure.
    for (const char *absent : {"Rate", "Disc", "Amount", "Packing", "Subtotal", "Total", "words",
                               "Pay by UPI", "Authorised Signatory", "TAX INVOICE"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    EXPECT_TRUE(pdfQrCodes(pdf).isEmpty());

    // Shown, the amounts come back; a challan never asks for a payment.
    const QByteArray shown =
        documentPreviewPdf(challan(), PreSaleDocType::DeliveryChallan, printingCompany(),
                           std::nullopt, fontsInvoicePdf(), InvoicePrintFormat::Thermal58, true);
    const QString receipt = pdfText(shown);
    EXPECT_EQ(missingFrom(receipt,
                          {"DELIVERY CHALLAN", "To: Walk-in customer", "Packing", "TOTAL", "1,221",
                           "Delivered By", "Received By", "Computer-generated delivery challan."}),
              QString());
    EXPECT_TRUE(pdfQrCodes(shown).isEmpty());
    EXPECT_FALSE(receipt.contains(QStringLiteral("Pay by UPI")));
}

TEST(DocumentPreviewPdf, AnEstimatePrintsItsValidityUnderTheDate)
{
    // Starting from the challan keeps its delivery date, so the estimate prints both that date and
    // its own validity date.
    DocumentWithLines estimate = challan();
    estimate.document.docType = QStringLiteral("estimate");
    estimate.document.docNumber = QStringLiteral("EST2025-26-0001");
    estimate.document.validUntilDate = istMidnightMillis(2025, 6, 15);
    estimate.document.advancePaise = 20000;
    // The final argument is false here as well, yet "Rate" and "Total" are expected: hiding
    // amounts applies to challans and not to estimates.
    const QString text = pdfText(
        documentPreviewPdf(estimate, PreSaleDocType::Estimate, printingCompany(), printingParty(),
                           fontsInvoicePdf(), InvoicePrintFormat::A4, false));
    EXPECT_EQ(missingFrom(text, {"ESTIMATE", "No: EST2025-26-0001", "Date: 01/06/2025",
                                 "Valid till 15/06/2025", "Delivery by: 05/06/2025",
                                 "Advance received: 200", "Rate", "Total", "For Test Traders",
                                 "Computer-generated estimate."}),
              QString());
}

TEST(ThermalReceipt, AsWideAsTheRollAndAsTallAsItsLines)
{
    const struct Case
    {
        InvoicePrintFormat format;
        // Widths are in points: a 58 mm roll is 58 / 25.4 × 72 ≈ 164.4. The rounded figures here
        // are why the comparison below allows half a point.
        double width;
    } cases[] = {{InvoicePrintFormat::Thermal58, 164},
                 {InvoicePrintFormat::Thermal65, 184},
                 {InvoicePrintFormat::Thermal80, 227}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        // The trailing underscores are needed because short and long are keywords.
        const QList<QSizeF> short_ =
            pdfPageSizes(buildInvoicePdf(printingInvoiceOfLines(3), fontsInvoicePdf(), c.format));
        const QList<QSizeF> long_ =
            pdfPageSizes(buildInvoicePdf(printingInvoiceOfLines(40), fontsInvoicePdf(), c.format));
        // A roll is one continuous page whatever its length, so forty lines must not cause a page
        // break.
        ASSERT_EQ(short_.size(), 1);
        ASSERT_EQ(long_.size(), 1);
        EXPECT_NEAR(short_[0].width(), c.width, 0.5);
        EXPECT_NEAR(long_[0].width(), c.width, 0.5);
        // The longer bill has 40 − 3 = 37 more lines. At 15 points or more each, it must be over
        // 555 points taller.
        EXPECT_GT(long_[0].height(), short_[0].height() + 37 * 15);
    }
}

TEST(ThermalReceipt, ARollOfAWalkInSale)
{
    // 2.5 × 40.00 = 100.00 plus 5% gives the 105 expected below. The salt is untaxed, so its row
    // prints no rate in brackets, not even "(0%)".
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Toor dal"), 2500, 4000, 500),
                         printingLine(QStringLiteral("Salt"), 1000, 2000, 0)});
    document.party.reset();
    const QString text =
        pdfText(buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::Thermal58));
    EXPECT_EQ(missingFrom(text, {"Test Traders",
                                 "GSTIN: 29ABCDE1234F1Z5",
                                 "Ph: 080 2345 6789",
                                 "TAX INVOICE",
                                 "No: INV/25-26/0007",
                                 "01/06/2025",
                                 "To: Walk-in customer",
                                 "Item",
                                 "Amount",
                                 "Toor dal",
                                 "2.5 kg \u00D7 40 (5%)",
                                 "105",
                                 "Salt",
                                 "1 kg \u00D7 20",
                                 "20",
                                 "Subtotal",
                                 "CGST",
                                 "SGST",
                                 "TOTAL",
                                 "Pay by UPI",
                                 "Intra-state supply (CGST + SGST).",
                                 "Thank you for your business!"}),
              QString());
    EXPECT_FALSE(text.contains(QStringLiteral("(0%)")));
    // The narrow receipt leaves out the email address that the A4 page prints, and shortens
    // "Phone:" to "Ph:".
    EXPECT_FALSE(text.contains(QStringLiteral("shop@example.com")));

    InvoicePdfOptions hidden;
    hidden.hideAmounts = true;
    const QString quantities = pdfText(
        buildInvoicePdf(document, fontsInvoicePdf(), InvoicePrintFormat::Thermal58, hidden));
    // Hiding amounts cuts the item row down to its quantity: "2.5 kg" stays, while the
    // multiplication sign and the rate after it go.
    EXPECT_TRUE(quantities.contains(QStringLiteral("2.5 kg")));
    for (const char *absent : {"Amount", "\u00D7", "TOTAL", "Subtotal", "Pay by UPI"})
        EXPECT_FALSE(quantities.contains(QString::fromUtf8(absent))) << absent;
}

} // namespace
} // namespace tarsin
