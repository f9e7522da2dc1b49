/*
 * Checks the rules for a device's document series and for the identity of closed years against a
 * test database that holds one company profile. Each test plants its rows with plain SQL, calls
 * SyncDeviceDao or SyncDeviceRepository, and reads the columns back with plain SQL, so the code
 * under test takes no part in the setup or in the reading. A refusal arrives as an exception,
 * whose exact text is compared and after which the old series must still stand. The database is a
 * member of the fixture, so nothing passes from one test to the next.
 */
#include "company/company_repository.h"
#include "shared/invalid_argument_error.h"
#include "shared/uuid.h"
#include "support/test_database.h"
#include "sync/sync_device_dao.h"

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

class SyncDeviceDaoTest : public ::testing::Test
{
protected:
    // The series is a column of the profile row, and the readers below dereference the queried row
    // without a check, so the profile has to exist before any of them runs.
    void SetUp() override
    {
        await(CompanyRepository(db.db()).createCompanyProfile(
            QStringLiteral("Shop"), QString(), false, QStringLiteral("29"), QString(), QString(),
            QString(), QStringLiteral("INV/"), QStringLiteral("a4")));
    }

    // Goes past the DAO, so neither its clean-up of the letter nor its conflict check applies, and
    // the statement does not set updated_at.
    void setSeriesRaw(const QString &series)
    {
        db.run([series](Connection &c) {
            c.execute(QStringLiteral("UPDATE company_profile SET device_series = ?"), {series});
        });
    }
    // A deleted invoice carries 5 in deleted_at. The new uuid for each row lets a test add as many
    // as it needs.
    void addInvoice(const QString &type, const QString &number, bool deleted = false)
    {
        db.run([=](Connection &c) {
            c.execute(QStringLiteral("INSERT INTO invoices (uuid, created_at, updated_at, "
                                     "deleted_at, invoice_type, invoice_number, invoice_date) "
                                     "VALUES (?, 1, 1, ?, ?, ?, 1750000000000)"),
                      {newUuidV7(), deleted ? SqlArg(5) : SqlArg(), type, number});
        });
    }
    QString series()
    {
        return db.run([](Connection &c) {
            return c.queryOne(QStringLiteral("SELECT device_series FROM company_profile"))
                ->text("device_series");
        });
    }
    // Tells whether a call wrote the profile: a test reads it before and after and compares.
    std::int64_t profileUpdatedAt()
    {
        return db.run([](Connection &c) {
            return c.queryOne(QStringLiteral("SELECT updated_at FROM company_profile"))
                ->intValue("updated_at");
        });
    }
    // The time given fills both updated_at and closed_at. The returned row id lets a test prove
    // later that the same row was changed in place and not replaced by a new one.
    std::int64_t addClosure(const QString &label, const QString &uuid, std::int64_t updatedAt,
                            const QString &snapshot)
    {
        return db.run([=](Connection &c) {
            c.execute(QStringLiteral("INSERT INTO fy_closures (uuid, created_at, updated_at, "
                                     "fy_label, status, closed_at, closed_by, snapshot_json) "
                                     "VALUES (?, 1, ?, ?, 'closed', ?, 'linux', ?)"),
                      {uuid, updatedAt, label, updatedAt, snapshot});
            return c.lastInsertRowId();
        });
    }

    TestDatabase db;
};

// Z is no case's expected result. Reading the expected value therefore proves a write, and reading
// Z after a refusal proves that nothing was written.
TEST_F(SyncDeviceDaoTest, TheSeriesIsOneCapitalLetterOrNoneAndTheSameSeriesWritesNothing)
{
    struct Case
    {
        const char *given;
        const char *stored; // none: refused
    };
    // Spaces are trimmed and the letter is raised, so " b " is stored as B, and two spaces end as
    // the empty main series, which is accepted. É is a single letter but lies outside A–Z.
    const Case cases[] = {
        {" b ", "B"},    {"C", "C"},     {"", ""},       {"  ", ""},
        {"AB", nullptr}, {"1", nullptr}, {"É", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        setSeriesRaw(QStringLiteral("Z"));
        const QString given = QString::fromUtf8(c.given);
        try {
            EXPECT_TRUE(db.run(
                [given](Connection &conn) { return SyncDeviceDao(conn).setDeviceSeries(given); }));
            // Reached only when the call did not throw, so a case that should have been refused
            // fails here. The catch branch makes the opposite check.
            ASSERT_NE(c.stored, nullptr);
            EXPECT_EQ(series(), QString::fromUtf8(c.stored));
        } catch (const InvalidArgumentError &refused) {
            ASSERT_EQ(c.stored, nullptr);
            EXPECT_EQ(refused.message(),
                      QStringLiteral("A device series must be empty or a single letter A–Z, got "
                                     "\"") +
                          given + QStringLiteral("\"."));
            EXPECT_EQ(series(), QStringLiteral("Z"));
        }
    }

    // "b" becomes B, which is already stored: the call still reports success, but updated_at must
    // not move.
    setSeriesRaw(QStringLiteral("B"));
    const std::int64_t before = profileUpdatedAt();
    EXPECT_TRUE(db.run([](Connection &c) { return SyncDeviceDao(c).setDeviceSeries("b"); }));
    EXPECT_EQ(profileUpdatedAt(), before);
}

// A series is locked by live sales and sales returns numbered under it. The letter, if there is
// one, stands just before the last part: INV/2025-26/A/0002 belongs to A, while INV/2025-26/0001
// and CN/0001 belong to the main series. Purchases do not count.
TEST_F(SyncDeviceDaoTest, ASeriesThatNumberedSalesCannotChange)
{
    struct Case
    {
        const char *name;
        QString current;
        std::vector<std::pair<QString, QString>> invoices; // type, number
        bool issued;
    };
    const Case cases[] = {
        {"main series, sale with a year label",
         {},
         {{QStringLiteral("sales"), QStringLiteral("INV/2025-26/0001")}},
         true},
        {"main series, two-part number",
         {},
         {{QStringLiteral("sales_return"), QStringLiteral("CN/0001")}},
         true},
        {"main series, only another letter's sales",
         {},
         {{QStringLiteral("sales"), QStringLiteral("INV/2025-26/B/0001")}},
         false},
        {"series A, only purchases",
         QStringLiteral("A"),
         {{QStringLiteral("purchase"), QStringLiteral("P/2025-26/A/0001")}},
         false},
        {"series A, a sale under A",
         QStringLiteral("A"),
         {{QStringLiteral("sales"), QStringLiteral("INV/2025-26/A/0002")}},
         true},
        {"series A, a main-series sale",
         QStringLiteral("A"),
         {{QStringLiteral("sales"), QStringLiteral("INV/2025-26/0002")}},
         false},
        {"nothing issued", {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, and an allowed change leaves it on B, so both the invoices
        // and the series are put back before each case.
        db.run([](Connection &conn) { conn.execute(QStringLiteral("DELETE FROM invoices")); });
        setSeriesRaw(c.current);
        for (const auto &[type, number] : c.invoices)
            addInvoice(type, number);
        // A deleted sale under the current letter, such as X/A/9 for series A, must not lock the
        // series. The cases that expect false would fail if it did.
        addInvoice(QStringLiteral("sales"), QStringLiteral("X/") + c.current + "/9", true);
        EXPECT_EQ(db.run([](Connection &conn) {
            return SyncDeviceDao(conn).hasIssuedUnderCurrentSeries();
        }),
                  c.issued);
        // B is no case's current series, so this is a real change each time, and it must be
        // refused exactly when the query above answered true.
        try {
            db.run([](Connection &conn) { return SyncDeviceDao(conn).setDeviceSeries("B"); });
            EXPECT_FALSE(c.issued);
            EXPECT_EQ(series(), QStringLiteral("B"));
        } catch (const DeviceSeriesConflictError &conflict) {
            EXPECT_TRUE(c.issued);
            EXPECT_EQ(conflict.message(),
                      QStringLiteral("This device already issued documents under series \"") +
                          (c.current.isEmpty() ? QStringLiteral("(none)") : c.current) +
                          QStringLiteral("\". A document series is a declared GST series and "
                                         "cannot be changed once numbers have been issued on "
                                         "it."));
            EXPECT_EQ(series(), c.current);
        }
    }
}

// A year has one live closure (a unique index), so the re-key meets no second row holding its
// identity: every local row takes it in place.
TEST_F(SyncDeviceDaoTest, ReKeyingGivesEachLocalClosureItsYearsIdentityInTheShop)
{
    const QString org = QStringLiteral("org-1");
    const std::int64_t local23 = addClosure("2023-24", "local-23", 200, R"({"v":"23"})");
    const std::int64_t local24 = addClosure("2024-25", "local-24", 100, R"({"v":"24"})");
    // The identity is computed from the shop and the year, here "org-1:fy:2021-22", so the same
    // pair gives the same uuid wherever it is computed. This row already has it.
    const QString keyed = uuidV5(org + QStringLiteral(":fy:2021-22"));
    const std::int64_t already = addClosure("2021-22", keyed, 100, "{}");

    // Without a shop nothing is re-keyed. With one, two of the three rows change, and a second run
    // finds nothing left to do.
    EXPECT_EQ(db.run([](Connection &c) { return SyncDeviceDao(c).rekeyFyClosures(QString()); }), 0);
    EXPECT_EQ(db.run([org](Connection &c) { return SyncDeviceDao(c).rekeyFyClosures(org); }), 2);
    EXPECT_EQ(db.run([org](Connection &c) { return SyncDeviceDao(c).rekeyFyClosures(org); }), 0);

    const auto rows = db.run([](Connection &c) {
        return c.select<FyClosuresTable>(QStringLiteral("SELECT * FROM fy_closures ORDER BY id"));
    });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, local23);
    EXPECT_EQ(rows[0].uuid, uuidV5(org + QStringLiteral(":fy:2023-24")));
    EXPECT_EQ(rows[0].updatedAt, 200); // the identity moves, the row's time does not
    EXPECT_EQ(rows[0].snapshotJson, QStringLiteral(R"({"v":"23"})"));
    EXPECT_EQ(rows[1].id, local24);
    EXPECT_EQ(rows[1].uuid, uuidV5(org + QStringLiteral(":fy:2024-25")));
    EXPECT_EQ(rows[2].id, already);
    EXPECT_EQ(rows[2].uuid, keyed);
    for (const FyClosure &row : rows)
        EXPECT_FALSE(row.deletedAt);
}

TEST_F(SyncDeviceDaoTest, AnAdoptionIsTakenBackWhole)
{
    setSeriesRaw(QString());
    const std::int64_t local = addClosure("2023-24", "local-23", 200, R"({"v":"local"})");
    // Taking the adoption back must restore this very time, not stamp a new one.
    const std::int64_t updatedBefore = profileUpdatedAt();
    SyncDeviceRepository repository(db.db());
    // The returned record is what undoAdoption needs to put the profile and the closures back, so
    // it has to be kept until the adoption is known to stand.
    const DeviceAdoptionUndo undo =
        await(repository.adoptRegistration(QStringLiteral("B"), QStringLiteral("org-1")));
    EXPECT_EQ(series(), QStringLiteral("B"));
    await(repository.undoAdoption(undo));
    EXPECT_EQ(series(), QString());
    EXPECT_EQ(profileUpdatedAt(), updatedBefore);
    const auto rows = db.run([](Connection &c) {
        return c.select<FyClosuresTable>(QStringLiteral("SELECT * FROM fy_closures ORDER BY id"));
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, local);
    EXPECT_EQ(rows[0].uuid, QStringLiteral("local-23"));
    EXPECT_EQ(rows[0].updatedAt, 200);
    EXPECT_FALSE(rows[0].deletedAt);
}

} // namespace
