// Every field that takes a typed figure reads it the same way: grouping commas go, text that is
// no number is refused with a message naming the field, and a negative figure is refused where
// it means nothing. Nothing is ever taken as 0.

#include "invoicing/editor_drafts.h"
#include "invoicing/editor_line_row.h"
#include "invoicing/recurring_template_editor_state.h"
#include "items/item_editor_state.h"
#include "items/location_stock.h"
#include "items/stock_adjustment.h"
#include "money/expense_screen_view.h"
#include "money/money_account_forms.h"
#include "parties/party_editor_form.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarsin {
namespace {

// What a field made of the text: the figure it would store, or its refusal.
struct Outcome
{
    // Paise for money fields, thousandths for quantities; empty when the field refused the text.
    std::optional<std::int64_t> value;
    QString refusal;
};

// The empty refusal is what the test later takes as proof of acceptance.
Outcome accepted(std::int64_t value)
{
    return {value, {}};
}

Outcome refused(const QString &message)
{
    return {std::nullopt, message};
}

// Turns a check that returns either a message or a result into an Outcome. Callers name T
// themselves, because it cannot be deduced from a lambda passed as a std::function. T must not be
// QString, as the variant is searched by type.
template <typename T>
Outcome fromVariant(const std::variant<QString, T> &checked,
                    const std::function<std::int64_t(const T &)> &value)
{
    if (const QString *message = std::get_if<QString>(&checked))
        return refused(*message);
    return accepted(value(std::get<T>(checked)));
}

// One input field as the test sees it: how to feed it text, and what to expect back.
struct Field
{
    const char *name;
    const char *word; // what the refusal must name
    // Quantities are stored in thousandths, not hundredths, so the expected value is ten times
    // larger.
    bool isQuantity;
    // True for the opening balances, where -5 is stored as -500; elsewhere a negative figure must
    // be refused.
    bool takesNegative;
    std::function<Outcome(const QString &)> read;
};

// Puts one figure under test beside a valid partner. Validation comes first, and the value is
// taken from the same row only once no error was found, which mirrors the order in which a refusal
// takes priority over a value.
Outcome billLine(const QString &quantity, const QString &rate,
                 const std::function<std::int64_t(const EditorLineRow &)> &value)
{
    EditorLineRow row;
    row.itemText = QStringLiteral("Dal");
    row.quantityText = quantity;
    row.rateText = rate;
    if (const auto error = validateEditorLines({row}))
        return refused(error->message);
    return accepted(value(row));
}

// The same for a line of a recurring template, read from the prepared save request rather than
// from the editor state, so the figure is checked in the form handed on for saving.
Outcome templateLine(const QString &quantity, const QString &rate,
                     const std::function<std::int64_t(const InvoiceTemplateLinesCompanion &)> &v)
{
    RecurringTemplateEditorState state;
    state.name = QStringLiteral("Rent");
    state.setLineDescription(0, QStringLiteral("Shop rent"));
    state.setLineFigures(0, quantity, rate, QStringLiteral("0"));
    const auto prepared = state.prepareSave();
    if (const QString *message = std::get_if<QString>(&prepared))
        return refused(*message);
    // The at call throws if the request has no line, instead of reading past the end.
    return accepted(v(std::get<TemplateSaveRequest>(prepared).lines.at(0)));
}

// The callback types into a state that already has a name, so the figure is what decides the
// outcome. The fields are read only after saveRefusal returned nothing.
Outcome itemEditor(const std::function<void(ItemEditorState &)> &type,
                   const std::function<std::int64_t(const ItemFields &)> &value)
{
    ItemEditorState state(std::nullopt, QStringLiteral("Dal"));
    type(state);
    if (const auto refusal = state.saveRefusal())
        return refused(*refusal);
    return accepted(value(state.fields()));
}

// Name, type and balance type are filled in before the callback sets the figure, so an otherwise
// complete form is read.
Outcome partyForm(const std::function<void(PartyEditorForm &)> &type,
                  const std::function<std::int64_t(const PartyInput &)> &value)
{
    PartyEditorForm form;
    form.name = QStringLiteral("Ravi Traders");
    form.type = QStringLiteral("customer");
    form.balanceType = QStringLiteral("receivable");
    type(form);
    const auto read = readPartyForm(form);
    if (const auto *error = std::get_if<PartyFormError>(&read))
        return refused(error->message);
    return accepted(value(std::get<PartyInput>(read)));
}

Item stockedItem()
{
    Item item;
    item.name = QStringLiteral("Dal");
    item.unit = QStringLiteral("kg");
    // A stock of 1,000,000 kg, ten times the largest quantity typed in the test (1,00,000), so a
    // shortage cannot be the reason for a refusal.
    item.currentStockMilli = 1000000000;
    return item;
}

// The table of fields under test. It is built on the first call and kept, so the returned
// reference stays valid. A new field that takes a typed figure needs only a row here to go through
// every case.
const std::vector<Field> &figureFields()
{
    static const std::vector<Field> fields = {
        {"bill line rate", "rate", false, false,
         [](const QString &t) {
             return billLine(QStringLiteral("1"), t,
                             [](const auto &r) { return lineRatePaise(r); });
         }},
        {"bill line quantity", "quantity", true, false,
         [](const QString &t) {
             return billLine(t, QStringLiteral("5"),
                             [](const auto &r) { return lineQuantityMilli(r); });
         }},
        {"bill charge", "amount", false, false,
         [](const QString &t) {
             EditorChargeRow charge;
             charge.nameText = QStringLiteral("Freight");
             charge.amountText = t;
             if (const auto error = validateEditorCharges({charge}))
                 return refused(error->message);
             return accepted(chargeAmountPaise(charge));
         }},
        {"bill advance", "advance", false, false,
         [](const QString &t) {
             if (const auto problem = advanceProblem(t))
                 return refused(*problem);
             // Should the parser give nothing although no problem was reported, the 0 matches no
             // accepted case and the test fails.
             return accepted(parseAdvancePaise(t).value_or(0));
         }},
        {"template line rate", "rate", false, false,
         [](const QString &t) {
             return templateLine(QStringLiteral("1"), t,
                                 [](const auto &l) { return l.unitPricePaise.value(); });
         }},
        {"template line quantity", "quantity", true, false,
         [](const QString &t) {
             return templateLine(t, QStringLiteral("5"),
                                 [](const auto &l) { return l.quantityMilli.value(); });
         }},
        {"payment or deposit amount", "amount", false, false,
         [](const QString &t) {
             return fromVariant<std::int64_t>(checkPositiveAmount(t),
                                              [](const std::int64_t &p) { return p; });
         }},
        {"account transfer amount", "amount", false, false,
         [](const QString &t) {
             return fromVariant<std::int64_t>(
                 checkTransfer(QStringLiteral("a"), QStringLiteral("b"), t),
                 [](const std::int64_t &p) { return p; });
         }},
        {"expense amount", "amount", false, false,
         [](const QString &t) {
             ExpenseEditorValues values;
             values.amountText = t;
             values.categoryId = 1;
             values.paymentMethod = QStringLiteral("cash");
             return fromVariant<ExpenseInput>(checkExpenseEditor(values),
                                              [](const ExpenseInput &e) { return e.amountPaise; });
         }},
        {"money account opening balance", "opening balance", false, true,
         [](const QString &t) {
             MoneyAccountEditorTexts texts;
             texts.displayName = QStringLiteral("HDFC");
             texts.openingBalance = t;
             return fromVariant<BankAccountInput>(
                 checkMoneyAccountEditor(texts, false),
                 [](const BankAccountInput &a) { return a.openingBalancePaise; });
         }},
        {"item sale price", "sale price", false, false,
         [](const QString &t) {
             // The inner lambda captures the text by reference, which holds because itemEditor
             // calls it before returning.
             return itemEditor([&](ItemEditorState &s) { s.salePrice = t; },
                               [](const ItemFields &f) { return f.salePricePaise; });
         }},
        {"item opening stock", "opening stock", true, false,
         [](const QString &t) {
             return itemEditor([&](ItemEditorState &s) { s.openingStock = t; },
                               [](const ItemFields &f) { return f.openingStockMilli; });
         }},
        {"party opening balance", "opening balance", false, true,
         [](const QString &t) {
             return partyForm([&](PartyEditorForm &f) { f.openingBalance = t; },
                              [](const PartyInput &p) { return p.openingBalancePaise; });
         }},
        {"party credit limit", "credit limit", false, false,
         [](const QString &t) {
             // A limit that was dropped without a message shows up as -1, which no case expects.
             return partyForm([&](PartyEditorForm &f) { f.creditLimit = t; },
                              [](const PartyInput &p) { return p.creditLimitPaise.value_or(-1); });
         }},
        {"stock adjustment quantity", "quantity", true, false,
         [](const QString &t) {
             StockAdjustmentDialogState state(stockedItem());
             state.quantityText = t;
             if (const auto refusal = state.saveRefusal())
                 return refused(*refusal);
             return accepted(state.quantityMilli());
         }},
        {"stock transfer quantity", "quantity", true, false,
         [](const QString &t) {
             // The transfer goes between two different places, so that source and destination do
             // not coincide.
             StockTransferForm form;
             form.itemId = 1;
             form.fromUuid = QStringLiteral("shop");
             form.toUuid = QStringLiteral("store");
             form.quantityText = t;
             if (const auto refusal = form.refusal())
                 return refused(*refusal);
             return accepted(form.quantityMilli());
         }},
    };
    return fields;
}

// Runs every text through every field. The trace line joins the field name and the text, since a
// failing expectation alone would not tell which pair it was.
TEST(TypedFigures, EveryFieldReadsGroupedFiguresAndRefusesTheRest)
{
    struct Case
    {
        const char *text;
        // Also the base for quantities: 1,200 is 120000 paise, or 1200000 thousandths.
        std::optional<std::int64_t> paise; // nothing: refused
        bool isNegative = false;
    };
    const Case cases[] = {
        {"1,200", 120000},        {"12,000.50", 1200050},    {"1,00,000", 10000000},
        {"12000O", std::nullopt}, {"abc", std::nullopt},     {"-5", -500, true},
        {"1,5", std::nullopt},    {"12,34,5", std::nullopt},
    };
    for (const Field &field : figureFields()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(field.name) + " <- " + c.text);
            const Outcome outcome = field.read(QString::fromUtf8(c.text));
            // Text without a figure is refused everywhere; -5 only by the fields that do not take
            // negatives.
            const bool refusedHere = !c.paise || (c.isNegative && !field.takesNegative);
            if (refusedHere) {
                EXPECT_FALSE(outcome.value);
                EXPECT_FALSE(outcome.refusal.isEmpty());
                // Unreadable text must be answered with a message naming the field, in any letter
                // case. For a refused negative some message is enough, as its wording may state
                // another rule.
                if (!c.paise) {
                    EXPECT_TRUE(outcome.refusal.contains(QLatin1StringView(field.word),
                                                         Qt::CaseInsensitive))
                        << outcome.refusal.toStdString();
                }
                // The checks below are for accepted figures and would fail on a refusal.
                continue;
            }
            EXPECT_EQ(outcome.refusal, QString());
            // Paise count hundredths and quantities thousandths, hence the factor of 10: 12,000.50
            // is 1200050 paise but 12000500 thousandths.
            EXPECT_EQ(outcome.value, field.isQuantity ? *c.paise * 10 : *c.paise);
        }
    }
}

} // namespace
} // namespace tarsin
