#pragma once

#include "printing/invoice_document.h"
#include "printing/invoice_print_options.h"

#include <QString>

#include <optional>

namespace tarsin {

class Clipboard;
class UrlLauncher;
struct InvoiceFonts;

// How one share action ended; a message, when there is one, is shown to the user.
struct ShareOutcome
{
    bool ok = false;
    std::optional<QString> message;
};

// The share menu's actions, in menu order.
enum class ShareAction { Whatsapp, Copy, Email };

// Sends invoices and reminders out through the system's link handler and clipboard.
class InvoiceShareService final
{
public:
    InvoiceShareService(UrlLauncher &launcher, Clipboard &clipboard);

    // Nothing to open means the party has no usable mobile number.
    ShareOutcome openWhatsApp(const std::optional<QString> &link);
    ShareOutcome copyMessage(const QString &message);
    ShareOutcome openEmail(const QString &mailtoLink, const QString &pdfPath);
    // "sms:" link; whether an application took it.
    bool openSms(const QString &smsLink);

private:
    UrlLauncher &m_launcher;
    Clipboard &m_clipboard;
};

// The message of an invoice: the document named by its kind, its total made positive, its
// number, party and shop, what is still due on a part-paid sale, and its payment link (never
// on credit and debit notes).
QString invoiceShareMessage(const InvoiceDocument &document);

// "Invoice", "Credit note", "Debit note" or "Purchase bill": an e-mail's subject.
QString invoiceKindLabel(const QString &invoiceType);

// Where e-mailed PDFs wait to be attached: a folder of the application-support folder that
// only this user can read.
QString invoiceShareFolder();

// Runs one share action of the invoice. E-mail first writes the one-copy PDF of `format` (in
// the company's theme) to `folder`; a PDF that cannot be built or written ends the action
// with "Could not save the PDF: " and the reason.
ShareOutcome runShareAction(ShareAction action, InvoiceShareService &service,
                            const InvoiceDocument &document, const InvoiceFonts *fonts,
                            InvoicePrintFormat format, const QString &folder);

// The parties list's WhatsApp action: the party's chat without a message.
ShareOutcome sendWhatsAppToParty(InvoiceShareService &service, const Party &party);

} // namespace tarsin
