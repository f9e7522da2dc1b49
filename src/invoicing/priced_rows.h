/*
 * Builds the rows to store for a priced bill by joining two lists by position: the drafts give the
 * entered values, the GST result gives the computed amounts. Both templates accept a row type that
 * has the fields assigned here. No tax is calculated in these loops; the rates pass through the
 * pricing and the rest is copied, apart from the discount's sign and the charge order.
 */
#pragma once

#include "invoicing/bill_pricing.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarsin {

// The stored line and charge rows of a priced bill. Bills and pre-sale documents keep the same
// columns in their own tables, so one fill serves both change-set types; a return stores its
// discounts with the kind's sign (1 for everything else).
template <typename LineRow>
std::vector<LineRow> pricedLineRows(const BillPricing &pricing,
                                    const std::vector<InvoiceLineDraft> &lines,
                                    const GstResult &gst, int discountSign = 1)
{
    std::vector<LineRow> rows;
    rows.reserve(lines.size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const InvoiceLineDraft &source = lines[j];
        // Matched by index alone: gst must come from these same lines in the same order and hold
        // at least as many entries, because operator[] does not check the range.
        const GstLineResult &figures = gst.lines[j];
        LineRow line;
        line.itemId = source.itemId;
        line.description = source.description;
        line.hsnCode = source.hsnCode;
        line.quantityMilli = source.quantityMilli;
        line.unit = source.unit;
        line.baseQuantityMilli = source.baseQuantityMilli;
        line.ratePaise = source.ratePaise;
        // Only the discount takes the sign here: 500 paise with sign -1 is stored as -500, while
        // the quantities and GST figures are copied as they come.
        line.discountPaise = discountSign * source.discountPaise;
        line.taxRateBps = pricing.taxRate(source.taxRateBps);
        line.cessRateBps = pricing.taxRate(source.cessRateBps);
        line.priceIsInclusive = source.priceIsInclusive;
        line.taxablePaise = figures.taxablePaise;
        line.cgstPaise = figures.cgstPaise;
        line.sgstPaise = figures.sgstPaise;
        line.igstPaise = figures.igstPaise;
        line.cessPaise = figures.cessPaise;
        line.lineTotalPaise = figures.lineTotalPaise;
        rows.push_back(std::move(line));
    }
    return rows;
}

template <typename ChargeRow>
std::vector<ChargeRow> pricedChargeRows(const BillPricing &pricing,
                                        const std::vector<InvoiceChargeDraft> &charges,
                                        const GstResult &gst)
{
    std::vector<ChargeRow> rows;
    rows.reserve(charges.size());
    for (std::size_t j = 0; j < charges.size(); ++j) {
        const InvoiceChargeDraft &source = charges[j];
        const GstChargeResult &figures = gst.charges[j];
        ChargeRow charge;
        charge.label = source.label;
        charge.amountPaise = source.amountPaise;
        charge.taxRateBps = pricing.taxRate(source.taxRateBps);
        charge.priceIsInclusive = source.priceIsInclusive;
        charge.taxablePaise = figures.taxablePaise;
        charge.cgstPaise = figures.cgstPaise;
        charge.sgstPaise = figures.sgstPaise;
        charge.igstPaise = figures.igstPaise;
        // The position in the draft list becomes the stored order, counted from 0, so the third
        // charge gets 2.
        charge.sortOrder = static_cast<std::int64_t>(j);
        charge.sacCode = source.sacCode;
        rows.push_back(std::move(charge));
    }
    return rows;
}

} // namespace tarsin
