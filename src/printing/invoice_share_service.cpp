/*
 * Composes the text that goes with an invoice and passes it on by WhatsApp, e-mail or the
 * clipboard. runShareAction is the way in for an invoice: it builds the message and link, for
 * e-mail also writes the PDF, and then calls the service. The service opens links through launch
 * or sets the clipboard, and reports most results as a ShareOutcome whose message is ready for
 * display. openSms gives a plain bool, so wording the result is left to its caller.
 */
#include "printing/invoice_share_service.h"

#include "platform/clipboard.h"
#include "platform/private_file.h"
#include "platform/url_launcher.h"
#include "printing/invoice_pdf.h"
#include "printing/share_links.h"
#include "printing/upi_payment_link.h"
#include "shared/app_support_directory.h"
#include "shared/money_format.h"
#include "shared/user_facing_error.h"

#include <QDir>
#include <QUrl>

namespace tarsin {

namespace {

bool launch(UrlLauncher &launcher, const QString &link)
{
    // Strict parsing makes a malformed link invalid, and && then keeps it from reaching the
    // launcher.
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && launcher.openExternal(url);
}

} // namespace

// Both are kept by reference and must outlive the service.
InvoiceShareService::InvoiceShareService(UrlLauncher &launcher, Clipboard &clipboard)
    : m_launcher(launcher)
    , m_clipboard(clipboard)
{
}

ShareOutcome InvoiceShareService::openWhatsApp(const std::optional<QString> &link)
{
    if (!link)
        return {false, QStringLiteral("This party has no valid phone number \u2014 add one to send "
                                      "on WhatsApp.")};
    if (!launch(m_launcher, *link))
        return {false, QStringLiteral("Couldn't open WhatsApp.")};
    return {true, std::nullopt};
}

ShareOutcome InvoiceShareService::copyMessage(const QString &message)
{
    m_clipboard.setText(message);
    return {true, QStringLiteral("Message copied.")};
}

ShareOutcome InvoiceShareService::openEmail(const QString &mailtoLink, const QString &pdfPath)
{
    if (!launch(m_launcher, mailtoLink))
        return {false, QStringLiteral("Couldn't open email.")};
    // The link carries no attachment, so the message has to name the file for the user to attach.
    return {true, QStringLiteral("Email opened. Attach the PDF manually from: ") + pdfPath};
}

bool InvoiceShareService::openSms(const QString &smsLink)
{
    return launch(m_launcher, smsLink);
}

QString invoiceShareMessage(const InvoiceDocument &document)
{
    const Invoice &invoice = document.invoice;
    // Made positive for the wording only: -45000 paise is written as 45000, while the stored total
    // keeps its sign.
    const std::int64_t total = invoice.totalPaise < 0 ? -invoice.totalPaise : invoice.totalPaise;
    if (invoice.invoiceType == QLatin1StringView("purchase")) {
        // Our record of the supplier's bill: it thanks them and asks for nothing.
        const QString name = document.party ? document.party->name.trimmed() : QString();
        // The supplier knows the bill by their own number; ours takes its place when theirs is
        // absent or blank.
        const QString number = invoice.supplierBillNumber.value_or(QString()).trimmed();
        return QStringLiteral("Hello") + (name.isEmpty() ? QString() : QLatin1Char(' ') + name) +
               QStringLiteral(",\n\nWe have recorded your bill ") +
               (number.isEmpty() ? invoice.invoiceNumber : number) + QStringLiteral(" for ") +
               formatPrintedMoney(total) + QStringLiteral(".\n\nThank you,\n") +
               document.company.name;
    }
    QString name = QStringLiteral("your bill");
    if (invoice.invoiceType == QLatin1StringView("sales_return"))
        name = QStringLiteral("your credit note");
    else if (invoice.invoiceType == QLatin1StringView("purchase_return"))
        name = QStringLiteral("our debit note");
    // A bill part paid says what is left to pay.
    std::optional<QString> balanceDue;
    // Worked from the signed total, not the positive one above. A sale of 100000 paise with 40000
    // paid leaves 60000 due; unpaid, fully paid and overpaid bills get no balance, nor does any
    // other type.
    const std::int64_t due = invoice.totalPaise - invoice.paidPaise;
    if (invoice.invoiceType == QLatin1StringView("sales") && invoice.paidPaise > 0 && due > 0)
        balanceDue = formatPrintedMoney(due);
    return composeShareMessage(
        formatPrintedMoney(total), invoice.invoiceNumber,
        document.party ? std::optional<QString>(document.party->name) : std::nullopt,
        document.company.name, invoiceUpiLink(document.company, invoice), name, balanceDue);
}

QString invoiceKindLabel(const QString &invoiceType)
{
    if (invoiceType == QLatin1StringView("sales_return"))
        return QStringLiteral("Credit note");
    if (invoiceType == QLatin1StringView("purchase_return"))
        return QStringLiteral("Debit note");
    if (invoiceType == QLatin1StringView("purchase"))
        return QStringLiteral("Purchase bill");
    return QStringLiteral("Invoice");
}

QString invoiceShareFolder()
{
    // filePath only joins the names; it does not create the folder.
    return QDir(ensureAppSupportDirectory()).filePath(QStringLiteral("outgoing"));
}

ShareOutcome runShareAction(ShareAction action, InvoiceShareService &service,
                            const InvoiceDocument &document, const InvoiceFonts *fonts,
                            InvoicePrintFormat format, const QString &folder)
{
    const std::optional<Party> &party = document.party;
    switch (action) {
    case ShareAction::Whatsapp: {
        // When no phone comes back, openWhatsApp gets an empty link and answers with its
        // missing-number message.
        const auto phone = toWhatsAppPhone(party ? party->phone : std::nullopt);
        return service.openWhatsApp(phone ? whatsAppChatLink(invoiceShareMessage(document), *phone)
                                          : std::nullopt);
    }
    case ShareAction::Copy:
        return service.copyMessage(invoiceShareMessage(document));
    case ShareAction::Email:
        break;
    }
    QString path;
    // Building and writing share one try, so a failure in either is reported and no mail program
    // opens. Only std::exception and types derived from it are caught.
    try {
        // Default options give one copy in the company's theme and accent; picks made in a preview
        // do not reach this call, apart from the format passed in.
        const QByteArray pdf = buildInvoicePdf(document, fonts, format);
        path = writePrivateFile(
            folder, shareFileName(document.invoice.invoiceNumber, QStringLiteral("pdf")), pdf);
    } catch (const std::exception &failure) {
        return {false, QStringLiteral("Could not save the PDF: ") + failureMessage(failure)};
    }
    const QString link = mailtoLink(invoiceShareMessage(document),
                                    invoiceKindLabel(document.invoice.invoiceType) +
                                        QLatin1Char(' ') + document.invoice.invoiceNumber,
                                    party ? party->email : std::nullopt);
    // The PDF stays in the folder after this, whether or not the mail program opened.
    return service.openEmail(link, path);
}

ShareOutcome sendWhatsAppToParty(InvoiceShareService &service, const Party &party)
{
    const auto phone = toWhatsAppPhone(party.phone);
    return service.openWhatsApp(phone ? whatsAppChatLink(QString(), *phone) : std::nullopt);
}

} // namespace tarsin
