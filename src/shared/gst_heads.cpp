/*
 * Works out GST in integer paise from rates in basis points, and tells inter-state trade from
 * trade within a state. The tax functions and the inclusive split share one rounding helper, so
 * their figures round alike.
 */
#include "shared/gst_heads.h"

#include <cstdlib>

namespace tarsin {

namespace {

__extension__ using Int128GstHeads = __int128;

// value * numerator / denominator, rounded half away from zero.
std::int64_t roundedShare(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    // The product is taken in 128 bits because paise times a rate can exceed 64. Rounding works on
    // the magnitude, so a return mirrors its sale.
    const Int128GstHeads product = Int128GstHeads{value < 0 ? -value : value} * numerator;
    const auto magnitude = static_cast<std::int64_t>((product + denominator / 2) / denominator);
    return value < 0 ? -magnitude : magnitude;
}

} // namespace

std::int64_t halfRateTaxPaise(std::int64_t taxablePaise, std::int64_t rateBps)
{
    return roundedShare(taxablePaise, rateBps, 20000);
}

std::int64_t wholeRateTaxPaise(std::int64_t taxablePaise, std::int64_t rateBps)
{
    return roundedShare(taxablePaise, rateBps, 10000);
}

GstHeadSplit splitGstInclusive(std::int64_t amountPaise, std::int64_t rateBps, bool interState)
{
    GstHeadSplit split;
    if (rateBps <= 0) {
        split.taxablePaise = amountPaise;
        return split;
    }
    // 100 paise at 1800 bps divide back to 85, each half head is 7.65 rounded to 8, and the
    // taxable value ends as 84, not 85.
    const std::int64_t divided = roundedShare(amountPaise, 10000, 10000 + rateBps);
    if (interState) {
        split.igstPaise = wholeRateTaxPaise(divided, rateBps);
    } else {
        split.cgstPaise = halfRateTaxPaise(divided, rateBps);
        split.sgstPaise = split.cgstPaise;
    }
    split.taxablePaise = amountPaise - split.tax();
    return split;
}

bool isInterStateGstin(const std::optional<QString> &gstin, const QString &companyStateCode)
{
    // An unknown state on either side counts as within the state.
    if (!gstin || companyStateCode.isEmpty())
        return false;
    const QString trimmed = gstin->trimmed();
    if (trimmed.size() < 2)
        return false;
    return trimmed.left(2) != companyStateCode;
}

} // namespace tarsin
