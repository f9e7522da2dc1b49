/*
 * Checks that amounts held as integer paise come out right as words, as rupee text and as UPI
 * payment links. The tests climb from the number formatters to buildUpiPayUri, which takes ready
 * values, and then to invoiceUpiLink, which draws on a company profile and an invoice and may
 * decline to give a link. Expected links are compared whole, so parameter order and escaping count
 * too.
 */
#include "database/tables/invoice_tables.h"
#include "database/tables/party_tables.h"
#include "printing/amount_in_words.h"
#include "printing/upi_payment_link.h"
#include "shared/qt_printers.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <limits>

namespace tarsin {
namespace {

// The rupee part is left out when it is zero and there are paise, "and" joins rupees to paise, and
// a negative sum starts with "Minus". The count of crores is itself spelled in lakhs and crores:
// 100000000000000 paise are 1000000000000 rupees, or 100000 crore, hence "One Lakh Crore".
TEST(AmountInWords, IndianLakhsAndCrores)
{
    const struct Case
    {
        std::int64_t paise;
        const char *words;
    } cases[] = {
        {0, "Rupees Zero Only"},
        {5, "Five Paise Only"},
        {99, "Ninety-Nine Paise Only"},
        {100, "Rupees One Only"},
        {2150, "Rupees Twenty-One and Fifty Paise Only"},
        {2005, "Rupees Twenty and Five Paise Only"},
        {118050, "Rupees One Thousand One Hundred Eighty and Fifty Paise Only"},
        {10000000, "Rupees One Lakh Only"},
        {10010000, "Rupees One Lakh One Hundred Only"},
        {9999999900, "Rupees Nine Crore Ninety-Nine Lakh Ninety-Nine Thousand Nine Hundred "
                     "Ninety-Nine Only"},
        {1234567800, "Rupees One Crore Twenty-Three Lakh Forty-Five Thousand Six Hundred "
                     "Seventy-Eight Only"},
        {100000000000, "Rupees One Hundred Crore Only"},
        {100000000000000, "Rupees One Lakh Crore Only"},
        {-500, "Minus Rupees Five Only"},
        {-1, "Minus One Paise Only"},
        {std::numeric_limits<std::int64_t>::min(),
         "Minus Rupees Nine Hundred Twenty-Two Crore Thirty-Three Lakh Seventy-Two Thousand "
         "Thirty-Six Crore Eighty-Five Lakh Forty-Seven Thousand Seven Hundred Fifty-Eight and "
         "Eight Paise Only"},
    };
    // The last row is the smallest int64, whose magnitude does not fit the signed type, so plain
    // negation would overflow. Its 92233720368547758 rupees split into 9223372036 crore and
    // 8547758, with 8 paise left.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.paise);
        EXPECT_EQ(amountInWordsIndian(c.paise), QString::fromLatin1(c.words));
    }
    EXPECT_EQ(integerInWordsIndian(1000), QStringLiteral("One Thousand"));
    EXPECT_EQ(integerInWordsIndian(90017), QStringLiteral("Ninety Thousand Seventeen"));
    EXPECT_EQ(integerInWordsIndian(1000000), QStringLiteral("Ten Lakh"));
}

TEST(PaiseToRupeeText, WholeRupeesAndTwoDigits)
{
    // Paise are padded to two digits, so 5 reads 0.05 and not 0.5, and no grouping commas are put
    // in.
    EXPECT_EQ(paiseToRupeeText(118000), QStringLiteral("1180.00"));
    EXPECT_EQ(paiseToRupeeText(5), QStringLiteral("0.05"));
    EXPECT_EQ(paiseToRupeeText(100), QStringLiteral("1.00"));
    EXPECT_EQ(paiseToRupeeText(123456789), QStringLiteral("1234567.89"));
}

TEST(BuildUpiPayUri, ParametersInOrderAndEncoded)
{
    // Spaces around the address are dropped and its @ stays literal, while the name and note are
    // escaped, with a space as %20 and & as %26.
    EXPECT_EQ(buildUpiPayUri(118000, QStringLiteral("Sharma & Sons"),
                             QStringLiteral("INV/2025-26/0001"),
                             QStringLiteral(" shop.name@okaxis ")),
              QStringLiteral("upi://pay?pa=shop.name@okaxis&pn=Sharma%20%26%20Sons&am=1180.00"
                             "&cu=INR&tn=INV%2F2025-26%2F0001"));
    EXPECT_EQ(buildUpiPayUri(100, QString::fromUtf8("शर्मा"), QStringLiteral("a+b=c?#"),
                             QStringLiteral("x@ybl")),
              QStringLiteral("upi://pay?pa=x@ybl&pn=%E0%A4%B6%E0%A4%B0%E0%A5%8D%E0%A4%AE%E0%A4%BE"
                             "&am=1.00&cu=INR&tn=a%2Bb%3Dc%3F%23"));
    // Nothing left to pay: no amount, the link still stands.
    for (const std::int64_t unpaid : {0, -500})
        EXPECT_EQ(buildUpiPayUri(unpaid, QStringLiteral("S"), QStringLiteral("N"),
                                 QStringLiteral("x@ybl")),
                  QStringLiteral("upi://pay?pa=x@ybl&pn=S&cu=INR&tn=N"));
}

TEST(BuildUpiPayUri, NoLinkWithoutAValidPayeeAddress)
{
    // These addresses are refused, not escaped. For example, shop@okaxis&am=1 would otherwise
    // bring an amount of its own into the link.
    for (const std::optional<QString> &address :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("   ")),
          std::optional<QString>(QStringLiteral("shop@okaxis&am=1")),
          std::optional<QString>(QStringLiteral("shop@ok axis")),
          std::optional<QString>(QStringLiteral("shop@okaxis?pa=thief@ybl")),
          std::optional<QString>(QStringLiteral("shopokaxis"))}) {
        SCOPED_TRACE(address.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(buildUpiPayUri(100, QStringLiteral("S"), QStringLiteral("N"), address),
                  std::nullopt);
    }
}

TEST(BuildUpiPayUri, ValuesComeBackWhole)
{
    const QString name = QString::fromUtf8("A&B Traders = 100% ₹");
    const QString note = QStringLiteral("INV/1&am=999");
    const auto link = buildUpiPayUri(250, name, note, QStringLiteral("a@ybl"));
    ASSERT_TRUE(link);
    const QUrlQuery query(link->mid(QStringLiteral("upi://pay?").size()));
    // FullyDecoded is needed because the default form keeps some escapes, such as %25 for the
    // percent sign in this name.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("pn"), QUrl::FullyDecoded), name);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("tn"), QUrl::FullyDecoded), note);
    // Asking for all am values shows that the &am=999 in the note stayed text: unescaped, it would
    // stand as a second entry beside 2.50.
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("am")), QStringList{QStringLiteral("2.50")});
}

// Starts from a sales invoice of 11800 paise with 11700 paid, so 100 paise are due and a link is
// expected. GoogleTest builds a new fixture for each test, so changes made to these members do not
// reach the next one.
class InvoiceUpiLink : public ::testing::Test
{
protected:
    InvoiceUpiLink()
    {
        m_company.name = QStringLiteral("Sharma Stores");
        m_company.upiVpa = QStringLiteral("sharma@okhdfc");
        m_company.printShowUpiQr = true;
        m_invoice.invoiceType = QStringLiteral("sales");
        m_invoice.invoiceNumber = QStringLiteral("INV/7");
        m_invoice.totalPaise = 11800;
        m_invoice.paidPaise = 11700;
    }

    CompanyProfileData m_company;
    Invoice m_invoice;
};

TEST_F(InvoiceUpiLink, UnpaidAmountWithTheCompanyAsPayee)
{
    // A payee name of blanks counts as unset and the company name takes its place; the real one
    // set further down is trimmed and wins.
    m_company.upiPayeeName = QStringLiteral("   ");
    EXPECT_EQ(invoiceUpiLink(m_company, m_invoice),
              QStringLiteral("upi://pay?pa=sharma@okhdfc&pn=Sharma%20Stores&am=1.00&cu=INR"
                             "&tn=INV%2F7"));
    m_company.upiPayeeName = QStringLiteral(" R K Sharma ");
    m_invoice.invoiceType = QStringLiteral("proforma");
    m_invoice.paidPaise = 0;
    EXPECT_EQ(invoiceUpiLink(m_company, m_invoice),
              QStringLiteral("upi://pay?pa=sharma@okhdfc&pn=R%20K%20Sharma&am=118.00&cu=INR"
                             "&tn=INV%2F7"));
}

TEST_F(InvoiceUpiLink, OnlyASaleOrProformaWithSomethingDueAsksForPayment)
{
    const struct Case
    {
        const char *type;
        std::int64_t paid;
        bool asks;
    } cases[] = {
        {"sales", 11700, true},        {"proforma", 0, true},          {"sales", 11800, false},
        {"sales", 12000, false},       {"purchase", 0, false},         {"sales_return", 0, false},
        {"purchase_return", 0, false}, {"delivery_challan", 0, false}, {"estimate", 0, false},
        {"sale_order", 0, false},      {"purchase_order", 0, false},
    };
    // A settled invoice (11800 paid) and an overpaid one (12000) get no link, although
    // buildUpiPayUri by itself would build one without an amount.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        m_invoice.invoiceType = QString::fromUtf8(c.type);
        m_invoice.paidPaise = c.paid;
        EXPECT_EQ(invoiceUpiLink(m_company, m_invoice).has_value(), c.asks);
    }
    // The loop ends on a purchase order, which gets no link anyway, so type and payment are put
    // back to leave the QR switch as the reason for the empty result.
    m_invoice.invoiceType = QStringLiteral("sales");
    m_invoice.paidPaise = 0;
    m_company.printShowUpiQr = false;
    EXPECT_EQ(invoiceUpiLink(m_company, m_invoice), std::nullopt);
}

} // namespace
} // namespace tarsin
