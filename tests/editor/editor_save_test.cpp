/*
 * Runs the editor's save from typed text to stored rows, against a test database and with scripted
 * answers to the questions a save may ask. A test stores a company profile, builds an editor
 * state, types into it and calls save(), which blocks until the coroutine is done; it then
 * compares the stored rows with the state and the recorded messages. An empty result means the
 * save was refused or failed, and the state must then be free to save again. The feedback object
 * is shared by the saves of one test, so it is reset between attempts whose messages are compared
 * as a whole list.
 */
#include "database/change_set_writer.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "invoicing/documents_repository.h"
#include "invoicing/editor_record_loader.h"
#include "invoicing/invoice_editor_save.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoice_repository.h"
#include "items/item_repository.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/ist_date.h"
#include "support/small_tmpfs.h"
#include "support/test_database.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace tarsin {
namespace {

using namespace tarsin::test;
using M = InvoiceEditorMode;

// Answers the editor's questions as the test says and keeps what it was told.
class ScriptedFeedback final : public EditorSaveFeedback
{
public:
    // Declaring the copy operations suppresses the implicit default constructor, which both
    // reset() and the fixture's member need, so it is asked for explicitly.
    ScriptedFeedback() = default;
    ScriptedFeedback(const ScriptedFeedback &) = default;
    ScriptedFeedback &operator=(const ScriptedFeedback &) = default;

    void showMessage(const QString &message) override { messages.append(message); }
    void showFyClosed(const QString &message) override { fyMessages.append(message); }
    QCoro::Task<bool> askCreditLimit(const QString &text) override
    {
        // The text is kept before the answer is given, so a question that was refused is still on
        // record.
        questions.append(text);
        co_return proceed;
    }
    QCoro::Task<bool> askPurchasePriceUpdate(const QString &text) override
    {
        questions.append(text);
        co_return proceed;
    }
    QCoro::Task<bool> confirmSavedRecordChange() override
    {
        // This question comes without a text, so a fixed marker stands in the list and tests can
        // tell that it was asked.
        questions.append(QStringLiteral("passcode"));
        co_return allowEdit;
    }

    // Assigning a fresh object empties the lists and also sets both answers back to true. A test
    // that wants a refusal has to set it after this call, not before.
    void reset() { *this = ScriptedFeedback(); }

    // Both answers default to yes, so a test that is not about a question gets past it.
    bool proceed = true;
    bool allowEdit = true;
    QStringList messages;
    QStringList fyMessages;
    QStringList questions;
};

// Holds the database, the two repositories and the feedback for one test, with helpers that store
// the records a bill refers to. Each test gets its own instance, so counts over whole tables start
// from an empty book.
class EditorSave : public ::testing::Test
{
protected:
    EditorSave()
        : invoices(db.db())
        , documents(db.db())
    {
    }

    // Has to run before editor(), which hands m_profile to the state. The row is read back after
    // the insert, so the state works with the profile exactly as the database holds it, defaults
    // included.
    void addProfile(bool gstEnabled = true)
    {
        db.run([gstEnabled](Connection &c) {
            CompanyProfileCompanion profile;
            profile.name = QStringLiteral("Test Traders");
            profile.stateCode = QStringLiteral("29");
            profile.gstEnabled = gstEnabled;
            insert(c, profile);
        });
        m_profile = db.run([](Connection &c) {
            return c.select<CompanyProfileTable>(QStringLiteral("SELECT * FROM company_profile"))
                .front();
        });
    }

    // Stocks are counted in thousandths, so the opening 100000 is 100 units, enough for the sales
    // in these tests. The tax rate is fixed at 1800 basis points, which is 18 %.
    Item addItem(const QString &name, std::int64_t salePaise, std::int64_t cessBps = 0,
                 std::int64_t purchasePaise = 0)
    {
        return db.run([&](Connection &c) {
            ItemFields fields;
            fields.name = name;
            fields.taxRateBps = 1800;
            fields.cessRateBps = cessBps;
            fields.salePricePaise = salePaise;
            fields.purchasePricePaise = purchasePaise;
            fields.openingStockMilli = 100000;
            return ItemRepository::createItem(c, fields);
        });
    }

    // Returns the stored row rather than the values passed in, so the party carries its real id.
    // Limit and opening balance are in paise, and without a limit the column is left empty.
    Party addParty(const QString &name, const QString &stateCode,
                   std::optional<std::int64_t> creditLimit = std::nullopt,
                   std::int64_t openingBalance = 0,
                   const QString &type = QStringLiteral("customer"))
    {
        return db.run([&](Connection &c) {
            PartiesCompanion party;
            party.name = name;
            party.type = type;
            party.stateCode = std::optional<QString>(stateCode);
            party.creditLimitPaise = creditLimit;
            party.openingBalancePaise = openingBalance;
            const std::int64_t id = insert(c, party);
            return c
                .select<PartiesTable>(QStringLiteral("SELECT * FROM parties WHERE id = ?"), {id})
                .front();
        });
    }

    // Clears the loading flag by hand, because a state built with a purchase id starts as loading
    // and no loader runs here. A test that wants the stored content applies the record itself.
    std::unique_ptr<InvoiceEditorState> editor(M mode, std::optional<std::int64_t> purchaseId = {},
                                               std::optional<std::int64_t> documentId = {})
    {
        auto state = std::make_unique<InvoiceEditorState>(mode, purchaseId, documentId);
        state->setCompanyProfile(m_profile);
        state->setLoading(false);
        return state;
    }

    // The services object is a local, which is enough because waitFor() returns only after the
    // coroutine has finished. The caller keeps ownership of the state; the QPointer merely
    // observes it.
    std::optional<EditorSaved> save(InvoiceEditorState &state)
    {
        EditorSaveServices services{db.db(), invoices, documents};
        return QCoro::waitFor(saveEditor(QPointer<InvoiceEditorState>(&state), services, feedback));
    }

    // Reads a single integer, whether a count or a column. If the query yields another type,
    // std::get throws and the test fails.
    std::int64_t count(const QString &sql)
    {
        return db.run([sql](Connection &c) { return std::get<std::int64_t>(c.queryValue(sql)); });
    }

    // Comes before the repositories because members are built in order of declaration and both
    // take db.db(). They are destroyed in reverse, so the database also outlives them.
    TestDatabase db;
    InvoiceRepository invoices;
    DocumentsRepository documents;
    ScriptedFeedback feedback;
    // Empty until addProfile() has run.
    std::optional<CompanyProfileData> m_profile;
};

// The parameter says whether the shop is registered for GST.
class EditorSaveWithGst : public EditorSave, public ::testing::WithParamInterface<bool>
{
};

// The panel prices the rows the way the save does, also for a shop that is not registered
// for GST (where every rate counts as 0).
TEST_P(EditorSaveWithGst, LiveTotalsEqualWhatIsSaved)
{
    const bool gstEnabled = GetParam();
    {
        addProfile(gstEnabled);
        // The cess of 1200 basis points brings a second tax into the comparison. The buyer's state
        // 27 differs from the shop's 29, which makes this a sale between states.
        const Item cola = addItem(QStringLiteral("Cola"), 4000, 1200);
        const Party buyer = addParty(QStringLiteral("Far Away"), QStringLiteral("27"));
        auto state = editor(M::Sale);
        state->selectParty(buyer);
        state->selectItemForLine(0, cola);
        state->setLineQuantityText(0, QStringLiteral("3.5"));
        state->setLineDiscountText(0, QStringLiteral("7.5"));
        typeLine(*state, 1, QStringLiteral("Service call"), QStringLiteral("1"),
                 QStringLiteral("333.33"));
        // Chosen so that the tax does not land on a whole paisa: 5 % of 33333 paise is 1666.65. A
        // difference in rounding between panel and save would show up in the stored sums.
        state->setLineGstRate(1, 500);
        state->setPricesIncludeGst(false);
        state->addChargeRow();
        state->setChargeName(0, QStringLiteral("Freight"));
        state->setChargeAmount(0, QStringLiteral("49.99"));
        // Copied before the save, so the comparison is with what stood on the panel and not with
        // anything the save may have changed in the state.
        const GstResult shown = *state->totals().bill;
        // Holds in both directions: there is some tax with GST on and none at all with it off.
        EXPECT_EQ(shown.taxTotalPaise == 0, !gstEnabled);

        const auto saved = save(*state);
        ASSERT_TRUE(saved.has_value()) << feedback.messages.join(u'|').toStdString();
        const Invoice stored = await(invoices.getInvoiceWithLines(saved->id))->invoice;
        EXPECT_EQ(stored.subtotalPaise, shown.subtotalPaise);
        EXPECT_EQ(stored.cgstPaise, shown.cgstPaise);
        EXPECT_EQ(stored.sgstPaise, shown.sgstPaise);
        EXPECT_EQ(stored.igstPaise, shown.igstPaise);
        EXPECT_EQ(stored.cessPaise, shown.cessPaise);
        EXPECT_EQ(stored.roundOffPaise, shown.roundOffPaise);
        EXPECT_EQ(stored.totalPaise, shown.grandTotalPaise);
        // The flag is compared for a registered shop only; without GST the test leaves it open.
        if (gstEnabled) {
            EXPECT_EQ(stored.isInterstate, shown.isInterState);
        }
        EXPECT_EQ(stored.status, QStringLiteral("unpaid")); // a party's sale is on credit
        EXPECT_TRUE(state->isSaving()); // left for the action that called the save
    }
}

// Runs the test twice, once with false and once with true.
INSTANTIATE_TEST_SUITE_P(RegisteredOrNot, EditorSaveWithGst, ::testing::Bool());

TEST_F(EditorSave, CreditLimitAsksOnlyWhenTheNewOutstandingExceedsIt)
{
    addProfile();
    // With an opening balance of 45000 paise the bill of 10000 makes 55000, over the limit of
    // 50000, so the question comes up. From 40000 it makes exactly 50000, which is still allowed.
    // That last case has proceed set to false, so an unexpected question would also stop the save.
    struct Case
    {
        std::int64_t opening;
        bool proceed;
        bool asked;
        bool saved;
    };
    // Limit ₹500.00, bill ₹100.00.
    for (const Case c : {Case{45000, false, true, false}, Case{45000, true, true, true},
                         Case{40000, false, false, true}}) {
        SCOPED_TRACE(c.opening);
        // The reset has to come first, since it turns proceed back to true.
        feedback.reset();
        feedback.proceed = c.proceed;
        const Party party =
            addParty(QStringLiteral("Limited"), QStringLiteral("29"), 50000, c.opening);
        auto state = editor(M::Sale);
        state->selectParty(party);
        typeLine(*state, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("100"));
        EXPECT_EQ(save(*state).has_value(), c.saved);
        EXPECT_EQ(!feedback.questions.isEmpty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(feedback.questions[0],
                      QStringLiteral("Credit limit ₹500.00 will be exceeded — outstanding becomes "
                                     "₹550.00. Proceed?"));
        }
        // Checked for the refused save only, because a successful one leaves the flag set for the
        // action that started it.
        if (!c.saved) {
            EXPECT_FALSE(state->isSaving());
        }
    }
    // Cash-paid sales never ask.
    feedback.reset();
    // The limit is 1 rupee and 1,000 rupees are already owed, so a credit sale would exceed it by
    // far; paying in cash is what keeps the question away.
    const Party party = addParty(QStringLiteral("Cash buyer"), QStringLiteral("29"), 100, 100000);
    auto state = editor(M::Sale);
    state->selectParty(party);
    state->setCashPaidOverride(true);
    typeLine(*state, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("100"));
    ASSERT_TRUE(save(*state).has_value());
    EXPECT_TRUE(feedback.questions.isEmpty());
}

TEST_F(EditorSave, WalkInSaleIsPaidInCashWithNegativeCreditNotesAndNotes)
{
    addProfile();
    auto sale = editor(M::Sale);
    // With no party there is nobody to owe the money, so the bill is stored as paid without any
    // override being set.
    sale->setWalkIn();
    typeLine(*sale, 0, QStringLiteral("Tea"), QStringLiteral("2"), QStringLiteral("50"));
    const auto saved = save(*sale);
    ASSERT_TRUE(saved.has_value());
    const Invoice invoice = await(invoices.getInvoiceWithLines(saved->id))->invoice;
    EXPECT_EQ(invoice.status, QStringLiteral("paid"));
    EXPECT_FALSE(invoice.partyId.has_value());
    EXPECT_FALSE(saved->number.isEmpty());

    auto note = editor(M::CreditNote);
    // The extra space is typed on purpose: the stored note must show the number without it.
    note->setAgainstInvoiceText(QStringLiteral(" ") + saved->number);
    typeLine(*note, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("50"));
    const auto returned = save(*note);
    ASSERT_TRUE(returned.has_value());
    const Invoice credit = await(invoices.getInvoiceWithLines(returned->id))->invoice;
    EXPECT_EQ(credit.invoiceType, QStringLiteral("sales_return"));
    // Quantity and rate were typed as positive numbers; the sign is applied on the way to the
    // database.
    EXPECT_LT(credit.totalPaise, 0);
    EXPECT_EQ(credit.notes, QStringLiteral("Against invoice ") + saved->number);
}

TEST_F(EditorSave, BadRowsAndEmptyBillsAreRefusedBeforeAnyWrite)
{
    addProfile();
    auto state = editor(M::Sale);
    typeLine(*state, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("5"));
    typeLine(*state, 2, QStringLiteral("Milk"), QStringLiteral("0"), QStringLiteral("5"));
    // A spy records only what is emitted after it was created, so it has to be attached before the
    // save.
    QSignalSpy focus(state.get(), &InvoiceEditorState::focusRequested);
    EXPECT_FALSE(save(*state).has_value());
    EXPECT_EQ(feedback.messages, QStringList{QStringLiteral("Line 3 has no quantity")});
    ASSERT_FALSE(focus.isEmpty());
    // The second argument of the signal is the row index, counted from 0, unlike the number in the
    // message.
    EXPECT_EQ(focus.last().at(1).toInt(), 2);

    auto empty = editor(M::Estimate);
    EXPECT_FALSE(save(*empty).has_value());
    EXPECT_EQ(feedback.messages.last(),
              QStringLiteral("Add at least one item with a quantity and rate."));
    // Both tables are checked because the sale would have gone into invoices and the estimate into
    // documents.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents")), 0);
}

TEST_F(EditorSave, AHalfTypedPartyNameIsNeverBilledToThePartyBeforeIt)
{
    addProfile();
    const Party asha = addParty(QStringLiteral("Asha Stores"), QStringLiteral("29"));
    // A sale and an estimate are stored in different tables, so the refusal is checked for both.
    for (const M mode : {M::Sale, M::Estimate}) {
        SCOPED_TRACE(editorModeText(mode).toStdString());
        feedback.reset();
        auto state = editor(mode);
        state->selectParty(asha);
        typeLine(*state, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("10"));
        // The party chosen above no longer matches what the field shows. Saving now would bill
        // Asha Stores while the user reads "Bharat", so the save has to stop.
        state->setPartyText(QStringLiteral("Bharat"));
        QSignalSpy focus(state.get(), &InvoiceEditorState::focusRequested);
        EXPECT_FALSE(save(*state).has_value());
        EXPECT_EQ(feedback.messages,
                  QStringList{QStringLiteral("“Bharat” is not chosen — pick the party from the "
                                             "list or clear the field.")});
        ASSERT_FALSE(focus.isEmpty());
        EXPECT_EQ(focus.last().at(0).value<EditorFocusTarget>(), EditorFocusTarget::Party);
        EXPECT_FALSE(state->isSaving());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents")), 0);

    // Once the field shows the party again, the bill is the party's.
    auto state = editor(M::Sale);
    state->selectParty(asha);
    typeLine(*state, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("10"));
    state->setPartyText(QStringLiteral("Bharat"));
    // Leaving the field drops the unfinished text in favour of the party chosen before, after
    // which the save goes through.
    state->leavePartyField();
    const auto saved = save(*state);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(await(invoices.getInvoiceWithLines(saved->id))->invoice.partyId, asha.id);
}

TEST_F(EditorSave, RatesTypedWithGroupingCommasAreSavedAndUnreadableOnesRefused)
{
    addProfile();
    const Party asha = addParty(QStringLiteral("Asha Stores"), QStringLiteral("29"));
    auto state = editor(M::Sale);
    state->selectParty(asha);
    // Makes the sale a paid one although it has a party, which the status and the paid amount at
    // the end rely on.
    state->setCashPaidOverride(true);
    typeLine(*state, 0, QStringLiteral("Television"), QStringLiteral("1"), QStringLiteral("12abc"));
    QSignalSpy focus(state.get(), &InvoiceEditorState::focusRequested);
    EXPECT_FALSE(save(*state).has_value());
    EXPECT_EQ(feedback.messages, QStringList{QStringLiteral("Line 1's rate isn't a number")});
    ASSERT_FALSE(focus.isEmpty());
    EXPECT_EQ(focus.last().at(0).value<EditorFocusTarget>(), EditorFocusTarget::LineRate);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);

    // A named charge that cannot be read stops the save too.
    feedback.reset();
    // The same state is corrected and saved again, as a user would do after a refusal. The rate is
    // now readable, so the charge is the one thing left to object to.
    state->setLineRateText(0, QStringLiteral("1,200.50"));
    state->addChargeRow();
    state->setChargeName(0, QStringLiteral("Delivery"));
    state->setChargeAmount(0, QStringLiteral("fifty"));
    EXPECT_FALSE(save(*state).has_value());
    EXPECT_EQ(feedback.messages, QStringList{QStringLiteral("Charge 1's amount isn't a number")});

    feedback.reset();
    state->setChargeAmount(0, QStringLiteral("1,000"));
    const std::int64_t shown = state->totals().bill->grandTotalPaise;
    // The rate of 1,200.50 and the charge of 1,000 make 220050 paise. The floor is set a little
    // lower to leave room for rounding the total down; the exact figure is compared with the
    // stored one further on.
    EXPECT_GE(shown, 220000);
    const auto saved = save(*state);
    ASSERT_TRUE(saved.has_value()) << feedback.messages.join(u'|').toStdString();
    const auto stored = await(invoices.getInvoiceWithLines(saved->id));
    ASSERT_EQ(stored->lines.size(), 1u);
    // The grouping comma is ignored: "1,200.50" becomes 120050 paise.
    EXPECT_EQ(stored->lines[0].ratePaise, 120050);
    ASSERT_EQ(stored->charges.size(), 1u);
    EXPECT_EQ(stored->charges[0].amountPaise, 100000);
    EXPECT_EQ(stored->invoice.totalPaise, shown);
    EXPECT_EQ(stored->invoice.status, QStringLiteral("paid"));
    EXPECT_EQ(stored->invoice.paidPaise, shown);
}

TEST_F(EditorSave, EditingAPurchaseBillThatIsGoneSaysSoAndFreesTheButtons)
{
    addProfile();
    // No bill with this id was ever stored, so the save has nothing to overwrite and must not
    // create a new one in its place.
    auto state = editor(M::Purchase, 4242);
    typeLine(*state, 0, QStringLiteral("Rice"), QStringLiteral("1"), QStringLiteral("40"));
    EXPECT_FALSE(save(*state).has_value());
    EXPECT_EQ(feedback.messages,
              QStringList{QStringLiteral("This purchase bill no longer exists.")});
    EXPECT_FALSE(state->isSaving());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);
    // The passcode was asked for even though the bill turned out to be gone.
    EXPECT_TRUE(feedback.questions.contains(QStringLiteral("passcode")));

    // A refused passcode stops the edit before anything is written.
    feedback.reset();
    // Set after the reset, which would turn it back to true. Saying no is the user's own choice,
    // so no message is expected either.
    feedback.allowEdit = false;
    EXPECT_FALSE(save(*state).has_value());
    EXPECT_TRUE(feedback.messages.isEmpty());
    EXPECT_FALSE(state->isSaving());
}

TEST_F(EditorSave, EachFailedAttemptIsShownByItsOwnCause)
{
    addProfile();
    struct Case
    {
        // The text that the database error will carry. The two cases differ in nothing else, so
        // the text decides which message is shown.
        const char *raise;
        const char *message;
    };
    const Case cases[] = {
        // Collides on the retry too.
        {"UNIQUE constraint failed: invoices.invoice_number",
         "Invoice number already exists — please retry."},
        {"FOREIGN KEY constraint failed", "Could not save the invoice. (details saved to log)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raise);
        feedback.reset();
        db.run([&](Connection &conn) {
            // The cases share one database, and creating a trigger under a name already taken
            // would fail.
            conn.execute(QStringLiteral("DROP TRIGGER IF EXISTS refuse_invoice"));
            // RAISE(ABORT) makes the insert fail with the given text. It is pasted into a quoted
            // SQL string, so a case must not contain a single quote.
            conn.execute(QStringLiteral("CREATE TRIGGER refuse_invoice BEFORE INSERT ON invoices "
                                        "BEGIN SELECT RAISE(ABORT, '") +
                         QString::fromUtf8(c.raise) + QStringLiteral("'); END"));
        });
        auto state = editor(M::Sale);
        typeLine(*state, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("5"));
        EXPECT_FALSE(save(*state).has_value());
        EXPECT_EQ(feedback.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(state->isSaving());
        ASSERT_EQ(state->lineRows().size(), 1u); // everything typed stays
    }
}

// The shop's books on a small disk of their own, for the faults of the machine.
class EditorSaveOnASmallDisk : public EditorSave
{
protected:
    // Mounted over the book's folder before the book is first opened.
    SmallTmpfs disk{db.folder().path(), 4 * 1024 * 1024};
};

// A full disk or a vanished folder is named as such where the bill was typed, and the bill
// stays on the screen to be saved again; nothing half-written is left.
TEST_F(EditorSaveOnASmallDisk, AFullDiskOrAMissingFolderIsNamedAndTheBillStays)
{
    // Mounting a disk may not be possible where the tests run, in which case the test is skipped
    // with the reason instead of failing.
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    // The records are written while there is still room; after fill() these inserts would fail
    // before the save is even tried.
    addProfile();
    addItem(QStringLiteral("Tea"), 500);
    // An empty log, so the bill's pages need blocks the disk no longer has.
    db.run([](Connection &c) { c.queryValue(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
    // Returns the path of the file that takes up the space, so that deleting it later frees the
    // disk again.
    const QString filler = disk.fill();
    auto state = editor(M::Sale);
    typeLine(*state, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("5"));
    EXPECT_FALSE(save(*state).has_value());
    EXPECT_EQ(feedback.messages,
              QStringList{QStringLiteral("The disk is full: free some space and save again.")});
    EXPECT_FALSE(state->isSaving());
    ASSERT_EQ(state->lineRows().size(), 1u);
    ASSERT_TRUE(QFile::remove(filler));
    // Counted after space has been freed, to show that the failed attempt left no row behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);
    feedback.reset();
    // Nothing is typed again: the state that failed is saved as it stands and gives exactly one
    // bill.
    EXPECT_TRUE(save(*state).has_value());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 1);

    feedback.reset();
    // Only the database file goes while its folder stays, so the message has to name the folder
    // where the file is expected.
    ASSERT_TRUE(QFile::remove(db.databasePath()));
    auto next = editor(M::Sale);
    typeLine(*next, 0, QStringLiteral("Tea"), QStringLiteral("2"), QStringLiteral("5"));
    EXPECT_FALSE(save(*next).has_value());
    EXPECT_EQ(feedback.messages,
              QStringList{QStringLiteral("The books are missing from the folder ") +
                          QDir::toNativeSeparators(db.folder().path()) +
                          QStringLiteral(": put tarsin.sqlite back (or restore a backup), then "
                                         "start Tarsin again.")});
}

TEST(EditorSaveCauses, ExceptionsMapToTheirCause)
{
    // Taking the error by value as auto keeps its concrete type, so the exception pointer holds a
    // DatabaseError, for example, and not a sliced base object.
    const auto causeOf = [](auto error) {
        return invoiceSaveCauseOf(std::make_exception_ptr(error));
    };
    EXPECT_EQ(causeOf(ClosedFinancialYearException(QStringLiteral("2024-25"))),
              InvoiceSaveCause::ClosedYear);
    EXPECT_EQ(causeOf(SerialStockException(QStringLiteral("x"))), InvoiceSaveCause::OwnMessage);
    EXPECT_EQ(causeOf(PurchaseSerialsInUseException(QStringLiteral("x"))),
              InvoiceSaveCause::OwnMessage);
    // Naming the invoice number's column sets this failure apart from the other constraint error
    // below, which stays a plain database cause.
    EXPECT_EQ(causeOf(DatabaseError(2067, QStringLiteral("UNIQUE constraint failed: "
                                                         "invoices.invoice_number, "
                                                         "invoices.invoice_type"))),
              InvoiceSaveCause::NumberCollision);
    EXPECT_EQ(causeOf(DatabaseError(787, QStringLiteral("FOREIGN KEY constraint failed"))),
              InvoiceSaveCause::Database);
    // Says why itself: "A restore is waiting…", never the generic failure.
    EXPECT_EQ(causeOf(InvalidStateError(QStringLiteral("x"))), InvoiceSaveCause::OwnMessage);
    // An exception of none of the kinds above ends up as Other.
    EXPECT_EQ(causeOf(std::runtime_error("boom")), InvoiceSaveCause::Other);
}

TEST_F(EditorSave, ClosedYearIsShownWithItsOwnSnack)
{
    addProfile();
    // One stored closure is what marks the year as closed; the time and the empty JSON object are
    // just fillers for its other columns.
    db.run([](Connection &c) {
        FyClosuresCompanion closure;
        closure.fyLabel = QStringLiteral("2024-25");
        closure.closedAt = 1;
        closure.snapshotJson = QStringLiteral("{}");
        insert(c, closure);
    });
    auto state = editor(M::Sale);
    // An Indian financial year runs from April to March, so 1 June 2024 belongs to 2024-25, the
    // year closed above.
    state->setDocumentDate(istMidnightMillis(2024, 6, 1));
    typeLine(*state, 0, QStringLiteral("Tea"), QStringLiteral("1"), QStringLiteral("5"));
    EXPECT_FALSE(save(*state).has_value());
    // The refusal arrives through showFyClosed() alone; the ordinary message list stays empty.
    EXPECT_EQ(feedback.fyMessages.size(), 1);
    EXPECT_TRUE(feedback.messages.isEmpty());
    EXPECT_FALSE(state->isSaving());
}

TEST_F(EditorSave, PreSaleDocumentsSaveTheirOwnFields)
{
    addProfile();
    auto order = editor(M::PurchaseOrder);
    // The line itself is complete, so the missing vendor is the only reason for the refusal. The
    // sale order further down is saved without a party.
    typeLine(*order, 0, QStringLiteral("Rice"), QStringLiteral("1"), QStringLiteral("40"));
    EXPECT_FALSE(save(*order).has_value());
    EXPECT_EQ(feedback.messages, QStringList{QStringLiteral("Select a vendor before saving.")});

    auto challan = editor(M::DeliveryChallan);
    // Nothing but spaces counts as not filled in and is stored as null, while the transport note
    // merely loses the spaces around it.
    challan->setVehicleNumberText(QStringLiteral("   "));
    challan->setTransportNoteText(QStringLiteral(" LR 12 "));
    // A rate of 0 typed on a challan line does not stop the save.
    typeLine(*challan, 0, QStringLiteral("Boxes"), QStringLiteral("3"), QStringLiteral("0"));
    const auto saved = save(*challan);
    ASSERT_TRUE(saved.has_value());
    const Document document = await(documents.getDocumentWithLines(saved->id))->document;
    EXPECT_FALSE(document.vehicleNumber.has_value());
    EXPECT_EQ(document.transportNote, QStringLiteral("LR 12"));
    EXPECT_EQ(document.docType, QStringLiteral("delivery_challan"));

    auto saleOrder = editor(M::SaleOrder);
    // Read as rupees: "250.5" becomes 25050 paise, although only one decimal was typed.
    saleOrder->setAdvanceText(QStringLiteral("250.5"));
    saleOrder->setDeliveryByDate(istMidnightMillis(2030, 1, 2));
    typeLine(*saleOrder, 0, QStringLiteral("Cake"), QStringLiteral("1"), QStringLiteral("900"));
    const auto orderSaved = save(*saleOrder);
    ASSERT_TRUE(orderSaved.has_value());
    const Document stored = await(documents.getDocumentWithLines(orderSaved->id))->document;
    EXPECT_EQ(stored.advancePaise, 25050);
    EXPECT_EQ(stored.dueDate, istMidnightMillis(2030, 1, 2));
    EXPECT_FALSE(stored.partyId.has_value());
}

TEST_F(EditorSave, PurchaseRatesCanBecomeTheItemsPurchasePrices)
{
    addProfile();
    const Item rice = addItem(QStringLiteral("Rice"), 6000, 0, 4000);
    const Party mill = addParty(QStringLiteral("Mill"), QStringLiteral("29"), std::nullopt, 0,
                                QStringLiteral("vendor"));
    auto state = editor(M::Purchase);
    state->selectParty(mill);
    // The same item is billed twice, at 41 and 42 rupees against a stored price of 40. There must
    // be a single question for it, and the later row decides the new price.
    state->selectItemForLine(0, rice);
    state->selectItemForLine(1, rice);
    state->setLineRateText(0, QStringLiteral("41"));
    state->setLineRateText(1, QStringLiteral("42"));
    ASSERT_TRUE(save(*state).has_value());
    EXPECT_EQ(feedback.questions,
              QStringList{QStringLiteral("Set this item's purchase price to the rate you just "
                                         "entered?")});
    // There is only one item in this book, so the query needs no condition. 4200 paise is the rate
    // of the second row.
    EXPECT_EQ(count(QStringLiteral("SELECT purchase_price_paise FROM items")), 4200);

    // Rates equal to the stored price ask nothing.
    feedback.reset();
    auto again = editor(M::Purchase);
    // Read again from the database because rice still holds the old price of 40 rupees. With that
    // copy the row would no longer match the stored 42, and the question would come up again.
    again->selectItemForLine(0, db.run([&](Connection &c) {
        return c.select<ItemsTable>(QStringLiteral("SELECT * FROM items")).front();
    }));
    ASSERT_TRUE(save(*again).has_value());
    EXPECT_TRUE(feedback.questions.isEmpty());
}

} // namespace
} // namespace tarsin

namespace tarsin {
namespace {

// Covers reopening a document when the state has been given no items: the item of a line must then
// come with the loaded record, or the next save would turn the line into free text.
TEST_F(EditorSave, AnOrderReopenedBeforeTheItemsArriveKeepsItsLinesItems)
{
    addProfile();
    const Item cola = addItem(QStringLiteral("Cola"), 4000);
    auto order = editor(InvoiceEditorMode::SaleOrder);
    order->selectItemForLine(0, cola);
    order->setLineQuantityText(0, QStringLiteral("3"));
    const auto saved = save(*order);
    ASSERT_TRUE(saved.has_value());

    // The editor has no list of items yet, as on a big book where it is still being read.
    auto reopened = editor(InvoiceEditorMode::SaleOrder, std::nullopt, saved->id);
    // Loads the stored order in the way the editor does, in place of the loader that editor()
    // leaves out.
    const auto record =
        db.run([id = saved->id](Connection &c) { return loadPreSaleRecord(c, id); });
    ASSERT_TRUE(record.has_value());
    reopened->applyLoadedRecord(*record);
    ASSERT_EQ(reopened->lineRows().size(), 1u);
    ASSERT_TRUE(reopened->lineRows()[0].item.has_value());
    EXPECT_EQ(reopened->lineRows()[0].item->id, cola.id);

    // A changed quantity makes the second save a real edit of the order.
    reopened->setLineQuantityText(0, QStringLiteral("4"));
    feedback.reset();
    ASSERT_TRUE(save(*reopened).has_value());
    // Only lines not marked as deleted are read, so what is checked is the line as the second save
    // left it. A line that had lost its item would give no integer here.
    EXPECT_EQ(count(QStringLiteral("SELECT item_id FROM document_lines WHERE deleted_at IS NULL")),
              cola.id);
}

TEST_F(EditorSave, ASavedOrderReopensWithItsFieldsAndSavesOverItself)
{
    addProfile();
    auto order = editor(InvoiceEditorMode::SaleOrder);
    order->setAdvanceText(QStringLiteral("250.5"));
    order->setDeliveryByDate(istMidnightMillis(2030, 1, 2));
    typeLine(*order, 0, QStringLiteral("Cake"), QStringLiteral("1.5"), QStringLiteral("80"));
    order->setLineDiscountText(0, QStringLiteral("10"));
    order->addChargeRow();
    order->setChargeName(0, QStringLiteral("Delivery"));
    order->setChargeAmount(0, QStringLiteral("30"));
    const auto saved = save(*order);
    ASSERT_TRUE(saved.has_value());

    auto reopened = editor(InvoiceEditorMode::SaleOrder, std::nullopt, saved->id);
    const auto record =
        db.run([id = saved->id](Connection &c) { return loadPreSaleRecord(c, id); });
    ASSERT_TRUE(record.has_value());
    reopened->applyLoadedRecord(*record);
    EXPECT_EQ(reopened->title(), QStringLiteral("Edit Sale Order"));
    // Money is stored in paise and formatted again on loading, so "250.5" comes back as "250.50"
    // and the charge of "30" as "30.00". Quantity and discount return without added zeros.
    EXPECT_EQ(reopened->advanceText(), QStringLiteral("250.50"));
    EXPECT_EQ(reopened->deliveryByDate(), istMidnightMillis(2030, 1, 2));
    ASSERT_EQ(reopened->lineRows().size(), 1u);
    EXPECT_EQ(reopened->lineRows()[0].quantityText, QStringLiteral("1.5"));
    EXPECT_EQ(reopened->lineRows()[0].discountText, QStringLiteral("10"));
    ASSERT_EQ(reopened->chargeRows().size(), 1u);
    EXPECT_EQ(reopened->chargeRows()[0].amountText, QStringLiteral("30.00"));
    // Compares all the totals at once: whatever the round trip through the database changes in
    // price, tax or charge would show here.
    EXPECT_EQ(reopened->totals(), order->totals());

    reopened->setLineQuantityText(0, QStringLiteral("2"));
    feedback.reset();
    const auto rewritten = save(*reopened);
    ASSERT_TRUE(rewritten.has_value());
    // Id and number stay the same, so the order was saved over itself; the count below confirms
    // that no second document appeared.
    EXPECT_EQ(rewritten->id, saved->id);
    EXPECT_EQ(rewritten->number, saved->number);
    // Changing a saved record asks for the passcode once, and nothing else is asked for this
    // order.
    EXPECT_EQ(feedback.questions, QStringList{QStringLiteral("passcode")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
    // Quantities are stored in thousandths, so the "2" typed above is 2000.
    EXPECT_EQ(
        count(QStringLiteral("SELECT quantity_milli FROM document_lines WHERE deleted_at IS NULL")),
        2000);
    // An id that does not exist gives an empty result, not an exception.
    EXPECT_FALSE(db.run([](Connection &c) { return loadPreSaleRecord(c, 999); }).has_value());
}

} // namespace
} // namespace tarsin
