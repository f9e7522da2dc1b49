/*
 * Exercises the party table through its DAO and through the repository above it, each test on a
 * database of its own. The tests cover searching and listing, create and update, state codes taken
 * from a GSTIN, delete and restore, batch import and purging. Deletion is soft: a marked row
 * leaves the lists, refuses updates and can be restored, and a row has to be in that state before
 * it can be purged. Direct SQL is used to see a row the repository hides, or to set up a deleted
 * row or a refused insert.
 */
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "money/books_fixture.h"
#include "parties/parties_dao.h"
#include "parties/party_repository.h"
#include "shared/gstin.h"
#include "shared/user_facing_error.h"
#include "support/test_database.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

QStringList namesOf(const std::vector<Party> &parties)
{
    QStringList names;
    for (const Party &party : parties)
        names << party.name;
    return names;
}

// Fills the group, credit limit and phone as well as the name, so that the update test can clear
// them and see the difference.
PartyInput input(const QString &name)
{
    PartyInput in;
    in.name = name;
    in.groupUuid = QStringLiteral("g-1");
    in.creditLimitPaise = 5000;
    in.phone = QStringLiteral("9876543210");
    return in;
}

} // namespace

TEST(PartiesDao, NameSearchTreatsWildcardsAsText)
{
    TestDatabase t;
    t.run([](Connection &c) {
        // Each wildcard search has a near miss: with % or _ read as wildcards, "50%" would also
        // find "500 Mart" and "a_b" would find "axb Traders". "SHRIRAM" shows that "ram" matches
        // inside a name in either case, and "Gone ram" would match but for its deletion below.
        for (const char *name : {"50% Off Store", "5 0 percent", "500 Mart", "a_b Traders",
                                 "axb Traders", "Ram Traders", "SHRIRAM", "Gone ram"})
            books::addParty(c, QString::fromUtf8(name));
        c.execute(QStringLiteral("UPDATE parties SET deleted_at = 1 WHERE name = 'Gone ram'"));
    });
    // The last query is a single backslash, which no name contains; it must find nothing rather
    // than upset the pattern.
    struct Case
    {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"50%", {QStringLiteral("50% Off Store")}},
        {"a_b", {QStringLiteral("a_b Traders")}},
        {"ram", {QStringLiteral("Ram Traders"), QStringLiteral("SHRIRAM")}},
        {"\\", {}},
    };
    PartyRepository repository(t.db());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(namesOf(await(repository.searchPartiesByName(QString::fromUtf8(c.query)))),
                  c.expected);
    }
}

TEST(PartiesDao, SearchReturnsAtMostEightByNameThenId)
{
    TestDatabase t;
    t.run([](Connection &c) {
        // Added in descending order so that ids run against names, and only a sort by name puts
        // Shop 0 first. The second Shop 0 gets a higher id and so tests how a tie is settled.
        for (int i = 9; i >= 0; --i)
            books::addParty(c, QStringLiteral("Shop %1").arg(i));
        books::addParty(c, QStringLiteral("Shop 0"));
    });
    const auto found = t.run(
        [](Connection &c) { return PartiesDao(c).searchPartiesByName(QStringLiteral("shop")); });
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found[0].name, QStringLiteral("Shop 0"));
    EXPECT_EQ(found[1].name, QStringLiteral("Shop 0"));
    EXPECT_LT(found[0].id, found[1].id);
    // Eleven names match. Two of them are Shop 0, so the eight returned end at Shop 6 and leave
    // out 7, 8 and 9.
    EXPECT_EQ(found[7].name, QStringLiteral("Shop 6"));
}

TEST(PartiesDao, LiveListIsInBinaryNameOrderWithoutDeletedParties)
{
    TestDatabase t;
    t.run([](Connection &c) {
        books::addParty(c, QStringLiteral("apple store"));
        books::addParty(c, QStringLiteral("Zed Traders"));
        PartiesDao(c).softDeleteParty(books::addParty(c, QStringLiteral("Bygone")));
    });
    // Binary order compares character codes, so capital Z (90) comes before small a (97).
    EXPECT_EQ(namesOf(await(PartyRepository(t.db()).getLiveParties())),
              QStringList({QStringLiteral("Zed Traders"), QStringLiteral("apple store")}));
}

TEST(PartyRepository, CreateAndUpdateWriteAllTwelveValues)
{
    TestDatabase t;
    PartyRepository repository(t.db());
    const Party created = await(repository.createParty(input(QStringLiteral("Asha"))));
    EXPECT_EQ(created.groupUuid, QStringLiteral("g-1"));
    EXPECT_EQ(created.creditLimitPaise, 5000);
    EXPECT_FALSE(created.uuid.isEmpty());

    PartyInput changed = input(QStringLiteral("Asha & Co"));
    // An empty optional in an update clears the stored value; it does not mean that the old one is
    // kept. The uuid and creation time must survive the update unchanged.
    changed.groupUuid.reset();
    changed.creditLimitPaise.reset();
    changed.phone.reset();
    const Party updated = await(repository.updateParty(created.id, changed));
    EXPECT_EQ(updated.name, QStringLiteral("Asha & Co"));
    EXPECT_EQ(updated.groupUuid, std::nullopt);
    EXPECT_EQ(updated.creditLimitPaise, std::nullopt);
    EXPECT_EQ(updated.phone, std::nullopt);
    EXPECT_EQ(updated.uuid, created.uuid);
    EXPECT_EQ(updated.createdAt, created.createdAt);
}

// A registered party saved without a state is in the state its GSTIN names; a state chosen,
// an invalid GSTIN, or an update that leaves the state alone keep what they have.
TEST(PartyRepository, APartyWithoutAStateTakesTheStateOfItsGstin)
{
    TestDatabase t;
    PartyRepository repository(t.db());
    // The first two digits, 29, are the state code. The last character is a check digit over the
    // fourteen before it, so it is computed here; the invalid case below ends in 0 instead.
    const QString gstin =
        QStringLiteral("29AAAPA1234B1Z") + gstinCheckDigit(QStringLiteral("29AAAPA1234B1Z"));
    struct Case
    {
        const char *name;
        QString gstin;
        std::optional<QString> state;
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {"no state", gstin, std::nullopt, QStringLiteral("29")},
        {"blank state", gstin, QStringLiteral(" "), QStringLiteral("29")},
        {"chosen state", gstin, QStringLiteral("27"), QStringLiteral("27")},
        {"invalid gstin", QStringLiteral("29AAAPA1234B1Z0"), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PartyInput in = input(QString::fromUtf8(c.name));
        in.gstin = c.gstin;
        in.stateCode = c.state;
        const Party created = await(repository.createParty(in));
        EXPECT_EQ(created.stateCode, c.stored);
        // The same input is sent again, still without a usable state in the first two cases, so
        // the update has to arrive at 29 too and not blank the stored code.
        const Party updated = await(repository.updateParty(created.id, in));
        EXPECT_EQ(updated.stateCode, c.stored);
    }
    // Import is a third way in and must fill the state by the same rule.
    PartyImportRow row;
    row.name = QStringLiteral("Imported");
    row.gstin = gstin;
    const int imported = await(repository.importParties({row}));
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(t.run([](Connection &c) {
        return c.queryOne(QStringLiteral("SELECT state_code FROM parties WHERE name = 'Imported'"))
            ->text("state_code");
    }),
              QStringLiteral("29"));
}

TEST(PartyRepository, UpdatingADeletedPartyFailsAndChangesNothing)
{
    TestDatabase t;
    PartyRepository repository(t.db());
    const Party created = await(repository.createParty(input(QStringLiteral("Asha"))));
    EXPECT_TRUE(await(repository.deleteParty(created.id)));
    // Delete answers whether it changed anything, so a second call gives false; restore behaves
    // alike at the end of the test.
    EXPECT_FALSE(await(repository.deleteParty(created.id)));
    EXPECT_EQ(await(repository.getPartyById(created.id)), std::nullopt);

    EXPECT_THROW(await(repository.updateParty(created.id, input(QStringLiteral("Other")))),
                 InvalidStateError);
    // The repository no longer returns the deleted party, so the name is read from the table to
    // show that the refused update left it alone.
    const auto name = t.run([id = created.id](Connection &c) {
        return std::get<QString>(
            c.queryValue(QStringLiteral("SELECT name FROM parties WHERE id = ?"), {id}));
    });
    EXPECT_EQ(name, QStringLiteral("Asha"));

    EXPECT_TRUE(await(repository.restoreParty(created.id)));
    EXPECT_FALSE(await(repository.restoreParty(created.id)));
}

TEST(PartyRepository, ImportInsertsEveryRowOrNone)
{
    TestDatabase t;
    PartyRepository repository(t.db());
    EXPECT_EQ(await(repository.importParties({})), 0);

    std::vector<PartyImportRow> rows(3);
    // The list comes back by name, and these names sort in the order of i, so parties[0] and
    // parties[2] below are rows 0 and 2.
    for (int i = 0; i < 3; ++i) {
        rows[static_cast<std::size_t>(i)].name = QStringLiteral("Imported %1").arg(i);
        rows[static_cast<std::size_t>(i)].address = QStringLiteral("Street %1").arg(i);
    }
    rows[2].openingBalancePaise = 12345;
    rows[2].balanceType = QStringLiteral("payable");
    EXPECT_EQ(await(repository.importParties(rows)), 3);
    const auto parties = await(repository.getLiveParties());
    ASSERT_EQ(parties.size(), 3u);
    EXPECT_EQ(parties[0].billingAddress, QStringLiteral("Street 0"));
    EXPECT_EQ(parties[2].openingBalancePaise, 12345);
    for (const Party &party : parties) {
        // The single address of an import row goes to billing alone, and values the import did not
        // give stay null rather than zero or empty.
        EXPECT_EQ(party.shippingAddress, std::nullopt);
        EXPECT_EQ(party.groupUuid, std::nullopt);
        EXPECT_EQ(party.creditLimitPaise, std::nullopt);
    }

    // A row the table refuses takes the whole batch with it.
    std::vector<PartyImportRow> bad(2);
    // The good row comes first, ahead of the one the trigger refuses. A batch that kept it would
    // leave 4 live parties, not 3.
    bad[0].name = QStringLiteral("Fine");
    bad[1].name = QStringLiteral("Refused");
    t.run([](Connection &c) {
        c.execute(
            QStringLiteral("CREATE TRIGGER refuse_blank BEFORE INSERT ON parties "
                           "WHEN NEW.name = 'Refused' BEGIN SELECT RAISE(ABORT, 'blank'); END"));
    });
    EXPECT_ANY_THROW(await(repository.importParties(bad)));
    EXPECT_EQ(await(repository.getLiveParties()).size(), 3u);
}

TEST(PartyRepository, NamesAreStoredOnOneLineAndLongNamesRefused)
{
    TestDatabase t;
    PartyRepository repository(t.db());
    // The line break inside the name becomes one space, though it is two characters long, and the
    // one at the end goes altogether.
    const Party created = await(repository.createParty(input(QStringLiteral("Asha\r\nStores\n"))));
    EXPECT_EQ(created.name, QStringLiteral("Asha Stores"));
    std::vector<PartyImportRow> rows(1);
    rows[0].name = QStringLiteral("Imported\nRow");
    await(repository.importParties(rows));
    EXPECT_EQ(namesOf(await(repository.getLiveParties())),
              QStringList({QStringLiteral("Asha Stores"), QStringLiteral("Imported Row")}));

    const QString tooLong(10'000, QLatin1Char('x'));
    try {
        // Reaching the line after this means that nothing was thrown. An exception of another type
        // is not caught here and fails the test as well.
        await(repository.updateParty(created.id, input(tooLong)));
        FAIL() << "a name of 10,000 characters was stored";
    } catch (const InvalidDataException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Party name must be at most 120 characters."));
    }
    EXPECT_THROW(await(repository.createParty(input(tooLong))), InvalidDataException);
    EXPECT_EQ(namesOf(await(repository.getLiveParties())),
              QStringList({QStringLiteral("Asha Stores"), QStringLiteral("Imported Row")}));
}

TEST(PartiesDao, PurgeRemovesOnlyADeletedPartyThatNothingNames)
{
    TestDatabase t;
    struct Case
    {
        const char *what;
        std::function<void(Connection &, std::int64_t)> use;
        bool purged;
    } cases[] = {
        {"nothing names it", [](Connection &, std::int64_t) {}, true},
        {"a deleted invoice",
         [](Connection &c, std::int64_t id) {
             books::sale(c, id, 100, 1, QStringLiteral("S-%1").arg(id));
             // A bill marked deleted still names the party, so it must block the purge.
             c.execute(QStringLiteral("UPDATE invoices SET deleted_at = 1 WHERE party_id = ?"),
                       {id});
         },
         false},
        {"an on-account payment",
         [](Connection &c, std::int64_t id) {
             books::payOnAccount(c, id, {QStringLiteral("in"), 100, 1});
         },
         false},
        {"a pre-sale document",
         [](Connection &c, std::int64_t id) {
             DocumentsCompanion doc;
             doc.docType = QStringLiteral("estimate");
             doc.docNumber = QStringLiteral("E-%1").arg(id);
             doc.partyId = std::optional<std::int64_t>(id);
             doc.docDate = std::int64_t{1};
             insert(c, doc);
         },
         false},
        {"a custom-field value",
         [](Connection &c, std::int64_t id) {
             PartyCustomFieldValuesCompanion value;
             value.partyId = std::optional<std::int64_t>(id);
             value.fieldUuid = QStringLiteral("f");
             value.value = QStringLiteral("v");
             insert(c, value);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto [live, deleted] = t.run([&](Connection &conn) {
            PartiesDao dao(conn);
            const std::int64_t id = books::addParty(conn, QString::fromUtf8(c.what));
            c.use(conn, id);
            // Tried before the delete as well: a live party is refused even when nothing names it,
            // so this result is expected to be false in every case.
            const bool purgedWhileLive = dao.purgePartyIfUnused(id);
            dao.softDeleteParty(id);
            return std::pair{purgedWhileLive, dao.purgePartyIfUnused(id)};
        });
        EXPECT_FALSE(live);
        EXPECT_EQ(deleted, c.purged);
    }
}
