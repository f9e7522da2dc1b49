#pragma once

#include "reports/gst_queries.h"
#include "reports/report_model.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tarsin {

// The "fp" of the file: MMyyyy of the IST month holding the period's last instant.
QString gstr1ReturnPeriod(const ReportFilters &filters);

// True when the period is exactly one IST calendar month, the only period a return covers.
bool isGstr1ReturnMonth(const ReportFilters &filters);

// True for a GSTIN of the form 29ABCDE1234F1Z5.
bool isValidGstin(const QString &gstin);
// True for a place-of-supply code the portal knows: 01 to 38, or 97.
bool isValidStateCode(const QString &code);
// The portal's unit code for one of the program's unit words; "OTH" for an unknown word.
QString portalUnitCode(const QString &unit);

// Bills stored before CGST and SGST were each worked out on their own, whose items the file
// writes with equal heads (half the rate on the item's taxable value each), and what that
// moves against the books (the file's CGST + SGST less the stored figures).
struct Gstr1EqualHeads
{
    std::int64_t bills = 0;
    std::int64_t differencePaise = 0;
};

// The GSTR-1 return file in the portal's layout. Fails with a message for the user when the
// data cannot be filed (a GSTIN or state code the portal refuses, a bill number over 16
// characters or with characters other than letters, digits, "/" and "-", a line without an
// HSN code or with one not 4, 6 or 8 digits); the message names the first such bills.
nlohmann::ordered_json buildGstr1Json(const std::vector<DocumentSeriesRow> &documents,
                                      const QString &returnPeriod, const QString &companyGstin,
                                      const std::vector<Gstr1Invoice> &invoices,
                                      const QString &companyStateCode,
                                      Gstr1EqualHeads *equalHeads = nullptr);
// What the saved message adds about such bills; empty when there were none.
QString gstr1EqualHeadsNote(const Gstr1EqualHeads &equalHeads);

// The file's compact bytes; fails with a message for the user when they pass the 5 MB the
// portal takes in one upload.
QByteArray gstr1FileBytes(const nlohmann::ordered_json &file);

// The "GSTR-1 JSON" export of the GSTR-1 table on screen: its snapshot written compactly as
// "GSTR1_<gstin>_<fp>.json"; nothing without a snapshot or company profile.
QFuture<std::optional<ReportFile>> exportGstr1Json(AppDatabase &db, const ReportTable &table,
                                                   const ReportFilters &filters);

} // namespace tarsin
