#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

// The payment state of a listed bill; any stored text but these three reads as unpaid.
enum class BillStatus : std::uint8_t { Unpaid, Partial, Paid, Draft };

// "unpaid", "partial", "paid", "draft".
QString billStatusText(BillStatus status);
// "Unpaid", "Partial", "Paid", "Draft".
QString billStatusLabel(BillStatus status);
BillStatus billStatusFromText(const QString &text);
// The stored text's status; nothing for a text that is none of them.
std::optional<BillStatus> billStatusOfText(QByteArrayView text);
// The label of a stored status text ("partial" → "Partial"); an unknown text as it stands.
QString billStatusTextLabel(QByteArrayView text);

// One row of the sales or the purchases list: only what the list shows and searches.
struct BillListRow
{
    std::int64_t id = 0;
    std::int64_t invoiceDate = 0;
    std::int64_t subtotalPaise = 0;
    std::int64_t taxPaise = 0; // CGST + SGST + IGST; cess is not part of it
    std::int64_t totalPaise = 0;
    std::int64_t paidPaise = 0;
    std::optional<std::int64_t> partyId;
    QString invoiceNumber;
    QString partyName;          // the live party's name; empty without a party or a live one
    QString supplierBillNumber; // purchases only; empty when none
    BillStatus status = BillStatus::Unpaid;
    bool isReturn = false; // credit note (sales) or debit note (purchases)

    std::int64_t balancePaise() const { return totalPaise - paidPaise; }
};

// Which side of the books a list shows.
enum class BillSide { Sales, Purchases };

// The live bills of one side (sales invoices and credit notes, or purchase bills and debit
// notes), latest date first, then newest id; only the first `limit` of them when given.
std::vector<BillListRow> readBillList(Connection &connection, BillSide side,
                                      std::optional<int> limit = std::nullopt);

enum class BillStatusFilter { All, Unpaid, Partial, Paid };

// The status chip and the search text (trimmed, lower-cased) of a list. Unpaid keeps drafts
// too. On the sales side a credit note passes only All; debit notes take part like bills. The
// search looks in the number, the supplier's bill number and the live party's name, never in
// the display texts "Walk-in" or "Party #".
bool billMatchesFilter(const BillListRow &row, BillSide side, BillStatusFilter filter,
                       const QString &query);

// "Walk-in" / "No vendor" without a party; the live party's name; else "Party #" or
// "Vendor #" and the id.
QString billPartyLabel(const BillListRow &row, BillSide side);
// "—" for a return or a bill whose total is paid; else the money text of what is due.
QString billBalanceText(const BillListRow &row);
// The Status column's order: the status text, returns after every status ("zz").
QString billStatusSortKey(const BillListRow &row);

// The figures of the totals bar over the rows shown.
struct BillTotals
{
    std::int64_t count = 0;
    std::int64_t subtotalPaise = 0;
    std::int64_t taxPaise = 0;
    std::int64_t totalPaise = 0;
};
BillTotals billTotals(const std::vector<BillListRow> &rows, const std::vector<int> &shown);
// count + " invoice" / " purchase", "s" unless it is 1.
QString billCountText(std::int64_t count, BillSide side);

// The snack after a payment recorded from a list or page: number + " settled in full." when
// paid, else number + " — " + what is still due + " still due.".
QString paymentOutcomeText(const QString &invoiceNumber, const QString &status,
                           std::int64_t totalPaise, std::int64_t paidPaise);

} // namespace tarsin
