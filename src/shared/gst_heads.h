#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// The tax heads of one taxed amount, in paise.
struct GstHeadSplit
{
    std::int64_t taxablePaise = 0;
    std::int64_t cgstPaise = 0;
    std::int64_t sgstPaise = 0;
    std::int64_t igstPaise = 0;

    std::int64_t tax() const { return cgstPaise + sgstPaise + igstPaise; }
    bool operator==(const GstHeadSplit &) const = default;
};

// Half the rate on the taxable value, rounded half away from zero: the CGST (and the equal
// SGST) of an intra-state amount. A negative value (a return) gives the mirror figure.
std::int64_t halfRateTaxPaise(std::int64_t taxablePaise, std::int64_t rateBps);
// The whole rate on the taxable value, rounded the same way: the IGST of an inter-state one.
std::int64_t wholeRateTaxPaise(std::int64_t taxablePaise, std::int64_t rateBps);

// An amount that holds its GST, split as a bill line with an inclusive price is: the heads
// are taken on the amount divided back, each rounded on its own, and the taxable value keeps
// what is left, so taxable + heads is exactly the amount.
GstHeadSplit splitGstInclusive(std::int64_t amountPaise, std::int64_t rateBps, bool interState);

// Inter-state when the other side's state (the first two characters of its GSTIN) is known
// and differs from the shop's; within the state otherwise.
bool isInterStateGstin(const std::optional<QString> &gstin, const QString &companyStateCode);

} // namespace tarsin
