#pragma once

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

class AppDatabase;

// The writes that onboarding and the settings pages make to the company profile. Each
// change set holds exactly the columns of its operation; the others keep their values.
class CompanyRepository final
{
public:
    explicit CompanyRepository(AppDatabase &db)
        : m_db(db)
    {
    }

    // The row's id. The texts are written as given (the screens trim them).
    QFuture<std::int64_t> createCompanyProfile(QString name, QString gstin, bool gstEnabled,
                                               QString stateCode, QString address, QString phone,
                                               QString email, QString invoicePrefix,
                                               QString invoicePrintFormat);
    QFuture<bool> updateBusinessProfile(QString name, QString gstin, bool gstEnabled,
                                        QString stateCode, QString address, QString phone,
                                        QString email, QString invoicePrefix);
    QFuture<bool> setDefaultPrintFormat(QString formatCode);
    QFuture<bool> setInvoiceStyle(QString theme, std::optional<QString> accent);
    // Trims the two texts and stores NULL for one that is empty.
    QFuture<bool> setPrintOptions(QString terms, QString footerNote, bool showReceivedBalance,
                                  bool showSignatoryBlock, bool showAmountInWords, bool showLogo,
                                  bool showShippingAddress);
    QFuture<bool> setUpiSettings(QString upiId, QString payeeName, bool showUpiQr);

private:
    AppDatabase &m_db;
};

} // namespace tarsin
