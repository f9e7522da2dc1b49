/*
 * Pins the paise-exact GST figures for bill lines, extra charges and whole bills, and the refusal
 * of input that is negative or too large. Small builders fill a GstCalculator, computeGst() turns
 * it into a GstResult, and the tests compare its fields with hand-worked or independently computed
 * numbers. Tax appears either as two equal heads (CGST and SGST) or as one IGST head, depending on
 * the state codes, and cess is kept apart from both. Later tests check that the shared
 * head-splitting functions agree with the calculator and that invoice kinds map to their texts and
 * signs.
 */
#include "invoicing/gst_calculator.h"
#include "shared/gst_heads.h"
#include "shared/invalid_argument_error.h"
#include "shared/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>

namespace tarsin {

// GoogleTest finds this printer by argument-dependent lookup, which does not look into unnamed
// namespaces, so it has to stay outside the one below. Without it a failed comparison would not
// show the amounts by name.
void PrintTo(const GstLineResult &r, std::ostream *out)
{
    *out << "{taxable " << r.taxablePaise << ", cgst " << r.cgstPaise << ", sgst " << r.sgstPaise
         << ", igst " << r.igstPaise << ", cess " << r.cessPaise << ", total " << r.lineTotalPaise
         << "}";
}

namespace {

// The largest 64-bit amount, used by the refusal cases to push a product, a line total or a bill
// total out of range.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

// Quantity is in thousandths, so 1000 is one unit, and rates are in basis points, so 1800 is 18 %.
// The parameters are ordered for short calls, while GstLineInput is filled by position with the
// discount before the two rates. Swapping them would still compile.
GstLineInput exclusive(std::int64_t quantityMilli, std::int64_t ratePaise, int taxRateBps,
                       std::int64_t discountPaise = 0, int cessRateBps = 0)
{
    return {quantityMilli, ratePaise, discountPaise, taxRateBps, cessRateBps, false};
}

// The final true marks the rate as already containing tax and cess. The discount is fixed at 0, so
// with a quantity of 1000 the rate passed in is also the expected line total.
GstLineInput inclusive(std::int64_t quantityMilli, std::int64_t ratePaise, int taxRateBps,
                       int cessRateBps = 0)
{
    return {quantityMilli, ratePaise, 0, taxRateBps, cessRateBps, true};
}

// The company and the party share one state code and no place of supply is given, so the bill is
// taxed as CGST plus SGST. A test that wants IGST sets placeOfSupplyStateCode afterwards, because
// that code takes precedence over the party's.
GstCalculator intraState(std::vector<GstLineInput> lines, std::vector<GstChargeInput> charges = {})
{
    return {QStringLiteral("27"), QStringLiteral("27"), std::nullopt,
            std::move(lines),     std::move(charges),   InvoiceKind::Sale};
}

// Runs one line through a complete bill, so the tests exercise the public path and no inner
// helper. The at(0) throws if the result holds no line, instead of reading past the end.
GstLineResult oneLine(const GstLineInput &line, bool interState = false)
{
    GstCalculator bill = intraState({line});
    if (interState)
        bill.placeOfSupplyStateCode = QStringLiteral("29");
    return bill.computeGst().lines.at(0);
}

TEST(GstLine, WorkedExamplesAndEdges)
{
    // The inclusive rows depend on when rounding happens. For 8 paise with 22 % cess, dividing
    // back gives 6.56, which rounds to 7; 22 % of 7 is 1.54, so the cess is 2 and the taxable
    // value is the remaining 6. Taking 22 % of the unrounded 6.56 would give 1.44 and a cess of 1.
    // For 2 paise at 300 %, each head would be 2, so the heads are held to 1 each and nothing is
    // left as taxable.
    const struct Case
    {
        const char *what;
        GstLineInput line;
        bool interState;
        // Positions are taxable, CGST, SGST, IGST, cess, total. The odd-paise row shows why the
        // two heads are not cut from one rounded tax: 9 % of 1237 is 111.33, so each is 111 and
        // the tax is 222, while 18 % in one step would be 222.66 and round to 223.
        GstLineResult expected;
    } cases[] = {
        {"2 at 50.00, 18 %", exclusive(2000, 5000, 1800), false, {10000, 900, 900, 0, 0, 11800}},
        {"odd paise: each head rounded on its own",
         exclusive(1000, 1237, 1800),
         false,
         {1237, 111, 111, 0, 0, 1459}},
        {"602.50 at 5 %", exclusive(1000, 60250, 500), false, {60250, 1506, 1506, 0, 0, 63262}},
        {"discounted", exclusive(3000, 4999, 1200, 1500), false, {13497, 810, 810, 0, 0, 15117}},
        {"inclusive 18 %", inclusive(1000, 11800, 1800), false, {10000, 900, 900, 0, 0, 11800}},
        {"inclusive with cess, IGST",
         inclusive(1000, 10000, 2800, 1200),
         true,
         {7143, 0, 0, 2000, 857, 10000}},
        {"exclusive with cess",
         exclusive(1000, 10000, 2800, 0, 1200),
         true,
         {10000, 0, 0, 2800, 1200, 14000}},
        {"fractional quantity rounds", exclusive(1, 500, 0), false, {1, 0, 0, 0, 0, 1}},
        {"discount above amount", exclusive(1000, 1000, 1800, 5000), false, {0, 0, 0, 0, 0, 0}},
        {"negative discount", exclusive(1000, 1000, 1800, -500), false, {1000, 90, 90, 0, 0, 1180}},
        {"zero quantity", exclusive(0, 99999, 2800, 0, 1200), false, {0, 0, 0, 0, 0, 0}},
        {"zero rate gives zero tax", exclusive(5000, 1000, 0), false, {5000, 0, 0, 0, 0, 5000}},
        // Inclusive: the heads come from the amount divided back; taxable keeps the leftover.
        {"inclusive 0 % with cess", inclusive(1000, 8, 0, 2200), false, {6, 0, 0, 0, 2, 8}},
        {"inclusive 0 % small cess", inclusive(1000, 5, 0, 1200), false, {5, 0, 0, 0, 0, 5}},
        {"inclusive heavy cess", inclusive(1000, 2, 2800, 16000), false, {0, 0, 0, 0, 2, 2}},
        // 300 % on two paise would round each head up past the amount.
        {"inclusive absurd rate", inclusive(1000, 2, 30000), false, {0, 1, 1, 0, 0, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GstLineResult r = oneLine(c.line, c.interState);
        EXPECT_EQ(r, c.expected);
        EXPECT_GE(r.cgstPaise, 0);
        EXPECT_GE(r.sgstPaise, 0);
        EXPECT_GE(r.igstPaise, 0);
    }
}

TEST(GstLine, InclusiveLinesAlwaysTotalTheirNetAmount)
{
    // Sweeps every net amount from 0 to 2000 paise for each pair of rates, since rounding
    // leftovers weigh most on tiny amounts. ASSERT stops at the first mismatch, which keeps a
    // broken rounding rule from printing thousands of failures.
    for (const int tax : {0, 500, 1200, 1800, 2800}) {
        for (const int cess : {0, 100, 1200, 2200, 6000, 16000, 29000}) {
            for (std::int64_t net = 0; net <= 2000; ++net) {
                const GstLineResult r = oneLine(inclusive(1000, net, tax, cess));
                ASSERT_EQ(r.lineTotalPaise, net) << tax << " " << cess << " " << net;
                ASSERT_GE(r.cgstPaise, 0) << tax << " " << cess << " " << net;
                ASSERT_GE(r.sgstPaise, 0) << tax << " " << cess << " " << net;
                ASSERT_GE(r.cessPaise, 0) << tax << " " << cess << " " << net;
                // With no GST rate, a leftover paisa must not land in a tax head. The 8 paise at
                // 22 % cess above leaves 6 taxable and 2 cess, with both heads at 0.
                if (tax == 0) {
                    ASSERT_EQ(r.cgstPaise + r.sgstPaise, 0) << cess << " " << net;
                }
            }
        }
    }
}

// Half the rate on the taxable value, rounded half up: what each intra-state head must be.
std::int64_t halfRate(std::int64_t taxable, int taxRateBps)
{
    // The divisor is 20000 because basis points are divided by 10000 and then halved, which also
    // keeps an odd rate such as 25 exact. Adding half the divisor rounds a half up: 1237 at 1800
    // gives 2236600 / 20000, which truncates to 111. This holds for amounts of zero or more, as
    // integer division truncates toward zero.
    return (taxable * taxRateBps + 10000) / 20000;
}

TEST(GstLine, CgstEqualsSgstAtEveryRate)
{
    const int rates[] = {0, 10, 25, 100, 150, 300, 500, 600, 1200, 1800, 2800};
    const int cesses[] = {0, 100, 1200, 2200};
    for (const int rate : rates) {
        for (const int cess : cesses) {
            // Odd and even paise, with and without a discount.
            for (std::int64_t paise = 1; paise <= 1201; paise += 7) {
                // The 3 paise discount exceeds the first amount, 1 paisa, so that pass also covers
                // a net value that is cut off at zero.
                for (const std::int64_t discount : {std::int64_t{0}, std::int64_t{3}}) {
                    const GstLineInput ex = exclusive(1000, paise, rate, discount, cess);
                    const GstLineResult e = oneLine(ex);
                    const std::int64_t net = std::max<std::int64_t>(paise - discount, 0);
                    ASSERT_EQ(e.taxablePaise, net) << rate << " " << cess << " " << paise;
                    ASSERT_EQ(e.cgstPaise, halfRate(net, rate)) << rate << " " << paise;
                    ASSERT_EQ(e.sgstPaise, e.cgstPaise) << rate << " " << paise;
                    // Between states the whole rate is rounded once, so the IGST can differ by a
                    // paisa from the two heads together. At 5 % on 100 paise, IGST is 5, while
                    // each half is 2.5 and rounds to 3, making 6.
                    ASSERT_EQ(oneLine(ex, true).igstPaise, (net * rate + 5000) / 10000);

                    const GstLineResult in = oneLine(inclusive(1000, paise, rate, cess));
                    ASSERT_EQ(in.sgstPaise, in.cgstPaise) << rate << " " << cess << " " << paise;
                    // Adds up the parts themselves instead of reading lineTotalPaise, so a total
                    // that is right by itself cannot hide parts that do not add up to the price
                    // paid.
                    ASSERT_EQ(in.taxablePaise + in.cgstPaise + in.sgstPaise + in.cessPaise, paise)
                        << rate << " " << cess << " " << paise;
                    const GstLineResult inIgst = oneLine(inclusive(1000, paise, rate, cess), true);
                    ASSERT_EQ(inIgst.lineTotalPaise, paise);
                }
            }
        }
    }
}

TEST(GstCharge, HeadsEqualLikeALine)
{
    // A charge is amount, tax rate and an inclusive flag, and its result has no cess position:
    // taxable, CGST, SGST, IGST, total. The first three rows reuse amounts from the line test, so
    // a charge and a line of equal value must be taxed alike.
    const struct Case
    {
        GstChargeInput charge;
        GstChargeResult expected;
    } cases[] = {
        {{1237, 1800, false}, {1237, 111, 111, 0, 1459}},
        {{60250, 500, false}, {60250, 1506, 1506, 0, 63262}},
        {{11800, 1800, true}, {10000, 900, 900, 0, 11800}},
        // 1001 inclusive at 5 %: 953.33 divided back, heads 23.83 → 24 each, taxable the rest.
        {{1001, 500, true}, {953, 24, 24, 0, 1001}},
        {{999, 25, false}, {999, 1, 1, 0, 1001}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charge.amountPaise);
        const GstResult r = intraState({}, {c.charge}).computeGst();
        EXPECT_EQ(r.charges.at(0), c.expected);
    }
}

TEST(GstBill, TwoHundredLinesKeepTheHeadsEqual)
{
    std::vector<GstLineInput> lines;
    const int rates[] = {0, 25, 300, 500, 1200, 1800, 2800};
    // Even rows are exclusive and odd rows inclusive. As there are seven rates, an odd number,
    // each rate meets both kinds. Exclusive rows carry a discount of 0 to 4 paise and a cess of 0,
    // 1 or 2 %; every second inclusive row has 12 % cess.
    for (int i = 0; i < 200; ++i) {
        const int rate = rates[i % 7];
        lines.push_back(i % 2 == 0
                            ? exclusive(1000 + i * 17, 1001 + i * 13, rate, i % 5, i % 3 * 100)
                            : inclusive(2000 + i, 999 + i * 11, rate, i % 4 == 1 ? 1200 : 0));
    }
    const GstResult bill =
        intraState(lines, {{60250, 500, false}, {1001, 1800, true}}).computeGst();
    EXPECT_EQ(bill.cgstPaise, bill.sgstPaise);
    // The bill's figures must be sums of values already rounded per line and per charge. Taxing
    // the bill's subtotal afresh would drift from the printed rows.
    std::int64_t taxable = 0, cgst = 0, cess = 0, total = 0;
    for (const GstLineResult &line : bill.lines) {
        EXPECT_EQ(line.cgstPaise, line.sgstPaise);
        taxable += line.taxablePaise;
        cgst += line.cgstPaise;
        cess += line.cessPaise;
        total += line.lineTotalPaise;
    }
    for (const GstChargeResult &charge : bill.charges) {
        taxable += charge.taxablePaise;
        cgst += charge.cgstPaise;
        total += charge.totalPaise;
    }
    EXPECT_EQ(bill.subtotalPaise, taxable);
    EXPECT_EQ(bill.cgstPaise, cgst);
    EXPECT_EQ(bill.cessPaise, cess);
    // Cess is reported on its own and is not part of taxTotalPaise. Within one state IGST is zero,
    // which leaves twice the CGST.
    EXPECT_EQ(bill.taxTotalPaise, 2 * cgst);
    EXPECT_EQ(bill.grandTotalPaise, total + bill.roundOffPaise);
    EXPECT_EQ(bill.grandTotalPaise % 100, 0);
}

TEST(GstBill, TotalsAndRoundOff)
{
    // Worked through: taxable 10000 + 1237 + 5000 = 16237, and each head is 900 + 111 + 450 =
    // 1461. Together they make 19159, and a round-off of 41 brings that to 192 whole rupees.
    GstCalculator bill = intraState({exclusive(2000, 5000, 1800), exclusive(1000, 1237, 1800)},
                                    {{5000, 1800, false}});
    const GstResult sale = bill.computeGst();
    EXPECT_FALSE(sale.isInterState);
    EXPECT_EQ(sale.charges.at(0), (GstChargeResult{5000, 450, 450, 0, 5900}));
    EXPECT_EQ(sale.subtotalPaise, 16237);
    EXPECT_EQ(sale.cgstPaise, 1461);
    EXPECT_EQ(sale.sgstPaise, 1461);
    EXPECT_EQ(sale.igstPaise, 0);
    EXPECT_EQ(sale.taxTotalPaise, 2922);
    EXPECT_EQ(sale.roundOffPaise, 41);
    EXPECT_EQ(sale.grandTotalPaise, 19200);

    // Returns have every amount negated, the round-off included, so a full return cancels its sale
    // to the paisa. The rows are mirrored as well as the totals.
    for (const InvoiceKind kind : {InvoiceKind::SalesReturn, InvoiceKind::PurchaseReturn}) {
        bill.kind = kind;
        const GstResult note = bill.computeGst();
        EXPECT_EQ(note.subtotalPaise, -16237);
        EXPECT_EQ(note.cgstPaise, -1461);
        EXPECT_EQ(note.sgstPaise, -1461);
        EXPECT_EQ(note.taxTotalPaise, -2922);
        EXPECT_EQ(note.roundOffPaise, -41);
        EXPECT_EQ(note.grandTotalPaise, -19200);
        EXPECT_EQ(note.lines.at(1), negateLineResult(sale.lines.at(1)));
        EXPECT_EQ(note.charges.at(0), negateChargeResult(sale.charges.at(0)));
    }
    bill.kind = InvoiceKind::Purchase;
    EXPECT_EQ(bill.computeGst(), sale);
}

TEST(GstBill, RoundsToTheNearestRupeeHalfUp)
{
    // Round-off is what gets added to reach whole rupees. 118.50 goes up by 50 paise, 118.49 goes
    // down by 49, and a bill of a single paisa becomes zero.
    const struct Case
    {
        std::int64_t unrounded;
        std::int64_t roundOff;
    } cases[] = {{11850, 50}, {11849, -49}, {11800, 0}, {1, -1}, {50, 50}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unrounded);
        // A zero tax rate lets the chosen amount reach the grand total unchanged, so the rounding
        // step is tested alone.
        const GstResult r = intraState({exclusive(1000, c.unrounded, 0)}).computeGst();
        EXPECT_EQ(r.roundOffPaise, c.roundOff);
        EXPECT_EQ(r.grandTotalPaise, c.unrounded + c.roundOff);
    }
    const GstResult empty = intraState({}).computeGst();
    EXPECT_EQ(empty, (GstResult{false, {}, {}, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(GstCharge, InclusiveAndInterState)
{
    GstCalculator bill = intraState({}, {{11800, 1800, true}, {1001, 500, false}});
    bill.placeOfSupplyStateCode = QStringLiteral("29");
    const GstResult r = bill.computeGst();
    EXPECT_EQ(r.charges.at(0), (GstChargeResult{10000, 0, 0, 1800, 11800}));
    EXPECT_EQ(r.charges.at(1), (GstChargeResult{1001, 0, 0, 50, 1051}));
    EXPECT_EQ(r.cessPaise, 0);
}

TEST(GstPlaceOfSupply, FirstPresentCodeAgainstTheCompany)
{
    using Code = std::optional<QString>;
    // The place of supply is looked at first, then the party's code. If neither is present, the
    // bill counts as being within the state.
    const struct Case
    {
        const char *company;
        Code party;
        Code placeOfSupply;
        bool interState;
    } cases[] = {
        {"27", QStringLiteral("27"), std::nullopt, false},
        {"27", QStringLiteral("27"), QStringLiteral("29"), true},
        {"27", QStringLiteral("29"), QStringLiteral("27"), false},
        {"27", QStringLiteral("29"), std::nullopt, true},
        {"27", std::nullopt, std::nullopt, false},
        {"27", QStringLiteral(" 27"), std::nullopt, true}, // exact text, no trimming
        {"", std::nullopt, std::nullopt, false},
        {"", QStringLiteral("27"), std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.company);
        GstCalculator bill{
            QString::fromLatin1(c.company), c.party, c.placeOfSupply, {}, {}, InvoiceKind::Sale};
        EXPECT_EQ(bill.isInterState(), c.interState);
        // The flag stored in the result has to agree with the method, since readers of a GstResult
        // see just the flag.
        EXPECT_EQ(bill.computeGst().isInterState, c.interState);
    }
}

// Expenses and old bills' rewritten heads use the shared split: it must be the bill line's.
TEST(GstHeads, TheSharedSplitIsTheBillLines)
{
    // Compares both code paths over all pairs of rate and amount, within a state and between
    // states. No cess is set on the lines, so the split's four figures account for the whole
    // amount.
    for (const bool interState : {false, true}) {
        for (const int rate : {0, 25, 300, 500, 1200, 1800, 2800}) {
            for (const std::int64_t amount : {1, 7, 100, 10000, 11800, 60250, 99999, 12345678}) {
                SCOPED_TRACE(testing::Message() << interState << " " << rate << " " << amount);
                GstCalculator bill;
                bill.companyStateCode = QStringLiteral("29");
                bill.placeOfSupplyStateCode =
                    interState ? QStringLiteral("07") : QStringLiteral("29");
                bill.lines = {inclusive(1000, amount, rate)};
                const GstLineResult line = bill.computeGst().lines.at(0);
                const GstHeadSplit split = splitGstInclusive(amount, rate, interState);
                EXPECT_EQ(split.taxablePaise, line.taxablePaise);
                EXPECT_EQ(split.cgstPaise, line.cgstPaise);
                EXPECT_EQ(split.sgstPaise, line.sgstPaise);
                EXPECT_EQ(split.igstPaise, line.igstPaise);
                bill.lines = {exclusive(1000, amount, rate)};
                const GstLineResult taxed = bill.computeGst().lines.at(0);
                // Negative amounts must round away from zero at a half to mirror the sale. 5 % of
                // 100 paise gives heads of 2.5, rounded to 3, so -100 has to give -3; rounding a
                // half upward would give -2.
                EXPECT_EQ(interState ? wholeRateTaxPaise(amount, rate)
                                     : halfRateTaxPaise(amount, rate),
                          interState ? taxed.igstPaise : taxed.cgstPaise);
                // A return's figures mirror the sale's.
                EXPECT_EQ(halfRateTaxPaise(-amount, rate), -halfRateTaxPaise(amount, rate));
            }
        }
    }
    // The first two characters of a GSTIN are the state code, and they are compared with the
    // company's. A missing GSTIN counts as the same state.
    EXPECT_TRUE(isInterStateGstin(QStringLiteral("07BBBPB5678C1Z2"), QStringLiteral("29")));
    EXPECT_FALSE(isInterStateGstin(QStringLiteral("29BBBPB5678C1Z2"), QStringLiteral("29")));
    EXPECT_FALSE(isInterStateGstin(std::nullopt, QStringLiteral("29")));
    EXPECT_FALSE(isInterStateGstin(QStringLiteral("07BBBPB5678C1Z2"), QString()));
}

TEST(GstRefusals, NegativeInputsAndOverflowAbortTheComputation)
{
    // The argument name tells which check fired. kMax times kMax already fails as an amount, so
    // the quantity is blamed. One unit at kMax fits until tax is added, so the rate is blamed. The
    // last pair fits line by line, but the sum is kMax + 99, so the error names the lines.
    const struct Case
    {
        GstCalculator bill;
        const char *argument;
        const char *message;
    } cases[] = {
        {intraState({exclusive(-1, 100, 0)}), "quantityMilli", "must be >= 0"},
        {intraState({exclusive(1000, -100, 0)}), "ratePaise", "must be >= 0"},
        {intraState({exclusive(1000, 100, -1800)}), "taxRateBps", "must be >= 0"},
        // A negative rate could make the inclusive divisor zero.
        {intraState({inclusive(1000, 100, 0, -10000)}), "cessRateBps", "must be >= 0"},
        {intraState({}, {{-5, 0, false}}), "amountPaise", "must be >= 0"},
        {intraState({exclusive(kMax, kMax, 0)}), "quantityMilli", "is too large"},
        {intraState({exclusive(1000, kMax, 1800)}), "ratePaise", "is too large"},
        {intraState({exclusive(1000, kMax / 2, 0), exclusive(1000, kMax / 2 + 100, 0)}), "lines",
         "amounts are too large to total"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        try {
            c.bill.computeGst();
            // Records the failure without leaving the test, so the remaining cases still run. An
            // exception of another type is not caught here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const InvalidArgumentError &error) {
            EXPECT_EQ(error.argumentName(), QString::fromLatin1(c.argument));
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
    }
    // Large but representable: 128-bit intermediates keep the exact paise.
    const GstLineResult big = oneLine(exclusive(1'000'000'000, 9'000'000'000, 1800));
    // A million units at 9'000'000'000 paise make 9 × 10^15. Multiplying that by 1800 before
    // dividing gives 1.62 × 10^19, which is beyond a signed 64-bit integer even though the tax
    // itself fits easily.
    EXPECT_EQ(big.taxablePaise, 9'000'000'000'000'000);
    EXPECT_EQ(big.cgstPaise + big.sgstPaise, 1'620'000'000'000'000);
}

TEST(InvoiceKind, TypeTextsAndSigns)
{
    // Each kind must survive the trip to its stored text and back. An unknown text yields nullopt
    // and no default kind, so the caller has to deal with it.
    for (const InvoiceKind kind : {InvoiceKind::Sale, InvoiceKind::SalesReturn,
                                   InvoiceKind::Purchase, InvoiceKind::PurchaseReturn})
        EXPECT_EQ(invoiceKindFromType(invoiceTypeText(kind)), kind);
    EXPECT_EQ(invoiceTypeText(InvoiceKind::SalesReturn), QStringLiteral("sales_return"));
    EXPECT_EQ(invoiceKindFromType(QStringLiteral("credit_note")), std::nullopt);
    EXPECT_EQ(invoiceKindSign(InvoiceKind::PurchaseReturn), -1);
    EXPECT_EQ(invoiceKindSign(InvoiceKind::Purchase), 1);
}

} // namespace
} // namespace tarsin
