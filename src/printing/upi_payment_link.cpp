#include "printing/upi_payment_link.h"

#include "database/tables/invoice_tables.h"
#include "database/tables/party_tables.h"
#include "shared/validators.h"

#include <QStringList>
#include <QUrl>

namespace tarsin {

namespace {
// RFC 3986 unreserved characters stay, everything else is %XX of its UTF-8 bytes; a space is
// "%20", never "+", which some payment apps would show as it stands.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

QString paiseToRupeeText(std::int64_t paise)
{
    const std::uint64_t magnitude =
        paise < 0 ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
    const QString text = QString::number(magnitude / 100) + QLatin1Char('.') +
                         QString::number(magnitude % 100).rightJustified(2, u'0');
    return paise < 0 ? QString(QLatin1Char('-') + text) : text;
}

std::optional<QString> buildUpiPayUri(std::int64_t amountPaise, const QString &payeeName,
                                      const QString &note,
                                      const std::optional<QString> &payeeAddress)
{
    const QString address = payeeAddress.value_or(QString()).trimmed();
    // A valid UPI id holds only letters, digits, ".", "-", "_" and one "@": nothing that
    // needs encoding, and the "@" stays as the payment network's own links write it.
    if (address.isEmpty() || !isValidUpiId(address))
        return std::nullopt;
    QStringList parameters;
    parameters << QStringLiteral("pa=") + address << QStringLiteral("pn=") + encoded(payeeName);
    if (amountPaise >= 1)
        parameters << QStringLiteral("am=") + paiseToRupeeText(amountPaise);
    parameters << QStringLiteral("cu=INR") << QStringLiteral("tn=") + encoded(note);
    return QStringLiteral("upi://pay?") + parameters.join(QLatin1Char('&'));
}

std::optional<QString> invoiceUpiLink(const CompanyProfileData &company, const Invoice &invoice)
{
    const bool asksForPayment = invoice.invoiceType == QLatin1StringView("sales") ||
                                invoice.invoiceType == QLatin1StringView("proforma");
    if (!asksForPayment || !company.printShowUpiQr || invoice.totalPaise - invoice.paidPaise <= 0)
        return std::nullopt;
    const QString payeeName = company.upiPayeeName.value_or(QString()).trimmed();
    return buildUpiPayUri(invoice.totalPaise - invoice.paidPaise,
                          payeeName.isEmpty() ? company.name : payeeName, invoice.invoiceNumber,
                          company.upiVpa);
}

} // namespace tarsin
