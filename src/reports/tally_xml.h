#pragma once

#include "reports/report_model.h"

#include <QFuture>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

class QIODevice;

namespace tarsin {

class Connection;

// The Tally import file of the sales, credit notes, purchases, debit notes and expenses of
// [from, to): one envelope, masters for every unit, stock item and ledger the vouchers name,
// then the vouchers, whose debits are deemed positive with negative amounts so that each sums
// to zero. Every ledger name is unique: parties and expense categories are told apart by id,
// never by their names. The masters go to the device as they are read and the vouchers after
// them, held in memory up to 16 MB and in a scratch file beyond (a year's file can pass what
// memory should hold); fails with the device's error when a write fails.
void writeTallyXml(Connection &c, std::int64_t fromMillis, std::int64_t toMillis, QIODevice &out);
// The same, holding at most `vouchersInMemory` bytes of vouchers before they go to a scratch
// file (the masters are written ahead of them).
void writeTallyXml(Connection &c, std::int64_t fromMillis, std::int64_t toMillis, QIODevice &out,
                   std::size_t vouchersInMemory);
// The same file held in memory, for small periods and tests.
QByteArray tallyXml(Connection &c, std::int64_t fromMillis, std::int64_t toMillis);

// The unit as Tally is told it: the portal's code of a unit word that has one ("kg" is KGS,
// "carat" CTS), else the word; PCS for none.
QString tallyUnitName(const QString &unit);
// YYYYMMDD of the IST date.
QString formatTallyDate(std::int64_t utcMillis);
// "Cash" for cash (and any unknown method), "Bank" for bank, cheque, card and upi.
QString tallyPaymentLedger(const QString &method);
// "Output CGST @9%": the one name of a tax ledger, for the vouchers and the masters alike.
// The rate is that of the tax head itself: half the GST rate for CGST and SGST ("@0.125%"
// for the 0.25 % rate).
QString tallyTaxLedgerName(bool output, const QString &head, std::int64_t gstRateBps,
                           bool isHalfRate = false);
// &, <, >, " and ' as entities; control characters XML 1.0 does not allow are dropped.
QString tallyEscape(const QString &text);

// The "Tally XML" export of the Summary table on screen, for that table's period.
QFuture<std::optional<ReportFile>> exportTallyXml(AppDatabase &db, const ReportTable &table,
                                                  const ReportFilters &filters);

} // namespace tarsin
