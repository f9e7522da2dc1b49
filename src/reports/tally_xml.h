#pragma once

#include "reports/report_model.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

// One ledger entry. A debit is written deemed-positive with a negative amount, a credit
// with a positive one, so that every voucher's amounts add up to zero.
struct TallyVoucherEntry
{
    QString ledgerName;
    std::int64_t amountPaise = 0; // never negative
    bool isDebit = false;
};

struct TallyVoucher
{
    std::int64_t date = 0;
    QString number;
    QString voucherType; // "Sales", "Credit Note", "Purchase", "Debit Note", "Payment"
    QString partyLedger; // empty for expenses
    std::vector<TallyVoucherEntry> entries;
};

// A ledger master under one of Tally's predefined groups.
struct TallyLedger
{
    QString name;
    QString parent;
    bool isParty = false;
    QString gstin;
    QString dutyHead; // "Central Tax" and the like, for tax ledgers
};

struct TallyStockItem
{
    QString name;
    QString unit; // "pcs" when the item has none
    QString hsnCode;
};

// Everything one file holds: masters for every ledger and unit the file names, then vouchers.
struct TallyExport
{
    std::vector<QString> units;
    std::vector<TallyLedger> ledgers;
    std::vector<TallyStockItem> stockItems;
    std::vector<TallyVoucher> vouchers;
};

// The sales, credit notes, purchases, debit notes and expenses of [from, to).
TallyExport buildTallyExport(Connection &c, std::int64_t fromMillis, std::int64_t toMillis);
// One import envelope: masters first, then vouchers.
QString tallyExportXml(const TallyExport &model);

// YYYYMMDD of the IST date.
QString formatTallyDate(std::int64_t utcMillis);
// "Cash" for cash (and any unknown method), "Bank" for bank, cheque, card and upi.
QString tallyPaymentLedger(const QString &method);
// "Output CGST @9%": the one name of a tax ledger, for the vouchers and the masters alike.
// The rate is that of the tax head itself (half the GST rate for CGST and SGST).
QString tallyTaxLedgerName(bool output, const QString &head, std::int64_t headRateBps);
// &, <, >, " and ' as entities; characters XML cannot hold are dropped.
QString tallyEscape(const QString &text);

// The "Tally XML" export of the Summary table on screen, for that table's period.
QFuture<std::optional<ReportFile>> exportTallyXml(AppDatabase &db, const ReportTable &table,
                                                  const ReportFilters &filters);

} // namespace tarsin
