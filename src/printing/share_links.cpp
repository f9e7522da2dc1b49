#include "printing/share_links.h"

#include <QStringList>

namespace tarsin {

namespace {

// The messaging service's click-to-chat base; the number follows it directly.
constexpr auto kChatBase = "https://wa.me/";

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("-_.!~*'()").contains(c);
}

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

} // namespace

QString encodeUriComponent(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString encoded;
    for (const char byte : text.toUtf8()) {
        if (isUnreserved(byte)) {
            encoded.append(QLatin1Char(byte));
            continue;
        }
        const auto value = static_cast<unsigned char>(byte);
        encoded.append(QLatin1Char('%'));
        encoded.append(QLatin1Char(hex[value >> 4]));
        encoded.append(QLatin1Char(hex[value & 0xF]));
    }
    return encoded;
}

std::optional<QString> toWhatsAppPhone(const std::optional<QString> &phone)
{
    if (!phone)
        return std::nullopt;
    const QString trimmed = phone->trimmed();
    const bool international = trimmed.startsWith(QLatin1Char('+'));
    QString digits = digitsOf(trimmed);
    if (digits.isEmpty())
        return std::nullopt;
    if ((international || digits.size() == 12) && digits.startsWith(QLatin1String("91")))
        digits.remove(0, 2);
    else if (digits.size() == 11 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() != 10 || digits[0] < u'6' || digits[0] > u'9')
        return std::nullopt;
    return QStringLiteral("91") + digits;
}

std::optional<QString> whatsAppChatLink(const QString &message, const QString &phone)
{
    if (phone.isEmpty())
        return std::nullopt;
    QString link = QLatin1String(kChatBase) + phone;
    if (!message.isEmpty())
        link += QStringLiteral("?text=") + encodeUriComponent(message);
    return link;
}

QString composeShareMessage(const QString &amountText, const QString &invoiceNumber,
                            const std::optional<QString> &partyName, const QString &shopName,
                            const std::optional<QString> &paymentLink, const QString &documentName,
                            const std::optional<QString> &balanceDueText)
{
    const QString name = partyName.value_or(QString()).trimmed();
    const QString link = paymentLink.value_or(QString()).trimmed();
    QStringList lines;
    lines << QStringLiteral("Hello") + (name.isEmpty() ? QString() : QLatin1Char(' ') + name) +
                 QLatin1Char(',');
    lines << QString();
    lines << QStringLiteral("Here is ") + documentName + QLatin1Char(' ') + invoiceNumber +
                 QStringLiteral(" for ") + amountText + QLatin1Char('.');
    if (balanceDueText)
        lines << QStringLiteral("Balance due: ") + *balanceDueText + QLatin1Char('.');
    if (!link.isEmpty())
        lines << QString() << QStringLiteral("Pay here: ") + link;
    lines << QString() << QStringLiteral("Thank you,\n") + shopName;
    return lines.join(QLatin1Char('\n'));
}

QString mailtoLink(const QString &body, const QString &subject,
                   const std::optional<QString> &address)
{
    const QString to = encodeUriComponent(address.value_or(QString()).trimmed())
                           .replace(QStringLiteral("%40"), QStringLiteral("@"));
    return QStringLiteral("mailto:") + to + QStringLiteral("?subject=") +
           encodeUriComponent(subject) + QStringLiteral("&body=") + encodeUriComponent(body);
}

QString smsLink(const QString &message, const QString &phone)
{
    const QString trimmed = phone.trimmed();
    const QString number =
        (trimmed.startsWith(QLatin1Char('+')) ? QStringLiteral("+") : QString()) +
        digitsOf(trimmed);
    return QStringLiteral("sms:") + number + QStringLiteral("?body=") + encodeUriComponent(message);
}

QString shareFileName(const QString &invoiceNumber, const QString &extension)
{
    QString name = invoiceNumber;
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return name + QLatin1Char('.') + extension;
}

} // namespace tarsin
