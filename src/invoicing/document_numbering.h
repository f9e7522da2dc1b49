#pragma once

#include "database/dao_base.h"
#include "invoicing/pre_sale_doc_type.h"

#include <QSet>
#include <QString>

#include <cstdint>

namespace tarsin {

// prefix + FY label + "/" + the counter left-padded with "0" to four digits; no separator is
// added after the prefix. Longer counters keep all their digits.
QString formatDocumentNumber(const QString &prefix, const QString &fyLabel, std::int64_t counter);
// The same with a device series: prefix + FY label + "/" + series + "/" + counter.
QString formatSeriesDocumentNumber(const QString &prefix, const QString &fyLabel,
                                   const QString &series, std::int64_t counter);

// Document numbers of all nine kinds: per financial year, per series and, on a device with a
// series letter, per device series. Every call runs inside the caller's transaction (a
// savepoint when nested), so a save that fails takes its counter step back with it.
class DocumentNumbering final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    static constexpr int kMaxAttempts = 100000;

    // Advances the counter of (fy, doc_type[, series]) by one, creating it at 1.
    std::int64_t nextCounterValue(const QString &fyLabel, const QString &docType,
                                  const QString &series);
    bool invoiceNumberTaken(const QString &number, const QString &invoiceType);
    bool docNumberTaken(const QString &number, PreSaleDocType type);
    // company_profile.device_series; empty without a profile.
    QString getDeviceSeries();

    // The next number of an invoice series ("invoice", "credit_note", "purchase",
    // "debit_note") that no live invoice of its type carries. Fails with InvalidStateError
    // without a company profile or after kMaxAttempts taken numbers.
    QString nextFreeInvoiceNumber(std::int64_t dateMillis, const QString &docType);
    // The same for a pre-sale document; needs no company profile.
    QString nextFreeDocNumber(PreSaleDocType type, std::int64_t dateMillis);

    // nextFreeInvoiceNumber in a transaction of its own (a savepoint inside the caller's).
    QString allocateDocumentNumber(std::int64_t dateMillis, const QString &docType);
    QString allocateInvoiceNumber(std::int64_t dateMillis);
    QString allocateCreditNoteNumber(std::int64_t dateMillis);
    QString allocatePurchaseNumber(std::int64_t dateMillis);
    QString allocateDebitNoteNumber(std::int64_t dateMillis);

    // How many sales invoices this device numbered in the year, without advancing anything.
    std::int64_t invoiceCounterValue(const QString &fyLabel);
    // The same, of the given device series (empty: the shared counter).
    std::int64_t invoiceCounterValue(const QString &fyLabel, const QString &series);

private:
    // Where a number must not already be live: invoices of one invoice_type, or documents of
    // one doc_type.
    struct NumberOwner
    {
        bool isDocument;
        QString type;
    };
    QString nextFree(const QString &prefix, const QString &fyLabel, const QString &docType,
                     const QString &series, const NumberOwner &owner);
    bool isTaken(const NumberOwner &owner, const QString &number);
    QSet<QString> takenWithPrefix(const NumberOwner &owner, const QString &numberPrefix);
    void setCounterValue(const QString &fyLabel, const QString &docType, const QString &series,
                         std::int64_t value);
};

} // namespace tarsin
