#pragma once

#include "reports/gst_queries.h"
#include "reports/report_model.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

// The rows of one GSTR-1 category, ascending rate. Cess is not summed.
struct CategoryRateRows
{
    std::vector<CategoryRateRow> rows;

    bool isEmpty() const { return rows.empty(); }
    std::int64_t taxable() const;
    std::int64_t cgst() const;
    std::int64_t sgst() const;
    std::int64_t igst() const;
    std::int64_t tax() const { return cgst() + sgst() + igst(); }
};

struct Gstr1Summary
{
    CategoryRateRows b2b;
    CategoryRateRows b2c;
    CategoryRateRows creditNotes;
};

// Everything the GSTR-1 file needs, gathered by the run whose table is on screen.
struct Gstr1Snapshot
{
    bool hasProfile = false;
    std::optional<QString> companyGstin;
    std::optional<QString> companyStateCode;
    bool gstEnabled = false;
    std::vector<Gstr1Invoice> invoices;
    std::vector<HsnRow> hsnRows;
    std::vector<DocumentSeriesRow> documentRows;
    Gstr1Summary summary;
};

// The period a Summary run covered: the Tally file exports exactly that period.
struct GstSummaryPeriod
{
    std::int64_t fromMillis = 0;
    std::int64_t toMillis = 0;
};

struct Gstr3bHeads
{
    std::int64_t taxablePaise = 0;
    std::int64_t igstPaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t cessPaise = 0;

    std::int64_t tax() const { return igstPaise + cgstPaise + sgstPaise + cessPaise; }
};

// What a GSTR-3B return is typed from, net of credit and debit notes.
struct Gstr3bTotals
{
    Gstr3bHeads outward;             // 3.1(a): lines and charges taxed above 0 %, and the
                                     // cess of 0 % lines
    std::int64_t nilExemptPaise = 0; // 3.1(c): the 0 % lines and charges
    Gstr3bHeads purchaseCredit;      // 4(A)(5): bills and debit notes of suppliers with a GSTIN
    Gstr3bHeads expenseCredit;       // 4(A)(5): claimed expenses of vendors with a GSTIN
};

// The tax paid by head once the credit is set off in the order the law sets: IGST credit
// against IGST, then CGST and SGST; CGST credit against CGST, then IGST; SGST credit against
// SGST, then IGST; never CGST against SGST or back; cess against cess. Credit below zero (more
// debit notes than bills) is tax to pay back; tax below zero (more credit notes than sales)
// is nothing to pay.
struct Gstr3bSetOff
{
    Gstr3bHeads cash;           // what is paid in cash, never below zero
    Gstr3bHeads carriedForward; // the credit left for the next period, never below zero
};
Gstr3bSetOff gstr3bSetOff(const Gstr3bHeads &liability, const Gstr3bHeads &credit);

struct SalesRateRow
{
    std::int64_t rate = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
};

struct PurchaseInvoiceRow
{
    std::int64_t invoiceId = 0;
    QString invoiceNumber;
    std::int64_t invoiceDate = 0;
    QString invoiceType;
    std::int64_t totalPaise = 0;
    std::optional<std::int64_t> partyId;
    QString partyName; // "—" without a party
    std::optional<QString> partyGstin;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
};

struct PurchaseRateRow
{
    std::int64_t rateBps = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
};

struct DiscountByPartyRow
{
    std::optional<std::int64_t> partyId;
    QString partyName;
    std::int64_t discountPaise = 0;
};

struct DiscountByItemRow
{
    std::optional<std::int64_t> itemId;
    QString itemName;
    std::int64_t discountPaise = 0;
};

// The company profile as the GST files read it; nothing when it is not set up.
struct GstCompany
{
    QString gstin;
    QString stateCode;
    bool gstEnabled = false;
};
std::optional<GstCompany> readGstCompany(Connection &c);

Gstr1Summary summariseGstr1Categories(const std::vector<CategoryRateRow> &rows);
ReportTable gstr1Table(const Gstr1Summary &summary, const QString &note);
// The table of one run, carrying its snapshot as the table's export data.
ReportTable buildGstr1Table(Connection &c, const ReportFilters &filters);
// The snapshot a GSTR-1 table carries, or nothing for any other table.
const Gstr1Snapshot *gstr1SnapshotOf(const ReportTable &table);

ReportTable hsnSummaryTable(const std::vector<HsnRow> &rows, const QString &note);
ReportTable docSeriesTable(const std::vector<DocumentSeriesRow> &rows, const QString &note);

Gstr3bTotals readGstr3bTotals(Connection &c, std::int64_t from, std::int64_t to);
ReportTable gstr3bTable(const Gstr3bTotals &totals, const QString &note);

std::vector<SalesRateRow> loadSalesRateRows(Connection &c, std::int64_t from, std::int64_t to);
std::int64_t countSalesInvoices(Connection &c, std::int64_t from, std::int64_t to);
ReportTable buildSalesSummaryTable(const std::vector<SalesRateRow> &rows, std::int64_t count,
                                   const QString &periodText);
// The period a Summary table was run for, or nothing for any other table.
std::optional<GstSummaryPeriod> gstSummaryPeriodOf(const ReportTable &table);

std::vector<PurchaseInvoiceRow> loadPurchaseInvoiceRows(Connection &c, std::int64_t from,
                                                        std::int64_t to);
std::vector<PurchaseRateRow> loadPurchaseRateRows(Connection &c, std::int64_t from,
                                                  std::int64_t to);
ReportTable buildGstr2Table(const std::vector<PurchaseInvoiceRow> &purchases,
                            const std::vector<PurchaseRateRow> &rates,
                            const std::vector<ItcExpenseRow> &expenses, const QString &note);

ReportTable taxReportTable(const std::vector<RateTaxRow> &output,
                           const std::vector<RateTaxRow> &purchases,
                           const std::vector<ItcExpenseRow> &expenses, const QString &note);
ReportTable taxRateTable(const std::vector<RateTaxRow> &rows, const QString &note);
std::vector<DiscountByPartyRow> discountsByParty(Connection &c, std::int64_t from, std::int64_t to);
std::vector<DiscountByItemRow> discountsByItem(Connection &c, std::int64_t from, std::int64_t to);
ReportTable discountTable(const std::vector<DiscountByPartyRow> &parties,
                          const std::vector<DiscountByItemRow> &items, const QString &note);

// The GST group: summary, gstr1, gstr3b, hsn, doc-series, gstr2; then the three tax reports.
std::vector<ReportDefinition> gstReportDefinitions();
std::vector<ReportDefinition> taxReportDefinitions();

} // namespace tarsin
