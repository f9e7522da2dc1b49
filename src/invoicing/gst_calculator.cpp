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
};

Split splitTax(std::int64_t tax, bool interState)
{
    if (interState)
        return {0, 0, tax};
    const std::int64_t cgst = tax / 2;
    return {cgst, tax - cgst, 0}; // the odd paisa goes to SGST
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

    Int128 taxable = net;
    Int128 tax = 0;
    Int128 cess = 0;
    if (!line.priceIsInclusive) {
        tax = percentOf(net, line.taxRateBps);
        cess = percentOf(net, line.cessRateBps);
    } else {
        const Int128 divisor = Int128{10000} + line.taxRateBps + line.cessRateBps;
        taxable = (net * 10000 + divisor / 2) / divisor;
        cess = percentOf(taxable, line.cessRateBps);
        tax = net - taxable - cess;
        // Rounding can leave a paisa of tax that no GST rate produced (on a 0 % line) or
        // a negative tax (heavy cess on a line of a few paise). GST is never negative and
        // a 0 % line carries none, so the residue stays in cess and the line still totals
        // its net amount.
        if (line.taxRateBps == 0 || tax < 0) {
            tax = 0;
            cess = net - taxable;
        }
    }

    GstLineResult result;
    result.taxablePaise = static_cast<std::int64_t>(taxable);
    result.cessPaise = fit(cess, "cessRateBps", line.cessRateBps);
    const Split split = splitTax(fit(tax, "taxRateBps", line.taxRateBps), interState);
    result.cgstPaise = split.cgst;
    result.sgstPaise = split.sgst;
    result.igstPaise = split.igst;
    result.lineTotalPaise = fit(taxable + tax + cess, "ratePaise", line.ratePaise);
    return result;
}

GstChargeResult computeCharge(const GstChargeInput &charge, bool interState)
{
    requireNonNegative("amountPaise", charge.amountPaise);
    requireNonNegative("taxRateBps", charge.taxRateBps);

    const Int128 amount = charge.amountPaise;
    Int128 taxable = amount;
    Int128 tax = 0;
    if (!charge.isInclusive) {
        tax = percentOf(amount, charge.taxRateBps);
    } else {
        const Int128 divisor = Int128{10000} + charge.taxRateBps;
        taxable = (amount * 10000 + divisor / 2) / divisor;
        tax = amount - taxable;
    }

    GstChargeResult result;
    result.taxablePaise = static_cast<std::int64_t>(taxable);
    const Split split = splitTax(fit(tax, "taxRateBps", charge.taxRateBps), interState);
    result.cgstPaise = split.cgst;
    result.sgstPaise = split.sgst;
    result.igstPaise = split.igst;
    result.totalPaise = fit(taxable + tax, "amountPaise", charge.amountPaise);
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
