/*
 * Checks how bills break over pages and what the wording says for each kind of document, by
 * building PDFs and reading back their text or the boxes of their words. Some bills are made in
 * memory by the print fixtures; others are created through a Shop, stored in its database and
 * loaded with loadInvoiceDocument, so that stored values and the company profile take part. Texts
 * that may wrap are compared after oneLine has folded the white space, while checks on sheets use
 * pageTexts. The last test reads the messages sent to customers and suppliers and needs no PDF.
 */
#include "invoicing/invoicing_fixture.h"
#include "printing/invoice_fonts.h"
#include "printing/invoice_pdf.h"
#include "printing/invoice_share_service.h"
#include "printing/payment_reminder.h"
#include "printing/pdf_reader.h"
#include "printing/print_fixtures.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

using namespace test;

// The reference from loadInvoiceFonts is passed on as a pointer; its object stays with the loader.
const InvoiceFonts *fontsBillPages()
{
    return &loadInvoiceFonts();
}

// Takes its own copy, since replace changes the string in place. Line breaks and the form feeds
// between pages count as white space, so a phrase that wraps, even over a page end, can be found
// as one.
QString oneLine(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// The text of each page, as pdftotext separates them.
QStringList pageTexts(const QByteArray &pdf)
{
    // pdftotext ends each page with a form feed, so two pages split into three parts, the last one
    // empty. Left in, it would make pages.back() blank and the page count one too high. One part
    // at most is removed, so a blank sheet in the PDF would still be counted.
    QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Finds the word when white space or an end of the text stands on both sides, so "word1" is not
// found in "word12". Punctuation counts as part of a word. The word is escaped and needs no care
// for regular expression signs.
bool hasWord(const QString &text, const QString &word)
{
    return QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(word) +
                              QStringLiteral("(\\s|$)"))
        .match(text)
        .hasMatch();
}

// Printed as the footer note and searched for as one piece, so look for it in text that has been
// through oneLine.
const QString kBankLine =
    QStringLiteral("Bank: State Bank of India, A/c 30124567890, IFSC SBIN0001234");

// Nine terms, each too long for one printed line, which makes the closing block tall enough to
// compete with the item lines for room.
QString longTerms()
{
    QStringList terms;
    for (int i = 1; i <= 9; ++i)
        terms << QStringLiteral("%1. Goods once sold will not be taken back or exchanged after "
                                "seven days; interest at 18% a year is charged on late payment.")
                     .arg(i);
    return terms.join(QLatin1Char('\n'));
}

// One combination of the things that change the height of a bill: the kind, the sheet, the number
// of lines, the logo and the length of the terms.
struct CloseCase
{
    const char *kind; // "sales" inter-state with freight, or "sales_return"
    InvoicePrintFormat format;
    int lines;
    bool logo;
    bool longTerms;
};

InvoiceDocument closeCaseBill(const CloseCase &c, const QString &logoPath)
{
    InvoiceDocument document = printingInvoiceOfLines(c.lines);
    document.company.printTermsAndConditions =
        c.longTerms ? longTerms() : QStringLiteral("Goods once sold will not be taken back.");
    document.company.printFooterNote = kBankLine;
    document.company.printShowLogo = c.logo;
    // Without a logo the path is left alone, and the switch above is off as well.
    if (c.logo)
        document.company.logoPath = logoPath;
    Invoice &invoice = document.invoice;
    invoice.invoiceType = QString::fromUtf8(c.kind);
    if (invoice.invoiceType == QLatin1StringView("sales")) {
        // Inter-state, with a freight charge under the lines.
        invoice.isInterstate = true;
        invoice.placeOfSupplyStateCode = QStringLiteral("27");
        for (InvoiceLine &line : document.lines) {
            // The sum must be taken before the two parts are set to zero. The tax moves from CGST
            // and SGST to IGST and stays the same in amount, so the line's total needs no change.
            // The invoice's own tax fields get the same treatment below.
            line.igstPaise = line.cgstPaise + line.sgstPaise;
            line.cgstPaise = line.sgstPaise = 0;
        }
        invoice.igstPaise = invoice.cgstPaise + invoice.sgstPaise;
        invoice.cgstPaise = invoice.sgstPaise = 0;
        InvoiceCharge freight;
        freight.label = QStringLiteral("Freight");
        freight.sacCode = QStringLiteral("996511");
        freight.taxRateBps = 1800;
        freight.taxablePaise = 50000;
        // 18% of the 50000 paise above is 9000. Both parts, 59000 together, are then added to the
        // invoice total, since the charge is put in by hand.
        freight.igstPaise = 9000;
        document.charges.push_back(freight);
        invoice.totalPaise += 59000;
    } else {
        // A credit note stays within the state and has no freight. It gets the line naming its
        // invoice instead, so its close differs in height from that of a sale.
        invoice.notes = QStringLiteral("Against invoice INV/25-26/0003");
    }
    return document;
}

// A bill's close (totals, amount in words, terms, the bank line, signature) never takes a sheet
// of its own: it stands under the last lines, set tighter when that makes it fit, else it goes
// over with at least the last line.
TEST(BillPages, NoSheetHoldsOnlyTheClosingBlock)
{
    QTemporaryDir dir;
    const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
    QImage logo(480, 280, QImage::Format_RGB32);
    logo.fill(QColor(0x3F, 0x51, 0xB5));
    ASSERT_TRUE(logo.save(logoPath));

    // 60 cases come from the run of lengths and 2 * 2 * 5 * 2 * 2 = 80 from the combinations, 140
    // bills in all.
    std::vector<CloseCase> cases;
    // Every length on the commonest bill, where the page breaks fall one line apart.
    for (int lines = 1; lines <= 60; ++lines)
        cases.push_back({"sales", InvoicePrintFormat::A4, lines, true, true});
    // The five lengths stand for bills well inside one sheet, near its end and over several
    // sheets.
    for (const char *kind : {"sales", "sales_return"})
        for (const InvoicePrintFormat format : {InvoicePrintFormat::A4, InvoicePrintFormat::A5})
            for (const int lines : {1, 2, 5, 23, 60})
                for (const bool withLogo : {false, true})
                    for (const bool withLongTerms : {false, true})
                        cases.push_back({kind, format, lines, withLogo, withLongTerms});

    for (const CloseCase &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kind << " format " << int(c.format) << ", " << c.lines << " lines, logo "
                     << c.logo << ", long terms " << c.longTerms);
        const QByteArray pdf =
            buildInvoicePdf(closeCaseBill(c, logoPath), fontsBillPages(), c.format);
        const QStringList pages = pageTexts(pdf);
        ASSERT_FALSE(pages.isEmpty());
        // The checks below look at the last sheet alone. Its last item and the closing texts must
        // be found there together; either of them missing means the close was torn from the lines.
        const QString last = pages.back();
        // The last sheet carries the last line and the whole close with it.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("\\bItem %1\\b").arg(c.lines)).match(last).hasMatch())
            << qPrintable(last);
        for (const char *closing :
             {"Total", "Amount in words", "Terms & Conditions", "Authorised Signatory"})
            EXPECT_TRUE(last.contains(QString::fromUtf8(closing))) << closing;
        // The bank line may wrap on the sheet, so it is compared with the white space folded.
        EXPECT_TRUE(oneLine(last).contains(kBankLine));
        // A short bill is one sheet.
        if (c.lines <= (c.format == InvoicePrintFormat::A4 ? 4 : 2) && !c.longTerms) {
            // Reached by lengths 1 and 2 with short terms: 5 is over both limits, and the run from
            // 1 to 60 has long terms.
            EXPECT_EQ(pages.size(), 1);
        }
        // The index counts from 0 and the printed page from 1. The total must be the same on each
        // sheet, so it has to be known before the first footer is right.
        for (int page = 0; page < pages.size(); ++page)
            EXPECT_TRUE(pages[page].contains(
                QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size())));
    }
}

// One line whose description is longer than what is left of the first sheet starts there and
// goes on over the next, rather than leaving the first sheet to the header alone.
TEST(BillPages, ALongFirstLineStartsOnTheFirstSheet)
{
    // The words are numbered so that the start and the end of the description can be told apart in
    // the PDF.
    QStringList words;
    for (int i = 1; i <= 120; ++i)
        words << QStringLiteral("word%1").arg(i);
    for (const InvoicePrintFormat format : {InvoicePrintFormat::A5, InvoicePrintFormat::A4}) {
        SCOPED_TRACE(int(format));
        InvoiceDocument document =
            printingInvoice({printingLine(words.join(QLatin1Char(' ')), 1000, 10000)});
        document.company.printTermsAndConditions = longTerms();
        const QStringList pages = pageTexts(buildInvoicePdf(document, fontsBillPages(), format));
        ASSERT_FALSE(pages.isEmpty());
        // A plain contains would accept "word10" or "word100" here; hasWord asks for the first
        // word itself.
        EXPECT_TRUE(hasWord(pages.front(), QStringLiteral("word1"))) << qPrintable(pages.front());
        EXPECT_TRUE(pages.back().contains(QStringLiteral("Total")));
        // The last word is looked for in the whole PDF, since the sheet it falls on depends on the
        // format. Finding it shows the description was not cut off at the page end.
        EXPECT_TRUE(hasWord(oneLine(pdfText(buildInvoicePdf(document, fontsBillPages(), format))),
                            QStringLiteral("word120")));
    }
}

// A record of a supplier's bill and a return to the supplier carry none of the shop's words
// to its customers, name the supplier as the party the goods came from, and a debit note cites
// the supplier's own bill.
TEST(BillPages, PurchaseDocumentsPrintAsRecordsOfTheSuppliersBill)
{
    Shop shop;
    // The profile gets terms and a bank line of its own, so their absence from the purchase papers
    // below is a real result and not an empty setting.
    shop.run([](Connection &c) {
        c.execute(QStringLiteral(
            "UPDATE company_profile SET gstin = '29ABCDE1234F1Z5', print_terms_and_conditions = "
            "'Goods once sold will not be taken back. Interest at 18% on late payment.', "
            "print_footer_note = 'Bank: SBI A/c 30124567890'"));
    });
    const std::int64_t supplier = shop.addParty(QStringLiteral("Mysore Wholesale Dealers"));
    const Item rice = shop.addItem(QStringLiteral("Rice"), 0);
    // The purchase is entered on 3 June, but the supplier's bill is dated 1 June. The debit note
    // must give the supplier's date.
    const Invoice purchase = shop.wait(shop.invoices().createPurchase(
        billOf(istDay(2025, 6, 3), {lineOf(rice.id, 10'000, 4000)}, supplier),
        QStringLiteral("MWD/2025/00981"), istDay(2025, 6, 1)));
    // The return may name the purchase by the shop's own number or by the supplier's. Both must
    // lead to the same printed line, with the supplier's number. Each pass returns 2 of the 10
    // units bought, so the second still has stock of that purchase to draw on.
    for (const QString &against : {purchase.invoiceNumber, QStringLiteral("MWD/2025/00981")}) {
        SCOPED_TRACE(against.toStdString());
        const Invoice debit = shop.wait(shop.invoices().createPurchaseReturn(
            billOf(istDay(2025, 6, 5), {lineOf(rice.id, 2000, 4000)}, supplier), against));
        const auto note = shop.run([&](Connection &c) { return loadInvoiceDocument(c, debit.id); });
        ASSERT_TRUE(note);
        for (const InvoicePrintFormat format :
             {InvoicePrintFormat::A4, InvoicePrintFormat::A5, InvoicePrintFormat::Thermal58,
              InvoicePrintFormat::Thermal80}) {
            SCOPED_TRACE(int(format));
            const QString text = oneLine(pdfText(buildInvoicePdf(*note, fontsBillPages(), format)));
            EXPECT_TRUE(text.contains(QStringLiteral("DEBIT NOTE"))) << qPrintable(text);
            EXPECT_TRUE(
                text.contains(QStringLiteral("Against bill MWD/2025/00981 dated 01/06/2025")))
                << qPrintable(text);
            // The shop's own number means nothing to the supplier and must not show, even in the
            // pass where it was the one typed in.
            EXPECT_FALSE(text.contains(purchase.invoiceNumber)) << qPrintable(text);
            EXPECT_TRUE(text.contains(QStringLiteral("Mysore Wholesale Dealers")));
            EXPECT_TRUE(text.contains(QStringLiteral("Supplier")));
            for (const char *sales : {"Goods once sold", "Interest", "Bank:", "Bill To"})
                EXPECT_FALSE(text.contains(QString::fromUtf8(sales))) << sales;
        }
    }
    const auto bill = shop.run([&](Connection &c) { return loadInvoiceDocument(c, purchase.id); });
    ASSERT_TRUE(bill);
    for (const InvoicePrintFormat format :
         {InvoicePrintFormat::A4, InvoicePrintFormat::Thermal80}) {
        SCOPED_TRACE(int(format));
        const QString text = oneLine(pdfText(buildInvoicePdf(*bill, fontsBillPages(), format)));
        EXPECT_TRUE(text.contains(QStringLiteral("PURCHASE BILL")));
        EXPECT_TRUE(text.contains(QStringLiteral("MWD/2025/00981")));
        EXPECT_TRUE(text.contains(QStringLiteral("Mysore Wholesale Dealers")));
        // The roll has a shorter form, "To: ", for the buyer, so that is ruled out here too.
        for (const char *sales : {"Goods once sold", "Interest", "Bank:", "Bill To", "To: "})
            EXPECT_FALSE(text.contains(QString::fromUtf8(sales))) << sales;
    }
    // A sale still carries the terms and the bank line.
    const Invoice sale = shop.wait(
        shop.invoices().createSale(billOf(istDay(2025, 6, 6), {lineOf(rice.id, 1000, 6000)})));
    const auto saleDocument =
        shop.run([&](Connection &c) { return loadInvoiceDocument(c, sale.id); });
    ASSERT_TRUE(saleDocument);
    const QString saleText =
        oneLine(pdfText(buildInvoicePdf(*saleDocument, fontsBillPages(), InvoicePrintFormat::A4)));
    // The counterpart to the checks above: the same profile texts do print on a sale, so it is the
    // kind of document that keeps them off a purchase.
    EXPECT_TRUE(saleText.contains(QStringLiteral("Goods once sold")));
    EXPECT_TRUE(saleText.contains(QStringLiteral("Bank: SBI A/c 30124567890")));
}

// A bill is printed from what it stored: switching GST off later changes no reprint.
TEST(BillPages, AReprintAfterGstIsSwitchedOffIsTheBillThatWasIssued)
{
    // The bills are made and printed while GST is on, and the texts are kept. The setting is then
    // switched off and the bills are loaded and printed again, so a layout that asked the present
    // setting would show up as a difference.
    Shop shop;
    shop.run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE company_profile SET gstin = '29ABCDE1234F1Z5'"));
    });
    const Item rice = shop.addItem(QStringLiteral("Rice"), 0);
    // This line leaves the tax rate to lineOf and is taxed; the next bill passes 0. Together they
    // cover the tax invoice and the bill of supply.
    const Invoice taxed = shop.wait(
        shop.invoices().createSale(billOf(istDay(2025, 6, 2), {lineOf(rice.id, 1000, 10000)})));
    const Invoice untaxed = shop.wait(
        shop.invoices().createSale(billOf(istDay(2025, 6, 2), {lineOf(rice.id, 1000, 10000, 0)})));
    // Loads the bill from the database on each call, so a reprint sees the profile as it is at
    // that moment. A bill that can't be loaded gives an empty text, which fails the GSTIN check
    // below.
    const auto print = [&](std::int64_t id, InvoicePrintFormat format) {
        const auto document = shop.run([&](Connection &c) { return loadInvoiceDocument(c, id); });
        return document ? oneLine(pdfText(buildInvoicePdf(*document, fontsBillPages(), format)))
                        : QString();
    };
    // The format is stored as an int beside the bill's id to form the key, and turned back into
    // InvoicePrintFormat for the reprint.
    std::map<std::pair<std::int64_t, int>, QString> before;
    for (const std::int64_t id : {taxed.id, untaxed.id})
        for (const InvoicePrintFormat format :
             {InvoicePrintFormat::A4, InvoicePrintFormat::Thermal80})
            before[{id, int(format)}] = print(id, format);
    shop.setGstEnabled(false);
    for (const auto &[key, issued] : before) {
        SCOPED_TRACE(testing::Message() << "bill " << key.first << " format " << key.second);
        const QString reprint = print(key.first, InvoicePrintFormat(key.second));
        // The whole text is compared, so any change in wording or figures fails. The checks after
        // it keep two equally wrong prints from passing.
        EXPECT_EQ(reprint, issued);
        EXPECT_TRUE(reprint.contains(QStringLiteral("GSTIN: 29ABCDE1234F1Z5")));
        if (key.first == taxed.id) {
            for (const char *taxText : {"TAX INVOICE", "CGST", "SGST", "Reverse charge: No"})
                EXPECT_TRUE(reprint.contains(QString::fromUtf8(taxText))) << taxText;
        } else {
            // The heading must survive the switch: the bill was issued by a registered shop,
            // though GST is now off.
            EXPECT_TRUE(reprint.contains(QStringLiteral("BILL OF SUPPLY")));
            EXPECT_FALSE(reprint.contains(QStringLiteral("CGST")));
        }
    }
    // A shop that never registered prints a plain invoice.
    shop.run(
        [](Connection &c) { c.execute(QStringLiteral("UPDATE company_profile SET gstin = ''")); });
    // The same stored bill now prints otherwise: with the GSTIN emptied and GST off, it is headed
    // as an invoice and no longer as a bill of supply.
    const QString plain = print(untaxed.id, InvoicePrintFormat::A4);
    EXPECT_TRUE(plain.contains(QStringLiteral("Invoice")));
    EXPECT_FALSE(plain.contains(QStringLiteral("BILL OF SUPPLY")));
    EXPECT_FALSE(plain.contains(QStringLiteral("GSTIN")));
}

// Makes a sale from the shop's state to a registered buyer in state 27. The place of supply, the
// buyer's state and the first two digits of the GSTIN must agree.
InvoiceDocument interStateBusinessBill()
{
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Toor dal"), 2000, 15000, 500, 2000),
                         printingLine(QStringLiteral("Sugar"), 5000, 4200, 500)});
    Invoice &invoice = document.invoice;
    invoice.isInterstate = true;
    invoice.placeOfSupplyStateCode = QStringLiteral("27");
    for (InvoiceLine &line : document.lines) {
        // Add the two parts before clearing them; after the next statement their sum is gone.
        line.igstPaise = line.cgstPaise + line.sgstPaise;
        line.cgstPaise = line.sgstPaise = 0;
    }
    invoice.igstPaise = invoice.cgstPaise + invoice.sgstPaise;
    invoice.cgstPaise = invoice.sgstPaise = 0;
    document.party->gstin = QStringLiteral("27AAAAA0000A1Z5");
    document.party->stateCode = QStringLiteral("27");
    return document;
}

// An inter-state bill to a registered buyer on the roll is a whole tax invoice.
TEST(BillPages, ARollTaxInvoiceCarriesWhatTheLawAsks)
{
    for (const InvoicePrintFormat format :
         {InvoicePrintFormat::Thermal58, InvoicePrintFormat::Thermal80}) {
        SCOPED_TRACE(int(format));
        const InvoiceDocument document = interStateBusinessBill();
        const QString text = oneLine(pdfText(buildInvoicePdf(document, fontsBillPages(), format)));
        QString missing;
        // containsInOrder fills missing while the condition is evaluated, so the message streamed
        // after a failure can name the text that was not found.
        EXPECT_TRUE(containsInOrder(text,
                                    {"TAX INVOICE", "GSTIN: 27AAAAA0000A1Z5",
                                     "Place of supply: 27 \u2013 Maharashtra", "Reverse charge: No",
                                     "IGST", "TOTAL", "Amount in words:", "For Test Traders",
                                     "Authorised Signatory"},
                                    &missing))
            << qPrintable(missing) << "\n"
            << qPrintable(text);
        // Within the shop's own state the place of supply needs no line.
        const QString local =
            oneLine(pdfText(buildInvoicePdf(printingInvoiceOfLines(2), fontsBillPages(), format)));
        // The roll is short of room, so the place is left out when it is the shop's own state. The
        // reverse charge line stays on the local bill.
        EXPECT_FALSE(local.contains(QStringLiteral("Place of supply"))) << qPrintable(local);
        EXPECT_TRUE(local.contains(QStringLiteral("Reverse charge: No")));
        // A bill of supply says so and claims no tax.
        const QString supply = oneLine(pdfText(
            buildInvoicePdf(printingInvoice({printingLine(QStringLiteral("Rice"), 1000, 5000, 0)}),
                            fontsBillPages(), format)));
        // The reason for charging no tax must be printed, and the signature is still asked for.
        EXPECT_TRUE(containsInOrder(
            supply, {"BILL OF SUPPLY", "Bill of supply: no GST", "Authorised Signatory"}, &missing))
            << qPrintable(missing) << "\n"
            << qPrintable(supply);
        EXPECT_FALSE(supply.contains(QStringLiteral("Reverse charge")));
        EXPECT_FALSE(supply.contains(QStringLiteral("CGST")));
    }
}

// The roll's amount column holds each line's amount and the charges only, so it adds up to the
// total; a line's discount reads under its description.
TEST(BillPages, TheRollsAmountColumnAddsUpToTheTotal)
{
    // The amounts with their discounts taken off are 300 - 20 = 280, 210 - 10 = 200 and 20,
    // together 500.00 or 50000 paise. The rates are free of tax, so no tax comes between the lines
    // and the total.
    InvoiceDocument document =
        printingInvoice({printingLine(QStringLiteral("Toor dal"), 2000, 15000, 0, 2000),
                         printingLine(QStringLiteral("Sugar"), 5000, 4200, 0, 1000),
                         printingLine(QStringLiteral("Salt"), 1000, 2000, 0)});
    // Without a buyer the roll leaves out the HSN and taxable lines, so fewer figures stand
    // between the heading and the subtotal.
    document.party.reset();
    document.company.printShowAmountInWords = false;
    const QByteArray pdf =
        buildInvoicePdf(document, fontsBillPages(), InvoicePrintFormat::Thermal80);
    // The boxes are needed because plain text does not tell which column a figure stands in.
    const QList<PdfWord> words = pdfWords(pdf);
    double amountRight = 0;
    double itemTop = 0;
    double subtotalTop = 0;
    for (const PdfWord &word : words) {
        if (word.text == QLatin1StringView("Amount"))
            amountRight = word.xMax;
        if (word.text == QLatin1StringView("Item"))
            itemTop = word.yMin;
        if (word.text == QLatin1StringView("Subtotal"))
            subtotalTop = word.yMin;
    }
    // The positions start at 0, so a heading that was not found stops the test here instead of
    // giving a sum over the wrong words.
    ASSERT_GT(amountRight, 0);
    ASSERT_LT(itemTop, subtotalTop);
    std::int64_t column = 0;
    for (const PdfWord &word : words) {
        // Keeps the words below the heading row, above the subtotal and ending within 1 unit of
        // the column's right edge. Quantities, rates and the discounts under a description end
        // elsewhere and are passed over.
        if (word.yMin <= itemTop + 1 || word.yMin >= subtotalTop - 1 ||
            std::abs(word.xMax - amountRight) > 1)
            continue;
        column += std::llround(QString(word.text).remove(QLatin1Char(',')).toDouble() * 100);
    }
    EXPECT_EQ(column, document.invoice.subtotalPaise);
    const QString text = oneLine(pdfText(pdf));
    EXPECT_TRUE(containsInOrder(
        text, {"Toor dal", "Less discount 20", "2 kg", "280", "Sugar", "Less discount 10", "Salt"}))
        << qPrintable(text);
}

// Messages name the document by its kind, and say what is still due.
TEST(BillPages, ShareMessagesNameTheKindAndTheBalanceDue)
{
    InvoiceDocument sale = printingInvoiceOfLines(1);
    // 50 rupees are paid, so the message must ask for the total less 5000 paise and not for the
    // total.
    sale.invoice.paidPaise = 5000;
    const QString saleMessage = invoiceShareMessage(sale);
    EXPECT_TRUE(saleMessage.contains(QStringLiteral("your bill INV/25-26/0007")))
        << qPrintable(saleMessage);
    EXPECT_TRUE(
        saleMessage.contains(QStringLiteral("Balance due: ") +
                             formatPrintedMoney(sale.invoice.totalPaise - sale.invoice.paidPaise)))
        << qPrintable(saleMessage);

    InvoiceDocument credit = printingInvoiceOfLines(1);
    credit.invoice.invoiceType = QStringLiteral("sales_return");
    credit.invoice.invoiceNumber = QStringLiteral("CN/25-26/0002");
    EXPECT_TRUE(
        invoiceShareMessage(credit).contains(QStringLiteral("your credit note CN/25-26/0002")))
        << qPrintable(invoiceShareMessage(credit));
    // A credit note is money in the customer's favour, so it must not ask for a balance even
    // though nothing is entered as paid.
    EXPECT_FALSE(invoiceShareMessage(credit).contains(QStringLiteral("Balance due")));

    InvoiceDocument debit = printingInvoiceOfLines(1);
    debit.invoice.invoiceType = QStringLiteral("purchase_return");
    debit.invoice.invoiceNumber = QStringLiteral("DN/25-26/0004");
    // The words change with the direction: a bill or credit note is "your" to the customer, while
    // a debit note is "our" to the supplier.
    EXPECT_TRUE(invoiceShareMessage(debit).contains(QStringLiteral("our debit note DN/25-26/0004")))
        << qPrintable(invoiceShareMessage(debit));

    // A reminder whose template leaves the balance out still names it.
    const QString reminder = fillReminderTemplate(1'18'050, std::nullopt, QStringLiteral("Ravi"),
                                                  QStringLiteral("Test Traders"),
                                                  QStringLiteral("Dear {party_name}, please pay."));
    // 1'18'050 is 118050 paise; the marks group the digits and do not change the value. The
    // template has no {balance}, so the amount has to be added to the text.
    EXPECT_TRUE(reminder.contains(QStringLiteral("Balance due: ₹1,180.50")))
        << qPrintable(reminder);
    const QString named = fillReminderTemplate(
        1'18'050, std::nullopt, QStringLiteral("Ravi"), QStringLiteral("Test Traders"),
        QStringLiteral("Dear {party_name}, your balance is {balance}."));
    // Compared whole: when the template already names the balance, it must not be added a second
    // time.
    EXPECT_EQ(named, QStringLiteral("Dear Ravi, your balance is ₹1,180.50."));
}

} // namespace
} // namespace tarsin
