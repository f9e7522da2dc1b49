#pragma once

#include "shared/gst_heads.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

// The read-only queries behind the GST reports, the GSTR-1 file and the Tally file. Periods
// are half-open [from, to) in UTC milliseconds; only live rows count; returns are added with
// their stored negative amounts, so every sum is net of them.

struct Gstr1Line
{
    std::int64_t taxRateBps = 0;
    std::int64_t taxablePaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;
    std::int64_t cessPaise = 0;
    std::int64_t cessRateBps = 0;
    // The line's HSN code as stored (may be empty), and its quantity in the item's base unit
    // (the line's own unit for a line without an item), as the HSN summary counts it.
    QString hsnCode;
    QString baseUnit;
    std::int64_t baseQuantityMilli = 0;
};

struct Gstr1Charge
{
    std::int64_t taxRateBps = 0;
    std::int64_t taxablePaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;
};

// One bill of the period with its live lines and charges. The sales kinds feed the GSTR-1
// file; the Tally file reads the purchase kinds the same way.
struct Gstr1Invoice
{
    std::int64_t invoiceId = 0;
    QString invoiceNumber;
    std::int64_t invoiceDate = 0;
    std::optional<QString> partyGstin; // null without a party or without a GSTIN
    std::optional<std::int64_t> partyId;
    QString partyName; // empty without a party
    std::int64_t totalPaise = 0;
    std::optional<QString> placeOfSupplyStateCode;
    QString invoiceType;
    std::vector<Gstr1Line> lines;
    std::vector<Gstr1Charge> charges;
    // For a credit note saved against an invoice ("Against invoice …"): that invoice's total
    // and date, which decide whether the note amends a large (b2cl) invoice.
    std::optional<std::int64_t> againstTotalPaise;
    std::optional<std::int64_t> againstDate;

    bool hasPartyGstin() const { return partyGstin && !partyGstin->isEmpty(); }
    bool isReturn() const
    {
        return invoiceType == QLatin1StringView("sales_return") ||
               invoiceType == QLatin1StringView("purchase_return");
    }
};

struct CategoryRateRow
{
    QString category; // "b2b", "b2c" or "cn"
    std::int64_t rateBps = 0;
    std::int64_t taxablePaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;
    std::int64_t cessPaise = 0;
};

struct HsnRow
{
    QString hsn; // "—" when the lines had none
    std::int64_t rateBps = 0;
    QString baseUnit;
    std::int64_t quantityMilli = 0;
    std::int64_t taxablePaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;
    std::int64_t cessPaise = 0;
};

struct DocumentSeriesRow
{
    QString docType;            // "invoice" or "credit_note"
    QString series;             // one capital letter, or empty for the default series
    std::int64_t count = 0;     // every number issued, deleted ones included
    std::int64_t cancelled = 0; // the deleted (in the bin or purged) among them
    QString firstNumber;
    QString lastNumber;
};

struct RateTaxRow
{
    std::int64_t rateBps = 0;
    std::int64_t taxablePaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;
};

// The claimable input tax of the expenses of one rate, split as a bill line's is.
struct ItcExpenseRow
{
    std::int64_t rateBps = 0;
    std::int64_t taxablePaise = 0;
    std::int64_t gstPaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;
};

// SQL true when the column holds a GSTIN of the valid form. Input tax is claimed only on a
// bill of a supplier, or an expense of a vendor, that carries one.
QString validGstinSql(const QString &column);
// The shop's state code as the profile stores it; empty without a profile.
QString companyStateCodeOf(Connection &c);
// The input tax an expense can claim: nothing unless it is claimed, has a rate and names a
// valid vendor GSTIN; then its amount split as a bill line of an inclusive price is, IGST
// when the vendor's GSTIN names another state than the shop's.
GstHeadSplit claimableExpenseTax(std::int64_t amountPaise, bool itcClaimed, std::int64_t rateBps,
                                 const std::optional<QString> &vendorGstin,
                                 const QString &companyStateCode);

// The live bills of those types in the period that have a live line, ascending invoice id,
// each handed over whole as soon as it is read (the Tally file streams them this way).
void forEachGstBill(Connection &c, std::int64_t from, std::int64_t to, const QStringList &types,
                    const std::function<void(Gstr1Invoice &)> &bill);
// Live sales and sales returns of the period that have a live line, ascending invoice id.
std::vector<Gstr1Invoice> gstr1Invoices(Connection &c, std::int64_t from, std::int64_t to);
// The same for any invoice types (the Tally file reads purchases and debit notes this way).
std::vector<Gstr1Invoice> gstInvoicesOfTypes(Connection &c, std::int64_t from, std::int64_t to,
                                             const QStringList &types);
std::vector<CategoryRateRow> outwardSuppliesByCategory(Connection &c, std::int64_t from,
                                                       std::int64_t to);
std::vector<HsnRow> hsnSummary(Connection &c, std::int64_t from, std::int64_t to);
std::vector<DocumentSeriesRow> documentSeries(Connection &c, std::int64_t from, std::int64_t to);
std::vector<RateTaxRow> rateWiseTaxTotals(Connection &c, std::int64_t from,
                                          const QStringList &types, std::int64_t to);
// The same over the purchase side, counting only the bills whose supplier has a valid GSTIN:
// the input tax the shop can claim.
std::vector<RateTaxRow> claimableInputTaxByRate(Connection &c, std::int64_t from, std::int64_t to);
std::vector<ItcExpenseRow> itcExpensesByRate(Connection &c, std::int64_t from, std::int64_t to);

// The series letter of a document number: the second-to-last "/" piece when there are at
// least three pieces and it is one capital letter; else the empty text.
QString documentSeriesLetter(const QString &number);
// Document numbers by the numeric value of their last "/" piece, then as text, so that
// INV/10000 follows INV/9999.
bool documentNumberLess(const QString &a, const QString &b);

} // namespace tarsin
