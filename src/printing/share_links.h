#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// The texts and links that send an invoice or a reminder out of the program.

// UTF-8 percent-encoding of a URI component: letters, digits and - _ . ! ~ * ' ( ) stay,
// a space is %20, everything else %XX.
QString encodeUriComponent(const QString &text);

// An Indian mobile number as "91" and its ten digits, from the ways shops write it (+91,
// 0 or 91 in front, spaces, dashes); nothing for a landline, a foreign number or no digits.
std::optional<QString> toWhatsAppPhone(const std::optional<QString> &phone);

// The messaging service's click-to-chat address for the number, with the message as its
// text when there is one; nothing without a number.
std::optional<QString> whatsAppChatLink(const QString &message, const QString &phone);

// "Hello <party>," ... "Here is <document> <number> for <amount>." ... "Balance due: <due>"
// ... "Pay here: <link>" ... "Thank you," and the shop's name. The document is named by its
// kind ("your bill", "your credit note", "our debit note").
QString composeShareMessage(const QString &amountText, const QString &invoiceNumber,
                            const std::optional<QString> &partyName, const QString &shopName,
                            const std::optional<QString> &paymentLink,
                            const QString &documentName = QStringLiteral("your bill"),
                            const std::optional<QString> &balanceDueText = std::nullopt);

// A draft e-mail. The address is encoded like the subject and body (its "@" kept), so a
// stored address cannot add recipients or parameters of its own ("?bcc=", "&attach=").
QString mailtoLink(const QString &body, const QString &subject,
                   const std::optional<QString> &address);

// The phone's digits (and a leading "+") only, so a stored number cannot add parameters.
QString smsLink(const QString &message, const QString &phone);

// The invoice number with every "/" (and "\") made "-", then "." and the extension.
QString shareFileName(const QString &invoiceNumber, const QString &extension);

} // namespace tarsin
