/*
 * Checks how a code picks its barcode symbology, how a typed label count is read and how labels
 * fill the pages of a PDF. The first two tests call plain functions. The other two build real PDF
 * bytes and read them back through the helpers in the test namespace, so they judge the text,
 * barcodes and page sizes on the finished sheet. Prices go in as hundredths: 123456 has to print
 * as 1,234.56.
 */
#include "items/barcode.h"
#include "printing/invoice_fonts.h"
#include "printing/label_sheet.h"

#include <gtest/gtest.h>

#include "pdf_reader.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;

PdfTheme themeLabelSheet()
{
    return pdfThemeFromFonts(loadInvoiceFonts());
}

TEST(LabelSheet, CodesChooseTheirSymbology)
{
    const QString body = u"200000000000"_s;
    const QString valid = body + QString::number(ean13CheckDigit(body));
    QString wrong = valid;
    // Moves the check digit on by one, with 9 wrapping to 0, so the code keeps 13 digits and only
    // its checksum is off. For this body the check digit is 8, so the wrong code ends in 9.
    wrong[12] = valid[12] == u'9' ? u'0' : QChar(valid[12].unicode() + 1);
    const struct Case
    {
        QString code;
        BarcodeSymbology symbology;
    } cases[] = {{valid, BarcodeSymbology::ean13},
                 {wrong, BarcodeSymbology::code128},
                 {u"200000000000"_s, BarcodeSymbology::code128},
                 {u"12345678"_s, BarcodeSymbology::code128},
                 {u"20000000000 8"_s, BarcodeSymbology::code128},
                 {u"ABC-12"_s, BarcodeSymbology::code128}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(barcodeForCode(c.code), c.symbology);
    }
}

TEST(LabelSheet, CountsAreBoundedWithAMessage)
{
    EXPECT_EQ(readLabelCount(u" 24 "_s).count, 24);
    EXPECT_EQ(readLabelCount(u"1000"_s).count, 1000);
    // Entries that are no usable count give neither a count nor a message, so a caller has to
    // expect both to be empty.
    for (const char *nothing : {"", "0", "-3", "abc", "2.5"}) {
        const LabelCountEntry entry = readLabelCount(QString::fromUtf8(nothing));
        EXPECT_FALSE(entry.count) << nothing;
        EXPECT_FALSE(entry.refusal) << nothing;
    }
    const LabelCountEntry huge = readLabelCount(u"10000000"_s);
    EXPECT_FALSE(huge.count);
    EXPECT_EQ(huge.refusal, u"Print at most 1000 labels at a time."_s);
}

TEST(LabelSheet, PrintsNamePriceAndADecodableBarcode)
{
    const QString ean = u"200000000000"_s + QString::number(ean13CheckDigit(u"200000000000"_s));
    const LabelData label{u"Basmati Rice Premium Long Grain Extra Aged Five Kilogram Family Pack "
                          "With A Name Too Long"_s,
                          123456, ean};
    const QByteArray pdf = buildLabelSheetPdf(4, themeLabelSheet(), label);
    EXPECT_EQ(test::pdfPageSizes(pdf).size(), 1);
    const QString text = test::pdfText(pdf);
    EXPECT_EQ(text.count(u"1,234.56"_s), 4);
    EXPECT_EQ(text.count(ean), 4);
    EXPECT_FALSE(text.contains(u"Too Long"_s)) << "the name is cut after two lines";
    // zbarimg reports a symbol once however often the page repeats it.
    const QStringList codes = test::pdfBarcodes(pdf);
    EXPECT_FALSE(codes.isEmpty());
    for (const QString &code : codes)
        EXPECT_EQ(code, u"EAN-13:"_s + ean);

    const QByteArray code128 =
        buildLabelSheetPdf(1, themeLabelSheet(), LabelData{u"Bolt"_s, 0, u"AB-12"_s});
    EXPECT_EQ(test::pdfBarcodes(code128), QStringList{u"CODE-128:AB-12"_s});
    // Neither "Bolt" nor "AB-12" has a 0 in it, so a price of 0 has to be printed and not left
    // out.
    EXPECT_TRUE(test::pdfText(code128).contains(u"0"_s));
}

TEST(LabelSheet, RowsOfThreeFlowOverPages)
{
    const LabelData label{u"Pen"_s, 1000, u"PEN-1"_s};
    EXPECT_EQ(test::pdfPageSizes(buildLabelSheetPdf(24, themeLabelSheet(), label)).size(), 1);
    const QList<QSizeF> sizes =
        test::pdfPageSizes(buildLabelSheetPdf(90, themeLabelSheet(), label));
    ASSERT_GE(sizes.size(), 2);
    EXPECT_NEAR(sizes.front().width(), 595.28, 0.5); // pdfinfo rounds to whole points
    EXPECT_NEAR(sizes.front().height(), 841.89, 0.5);
    // A count of 0 still gives a sheet with one label on it.
    EXPECT_EQ(test::pdfText(buildLabelSheetPdf(0, themeLabelSheet(), label)).count(u"PEN-1"_s), 1);
}

} // namespace
} // namespace tarsin
