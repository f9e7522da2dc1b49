#pragma once

#include "invoicing/invoice_kind.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

// Amounts in paise, quantities in thousandths of the unit, rates in basis points.

struct GstLineInput
{
    std::int64_t quantityMilli = 0; // >= 0
    std::int64_t ratePaise = 0;     // >= 0, price of one unit
    std::int64_t discountPaise = 0; // clamped to 0 ... the line amount
    int taxRateBps = 0;             // >= 0
    int cessRateBps = 0;            // >= 0
    bool priceIsInclusive = false;  // the rate already holds GST and cess
};

// Freight, packing and the like; a charge carries no cess.
struct GstChargeInput
{
    std::int64_t amountPaise = 0; // >= 0
    int taxRateBps = 0;           // >= 0
    bool isInclusive = false;
};

struct GstLineResult
{
    std::int64_t taxablePaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;
    std::int64_t cessPaise = 0;
    std::int64_t lineTotalPaise = 0;

    bool operator==(const GstLineResult &) const = default;
};

struct GstChargeResult
{
    std::int64_t taxablePaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;
    std::int64_t totalPaise = 0;

    bool operator==(const GstChargeResult &) const = default;
};

struct GstResult
{
    bool isInterState = false;
    std::vector<GstLineResult> lines;
    std::vector<GstChargeResult> charges;
    std::int64_t subtotalPaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;
    std::int64_t cessPaise = 0;
    std::int64_t taxTotalPaise = 0; // CGST + SGST + IGST, without cess
    std::int64_t roundOffPaise = 0;
    std::int64_t grandTotalPaise = 0;

    bool operator==(const GstResult &) const = default;
};

GstLineResult negateLineResult(const GstLineResult &line);
GstChargeResult negateChargeResult(const GstChargeResult &charge);

// The GST figures of one bill: per line and charge, the totals and the round-off to the
// rupee. Integer arithmetic only, so every machine gives the same paise.
struct GstCalculator
{
    QString companyStateCode; // may be empty
    std::optional<QString> partyStateCode;
    std::optional<QString> placeOfSupplyStateCode;
    std::vector<GstLineInput> lines;
    std::vector<GstChargeInput> charges;
    InvoiceKind kind = InvoiceKind::Sale;

    // Place of supply, else the party's state, else the company's; inter-state when that
    // differs from the company's code as text.
    bool isInterState() const;

    // Fails with InvalidArgumentError for a negative quantity, rate, charge amount or tax
    // rate, and for amounts beyond the 64-bit range; nothing is computed then.
    GstResult computeGst() const;
};

} // namespace tarsin
