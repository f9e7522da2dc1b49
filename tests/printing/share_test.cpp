/*
 * Covers sending a bill by WhatsApp, e-mail or clipboard, from the text and links up to the files
 * written on disk. The link tests call the building functions directly. The ShareActions tests run
 * a whole action on an invoice from the print fixtures, with a fake launcher and clipboard that
 * record what they were given. The PDF written for an e-mail is read back, and its permissions are
 * checked with stat, so these tests need a POSIX system.
 */
#include "platform/clipboard.h"
#include "platform/file_ops.h"
#include "platform/private_file.h"
#include "platform/url_launcher.h"
#include "printing/invoice_fonts.h"
#include "printing/invoice_share_service.h"
#include "printing/pdf_reader.h"
#include "printing/print_fixtures.h"
#include "printing/share_links.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarsin {
namespace {

using namespace test;

TEST(ToWhatsAppPhone, IndianMobilesOnly)
{
    // Spaces, hyphens and the plus are dropped, a leading 0 or 91 is taken off, and the ten digits
    // left get 91 in front. A landline such as 022 2345 6789 also leaves ten digits, 2223456789,
    // but is refused for its first digit, as is 5876543210.
    const struct Case
    {
        std::optional<QString> phone;
        std::optional<QString> normalised;
    } cases[] = {
        {QStringLiteral("+91 98765 43210"), QStringLiteral("919876543210")},
        {QStringLiteral("09876543210"), QStringLiteral("919876543210")},
        {QStringLiteral("919876543210"), QStringLiteral("919876543210")},
        {QStringLiteral("9876543210"), QStringLiteral("919876543210")},
        {QStringLiteral(" 98765-43210 "), QStringLiteral("919876543210")},
        {QStringLiteral("+1 415 555 2671"), std::nullopt},
        {QStringLiteral("12345"), std::nullopt},
        {QStringLiteral("5876543210"), std::nullopt},
        {QStringLiteral("819876543210"), std::nullopt},
        {QStringLiteral("022 2345 6789"), std::nullopt},
        {QStringLiteral("none"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phone.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(toWhatsAppPhone(c.phone), c.normalised);
    }
}

TEST(ShareLinks, MessagesAndLinksAreEncodedAsComponents)
{
    // A space becomes %20 and not a plus, while marks such as ! ~ * ' ( ) stay as they are.
    EXPECT_EQ(encodeUriComponent(QStringLiteral("A b&c/d?e=f!~*'()-_.")),
              QStringLiteral("A%20b%26c%2Fd%3Fe%3Df!~*'()-_."));
    // The escapes are made from UTF-8 bytes, so this one character takes three.
    EXPECT_EQ(encodeUriComponent(QStringLiteral("₹")), QStringLiteral("%E2%82%B9"));
    EXPECT_EQ(whatsAppChatLink(QStringLiteral("Hi there"), QStringLiteral("919876543210")),
              QStringLiteral("https://wa.me/919876543210?text=Hi%20there"));
    // An empty message leaves out the text parameter, whereas an empty phone gives no link at all.
    EXPECT_EQ(whatsAppChatLink(QString(), QStringLiteral("919876543210")),
              QStringLiteral("https://wa.me/919876543210"));
    EXPECT_EQ(whatsAppChatLink(QStringLiteral("Hi"), QString()), std::nullopt);
    // The slashes of an invoice number would split the name into folders, so they become hyphens.
    EXPECT_EQ(shareFileName(QStringLiteral("INV/24-25/0007"), QStringLiteral("pdf")),
              QStringLiteral("INV-24-25-0007.pdf"));

    // The name is trimmed, and without a payment link its paragraph is left out.
    EXPECT_EQ(composeShareMessage(QStringLiteral("1,180"), QStringLiteral("INV-7"),
                                  QStringLiteral("  Ravi "), QStringLiteral("Test Traders"),
                                  std::nullopt),
              QStringLiteral("Hello Ravi,\n\nHere is your bill INV-7 for 1,180.\n\nThank you,\n"
                             "Test Traders"));
    // With no name the greeting closes up to "Hello,". The link is trimmed as well.
    EXPECT_EQ(composeShareMessage(QStringLiteral("5"), QStringLiteral("INV-8"), std::nullopt,
                                  QStringLiteral("Shop"), QStringLiteral(" upi://pay?pa=a@b ")),
              QStringLiteral("Hello,\n\nHere is your bill INV-8 for 5.\n\nPay here: "
                             "upi://pay?pa=a@b\n\nThank you,\nShop"));
}

TEST(ShareLinks, AStoredAddressOrPhoneCannotAddParametersToTheLink)
{
    EXPECT_EQ(mailtoLink(QStringLiteral("Body"), QStringLiteral("Invoice INV/7"),
                         QStringLiteral("ravi@example.com")),
              QStringLiteral("mailto:ravi@example.com?subject=Invoice%20INV%2F7&body=Body"));
    // The address carries a query of its own. Its ?, = and & are turned into %3F, %3D and %26, so
    // they stay part of the address and the parsed link has just the subject and the body; the @
    // is left readable.
    const QString hostile =
        mailtoLink(QStringLiteral("Body"), QStringLiteral("Invoice"),
                   QStringLiteral("a@b.com?bcc=spy@evil.com&attach=/etc/passwd,c@d.com"));
    const QUrl url(hostile);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_TRUE(query.hasQueryItem(QStringLiteral("subject")));
    EXPECT_TRUE(query.hasQueryItem(QStringLiteral("body")));
    EXPECT_FALSE(hostile.contains(QStringLiteral("bcc=")));
    EXPECT_TRUE(hostile.startsWith(QStringLiteral("mailto:a@b.com%3Fbcc%3Dspy@evil.com%26")));
    // Without an address the link still opens a draft, with the recipient left blank.
    EXPECT_EQ(mailtoLink(QStringLiteral("B"), QStringLiteral("S"), std::nullopt),
              QStringLiteral("mailto:?subject=S&body=B"));

    EXPECT_EQ(smsLink(QStringLiteral("Pay now"), QStringLiteral("022 2345 6789")),
              QStringLiteral("sms:02223456789?body=Pay%20now"));
    // A plus in front of the number is kept, even after a space.
    EXPECT_EQ(smsLink(QStringLiteral("x"), QStringLiteral(" +91 98765 43210")),
              QStringLiteral("sms:+919876543210?body=x"));
    // Everything but digits is dropped, and a plus further in goes too: 98765 and 1555 run
    // together as 987651555.
    EXPECT_EQ(smsLink(QStringLiteral("x"), QStringLiteral("98765?body=hi&to=+1555")),
              QStringLiteral("sms:987651555?body=x"));
}

// Members are built in the order they are declared, so the launcher and clipboard must stand
// before the service that is given them. The document is an ordinary member: a test edits it and
// the next run uses the edited version, so one test can step through several cases.
class ShareActions : public ::testing::Test
{
protected:
    TempAppFolder folder;
    FakeUrlLauncher launcher;
    FakeClipboard clipboard;
    InvoiceShareService service{launcher, clipboard};
    InvoiceDocument document = printingInvoiceOfLines(2);

    ShareOutcome run(ShareAction action)
    {
        return runShareAction(action, service, document, &loadInvoiceFonts(),
                              InvoicePrintFormat::A4, invoiceShareFolder());
    }
};

TEST_F(ShareActions, WhatsAppOpensTheChatWithTheBillAndItsPaymentLink)
{
    // The two-line bill totals 60400 paise, so 59400 is still due and the message carries a
    // payment link.
    document.invoice.paidPaise = 1000;
    const ShareOutcome outcome = run(ShareAction::Whatsapp);
    EXPECT_TRUE(outcome.ok);
    EXPECT_FALSE(outcome.message);
    ASSERT_EQ(launcher.opened().size(), 1);
    const QUrl url = launcher.opened().front();
    EXPECT_EQ(url.host(), QStringLiteral("wa.me"));
    EXPECT_EQ(url.path(), QStringLiteral("/919876543210"));
    // Decoding fully undoes the escapes, so the text can be compared with the message as it was
    // composed.
    const QString text = QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    EXPECT_EQ(text, invoiceShareMessage(document));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Hello Ravi Kumar,\n\nHere is your bill "
                                               "INV/25-26/0007 for ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n\nPay here: upi://pay?pa=testtraders@okicici")));

    // From here the launcher reports failure, but it still records the link it was asked to open.
    launcher.setOpens(false);
    EXPECT_EQ(run(ShareAction::Whatsapp).message, QStringLiteral("Couldn't open WhatsApp."));
    // A landline is no WhatsApp number, so the action stops with this message and asks the
    // launcher for nothing.
    document.party->phone = QStringLiteral("022 2345 6789");
    EXPECT_EQ(run(ShareAction::Whatsapp).message,
              QStringLiteral("This party has no valid phone number \u2014 add one to send on "
                             "WhatsApp."));
    document.party.reset();
    EXPECT_FALSE(run(ShareAction::Whatsapp).ok);
    // One link from the first run and one from the failed opening. The runs with a landline and
    // with no party add none.
    EXPECT_EQ(launcher.opened().size(), 2);
}

TEST_F(ShareActions, ACreditNoteIsCopiedPositiveWithoutAPaymentLine)
{
    document.invoice.invoiceType = QStringLiteral("sales_return");
    // Credit notes hold a negative total. It prints without the sign and without a closing zero,
    // as 1,180.5, and no payment line follows although the company has a UPI id.
    document.invoice.totalPaise = -118050;
    const ShareOutcome outcome = run(ShareAction::Copy);
    EXPECT_EQ(outcome.message, QStringLiteral("Message copied."));
    EXPECT_EQ(clipboard.text(), QStringLiteral("Hello Ravi Kumar,\n\nHere is your credit note "
                                               "INV/25-26/0007 for 1,180.5.\n\nThank you,\n"
                                               "Test Traders"));
}

TEST_F(ShareActions, EmailWritesAPrivatePdfThenOpensTheDraft)
{
    // The slash shows up three ways: a hyphen in the file name, %2F in the subject, and unchanged
    // inside the PDF.
    document.invoice.invoiceNumber = QStringLiteral("INV/7");
    document.party->email = QStringLiteral("ravi@example.com");
    const ShareOutcome outcome = run(ShareAction::Email);
    const QString path = QDir(invoiceShareFolder()).filePath(QStringLiteral("INV-7.pdf"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.message,
              QStringLiteral("Email opened. Attach the PDF manually from: ") + path);
    ASSERT_EQ(launcher.opened().size(), 1);
    const QByteArray link = launcher.opened().front().toEncoded();
    EXPECT_TRUE(link.startsWith("mailto:ravi@example.com?subject=Invoice%20INV%2F7&body=Hello"));

    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(invoiceShareFolder()).constData(), &info), 0);
    // The mask keeps the permission bits and drops the file type. The folder and the file are open
    // to their owner alone, since a bill holds a customer's details.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfText(file.readAll()).contains(QStringLiteral("No: INV/7")));

    // A second e-mail replaces the file; a launcher that fails still leaves the PDF.
    launcher.setOpens(false);
    EXPECT_EQ(run(ShareAction::Email).message, QStringLiteral("Couldn't open email."));
    EXPECT_TRUE(QFile::exists(path));
    // The file name comes from the invoice number, so the second run overwrites the first PDF and
    // adds no other.
    EXPECT_EQ(QDir(invoiceShareFolder()).entryList(QDir::Files),
              QStringList{QStringLiteral("INV-7.pdf")});
}

TEST_F(ShareActions, APdfThatCannotBeWrittenEndsTheEmailWithItsReason)
{
    // Someone else's file where the private folder belongs.
    QFile blocker(invoiceShareFolder());
    // Opening for writing creates an empty file at the folder's path, so the folder can't be made
    // there.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ShareOutcome outcome = run(ShareAction::Email);
    EXPECT_FALSE(outcome.ok);
    ASSERT_TRUE(outcome.message);
    EXPECT_TRUE(outcome.message->startsWith(QStringLiteral("Could not save the PDF: ")))
        << outcome.message->toStdString();
    // The PDF is written before the draft is opened, so a failed write means that no mail window
    // appears.
    EXPECT_TRUE(launcher.opened().isEmpty());
}

TEST(PrivateFile, NeverFollowsALinkLeftInItsPlace)
{
    TempAppFolder folder;
    const QString outside = folder.filePath(QStringLiteral("victim.txt"));
    QFile victim(outside);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    const QString privateFolder = folder.filePath(QStringLiteral("outgoing"));
    // The folder is made beforehand and set to 0755, so the later check shows that
    // writePrivateFile narrows a folder that already exists.
    ASSERT_TRUE(QDir().mkpath(privateFolder));
    ::chmod(QFile::encodeName(privateFolder).constData(), 0755);
    // A plain open for writing would follow this link and overwrite victim.txt.
    ASSERT_TRUE(QFile::link(outside, QDir(privateFolder).filePath(QStringLiteral("INV-1.pdf"))));

    const QString written = writePrivateFile(privateFolder, QStringLiteral("INV-1.pdf"), "%PDF");
    // The link itself must have been replaced by a regular file that holds the new bytes.
    EXPECT_FALSE(QFileInfo(written).isSymLink());
    QFile result(written);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("%PDF"));
    // The outside file must still have its first content, which shows that the write did not go
    // through the link.
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("keep me"));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(privateFolder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder that is itself a link is refused.
    const QString linked = folder.filePath(QStringLiteral("linked"));
    // The link leads to a real, existing folder, so the refusal comes from the link itself.
    ASSERT_TRUE(QFile::link(folder.path(), linked));
    EXPECT_THROW(writePrivateFile(linked, QStringLiteral("x.pdf"), "%PDF"), FileOperationError);
}

TEST(SendWhatsAppToParty, OpensTheChatWithoutAMessage)
{
    FakeUrlLauncher launcher;
    FakeClipboard clipboard;
    InvoiceShareService service(launcher, clipboard);
    EXPECT_TRUE(sendWhatsAppToParty(service, printingParty()).ok);
    ASSERT_EQ(launcher.opened().size(), 1);
    // The party's ten-digit number gets 91 in front, and with no message the link has no text
    // parameter.
    EXPECT_EQ(launcher.opened().front(), QUrl(QStringLiteral("https://wa.me/919876543210")));
}

} // namespace
} // namespace tarsin
