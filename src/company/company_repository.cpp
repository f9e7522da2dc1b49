/*
 * Turns each save of the company profile into a change set and runs it as one transaction on the
 * database worker. The calling thread fills the change set; the job then opens a DAO over the
 * worker's connection, and the DAO's result or a thrown error comes back through the QFuture. The
 * two saves that carry a business name check it inside the job, while the settings saves share one
 * helper that writes the set as it stands.
 */
#include "company/company_repository.h"

#include "company/company_profile_dao.h"
#include "database/app_database.h"
#include "shared/single_line_text.h"
#include "shared/validators.h"

namespace tarsin {

namespace {

// The change set is moved into the job because the job runs later on the worker, when the caller's
// locals are gone. The future's bool is whatever the DAO's update returns.
QFuture<bool> updateWith(AppDatabase &db, CompanyProfileCompanion changes)
{
    return db.transaction([changes = std::move(changes)](Connection &c) {
        return CompanyProfileDao(c).updateCompanyProfile(changes);
    });
}

// Run on the worker, so a refused name reaches the caller through the future.
CompanyProfileCompanion withStoredName(CompanyProfileCompanion changes, const QString &name)
{
    // Edits its own copy: the jobs hold the captured change set as const, so the name cannot be
    // set on it in place.
    changes.name = storedName(name, QStringLiteral("Business name"));
    return changes;
}

} // namespace

QFuture<std::int64_t> CompanyRepository::createCompanyProfile(QString name, QString gstin,
                                                              bool gstEnabled, QString stateCode,
                                                              QString address, QString phone,
                                                              QString email, QString invoicePrefix,
                                                              QString invoicePrintFormat)
{
    CompanyProfileCompanion changes;
    changes.gstin = std::move(gstin);
    changes.gstEnabled = gstEnabled;
    changes.stateCode = std::move(stateCode);
    changes.address = std::move(address);
    changes.phone = std::move(phone);
    changes.email = std::move(email);
    // The prefix is the one text changed on the calling thread; the moved texts go in as given,
    // and the name waits for the worker.
    changes.invoicePrefix = toSingleLine(invoicePrefix);
    changes.invoicePrintFormat = std::move(invoicePrintFormat);
    // One transaction around the read and the write, so two saves cannot both insert.
    return m_db.transaction([changes = std::move(changes), name](Connection &c) {
        return CompanyProfileDao(c).upsertCompanyProfile(withStoredName(changes, name));
    });
}

// Differs from the create path in two ways: it updates instead of upserting, and it leaves
// invoicePrintFormat unset, so saving the business details does not undo a choice made through
// setDefaultPrintFormat.
QFuture<bool> CompanyRepository::updateBusinessProfile(QString name, QString gstin, bool gstEnabled,
                                                       QString stateCode, QString address,
                                                       QString phone, QString email,
                                                       QString invoicePrefix)
{
    CompanyProfileCompanion changes;
    changes.gstin = std::move(gstin);
    changes.gstEnabled = gstEnabled;
    changes.stateCode = std::move(stateCode);
    changes.address = std::move(address);
    changes.phone = std::move(phone);
    changes.email = std::move(email);
    changes.invoicePrefix = toSingleLine(invoicePrefix);
    return m_db.transaction([changes = std::move(changes), name](Connection &c) {
        return CompanyProfileDao(c).updateCompanyProfile(withStoredName(changes, name));
    });
}

QFuture<bool> CompanyRepository::setDefaultPrintFormat(QString formatCode)
{
    CompanyProfileCompanion changes;
    changes.invoicePrintFormat = std::move(formatCode);
    return updateWith(m_db, std::move(changes));
}

QFuture<bool> CompanyRepository::setInvoiceStyle(QString theme, std::optional<QString> accent)
{
    CompanyProfileCompanion changes;
    changes.invoiceTheme = std::move(theme);
    changes.invoiceAccentColor = std::move(accent);
    return updateWith(m_db, std::move(changes));
}

QFuture<bool> CompanyRepository::setPrintOptions(QString terms, QString footerNote,
                                                 bool showReceivedBalance, bool showSignatoryBlock,
                                                 bool showAmountInWords, bool showLogo,
                                                 bool showShippingAddress)
{
    CompanyProfileCompanion changes;
    changes.printTermsAndConditions = trimToNull(terms);
    changes.printFooterNote = trimToNull(footerNote);
    changes.printShowReceivedBalance = showReceivedBalance;
    changes.printShowSignatoryBlock = showSignatoryBlock;
    changes.printShowAmountInWords = showAmountInWords;
    changes.printShowLogo = showLogo;
    changes.printShowShippingAddress = showShippingAddress;
    return updateWith(m_db, std::move(changes));
}

QFuture<bool> CompanyRepository::setUpiSettings(QString upiId, QString payeeName, bool showUpiQr)
{
    CompanyProfileCompanion changes;
    // The texts follow the same rule as in setPrintOptions: " shop@upi " is stored as "shop@upi",
    // and a text of blanks alone becomes NULL.
    changes.upiVpa = trimToNull(upiId);
    changes.upiPayeeName = trimToNull(payeeName);
    changes.printShowUpiQr = showUpiQr;
    return updateWith(m_db, std::move(changes));
}

} // namespace tarsin
