#include "invoicing/gst_calculator.h"

#include "shared/invalid_argument_error.h"

#include <algorithm>
#include <limits>

namespace tarsin {

namespace {

// Products of quantity, rate and basis points pass 64 bits long before a bill is absurd, so
// every intermediate is 128-bit and only results that fit come back.
__extension__ using Int128 = __int128;

constexpr Int128 kMaxPaise = std::numeric_limits<std::int64_t>::max();

[[noreturn]] void refuse(const char *name, std::int64_t value, const char *message)
{
    throw InvalidArgumentError(QString::fromLatin1(name), QString::number(value),
                               QString::fromLatin1(message));
}

void requireNonNegative(const char *name, std::int64_t value)
{
    if (value < 0)
        refuse(name, value, "must be >= 0");
}

std::int64_t fit(Int128 value, const char *name, std::int64_t input)
{
    if (value > kMaxPaise || value < -kMaxPaise)
        refuse(name, input, "is too large");
    return static_cast<std::int64_t>(value);
}

// Inputs are non-negative here, so adding half the divisor rounds half up.
Int128 percentOf(Int128 amount, int bps)
{
    return (amount * bps + 5000) / 10000;
}

struct Split
{
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;

    Int128 sum() const { return Int128{cgst} + sgst + igst; }
};

// Each intra-state head is half the rate on the taxable value, rounded on its own, so CGST
// and SGST are always equal (the return files are refused otherwise); IGST is the whole rate,
// rounded once.
Split headsOfGstCalculator(Int128 taxable, int taxRateBps, bool interState, const char *name)
{
    if (interState)
        return {0, 0, fit(percentOf(taxable, taxRateBps), name, taxRateBps)};
    const std::int64_t half = fit((taxable * taxRateBps + 10000) / 20000, name, taxRateBps);
    return {half, half, 0};
}

// An inclusive amount: the heads are taken on the amount divided back, and the taxable value
// keeps what is left, so taxable + heads + cess is exactly the amount entered.
struct InclusiveParts
{
    Int128 taxable = 0;
    Split heads;
    Int128 cess = 0;
};

InclusiveParts splitInclusive(Int128 net, int taxRateBps, int cessRateBps, bool interState,
                              const char *name)
{
    const Int128 divisor = Int128{10000} + taxRateBps + cessRateBps;
    const Int128 divided = (net * 10000 + divisor / 2) / divisor;
    InclusiveParts parts;
    parts.heads = headsOfGstCalculator(divided, taxRateBps, interState, name);
    parts.cess = percentOf(divided, cessRateBps);
    parts.taxable = net - parts.heads.sum() - parts.cess;
    // A few paise under a very heavy cess or rate: rounding up could take more than the
    // amount holds, so the cess, then the heads, give the excess back and nothing turns
    // negative.
    if (parts.taxable < 0) {
        parts.cess += parts.taxable;
        parts.taxable = 0;
    }
    if (parts.cess < 0) {
        parts.cess = 0;
        parts.heads = interState ? Split{0, 0, static_cast<std::int64_t>(net)}
                                 : Split{static_cast<std::int64_t>(net / 2),
                                         static_cast<std::int64_t>(net / 2), 0};
        parts.taxable = net - parts.heads.sum();
    }
    return parts;
}

GstLineResult computeLine(const GstLineInput &line, bool interState)
{
    requireNonNegative("quantityMilli", line.quantityMilli);
    requireNonNegative("ratePaise", line.ratePaise);
    requireNonNegative("taxRateBps", line.taxRateBps);
    requireNonNegative("cessRateBps", line.cessRateBps);

    const Int128 amount = fit((Int128{line.quantityMilli} * line.ratePaise + 500) / 1000,
                              "quantityMilli", line.quantityMilli);
    const Int128 discount =
        line.discountPaise < 0 ? 0 : std::min<Int128>(line.discountPaise, amount);
    const Int128 net = amount - discount;

    InclusiveParts parts;
    if (!line.priceIsInclusive) {
        parts.taxable = net;
        parts.heads = headsOfGstCalculator(net, line.taxRateBps, interState, "taxRateBps");
        parts.cess = percentOf(net, line.cessRateBps);
    } else {
        parts = splitInclusive(net, line.taxRateBps, line.cessRateBps, interState, "taxRateBps");
    }

    GstLineResult result;
    result.taxablePaise = static_cast<std::int64_t>(parts.taxable);
    result.cessPaise = fit(parts.cess, "cessRateBps", line.cessRateBps);
    result.cgstPaise = parts.heads.cgst;
    result.sgstPaise = parts.heads.sgst;
    result.igstPaise = parts.heads.igst;
    result.lineTotalPaise =
        fit(parts.taxable + parts.heads.sum() + parts.cess, "ratePaise", line.ratePaise);
    return result;
}

GstChargeResult computeCharge(const GstChargeInput &charge, bool interState)
{
    requireNonNegative("amountPaise", charge.amountPaise);
    requireNonNegative("taxRateBps", charge.taxRateBps);

    const Int128 amount = charge.amountPaise;
    InclusiveParts parts;
    if (!charge.isInclusive) {
        parts.taxable = amount;
        parts.heads = headsOfGstCalculator(amount, charge.taxRateBps, interState, "taxRateBps");
    } else {
        parts = splitInclusive(amount, charge.taxRateBps, 0, interState, "taxRateBps");
    }

    GstChargeResult result;
    result.taxablePaise = static_cast<std::int64_t>(parts.taxable);
    result.cgstPaise = parts.heads.cgst;
    result.sgstPaise = parts.heads.sgst;
    result.igstPaise = parts.heads.igst;
    result.totalPaise = fit(parts.taxable + parts.heads.sum(), "amountPaise", charge.amountPaise);
    return result;
}

} // namespace

GstLineResult negateLineResult(const GstLineResult &line)
{
    return {-line.taxablePaise, -line.cgstPaise, -line.sgstPaise,
            -line.igstPaise,    -line.cessPaise, -line.lineTotalPaise};
}

GstChargeResult negateChargeResult(const GstChargeResult &charge)
{
    return {-charge.taxablePaise, -charge.cgstPaise, -charge.sgstPaise, -charge.igstPaise,
            -charge.totalPaise};
}

bool GstCalculator::isInterState() const
{
    const QString &code = placeOfSupplyStateCode ? *placeOfSupplyStateCode
                          : partyStateCode       ? *partyStateCode
                                                 : companyStateCode;
    return code != companyStateCode;
}

GstResult GstCalculator::computeGst() const
{
    GstResult result;
    result.isInterState = isInterState();
    result.lines.reserve(lines.size());
    result.charges.reserve(charges.size());

    Int128 taxable = 0;
    Int128 cgst = 0;
    Int128 sgst = 0;
    Int128 igst = 0;
    Int128 cess = 0;
    for (const GstLineInput &line : lines) {
        const GstLineResult &r = result.lines.emplace_back(computeLine(line, result.isInterState));
        taxable += r.taxablePaise;
        cgst += r.cgstPaise;
        sgst += r.sgstPaise;
        igst += r.igstPaise;
        cess += r.cessPaise;
    }
    for (const GstChargeInput &charge : charges) {
        const GstChargeResult &r =
            result.charges.emplace_back(computeCharge(charge, result.isInterState));
        taxable += r.taxablePaise;
        cgst += r.cgstPaise;
        sgst += r.sgstPaise;
        igst += r.igstPaise;
    }

    // The sums are never negative, so adding 50 rounds a half rupee up.
    const Int128 unrounded = taxable + cgst + sgst + igst + cess;
    const Int128 rounded = (unrounded + 50) / 100 * 100;
    const auto total = [this](Int128 value) {
        if (value > kMaxPaise)
            throw InvalidArgumentError(QStringLiteral("lines"), QString::number(lines.size()),
                                       QStringLiteral("amounts are too large to total"));
        return static_cast<std::int64_t>(value);
    };

    const int sign = invoiceKindSign(kind);
    result.subtotalPaise = sign * total(taxable);
    result.cgstPaise = sign * total(cgst);
    result.sgstPaise = sign * total(sgst);
    result.igstPaise = sign * total(igst);
    result.cessPaise = sign * total(cess);
    result.taxTotalPaise = sign * total(cgst + sgst + igst);
    result.roundOffPaise = sign * total(rounded - unrounded);
    result.grandTotalPaise = sign * total(rounded);
    if (sign < 0) {
        for (GstLineResult &line : result.lines)
            line = negateLineResult(line);
        for (GstChargeResult &charge : result.charges)
            charge = negateChargeResult(charge);
    }
    return result;
}

} // namespace tarsin
