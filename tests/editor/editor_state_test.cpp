/*
 * Drives an invoice editor's state through the calls its screen would make, then reads back rows,
 * totals, warnings and signals. Rows keep what was typed as text, and free functions turn those
 * texts into whole numbers: money in paise, quantities in thousandths and rates in hundredths of a
 * percent. The kind of document given at construction decides much of the outcome, from the price
 * an item brings to whether stock is checked. Company profile and item list arrive through
 * separate setters, so several tests look at the state before and after them. Each test builds its
 * own state, so none depends on another.
 */
#include "invoicing/editor_drafts.h"
#include "invoicing/invoice_editor_state.h"
#include "shared/money_format.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace tarsin {
namespace {

using namespace tarsin::test;
using M = InvoiceEditorMode;

TEST(EditorRows, RemovingTheOnlyRowLeavesOneEmptyRow)
{
    InvoiceEditorState state(M::Sale);
    typeLine(state, 0, QStringLiteral("Tea"), QStringLiteral("2"), QStringLiteral("10"));
    // The list never becomes empty: the removed row is replaced by a new one with quantity 1. That
    // default does not count as content, which is why the editor is untouched again.
    state.removeLineRow(0);
    ASSERT_EQ(state.lineRows().size(), 1u);
    EXPECT_FALSE(lineHasContent(state.lineRows()[0]));
    EXPECT_EQ(state.lineRows()[0].quantityText, QStringLiteral("1"));
    EXPECT_TRUE(state.isUntouched());
}

TEST(EditorRows, PickingAnItemFillsTheRowAndKeepsAnEmptyRowAtTheEnd)
{
    InvoiceEditorState state(M::Sale);
    // The third value is the sale price in paise: 4500 shows as 45.00 in the rate text below.
    Item item = itemOf(5, QStringLiteral("Soap"), 4500);
    item.hsnCode = QStringLiteral("3401");
    item.cessRateBps = 100;
    QSignalSpy focus(&state, &InvoiceEditorState::focusRequested);
    // The discount is typed before the item is picked, to show that picking fills the other fields
    // and leaves this one alone.
    state.setLineDiscountText(0, QStringLiteral("5"));
    state.selectItemForLine(0, item);
    ASSERT_EQ(state.lineRows().size(), 2u);
    const EditorLineRow &row = state.lineRows()[0];
    EXPECT_EQ(row.itemText, QStringLiteral("Soap"));
    EXPECT_EQ(row.rateText, QStringLiteral("45.00"));
    EXPECT_EQ(row.hsnCode, QStringLiteral("3401"));
    EXPECT_EQ(row.cessRateBps, 100);
    EXPECT_EQ(row.discountText, QStringLiteral("5"));
    // Once an item is chosen, edits of its text no longer change the description.
    state.setLineItemText(0, QStringLiteral("Something else"));
    EXPECT_EQ(lineDescription(state.lineRows()[0]), QStringLiteral("Soap"));
    ASSERT_FALSE(focus.isEmpty());
    // Only the last request is checked, as that is where the cursor ends up; picking may ask for
    // focus more than once without failing here.
    EXPECT_EQ(focus.last().at(0).value<EditorFocusTarget>(), EditorFocusTarget::LineQuantity);
}

TEST(EditorRows, PurchaseRateFallsBackToSalePriceAndKeepsTextWithoutAnyPrice)
{
    InvoiceEditorState state(M::Purchase);
    // A purchase price of 0 means none is known, so the sale price of 15000 paise is used and
    // shown as 150.00.
    state.selectItemForLine(0, itemOf(1, QStringLiteral("Rice"), 15000, 0));
    EXPECT_EQ(state.lineRows()[0].rateText, QStringLiteral("150.00"));
    // Row 1 exists only because the pick on row 0 added an empty row after it, and row 2 comes
    // about the same way. The picks must therefore go from top to bottom.
    state.selectItemForLine(1, itemOf(2, QStringLiteral("Dal"), 15000, 12000));
    EXPECT_EQ(state.lineRows()[1].rateText, QStringLiteral("120.00"));
    state.setLineRateText(2, QStringLiteral("7.5"));
    // With both prices 0 there is nothing to offer, so the typed 7.5 stays instead of being
    // replaced by 0.00.
    state.selectItemForLine(2, itemOf(3, QStringLiteral("Free"), 0, 0));
    EXPECT_EQ(state.lineRows()[2].rateText, QStringLiteral("7.5"));
}

// Costs 100.00 a piece, or 90.00 from 10 pieces upwards, and can also be sold in boxes of 12.
// Quantities and the conversion factor are in thousandths, so 10000 is 10 and 12000 is 12.
Item wholesaleItem()
{
    Item item = itemOf(9, QStringLiteral("Biscuits"), 10000);
    item.wholesalePricePaise = 9000;
    item.wholesaleMinQtyMilli = 10000;
    item.secondaryUnit = QStringLiteral("box");
    item.conversionFactorMilli = 12000;
    return item;
}

TEST(EditorRows, WholesaleRateFollowsTheQuantityUntilTheRateIsTyped)
{
    InvoiceEditorState state(M::Sale);
    state.selectItemForLine(0, wholesaleItem());
    // The minimum itself already qualifies: 10 gets the wholesale rate, and 9 goes back to 100.00
    // below.
    state.setLineQuantityText(0, QStringLiteral("10"));
    EXPECT_EQ(state.lineRows()[0].rateText, QStringLiteral("90.00"));
    EXPECT_TRUE(state.isWholesaleBadgeShown(0));
    state.setLineQuantityText(0, QStringLiteral("9"));
    EXPECT_EQ(state.lineRows()[0].rateText, QStringLiteral("100.00"));
    EXPECT_FALSE(state.isWholesaleBadgeShown(0));
    // One box is 12 pieces: the wholesale minimum counts base units, the price is per box.
    state.switchLineUnit(0, QStringLiteral("box"));
    state.setLineQuantityText(0, QStringLiteral("1"));
    EXPECT_EQ(lineBaseQuantityMilli(state.lineRows()[0]), 12000);
    // 1 box is 12000 thousandths, which reaches the minimum of 10000, and 12 x 90.00 makes
    // 1080.00. Comparing the typed 1 with the minimum would miss it.
    EXPECT_EQ(state.lineRows()[0].rateText, QStringLiteral("1080.00"));
    // Three boxes are 36 pieces and would qualify again, but a typed rate is the user's own: a
    // later change of quantity neither replaces it nor shows the badge.
    state.setLineRateText(0, QStringLiteral("1000"));
    state.setLineQuantityText(0, QStringLiteral("3"));
    EXPECT_EQ(state.lineRows()[0].rateText, QStringLiteral("1000"));
    EXPECT_FALSE(state.isWholesaleBadgeShown(0));

    // Wholesale prices are for selling, so the same item and quantity in a purchase keep the plain
    // rate without a badge.
    InvoiceEditorState purchase(M::Purchase);
    purchase.selectItemForLine(0, wholesaleItem());
    purchase.setLineQuantityText(0, QStringLiteral("10"));
    EXPECT_EQ(purchase.lineRows()[0].rateText, QStringLiteral("100.00"));
    EXPECT_FALSE(purchase.isWholesaleBadgeShown(0));
}

TEST(EditorRows, UnitSwitchConvertsTheRateAndRemembersTypedRates)
{
    InvoiceEditorState state(M::Purchase);
    // Has a purchase price of 1000 paise and no sale price, so a piece costs 10.00 and a box of 12
    // costs 120.00.
    Item item = itemOf(3, QStringLiteral("Pens"), 0, 1000);
    item.secondaryUnit = QStringLiteral("box");
    item.conversionFactorMilli = 12000;
    state.selectItemForLine(0, item);
    EXPECT_EQ(state.lineUnitChoices(0),
              (QStringList{QStringLiteral("pcs"), QStringLiteral("box")}));
    state.switchLineUnit(0, QStringLiteral("box"));
    EXPECT_EQ(state.lineRows()[0].rateText, QStringLiteral("120.00"));
    state.setLineQuantityText(0, QStringLiteral("2"));
    EXPECT_EQ(lineBaseQuantityMilli(state.lineRows()[0]), 24000);
    state.switchLineUnit(0, QStringLiteral("pcs"));
    EXPECT_EQ(state.lineRows()[0].rateText, QStringLiteral("10.00"));
    state.switchLineUnit(0, QStringLiteral("box"));
    // 115 does not divide evenly by 12: a piece would cost 9.58, and converting that back would
    // give 114.96. The typed text must therefore be remembered for its unit, not worked out again.
    state.setLineRateText(0, QStringLiteral("115"));
    state.switchLineUnit(0, QStringLiteral("pcs"));
    state.switchLineUnit(0, QStringLiteral("box"));
    EXPECT_EQ(state.lineRows()[0].rateText, QStringLiteral("115"));

    // Without a rate nothing is converted; without an item only the row's unit is offered.
    state.selectItemForLine(1, item);
    // The emptied rate has to stay empty through the switch; turning it into 0.00 would look like
    // a price someone had entered.
    state.setLineRateText(1, QString());
    state.switchLineUnit(1, QStringLiteral("box"));
    EXPECT_EQ(state.lineRows()[1].rateText, QString());
    EXPECT_EQ(state.lineUnitChoices(2), QStringList{QStringLiteral("pcs")});
}

TEST(EditorParty, CashPaidFollowsThePartyUnlessToggled)
{
    InvoiceEditorState state(M::Sale);
    // With no party chosen a sale counts as paid in cash, before anything has been set.
    EXPECT_TRUE(state.isCashPaidSale());
    state.setCashPaidOverride(false);
    EXPECT_FALSE(state.isCashPaidSale());
    // Choosing a party drops the earlier toggle altogether, which the empty override below
    // confirms. Checking only the result would not show it, as the override and the party's
    // default are both false here.
    state.selectParty(partyOf(1, QStringLiteral("Asha"), QStringLiteral("29")));
    EXPECT_FALSE(state.isCashPaidSale());
    EXPECT_FALSE(state.cashPaidOverride().has_value());
    state.setCashPaidOverride(true);
    EXPECT_TRUE(state.isCashPaidSale());
    // Going back to walk-in lets go of the party, and the field shows the fixed walk-in text in
    // its place.
    state.setWalkIn();
    EXPECT_TRUE(state.isCashPaidSale());
    EXPECT_EQ(state.partyText(), QStringLiteral("Cash / Walk-in"));
    EXPECT_FALSE(state.party().has_value());

    // An estimate also starts without a party, yet it is no sale, so the cash default does not
    // apply to it.
    InvoiceEditorState estimate(M::Estimate);
    EXPECT_FALSE(estimate.isCashPaidSale());
}

TEST(EditorParty, TheFieldShowsWhoIsBilledOnceTheUserMovesOn)
{
    InvoiceEditorState state(M::Sale);
    state.selectParty(partyOf(1, QStringLiteral("Asha Stores"), QStringLiteral("29")));
    // Typing other text does not release the party at once. The text merely stops matching the
    // choice, and leaving the field puts the chosen name back, so what is shown and who is billed
    // cannot differ for long.
    state.setPartyText(QStringLiteral("Bharat"));
    EXPECT_FALSE(state.partyTextMatchesChoice());
    ASSERT_TRUE(state.party().has_value());
    state.leavePartyField();
    EXPECT_EQ(state.partyText(), QStringLiteral("Asha Stores"));
    EXPECT_TRUE(state.partyTextMatchesChoice());
    EXPECT_FALSE(state.isCashPaidSale()); // still the party's credit sale

    // Emptying the field lets go of the party.
    state.setPartyText(QStringLiteral(" "));
    EXPECT_FALSE(state.party().has_value());
    EXPECT_TRUE(state.partyTextMatchesChoice());

    state.setWalkIn();
    // Walk-in is a choice like any other: a partly deleted text is restored on leaving the field.
    state.setPartyText(QStringLiteral("Cash / Wal"));
    state.leavePartyField();
    EXPECT_EQ(state.partyText(), QStringLiteral("Cash / Walk-in"));
    EXPECT_TRUE(state.isWalkIn());

    // With nothing chosen a half-typed search does not stay behind as if it were a party.
    InvoiceEditorState fresh(M::Purchase);
    fresh.setPartyText(QStringLiteral("Mil"));
    EXPECT_FALSE(fresh.partyTextMatchesChoice());
    fresh.leavePartyField();
    EXPECT_TRUE(fresh.partyText().isEmpty());
}

TEST(EditorParty, SupplyBadgeFollowsPartyStateAndGstRegistration)
{
    struct Case
    {
        const char *name;
        QString companyState;
        bool gstEnabled;
        std::optional<Party> party;
        bool walkIn;
        // Has three outcomes: true for another state, false for the same state, and empty when no
        // answer can be given and no badge should show.
        std::optional<bool> interState;
    };
    const Party karnataka = partyOf(1, QStringLiteral("K"), QStringLiteral("29"));
    // No state code is given here. The first two digits of a GSTIN are the state code, so this
    // party belongs to 27.
    const Party byGstin =
        partyOf(2, QStringLiteral("G"), std::nullopt, QStringLiteral("27AAPFU0939F1ZV"));
    // A blank state code is no state: the GSTIN says where the party is.
    const Party blankState =
        partyOf(3, QStringLiteral("B"), QStringLiteral(" "), QStringLiteral("27AAPFU0939F1ZV"));
    const Case cases[] = {
        {"other state", QStringLiteral("27"), true, karnataka, false, true},
        {"blank state code, GSTIN of this state", QStringLiteral("27"), true, blankState, false,
         false},
        {"walk-in is local", QStringLiteral("27"), true, std::nullopt, true, false},
        {"state from GSTIN", QStringLiteral("27"), true, byGstin, false, false},
        {"nothing chosen, no totals", QStringLiteral("27"), true, std::nullopt, false,
         std::nullopt},
        {"no company state", QString(), true, karnataka, false, std::nullopt},
        {"GST switched off", QStringLiteral("27"), false, karnataka, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceEditorState state(M::Sale);
        state.setCompanyProfile(profileOf(c.companyState, c.gstEnabled));
        if (c.party)
            state.selectParty(*c.party);
        // Walk-in has to be chosen explicitly. A state left alone also has no party, but gives no
        // answer instead of counting as local.
        if (c.walkIn)
            state.setWalkIn();
        EXPECT_EQ(state.editorInterState(), c.interState);
    }
}

// The purchase editor prices the tax the supplier's bill shows, and says beside the totals
// when that tax cannot be claimed.
TEST(EditorTotals, APurchaseWithoutTheSuppliersGstinSaysItsTaxCannotBeClaimed)
{
    const QString note =
        QStringLiteral("Input tax on a bill without the supplier's GSTIN cannot be claimed.");
    struct Case
    {
        const char *name;
        M mode;
        std::optional<QString> gstin;
        bool gstEnabled;
        std::int64_t rateBps;
        bool noted;
    };
    const Case cases[] = {
        {"supplier without GSTIN", M::Purchase, std::nullopt, true, 1800, true},
        {"supplier with an invalid GSTIN", M::Purchase, QStringLiteral("27AAPFU0939F1Z0"), true,
         1800, true},
        {"supplier with a GSTIN", M::Purchase, QStringLiteral("27AAPFU0939F1ZV"), true, 1800,
         false},
        {"no tax on the bill", M::Purchase, std::nullopt, true, 0, false},
        {"GST switched off", M::Purchase, std::nullopt, false, 1800, false},
        {"a sale", M::Sale, std::nullopt, true, 1800, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceEditorState state(c.mode);
        state.setCompanyProfile(profileOf(QStringLiteral("27"), c.gstEnabled));
        // The party's state is given directly and equals the company's, so a bill can be worked
        // out even in the cases without a GSTIN.
        state.selectParty(partyOf(1, QStringLiteral("Mandi"), QStringLiteral("27"), c.gstin));
        typeLine(state, 0, QStringLiteral("Rice"), QStringLiteral("2"), QStringLiteral("100"));
        state.setLineGstRate(0, c.rateBps);
        EXPECT_EQ(state.inputTaxNote(), c.noted ? note : QString());
        // The tax is still worked out as the supplier's bill has it.
        ASSERT_TRUE(state.totals().bill.has_value());
        // Compares two yes-or-no answers: tax must be there exactly when GST is on and the line
        // has a rate, whether or not the note is shown.
        EXPECT_EQ(state.totals().bill->taxTotalPaise != 0, c.gstEnabled && c.rateBps != 0);
    }
}

TEST(EditorStock, LinesSellingMoreThanIsInStockWarnWithoutStoppingTheBill)
{
    // Stock is in thousandths like quantities: 2000 is 2 sets here, and 20000 is 20 pens below.
    Item tv = itemOf(1, QStringLiteral("TV"), 3000000);
    tv.currentStockMilli = 2000;
    Item none = itemOf(2, QStringLiteral("Radio"), 150000);
    Item service = itemOf(3, QStringLiteral("Installation"), 50000);
    service.isService = true;
    Item boxed = itemOf(4, QStringLiteral("Pens"), 1000);
    boxed.currentStockMilli = 20000;
    boxed.secondaryUnit = QStringLiteral("box");
    boxed.conversionFactorMilli = 12000;

    InvoiceEditorState sale(M::Sale);
    // The live list is set before the picks and again further down. The rows keep their own copies
    // of the items, so the second call shows which of the two the warning reads.
    sale.setActiveItems({tv, none, service, boxed});
    sale.selectItemForLine(0, tv);
    sale.selectItemForLine(1, none);
    sale.selectItemForLine(2, service);
    sale.selectItemForLine(3, boxed);
    EXPECT_TRUE(sale.lineStockWarning(0).isEmpty()); // 1 of 2
    EXPECT_EQ(sale.lineStockWarning(1),
              QStringLiteral("Out of stock (0 pcs) — saving takes it below zero"));
    EXPECT_TRUE(sale.lineStockWarning(2).isEmpty()); // services hold no stock
    EXPECT_TRUE(sale.lineStockWarning(3).isEmpty());

    // The whole bill counts: a second line of the TV takes it to 3 of 2, on both lines.
    sale.selectItemForLine(4, tv);
    sale.setLineQuantityText(4, QStringLiteral("2"));
    EXPECT_EQ(sale.lineStockWarning(0),
              QStringLiteral("Only 2 pcs in stock — saving takes it below zero"));
    EXPECT_EQ(sale.lineStockWarning(4), sale.lineStockWarning(0));
    // Two boxes are 24 pens of the 20 in stock.
    sale.switchLineUnit(3, QStringLiteral("box"));
    sale.setLineQuantityText(3, QStringLiteral("2"));
    EXPECT_FALSE(sale.lineStockWarning(3).isEmpty());
    // The live list's stock counts, not the copy taken when the item was picked.
    tv.currentStockMilli = 5000;
    // Five sets now cover the 3 on the bill, so the warning goes although no row was touched.
    sale.setActiveItems({tv, none, service, boxed});
    EXPECT_TRUE(sale.lineStockWarning(0).isEmpty());

    // Only a sale and a debit note take stock out.
    for (const M mode : {M::Purchase, M::CreditNote, M::Estimate}) {
        SCOPED_TRACE(editorModeText(mode).toStdString());
        InvoiceEditorState other(mode);
        other.selectItemForLine(0, none);
        EXPECT_TRUE(other.lineStockWarning(0).isEmpty());
    }
    // A debit note warns even though this state was never given a live item list.
    InvoiceEditorState debit(M::DebitNote);
    debit.selectItemForLine(0, none);
    EXPECT_FALSE(debit.lineStockWarning(0).isEmpty());
}

TEST(EditorTotals, PanelFiguresForInclusiveExclusiveDiscountAndCharges)
{
    InvoiceEditorState state(M::Sale);
    state.setCompanyProfile(profileOf(QStringLiteral("29")));
    // Without a line that can be priced there is no bill at all, rather than one full of zeros.
    EXPECT_FALSE(state.totals().bill.has_value());
    typeLine(state, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("100"));
    ASSERT_TRUE(state.totals().bill.has_value());
    // This subtotal adds the rows as typed, tax included. The bill's own subtotal is the taxable
    // value, which is why the two differ while prices include GST.
    EXPECT_EQ(state.totals().subtotalPaise, 10000);
    // 100 at 18 % inclusive: 9 % of 84.75 is 7.6275, so each head is 7.63 and the taxable
    // value keeps the rest, 84.74.
    EXPECT_EQ(state.totals().bill->subtotalPaise, 8474);
    EXPECT_EQ(state.totals().bill->cgstPaise, 763);
    EXPECT_EQ(state.totals().bill->sgstPaise, 763);
    EXPECT_EQ(state.totals().bill->grandTotalPaise, 10000);
    ASSERT_TRUE(state.totals().rows[0].has_value());
    EXPECT_EQ(state.totals().rows[0]->lineTotalPaise, 10000);
    state.addLineRow(false);
    ASSERT_EQ(state.totals().rows.size(), 2u);
    // An empty row still has its place in the list, without figures, so that totals and rows can
    // be matched by index.
    EXPECT_FALSE(state.totals().rows[1].has_value());

    // The same 100.00 is now the price before tax: 9 % is 9.00 for each of the two heads, which
    // makes 118.00.
    state.setPricesIncludeGst(false);
    EXPECT_EQ(state.totals().bill->subtotalPaise, 10000);
    EXPECT_EQ(state.totals().bill->cgstPaise, 900);
    EXPECT_EQ(state.totals().bill->grandTotalPaise, 11800);

    state.addChargeRow();
    state.setChargeAmount(0, QStringLiteral("50"));
    EXPECT_EQ(state.totals().bill->subtotalPaise, 10000); // no name: not counted
    state.setChargeName(0, QStringLiteral("Freight"));
    EXPECT_EQ(state.totals().bill->subtotalPaise, 15000);
    // The named charge is taxed along with the line: 18 % of 150.00 is 27.00.
    EXPECT_EQ(state.totals().bill->taxTotalPaise, 2700);

    state.setLineRateText(0, QStringLiteral("250"));
    state.setLineDiscountText(0, QStringLiteral("10"));
    // 10 % of the new rate of 250.00 is 25.00; the charge has no part in the discount.
    EXPECT_EQ(state.totals().discountPaise, 2500);

    // The line can still be priced, but without the company's state the tax cannot be split, so
    // the bill disappears again.
    state.setCompanyProfile(profileOf(QString()));
    EXPECT_FALSE(state.totals().bill.has_value());
}

TEST(EditorTotals, UnregisteredShopSeesNoGstAndTheTotalItWillSave)
{
    InvoiceEditorState state(M::Sale);
    state.setCompanyProfile(profileOf(QStringLiteral("29"), false));
    // Tax on top is the telling case: if any were applied, the total would rise from 200.00 to
    // 236.00.
    state.setPricesIncludeGst(false);
    typeLine(state, 0, QStringLiteral("Tea"), QStringLiteral("2"), QStringLiteral("100"));
    ASSERT_TRUE(state.totals().bill.has_value());
    EXPECT_EQ(state.totals().bill->taxTotalPaise, 0);
    EXPECT_EQ(state.totals().bill->grandTotalPaise, 20000);
}

TEST(EditorRowValues, DiscountAndQuantityTexts)
{
    struct Case
    {
        const char *quantity, *rate, *discount;
        std::int64_t amount, discountPaise;
    };
    // The amount is before the discount: 1.5 at 80 is 120.00, and 10 % of it is 12.00. Text that
    // is no number counts as 0 here, and a negative discount gives none.
    const Case cases[] = {
        {"1", "250", "10", 25000, 2500},   {"1.5", "80", "10", 12000, 1200},
        {" 2 ", "10.01", "", 2002, 0},     {"abc", "10", "10", 0, 0},
        {"1", "100", "150", 10000, 10000},                           // capped at the amount
        {"1", "100", "-5", 10000, 0},      {"1e400", "1", "", 0, 0}, // not finite: 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quantity);
        EditorLineRow row;
        row.quantityText = QString::fromUtf8(c.quantity);
        row.rateText = QString::fromUtf8(c.rate);
        row.discountText = QString::fromUtf8(c.discount);
        EXPECT_EQ(lineAmountPaise(row), c.amount);
        EXPECT_EQ(lineDiscountPaise(row), c.discountPaise);
    }
    // Figures beyond the range saturate rather than wrap around to a negative amount.
    EditorLineRow huge;
    // The product is about 8 x 10^25, while a 64-bit integer ends near 9.2 x 10^18.
    huge.quantityText = QStringLiteral("9000000000000");
    huge.rateText = QStringLiteral("9000000000000");
    EXPECT_GT(lineAmountPaise(huge), 0);
}

TEST(EditorRowValues, FiguresTypedTheIndianWayAndWrongFigures)
{
    struct Case
    {
        const char *quantity, *rate, *discount;
        std::int64_t amount;
        bool quantityWrong, rateWrong, discountWrong;
    };
    // Commas are accepted wherever the Indian grouping puts them: 2 x 1,25,000 is 2,50,000.00, or
    // 25000000 paise. An empty rate is merely 0 and not wrong, and a discount of exactly 100 is
    // still allowed. The amount given with a wrong figure is never compared.
    const Case cases[] = {
        {"1", "1,200", "", 120000, false, false, false},
        {"1", "1,200.50", "", 120050, false, false, false},
        {"2", " 1,25,000 ", "", 25000000, false, false, false},
        {"1,000", "1", "", 100000, false, false, false},
        {"1", "12abc", "", 0, false, true, false},
        {"abc", "10", "", 0, true, false, false},
        {"-2", "10", "", 0, true, false, false},
        {"1", "-5", "", 0, false, true, false},
        {"1", "100", "-5", 0, false, false, true},
        {"1", "100", "150", 0, false, false, true},
        {"1", "100", "1O", 0, false, false, true},
        {"1", "100", "100", 10000, false, false, false},
        {"1", "", "", 0, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " / " + c.rate + " / " + c.discount);
        EditorLineRow row;
        // Gives the row a description, so that a refusal below cannot come from a missing one.
        row.itemText = QStringLiteral("Line");
        row.quantityText = QString::fromUtf8(c.quantity);
        row.rateText = QString::fromUtf8(c.rate);
        row.discountText = QString::fromUtf8(c.discount);
        EXPECT_EQ(lineQuantityIsWrong(row), c.quantityWrong);
        EXPECT_EQ(lineRateIsWrong(row), c.rateWrong);
        EXPECT_EQ(lineDiscountIsWrong(row), c.discountWrong);
        // A wrong figure is never priced as if it were 0.
        if (c.quantityWrong || c.rateWrong || c.discountWrong) {
            EXPECT_FALSE(lineIsPriceable(row));
        } else {
            EXPECT_EQ(lineAmountPaise(row), c.amount);
        }
    }
    EditorChargeRow freight;
    freight.nameText = QStringLiteral("Freight");
    freight.amountText = QStringLiteral("1,200");
    EXPECT_EQ(chargeAmountPaise(freight), 120000);
    EXPECT_FALSE(chargeAmountIsWrong(freight));
    // A blank inside the figure makes it wrong, unlike a comma, and the charge then stops counting
    // although it has a name.
    freight.amountText = QStringLiteral("12 00");
    EXPECT_TRUE(chargeAmountIsWrong(freight));
    EXPECT_FALSE(chargeCounts(freight));
}

TEST(EditorRowValues, StoredDiscountsReadBackAsPercentTexts)
{
    struct Case
    {
        std::int64_t discount, quantity, rate;
        const char *text;
    };
    // The percentage is worked back from the stored money: 1500 thousandths at 8000 paise are
    // 12000, and 1200 of that is 10 %. With quantity 0 there is no amount to divide by, so the
    // text stays empty.
    const Case cases[] = {
        {1200, 1500, 8000, "10"},     {300, 1500, 4000, "5"}, {1250, 1000, 10000, "12.5"},
        {1205, 1000, 10000, "12.05"}, {0, 1000, 10000, ""},   {100, 0, 10000, ""},
        {1, 1000, 1000000, ""}, // rounds to 0 %
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(restoredDiscountText(c.discount, c.quantity, c.rate), QString::fromUtf8(c.text));
    }
}

TEST(EditorBarcode, ScansAddRaiseAndReportUnknownCodes)
{
    InvoiceEditorState state(M::Sale);
    Item soap = itemOf(1, QStringLiteral("Soap"), 4000);
    soap.barcode = QStringLiteral("8901234567890");
    Item oil = itemOf(2, QStringLiteral("Oil"), 20000);
    oil.barcode = QStringLiteral("ABC-1");
    state.setActiveItems({soap, oil});
    QSignalSpy snacks(&state, &InvoiceEditorState::snackRequested);

    // A typed free-text line keeps its text, rate and quantity: the scan goes to a new row.
    typeLine(state, 0, QStringLiteral("Delivery charge"), QStringLiteral("3"),
             QStringLiteral("50"));
    state.handleBarcodeScan(QStringLiteral("8901234567890"));
    // Some scanners send a line end after the code. It is stripped, so this is the same item again
    // and raises its quantity to 2 instead of adding a row.
    state.handleBarcodeScan(QStringLiteral("8901234567890\r\n"));
    EXPECT_FALSE(state.lineRows()[0].item.has_value());
    EXPECT_EQ(lineDescription(state.lineRows()[0]), QStringLiteral("Delivery charge"));
    EXPECT_EQ(lineAmountPaise(state.lineRows()[0]), 15000);
    ASSERT_TRUE(state.lineRows()[1].item.has_value());
    EXPECT_EQ(state.lineRows()[1].item->id, 1);
    EXPECT_EQ(state.lineRows()[1].quantityText, QStringLiteral("2"));
    // The empty row left after the item takes the next one.
    ASSERT_EQ(state.lineRows().size(), 3u);
    state.handleBarcodeScan(QStringLiteral("  ABC-1 "));
    EXPECT_EQ(state.lineRows()[2].item->id, 2);
    EXPECT_EQ(state.lineRows().size(), 4u);
    EXPECT_TRUE(snacks.isEmpty());

    state.handleBarcodeScan(QStringLiteral("999"));
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0][0].toString(), QStringLiteral("No item for that barcode"));

    // While a save is running a scan is ignored, so the quantity stays at 1.
    state.setEditorSaving();
    state.handleBarcodeScan(QStringLiteral("ABC-1"));
    EXPECT_EQ(state.lineRows()[2].quantityText, QStringLiteral("1"));
}

// The items are read after the editor opens: a code scanned before they arrive is neither
// lost nor reported unknown, and later reads of the list take no scan again.
TEST(EditorBarcode, ScansBeforeTheItemsArriveAreTakenWhenTheyDo)
{
    InvoiceEditorState state(M::Sale);
    Item soap = itemOf(1, QStringLiteral("Soap"), 4000);
    soap.barcode = QStringLiteral("8901234567890");
    QSignalSpy snacks(&state, &InvoiceEditorState::snackRequested);
    // Each scan is kept, repeats included: once the list arrives, the two become one row with
    // quantity 2.
    state.handleBarcodeScan(QStringLiteral("8901234567890"));
    state.handleBarcodeScan(QStringLiteral("8901234567890"));
    state.handleBarcodeScan(QStringLiteral("999"));
    EXPECT_FALSE(state.lineRows()[0].item.has_value());
    EXPECT_TRUE(snacks.isEmpty());

    state.setActiveItems({soap});
    ASSERT_TRUE(state.lineRows()[0].item.has_value());
    EXPECT_EQ(state.lineRows()[0].quantityText, QStringLiteral("2"));
    EXPECT_EQ(snacks.size(), 1); // the unknown code, once
    state.setActiveItems({soap});
    EXPECT_EQ(state.lineRows()[0].quantityText, QStringLiteral("2"));
    EXPECT_EQ(snacks.size(), 1);
}

TEST(EditorBarcode, ResolveMatchesExactNormalisedCodes)
{
    Item a = itemOf(1, QStringLiteral("A"), 100);
    // The line end is in the stored code this time, so both sides have to be cleaned before they
    // are compared.
    a.barcode = QStringLiteral("123\n");
    Item b = itemOf(2, QStringLiteral("B"), 100);
    b.barcode = QStringLiteral("1234");
    const std::vector<Item> items{a, b};
    EXPECT_EQ(resolveBarcodeScan(items, {}, QStringLiteral("123")).item->id, 1);
    EXPECT_EQ(resolveBarcodeScan(items, {}, QStringLiteral("1234\r")).item->id, 2);
    // 12 is the beginning of both codes, but only a full match counts.
    EXPECT_EQ(resolveBarcodeScan(items, {}, QStringLiteral("12")).outcome, ScanOutcome::Unknown);
    EXPECT_EQ(resolveBarcodeScan(items, {}, QStringLiteral("\r\n")).outcome, ScanOutcome::Unknown);
}

TEST(EditorReset, SaveAndNewClearsWhatTheKindClears)
{
    struct Case
    {
        M mode;
        // Tells the kinds that keep their charge rows for the next document from those that start
        // without any.
        bool chargesKept;
    };
    for (const Case c : {Case{M::Sale, false}, Case{M::Purchase, false}, Case{M::Estimate, false},
                         Case{M::DeliveryChallan, true}, Case{M::SaleOrder, true}}) {
        SCOPED_TRACE(editorModeText(c.mode).toStdString());
        InvoiceEditorState state(c.mode, 3, 3);
        state.setLoading(false);
        state.selectParty(partyOf(1, QStringLiteral("Asha"), QStringLiteral("29")));
        typeLine(state, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("5"));
        state.addChargeRow();
        // The fields of every kind are filled whatever the mode; further down, only those
        // belonging to the mode at hand are checked.
        state.setSupplierBillNumberText(QStringLiteral("B-1"));
        state.setBillDate(1);
        state.setVehicleNumberText(QStringLiteral("TN01"));
        state.setValidUntilDate(1);
        state.setDeliveryByDate(1);
        state.setAdvanceText(QStringLiteral("50"));
        state.setPricesIncludeGst(false);
        state.setDocumentDate(1);
        state.setEditorSaving();

        // The reset also has to end the saving state set just above, or the next document would
        // start out locked. The choice about prices including GST is carried over, while the date
        // is set anew.
        state.resetForNextDocument();
        EXPECT_EQ(state.chargeRows().size(), c.chargesKept ? 1u : 0u);
        EXPECT_EQ(state.lineRows().size(), 1u);
        EXPECT_FALSE(state.party().has_value());
        EXPECT_TRUE(state.partyText().isEmpty());
        EXPECT_FALSE(state.isSaving());
        EXPECT_FALSE(state.pricesIncludeGst());
        EXPECT_NE(state.documentDate(), 1);
        EXPECT_FALSE(state.isEditing());
        // The title is the one for a new document again, in line with no longer editing.
        EXPECT_EQ(state.title(), editorModeTitle(c.mode, false));
        if (c.mode == M::Purchase) {
            EXPECT_TRUE(state.supplierBillNumberText().isEmpty());
            EXPECT_FALSE(state.billDate().has_value());
        }
        if (c.mode == M::DeliveryChallan) {
            EXPECT_TRUE(state.vehicleNumberText().isEmpty());
        }
        if (c.mode == M::Estimate) {
            EXPECT_FALSE(state.validUntilDate().has_value());
        }
        if (c.mode == M::SaleOrder) {
            EXPECT_FALSE(state.deliveryByDate().has_value());
            EXPECT_TRUE(state.advanceText().isEmpty());
        }
    }
}

TEST(EditorLoading, StoredRecordBecomesRowsAndTexts)
{
    InvoiceEditorState state(M::Purchase, 8);
    // Only item 1 is in the live list. The record also names item 99, which is not, and so stands
    // for one that can no longer be looked up.
    const Item kept = itemOf(1, QStringLiteral("Flour"), 0, 4000);
    state.setActiveItems({kept});
    InvoiceEditorState::LoadedRecord record;
    record.party = partyOf(4, QStringLiteral("Mill"), QStringLiteral("29"));
    record.date = 1000;
    record.supplierBillNumber = QStringLiteral("S-9");
    // 1.5 at 40.00 is 60.00, and the stored discount of 3.00 reads back as 5 %. The flag after the
    // zero says whether prices include GST; it differs between the two lines to show which one
    // decides.
    record.lines.push_back({1, std::nullopt, QStringLiteral("Flour"), std::nullopt,
                            QStringLiteral("kg"), 1500, 4000, 300, 500, 0, false,
                            QStringLiteral("B1"), 77, QString()});
    record.lines.push_back({99, std::nullopt, QStringLiteral("Gone item"), std::nullopt,
                            QStringLiteral("pcs"), 2000, 12000, 0, 1800, 0, true, QString(),
                            std::nullopt, QString()});
    record.charges.push_back({QStringLiteral("Freight"), 5000, 1800, std::nullopt});
    // Applying the record also ends loading; the test never does so itself.
    state.applyLoadedRecord(record);

    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.partyText(), QStringLiteral("Mill"));
    EXPECT_FALSE(state.pricesIncludeGst()); // from the first line
    ASSERT_EQ(state.lineRows().size(), 2u);
    const EditorLineRow &first = state.lineRows()[0];
    EXPECT_EQ(first.quantityText, QStringLiteral("1.5"));
    EXPECT_EQ(first.rateText, QStringLiteral("40.00"));
    EXPECT_EQ(first.discountText, QStringLiteral("5"));
    EXPECT_EQ(first.batchNumberText, QStringLiteral("B1"));
    ASSERT_TRUE(first.item.has_value());
    // The missing item leaves the row without a link, but its stored description, quantity and
    // price stay, so the old document still reads as it was saved.
    EXPECT_FALSE(state.lineRows()[1].item.has_value());
    EXPECT_EQ(lineDescription(state.lineRows()[1]), QStringLiteral("Gone item"));
    EXPECT_EQ(state.lineRows()[1].quantityText, QStringLiteral("2"));
    ASSERT_EQ(state.chargeRows().size(), 1u);
    EXPECT_EQ(state.chargeRows()[0].amountText, QStringLiteral("50.00"));

    // An empty record replaces everything from the one before: a single blank row is left, and
    // with no first line to ask, prices include GST again.
    state.applyLoadedRecord({});
    EXPECT_EQ(state.lineRows().size(), 1u);
    EXPECT_TRUE(state.pricesIncludeGst());
}

} // namespace
} // namespace tarsin
