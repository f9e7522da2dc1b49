/*
 * Tests the command palette from the inside out: the score of one label, the ranking of the fixed
 * entries, the record searches against a test database, and the state object that brings them
 * together as the query changes. The state gets its search as a function, so HeldSearches can hand
 * it futures that stay open until a test finishes or fails them by index. That puts late,
 * overtaken and failed results under the test's control, while the pause after typing still runs
 * in real time through the event loop.
 */
#include "app/command_palette.h"
#include "database/change_set_writer.h"
#include "shared/user_facing_error.h"
#include "support/test_database.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <memory>

using namespace tarsin;
using test::spinUntil;

namespace {

QStringList labels(const QList<PaletteRow> &rows)
{
    QStringList texts;
    for (const PaletteRow &row : rows)
        texts << row.label;
    return texts;
}

// A search whose every call waits until the test finishes it.
struct HeldSearches
{
    struct Call
    {
        QString text;
        // Shared because a QPromise can't be copied, and kept in calls because destroying one
        // unfinished would cancel its future.
        std::shared_ptr<QPromise<PaletteRecords>> promise;
    };
    std::vector<Call> calls;

    // The returned function captures this, so the HeldSearches must outlive the state that calls
    // it; declaring it before the state ensures that.
    CommandPaletteState::Search search()
    {
        return [this](const QString &text) {
            auto promise = std::make_shared<QPromise<PaletteRecords>>();
            promise->start();
            calls.push_back({text, promise});
            return promise->future();
        };
    }
    // Takes the index in the order the searches began, so a test can finish them out of turn; an
    // index past the end throws from at().
    void finish(std::size_t call, const QString &partyName)
    {
        PaletteRecords records;
        records.parties.append(
            {partyName, QStringLiteral("people"), QStringLiteral("/parties/1/ledger"), true, {}});
        calls.at(call).promise->addResult(records);
        calls.at(call).promise->finish();
        settle();
    }
    // Handles what the finished future posted to this thread before the test looks at the state.
    // Several passes are made because handling one event can post another.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void fail(std::size_t call)
    {
        calls.at(call).promise->setException(
            std::make_exception_ptr(UserFacingError(QStringLiteral("disk gone"))));
        calls.at(call).promise->finish();
        settle();
    }
};

QStringList partyRows(const CommandPaletteState &state)
{
    for (const PaletteSection &section : state.sections())
        if (section.heading == QLatin1String("Parties"))
            return labels(section.rows);
    return {};
}

} // namespace

// A match at the start scores 400, one after a space 300, one inside a word 200, and letters found
// only in order 100. In "Cabin in" the first "in" lies inside a word, so the label gets 200
// although the second would have earned 300. A blank query scores 0.
TEST(CommandPalette, ScoresLabelsByWhereTheQueryFalls)
{
    struct Case
    {
        const char *query;
        const char *label;
        int score;
    };
    const Case cases[] = {
        {"pur ord", "Purchase Orders", 100}, // in order, not adjacent
        {"pur ord", "Purchases", 0},
        {"order", "Purchase Orders", 300}, // after a space
        {"ate", "Estimates", 200},         // inside a word
        {"  DASH ", "Dashboard", 400},     // trimmed, case ignored
        {"in", "Cabin in", 200},           // only the first occurrence counts
        {"&", "Cash & Bank", 300},
        {"", "Dashboard", 0},
        {"   ", "Dashboard", 0},
        {"zz", "Dashboard", 0},
        {"bsd", "Dashboard", 0}, // not in order
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + c.label);
        EXPECT_EQ(scorePaletteLabel(QString::fromUtf8(c.query), QString::fromUtf8(c.label)),
                  c.score);
    }
}

// Entries 0 to 24 don't open by push and 25 to 36 do, so inserting one shifts the indexes used
// here. Entries 17 and 24 share a path, so a path doesn't identify an entry. The query 's' also
// shows the cut: eight labels score 400 and two 300, which fills the ten rows, and Dashboard, with
// 200, is left out.
TEST(CommandPalette, FixedEntriesAndTheirRanking)
{
    const QList<PaletteEntry> entries = buildPaletteEntries();
    ASSERT_EQ(entries.size(), 37);
    EXPECT_EQ(entries[0], (PaletteRow{"Dashboard", "dashboard", "/home", false, {}}));
    EXPECT_EQ(entries[16].label, QStringLiteral("Settings"));
    EXPECT_EQ(entries[17].label, QStringLiteral("Settings \u00b7 Business & Tax"));
    EXPECT_EQ(entries[17].path, QStringLiteral("/settings?category=business"));
    EXPECT_EQ(entries[22].path, QStringLiteral("/settings?category=general"));
    EXPECT_EQ(entries[24].path, QStringLiteral("/settings?category=business"));
    EXPECT_EQ(entries[25], (PaletteRow{"New sales invoice", "receipt", "/invoices/new", true,
                                       QStringLiteral("Ctrl+N")}));
    EXPECT_EQ(entries[36].path, QStringLiteral("/import/parties"));
    for (const PaletteEntry &entry : entries.mid(25))
        EXPECT_TRUE(entry.opensByPush) << entry.label.toStdString();
    for (const PaletteEntry &entry : entries.mid(0, 25))
        EXPECT_FALSE(entry.opensByPush) << entry.label.toStdString();

    // A blank query: the first ten in table order.
    EXPECT_EQ(labels(rankPaletteEntries(entries, QStringLiteral("   "))),
              labels(entries.mid(0, 10)));
    // 's': the labels starting with it in table order, then the two after a space.
    EXPECT_EQ(labels(rankPaletteEntries(entries, QStringLiteral("s"))),
              (QStringList{"Sale Orders", "Settings", "Settings \u00b7 Business & Tax",
                           "Settings \u00b7 Invoices & Printing", "Settings \u00b7 Money & Stock",
                           "Settings \u00b7 Data & Backup", "Settings \u00b7 Security & Sync",
                           "Settings \u00b7 App & About", "New sales invoice", "New sale order"}));
    EXPECT_EQ(labels(rankPaletteEntries(entries, QStringLiteral("pur ord"))).first(),
              QStringLiteral("Purchase Orders"));
    EXPECT_TRUE(rankPaletteEntries(entries, QStringLiteral("qqq")).isEmpty());
}

// A clerk types what the command does, in words of their own: every word must begin a word of
// the entry's label or of its other words.
TEST(CommandPalette, CommandsAreFoundByTheirWordsAndSynonyms)
{
    const QList<PaletteEntry> entries = buildPaletteEntries();
    // "new item" finds Items because "item" begins the label's word, while "new" has to come from
    // the entry's other words.
    const struct Case
    {
        const char *query;
        const char *first;
    } cases[] = {
        {"new item", "Items"},
        {"transfer stock", "Settings \u00b7 Money & Stock"},
        {"tally", "Reports"},
        {"backup", "Settings \u00b7 Data & Backup"},
        {"close year", "Close financial year"},
        {"year end", "Close financial year"},
        {"quote", "Estimates"},
        {"dark theme", "Settings \u00b7 App & About"},
        {"new bill", "New sales invoice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        const QList<PaletteRow> ranked = rankPaletteEntries(entries, QString::fromUtf8(c.query));
        ASSERT_FALSE(ranked.isEmpty());
        EXPECT_EQ(ranked.first().label, QString::fromUtf8(c.first));
    }
    // A label's own match still comes before a synonym's.
    EXPECT_EQ(rankPaletteEntries(entries, QStringLiteral("stock")).first().label,
              QStringLiteral("Settings \u00b7 Money & Stock"));
    // One unmatched word rules an entry out: "new" alone has matches, "zebra" has none.
    EXPECT_TRUE(rankPaletteEntries(entries, QStringLiteral("new zebra")).isEmpty());
}

TEST(CommandPalette, DocumentsAreFoundByTheStartOfTheirNumber)
{
    test::TestDatabase db;
    db.run([](Connection &c) {
        // All three numbers contain "2026", but none starts with it. "XEST2026" holds the query
        // "est2026" past its start, so only EST2026-0007 is found, with case ignored.
        const std::pair<const char *, const char *> documents[] = {
            {"estimate", "EST2026-0007"}, {"sale_order", "SO2026-0001"}, {"estimate", "XEST2026"}};
        std::int64_t date = 1'000;
        for (const auto &[type, number] : documents) {
            DocumentsCompanion document;
            document.docType = QString::fromLatin1(type);
            document.docNumber = QString::fromLatin1(number);
            document.docDate = date++;
            insert(c, document);
        }
    });
    const PaletteRecords found =
        db.run([](Connection &c) { return searchPaletteRecords(c, QStringLiteral("est2026")); });
    ASSERT_EQ(found.documents.size(), 1);
    // The path carries the row's id, which the database assigned at the insert, so it is read back
    // rather than assumed.
    const std::int64_t id = db.run([](Connection &c) {
        return std::get<std::int64_t>(c.queryValue(
            QStringLiteral("SELECT id FROM documents WHERE doc_number = 'EST2026-0007'")));
    });
    EXPECT_EQ(found.documents[0],
              (PaletteRow{"EST2026-0007", "document",
                          QStringLiteral("/documents/estimate/") + QString::number(id), true,
                          "Estimate"}));
    EXPECT_TRUE(db.run([](Connection &c) {
                      return searchPaletteRecords(c, QStringLiteral("2026"));
                  }).documents.isEmpty());
}

TEST(CommandPalette, RecordSearchesFindNamesAndNumbersLiterally)
{
    test::TestDatabase db;
    db.run([](Connection &c) {
        // In an SQL LIKE pattern % is a wildcard, so an unescaped "50%" would find "Store 50" too;
        // only the two names that hold the sign may come back.
        for (const char *name : {"50% Off Store", "Store 50", "Asha 50%"}) {
            PartiesCompanion party;
            party.name = QString::fromUtf8(name);
            insert(c, party);
        }
        for (int i = 0; i < 10; ++i) {
            ItemsCompanion item;
            item.name = QStringLiteral("Soap %1").arg(i);
            insert(c, item);
        }
        const std::pair<const char *, const char *> bills[] = {{"sales", "INV-1"},
                                                               {"sales_return", "CN-1"},
                                                               {"purchase", "PUR-1"},
                                                               {"purchase_return", "DN-1"}};
        // Each bill is dated one later than the one before, so DN-1, inserted last, is the newest
        // and comes first.
        std::int64_t date = 1'000;
        for (const auto &[type, number] : bills) {
            InvoicesCompanion bill;
            bill.invoiceType = QString::fromLatin1(type);
            bill.invoiceNumber = QString::fromLatin1(number);
            bill.invoiceDate = date++;
            insert(c, bill);
        }
    });
    const auto search = [&](const QString &text) {
        return db.run([text](Connection &c) { return searchPaletteRecords(c, text); });
    };

    const PaletteRecords percent = search(QStringLiteral("50%"));
    EXPECT_EQ(labels(percent.parties), (QStringList{"50% Off Store", "Asha 50%"}));
    ASSERT_FALSE(percent.parties.isEmpty());
    EXPECT_TRUE(percent.parties[0].path.startsWith(QStringLiteral("/parties/")));
    EXPECT_TRUE(percent.parties[0].path.endsWith(QStringLiteral("/ledger")));
    EXPECT_TRUE(percent.parties[0].opensByPush);

    const PaletteRecords soap = search(QStringLiteral("SOAP"));
    EXPECT_EQ(soap.items.size(), 8); // at most eight of a kind
    EXPECT_EQ(soap.items[0], (PaletteRow{"Soap 0", "inventory", "/items", false, {}}));

    // Invoice numbers match past their start, unlike document numbers: "-1" ends all four.
    const PaletteRecords bills = search(QStringLiteral("-1"));
    ASSERT_EQ(bills.invoices.size(), 4); // newest first
    const auto id = [&](const char *number) {
        return QString::number(db.run([number](Connection &c) {
            return std::get<std::int64_t>(
                c.queryValue(QStringLiteral("SELECT id FROM invoices WHERE invoice_number = ?"),
                             {QString::fromLatin1(number)}));
        }));
    };
    // The invoice type decides both the path and the last text: sales and their returns go under
    // /invoices/, purchases and their returns under /purchases/.
    EXPECT_EQ(bills.invoices[0], (PaletteRow{"DN-1", "receipt", QString("/purchases/" + id("DN-1")),
                                             true, "Debit note"}));
    EXPECT_EQ(
        bills.invoices[1],
        (PaletteRow{"PUR-1", "receipt", QString("/purchases/" + id("PUR-1")), true, "Purchase"}));
    EXPECT_EQ(bills.invoices[2], (PaletteRow{"CN-1", "receipt", QString("/invoices/" + id("CN-1")),
                                             true, "Credit note"}));
    EXPECT_EQ(
        bills.invoices[3],
        (PaletteRow{"INV-1", "receipt", QString("/invoices/" + id("INV-1")), true, "Invoice"}));
}

// One state lives through all the steps, so call indexes run on from 0 to 7 and each step starts
// from the lists the last one left. The pause can end only while events are handled, so the waits
// spin the loop until the expected call appears.
TEST(CommandPalette, RecordsFollowThePauseInTypingAndOnlyTheLatestSearchWrites)
{
    HeldSearches held;
    CommandPaletteState state(held.search(), QString());
    EXPECT_EQ(labels(state.visibleRows()), labels(buildPaletteEntries().mid(0, 10)));

    // Two keystrokes within the pause make one search, for the whole text.
    state.setQuery(QStringLiteral("inv"));
    state.setQuery(QStringLiteral("invo"));
    EXPECT_EQ(held.calls.size(), 0u);
    ASSERT_TRUE(spinUntil([&] { return held.calls.size() == 1; }));
    EXPECT_EQ(held.calls[0].text, QStringLiteral("invo"));
    held.finish(0, QStringLiteral("Invoking Traders"));
    EXPECT_EQ(partyRows(state), QStringList{"Invoking Traders"});

    // Results of 'ab' arriving after the search for 'abc' started are dropped.
    state.setQuery(QStringLiteral("ab"));
    ASSERT_TRUE(spinUntil([&] { return held.calls.size() == 2; }));
    state.setQuery(QStringLiteral("abc"));
    ASSERT_TRUE(spinUntil([&] { return held.calls.size() == 3; }));
    // Call 1 is finished after call 2 has begun, so the newer start alone must make it stale; the
    // old list stays in the meantime.
    held.finish(1, QStringLiteral("Stale ab"));
    EXPECT_EQ(partyRows(state), QStringList{"Invoking Traders"});
    held.finish(2, QStringLiteral("Abc Stores"));
    EXPECT_EQ(partyRows(state), QStringList{"Abc Stores"});

    // Results of 'ab' arriving while 'abc' still waits out its pause are shown until then.
    state.setQuery(QStringLiteral("ab"));
    ASSERT_TRUE(spinUntil([&] { return held.calls.size() == 4; }));
    state.setQuery(QStringLiteral("abc"));
    // The search for 'abc' hasn't been called yet, so 'ab' is still the latest one started, though
    // no longer the query.
    held.finish(3, QStringLiteral("Ab Mart"));
    EXPECT_EQ(partyRows(state), QStringList{"Ab Mart"});
    ASSERT_TRUE(spinUntil([&] { return held.calls.size() == 5; }));
    held.finish(4, QStringLiteral("Abc Mart"));
    EXPECT_EQ(partyRows(state), QStringList{"Abc Mart"});

    // A failed search leaves the lists as they were.
    state.setQuery(QStringLiteral("abcd"));
    ASSERT_TRUE(spinUntil([&] { return held.calls.size() == 6; }));
    held.fail(5);
    EXPECT_EQ(partyRows(state), QStringList{"Abc Mart"});

    // Emptying the query clears the records at once and drops the search under way.
    state.setQuery(QStringLiteral("abcde"));
    ASSERT_TRUE(spinUntil([&] { return held.calls.size() == 7; }));
    // Spaces alone count as an empty query, which brings back the first ten fixed entries without
    // waiting for the pause.
    state.setQuery(QStringLiteral("  "));
    EXPECT_TRUE(partyRows(state).isEmpty());
    EXPECT_EQ(state.visibleRows().size(), 10);
    held.finish(6, QStringLiteral("Too late"));
    EXPECT_TRUE(partyRows(state).isEmpty());

    // Closing: the pause that was running starts nothing, and a search under way is dropped.
    state.setQuery(QStringLiteral("ab"));
    ASSERT_TRUE(spinUntil([&] { return held.calls.size() == 8; }));
    state.setQuery(QStringLiteral("abc"));
    // Stops with call 7 open and the pause for 'abc' running, so one call covers both cases.
    state.stopSearching();
    held.finish(7, QStringLiteral("Closed"));
    EXPECT_TRUE(partyRows(state).isEmpty());
    // This wait is meant to run out: a pause still alive would start a ninth search within it.
    EXPECT_FALSE(spinUntil([&] { return held.calls.size() > 8; }, 400));
}

TEST(CommandPalette, AnInitialQuerySearchesAtOnce)
{
    HeldSearches held;
    // Both states use the same held searches, so the single call recorded at the end also shows
    // that the blank one started none. The typed one has its search, trimmed to "k", before any
    // event is handled.
    CommandPaletteState blank(held.search(), QStringLiteral("  "));
    EXPECT_EQ(blank.searchesStarted(), 0);
    CommandPaletteState typed(held.search(), QStringLiteral(" k "));
    EXPECT_EQ(typed.searchesStarted(), 1);
    ASSERT_EQ(held.calls.size(), 1u);
    EXPECT_EQ(held.calls[0].text, QStringLiteral("k"));
}

// Ten rows are shown, so fifteen steps down stop at index 9 rather than wrapping to the top. No
// event is handled in this test, so no search starts and the rows are fixed entries alone. Without
// rows the index rests at 0 although selectedRow() is empty, so the index alone doesn't prove that
// a row is selected.
TEST(CommandPalette, TheSelectionStopsAtTheEndsAndResetsOnTyping)
{
    HeldSearches held;
    CommandPaletteState state(held.search(), QString());
    state.moveSelection(-1);
    EXPECT_EQ(state.selectedIndex(), 0);
    for (int i = 0; i < 15; ++i)
        state.moveSelection(1);
    EXPECT_EQ(state.selectedIndex(), 9);
    EXPECT_EQ(state.selectedRow()->label, QStringLiteral("Parties"));

    // The query 's' has ten rows as well, so index 9 would still be valid; it is the typing that
    // takes the selection back to 0.
    state.setQuery(QStringLiteral("s"));
    EXPECT_EQ(state.selectedIndex(), 0);
    state.setQuery(QStringLiteral("qqqq"));
    EXPECT_TRUE(state.visibleRows().isEmpty());
    state.moveSelection(1);
    EXPECT_EQ(state.selectedIndex(), 0);
    EXPECT_FALSE(state.selectedRow());
}
