/*
 * Tests closing and reopening financial years, from the pure rule that picks the next year to the
 * snapshot stored with a close. Most tests build a YearEndShop, write books straight through its
 * connection, then drive the closure service and read the year's row back. A close is tried in
 * order: it is refused or allowed, then backed up, then written, and the tests check what each
 * stage leaves behind. Snapshot figures are compared both with hand-worked sums and with the
 * slower reads of one party or account at a time. The rest covers index use, the reading of stored
 * text and the log of changes made on another device.
 */
#include "database/change_set_writer.h"
#include "money/books_fixture.h"
#include "money/money_accounts_dao.h"
#include "parties/parties_dao.h"
#include "parties/party_balances_dao.h"
#include "parties/party_statement.h"
#include "platform/platform_name.h"
#include "safety/backup_service.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/uuid.h"
#include "support/fixed_clock.h"
#include "support/query_plan.h"
#include "support/test_database.h"
#include "sync/sync_device_files.h"
#include "yearend/fy_closure_change_log.h"
#include "yearend/fy_closure_rules.h"
#include "yearend/fy_closure_service.h"
#include "yearend/fy_closures_dao.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "task_wait.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// A shop on a real file, its backups beside it, the clock at 10:00 IST on 1 June 2025.
struct YearEndShop
{
    // Members are built in this order and destroyed in reverse, so the database and folder exist
    // before the services that use them and outlive them. At this moment 2025-26 is running, and
    // 2024-25 is the latest year that has ended.
    FixedClock clock{day(2025, 6, 1) + 10 * 3'600'000};
    TestDatabase t;
    TempAppFolder support;
    BackupService backups{t.db(), support.path()};
    SyncRegistrationStore registration{[path = support.path()] { return path; }};
    FyClosureService service{t.db(), backups, registration};

    // Waits for the service's task to end; an exception from the task reaches the caller, which
    // the refusal helpers below rely on.
    FinancialYearCloseResult close(const QString &label)
    {
        return finish(service.closeFinancialYear(label));
    }
    void reopen(const QString &label) { finish(service.reopenFinancialYear(label)); }
    // The refusal's text, or empty when the close went through.
    QString closeRefusal(const QString &label)
    {
        // Only FyClosureException counts as a refusal; another kind of exception passes through
        // and fails the test. When nothing is refused the year really is closed, so a call here
        // can change the shop for the checks after it.
        try {
            close(label);
            return {};
        } catch (const FyClosureException &e) {
            return e.message();
        }
    }
    QString reopenRefusal(const QString &label)
    {
        try {
            reopen(label);
            return {};
        } catch (const FyClosureException &e) {
            return e.message();
        }
    }
    std::optional<FyClosure> row(const QString &label)
    {
        // Empty when the year has never been closed. A reopened year keeps its row, so the
        // presence of a row does not mean the year is closed; look at its status.
        return t.run([label](Connection &c) { return FyClosuresDao(c).findByLabel(label); });
    }
    std::optional<QString> next() { return await(service.nextClosableLabel()); }
};

} // namespace

// The rule takes the later of two years: the one after the last closed year, and the one of the
// earliest record. That year is offered only once it has ended. The cases are plain values, so no
// database or clock is involved.
TEST(FyClosingRules, TheNextClosableYearFollowsTheEarliestRecordAndTheLastClosedYear)
{
    // The first millisecond after the year, which is midnight IST on 1 April 2023. A record at
    // this moment already belongs to 2023-24, and from this moment on 2022-23 may be closed.
    const std::int64_t end2223 = fyEndMillis(QStringLiteral("2022-23"));
    struct Case
    {
        const char *what;
        QStringList closed;
        std::optional<QString> earliest;
        std::int64_t now;
        std::optional<QString> next;
    } cases[] = {
        {"nothing dated, no profile", {}, std::nullopt, end2223, std::nullopt},
        {"an invalid earliest label", {}, QStringLiteral("2022-24"), end2223, std::nullopt},
        {"the earliest year once it ended",
         {},
         QStringLiteral("2022-23"),
         end2223,
         QStringLiteral("2022-23")},
        {"not a millisecond earlier", {}, QStringLiteral("2022-23"), end2223 - 1, std::nullopt},
        {"the year after the last closed one, though it has no records",
         {QStringLiteral("2022-23")},
         QStringLiteral("2022-23"),
         fyEndMillis(QStringLiteral("2023-24")),
         QStringLiteral("2023-24")},
        {"an earliest record later than the closed years",
         {QStringLiteral("2019-20")},
         QStringLiteral("2022-23"),
         end2223,
         QStringLiteral("2022-23")},
    };
    // In the last case the year after 2019-20 would be 2020-21, but the earliest record is in
    // 2022-23, so the empty years between are skipped. In the case before it the year after the
    // closed one is later than the earliest record, so 2023-24 wins even without records.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nextClosableFyLabel(c.closed, c.earliest, c.now), c.next);
    }
    // The list is unsorted and holds a label that is no year. A plain string maximum would pick
    // "bad", since letters sort after digits, so invalid labels have to be dropped before
    // comparing.
    EXPECT_EQ(latestClosedFyLabel({QStringLiteral("2021-22"), QStringLiteral("bad"),
                                   QStringLiteral("2023-24"), QStringLiteral("2022-23")}),
              QStringLiteral("2023-24"));
    EXPECT_EQ(fyPeriodText(QStringLiteral("2023-24")),
              QStringLiteral("1 Apr 2023 \u2013 31 Mar 2024"));
}

TEST(FyClosing, YearsCloseInOrderAndOnlyTheLatestReopens)
{
    // One sale in June 2022 makes 2022-23 the earliest year. By the shop's clock three years have
    // ended, 2022-23 to 2024-25, so the order of closing matters.
    YearEndShop shop;
    shop.t.run([](Connection &c) {
        books::sale(c, std::nullopt, 1000, day(2022, 6, 15), QStringLiteral("S-1"));
    });
    EXPECT_EQ(shop.next(), QStringLiteral("2022-23"));

    struct Case
    {
        const char *label;
        const char *refusal;
    } refusals[] = {
        {"2023-24", "Close 2022-23 first \u2014 years are closed in order, oldest first."},
        {"2023-2024", "\"2023-2024\" is not a financial year."},
        {"2025-26", "Financial year 2025-26 has not finished yet \u2014 you can close it after "
                    "31 March 2026."},
    };
    // The label is checked for its form, then for having ended, and the order of years comes after
    // that: 2025-26 is both unfinished and out of turn, and the message speaks of the unfinished
    // year.
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(shop.closeRefusal(QString::fromUtf8(c.label)), QString::fromUtf8(c.refusal));
    }
    // With nothing closed, reopening has its own message rather than the one that names the latest
    // closed year.
    EXPECT_EQ(shop.reopenRefusal(QStringLiteral("2022-23")),
              QStringLiteral("No financial year is closed."));
    // Refusals take no backup and write no row.
    EXPECT_TRUE(QDir(shop.support.path()).entryList({QStringLiteral("*.zip")}).isEmpty());
    // The year refused for being out of turn must not leave an open row behind, because a later
    // close would then reuse it.
    EXPECT_FALSE(shop.row(QStringLiteral("2023-24")));

    const FinancialYearCloseResult first = shop.close(QStringLiteral("2022-23"));
    // The result carries a bare file name, to be joined to the support folder by whoever shows or
    // opens the backup. The backup remains there after the close has finished.
    EXPECT_TRUE(QFile::exists(shop.support.filePath(first.backupFileName)));
    EXPECT_FALSE(first.backupFileName.contains(QLatin1Char('/')));
    // A year that is already closed gets no message of its own. It is simply not the next one in
    // turn, so the refusal names 2023-24.
    EXPECT_EQ(
        shop.closeRefusal(QStringLiteral("2022-23")),
        QStringLiteral("Close 2023-24 first \u2014 years are closed in order, oldest first."));
    shop.close(QStringLiteral("2023-24"));
    // Reopening goes backwards one year at a time. With both years closed, 2022-23 could be
    // reopened only after 2023-24, so an open year never lies before a closed one.
    EXPECT_EQ(shop.reopenRefusal(QStringLiteral("2022-23")),
              QStringLiteral("Only the most recently closed year (2023-24) can be reopened."));

    const FyClosure closed = *shop.row(QStringLiteral("2023-24"));
    EXPECT_EQ(closed.status, QStringLiteral("closed"));
    // No company profile exists here, so there is no device series and the platform's name stands
    // alone. The next test covers the form with a series.
    EXPECT_EQ(closed.closedBy, platformName());
    EXPECT_FALSE(closed.reopenedAt);

    // The clock moves only when told to. Advancing it sets the reopening apart from the close, and
    // its standing still afterwards lets the stored time be compared exactly with nowUtcMillis().
    shop.clock.advance(60'000);
    shop.reopen(QStringLiteral("2023-24"));
    const FyClosure reopened = *shop.row(QStringLiteral("2023-24"));
    EXPECT_EQ(reopened.status, QStringLiteral("open"));
    EXPECT_EQ(reopened.reopenedAt, nowUtcMillis());
    // Reopening changes the status and the time but leaves the old snapshot in the row, so code
    // that reads a snapshot must check the status first. The next close puts a new one in its
    // place.
    EXPECT_EQ(reopened.snapshotJson, closed.snapshotJson);
    EXPECT_EQ(shop.next(), QStringLiteral("2023-24"));

    // Closing again reuses the row: same uuid and creation, the reopening kept.
    shop.clock.advance(60'000);
    shop.close(QStringLiteral("2023-24"));
    const FyClosure again = *shop.row(QStringLiteral("2023-24"));
    // The clock has moved on a minute since the reopening, so a row made afresh would show a later
    // creation time. Only the closing time may change here; the kept reopening time tells that the
    // year was once open again.
    EXPECT_EQ(again.id, closed.id);
    EXPECT_EQ(again.uuid, closed.uuid);
    EXPECT_EQ(again.createdAt, closed.createdAt);
    EXPECT_EQ(again.reopenedAt, reopened.reopenedAt);
    EXPECT_EQ(again.closedAt, nowUtcMillis());
    // Three closes have gone through, but 2023-24 was closed twice into the same row, which leaves
    // one row for each of the two years.
    EXPECT_EQ(shop.t.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM fy_closures"));
    }),
              2);
}

TEST(FyClosing, WithoutRecordsTheProfileYearIsFirstAndTheRowNamesPlatformAndSeries)
{
    YearEndShop shop;
    // An empty shop has neither a dated record nor a profile to take a first year from, so no year
    // is offered and a close is refused without naming another year to close first.
    EXPECT_EQ(shop.next(), std::nullopt);
    EXPECT_EQ(shop.closeRefusal(QStringLiteral("2023-24")),
              QStringLiteral("There is no financial year to close right now."));

    shop.t.run([](Connection &c) {
        CompanyProfileCompanion profile;
        profile.name = QStringLiteral("Test Traders");
        profile.stateCode = QStringLiteral("29");
        profile.deviceSeries = QStringLiteral("B");
        // 1 September 2023 falls in 2023-24. The profile's creation date stands in for the
        // earliest record when the books hold none.
        profile.createdAt = day(2023, 9, 1);
        insert(c, profile);
    });
    EXPECT_EQ(shop.next(), QStringLiteral("2023-24"));
    shop.close(QStringLiteral("2023-24"));
    EXPECT_EQ(shop.row(QStringLiteral("2023-24"))->closedBy,
              platformName() + QStringLiteral(" \u00b7 series B"));
}

TEST(FyClosing, ARegisteredDeviceGivesTheYearTheOrganisationsIdentity)
{
    // The shop starts out unregistered; the registration is written before the close, since the
    // close is what gives a new row its uuid.
    YearEndShop shop;
    shop.t.run([](Connection &c) {
        books::sale(c, std::nullopt, 1000, day(2023, 6, 15), QStringLiteral("S-1"));
    });
    shop.registration.writeSyncRegistration({QStringLiteral("org-7"), {}});
    shop.close(QStringLiteral("2023-24"));
    // A version 5 uuid is computed from its name alone. Two devices of one organisation that close
    // the same year therefore arrive at the same uuid, and their rows can be matched as one year
    // instead of two.
    EXPECT_EQ(shop.row(QStringLiteral("2023-24"))->uuid,
              uuidV5(QStringLiteral("org-7:fy:2023-24")));
}

TEST(FyClosing, AFailedBackupLeavesTheYearOpen)
{
    // The backup comes before the closing write, so a failure there must stop the close with the
    // books as they were.
    YearEndShop shop;
    shop.t.run([](Connection &c) {
        books::sale(c, std::nullopt, 1000, day(2023, 6, 15), QStringLiteral("S-1"));
    });
    // A plain file where the support folder should be: the archive cannot be written.
    const QString blocked = shop.support.filePath(QStringLiteral("blocked"));
    // Opening for writing creates an empty file, and no folder can be made beneath a file, so the
    // path "blocked/inside" fails on any platform.
    QFile(blocked).open(QIODevice::WriteOnly);
    BackupService broken(shop.t.db(), blocked + QStringLiteral("/inside"));
    // A second service on the same database and registration, differing only in its backup
    // service. The shop's own service then reads what the failed close left.
    FyClosureService service(shop.t.db(), broken, shop.registration);
    // The kind of exception is left open: what matters is that the failure reaches the caller and
    // is not swallowed. The year is afterwards offered again, as if no close had been tried.
    EXPECT_ANY_THROW(finish(service.closeFinancialYear(QStringLiteral("2023-24"))));
    EXPECT_FALSE(shop.row(QStringLiteral("2023-24")));
    EXPECT_EQ(shop.next(), QStringLiteral("2023-24"));
}

TEST(FyClosingSnapshot, HoldsBalancesOwedAccountsAndTheStockValueAtYearEnd)
{
    // One shop holds a case for each rule of the snapshot: a party that owes, one that is owed,
    // one at zero, an unused account, and items with and without price or stock.
    YearEndShop shop;
    const std::int64_t yearEnd = fyEndMillis(QStringLiteral("2023-24"));
    shop.t.run([&](Connection &c) {
        const std::int64_t asha = books::addParty(c, QStringLiteral("Asha"));
        books::addParty(c, QStringLiteral("Nil"));
        books::addParty(c, QStringLiteral("Supplier"), 90'000, QStringLiteral("payable"));
        books::sale(c, asha, 50'000, day(2023, 6, 15), QStringLiteral("S-1"));
        // Dated exactly at the exclusive end. Were the limit inclusive, Asha's balance would come
        // out as 57,000 paise instead of 50,000.
        books::sale(c, asha, 7'000, yearEnd, QStringLiteral("S-2")); // the next year
        books::addBank(c, QStringLiteral("HDFC"), 0);

        // Quantities are in thousandths of a unit and prices in paise per unit, so the product is
        // divided by 1000. Adding 500 first rounds a positive half up, and since integer division
        // cuts towards zero, −199,500 / 1000 gives −199.
        struct Stock
        {
            const char *name;
            std::int64_t openingMilli;
            std::int64_t price;
        } stock[] = {
            {"Half and one", 1500, 333}, // (1500 × 333 + 500) / 1000 = 500
            {"Owed back", -2000, 100},   // (−200000 + 500) / 1000 → −199
            {"No price", 1000, 0},
            {"None left", 0, 500},
        };
        for (const Stock &s : stock) {
            ItemsCompanion item;
            item.name = QString::fromUtf8(s.name);
            item.openingStockMilli = s.openingMilli;
            item.purchasePricePaise = s.price;
            insert(c, item);
        }
        // Services hold no stock. If this one were counted, it would add (5000 × 100 + 500) / 1000
        // = 500 paise and one more item.
        ItemsCompanion service;
        service.name = QStringLiteral("Labour");
        service.isService = true;
        service.openingStockMilli = std::int64_t{5000};
        service.purchasePricePaise = std::int64_t{100};
        insert(c, service);

        // On 2 April: one movement made by a bill dated 31 March counts, a loose one not.
        const QString itemUuid = books::uuidOf(c, "items", 1);
        // Dated in the year's last millisecond. Its total is zero and it has no party, so it
        // serves only to date the stock movement and leaves the balances alone.
        const Invoice march = books::sale(c, std::nullopt, 0, yearEnd - 1, QStringLiteral("S-3"));
        for (const auto &[source, quantity] :
             {std::pair{std::optional<QString>(march.uuid), std::int64_t{-1000}},
              std::pair{std::optional<QString>(), std::int64_t{-500}}}) {
            StockMovementsCompanion movement;
            movement.itemUuid = itemUuid;
            movement.baseQuantityMilli = quantity;
            movement.movementType = QStringLiteral("sale");
            movement.sourceInvoiceUuid = source;
            // Both movements are created a day after the year's end, so their own date would
            // exclude both. A movement with a source bill takes the bill's date, and a loose one
            // its own creation time. If the loose one counted too, the item would be at 1500 −
            // 1000 − 500 = 0 and drop out.
            movement.createdAt = yearEnd + 86'400'000;
            insert(c, movement);
        }
    });

    // Computing a snapshot needs no close: nothing is backed up and the year stays open.
    const FyClosingSnapshot snapshot =
        await(shop.service.computeClosingSnapshot(QStringLiteral("2023-24")));
    EXPECT_EQ(snapshot.asOfExclusiveMs, yearEnd);
    EXPECT_EQ(snapshot.computedAtMs, nowUtcMillis());
    ASSERT_EQ(snapshot.parties.size(), 2u); // Nil is left out
    // Parties come in order of the size of their balance, whatever its sign, so the 90,000 owed to
    // the supplier stands before Asha's 50,000. A negative figure means the shop owes the party.
    EXPECT_EQ(snapshot.parties[0].name, QStringLiteral("Supplier"));
    EXPECT_EQ(snapshot.parties[0].closingPaise, -90'000);
    EXPECT_EQ(snapshot.parties[1].name, QStringLiteral("Asha"));
    EXPECT_EQ(snapshot.parties[1].closingPaise, 50'000);
    // Unlike parties, accounts at zero are kept. The cash account was not added by this test; it
    // comes with the database and is listed first.
    ASSERT_EQ(snapshot.accounts.size(), 2u); // zero balances are listed
    EXPECT_EQ(snapshot.accounts[0].kind, QStringLiteral("cash"));
    EXPECT_EQ(snapshot.accounts[1].name, QStringLiteral("HDFC"));
    EXPECT_EQ(snapshot.accounts[1].closingPaise, 0);
    // 1.5 − 1 units of the first item remain: (500 × 333 + 500) / 1000 = 167.
    EXPECT_EQ(snapshot.stock, (FyStockValuation{167 - 199, 1, 3}));

    EXPECT_EQ(FyClosingSnapshot::fromJson(snapshot.toJson()), snapshot);
}

// The snapshot reads every party's and account's sums at once; each figure must still be the
// party's statement closing and the account's balance at the year's end, as read one by one.
TEST(FyClosingSnapshot, EachBalanceIsThePartysStatementAndTheAccountsBalanceAtYearEnd)
{
    YearEndShop shop;
    const std::int64_t yearEnd = fyEndMillis(QStringLiteral("2023-24"));
    // Raw SQL puts rows into states the fixture's helpers do not make, such as a payment under the
    // wrong party or a deleted row with live rows attached.
    const auto execute = [](Connection &c, const char *sql, const SqlArgs &args) {
        c.execute(QString::fromUtf8(sql), args);
    };
    shop.t.run([&](Connection &c) {
        const QString cash = books::cashUuid(c);
        const QString cashMethod = QStringLiteral("cash");
        const QString bank = books::addBank(c, QStringLiteral("HDFC"), 10'000);
        // Clears the cheque into the bank, then overwrites the clearing time, so a test date and
        // not the time of the call decides which year the bank's balance sees it in.
        const auto cheque = [&](std::int64_t paymentId, std::int64_t clearedAt) {
            PaymentsDao(c).markChequeCleared(paymentId, bank);
            execute(c, "UPDATE payments SET cleared_at = ? WHERE id = ?", {clearedAt, paymentId});
        };

        const std::int64_t asha = books::addParty(c, QStringLiteral("Asha"), 1'000);
        const std::int64_t nil = books::addParty(c, QStringLiteral("Nil"));
        const std::int64_t supplier =
            books::addParty(c, QStringLiteral("Supplier"), 90'000, QStringLiteral("payable"));
        books::addParty(c, QStringLiteral("Opening only"), 700);
        const std::int64_t even = books::addParty(c, QStringLiteral("Even"));
        const std::int64_t gone = books::addParty(c, QStringLiteral("Gone"), 5'000);

        const Invoice s1 = books::sale(c, asha, 50'000, day(2023, 6, 15), QStringLiteral("S-1"));
        // Returns are stored with negative totals.
        books::addInvoice(c, asha, QStringLiteral("sales_return"), -5'000, day(2023, 7, 1),
                          QStringLiteral("C-1"));
        books::payInvoice(c, s1, {QStringLiteral("in"), 20'000, day(2023, 8, 1), cashMethod, cash});
        books::payInvoice(c, s1,
                          {QStringLiteral("in"), 3'000, yearEnd, cashMethod, cash}); // next year
        // Recorded with another party's id: it still belongs to the bill's party.
        const std::int64_t misnamed = books::payInvoice(
            c, s1, {QStringLiteral("in"), 400, day(2023, 8, 2), cashMethod, cash});
        // Nil must stay at zero and Asha must come down by 400. A sum grouped by the payment's own
        // party id would get both wrong.
        execute(c, "UPDATE payments SET party_id = ? WHERE id = ?", {nil, misnamed});
        const std::int64_t deleted = books::payInvoice(
            c, s1, {QStringLiteral("in"), 1'000, day(2023, 8, 3), cashMethod, cash});
        // A deleted payment counts nowhere, neither for the party nor for the cash account.
        execute(c, "UPDATE payments SET deleted_at = 1 WHERE id = ?", {deleted});
        // Dated in the year, cleared into the bank after it: the party's, not the account's.
        cheque(books::payInvoice(
                   c, s1,
                   {QStringLiteral("in"), 6'000, day(2024, 3, 30), QStringLiteral("cheque"), cash}),
               yearEnd + 86'400'000);
        cheque(books::payOnAccount(
                   c, asha,
                   {QStringLiteral("in"), 2'500, day(2024, 1, 10), QStringLiteral("cheque"), cash})
                   .id,
               day(2024, 1, 12));
        books::payOnAccount(c, asha,
                            {QStringLiteral("in"), 2'000, day(2023, 9, 1), cashMethod, cash});
        const Payment bounced = books::payOnAccount(
            c, asha, {QStringLiteral("in"), 4'000, day(2023, 9, 2), QStringLiteral("cheque")});
        // The bounced cheque of 4,000 settles nothing, so Asha goes on owing it, and no account
        // receives it.
        PaymentsDao(c).markChequeBounced(bounced.id);
        const Invoice dropped =
            books::sale(c, asha, 9'999, day(2023, 6, 20), QStringLiteral("S-9"));
        // Its payment stays live: the party does not count it, the cash account does.
        books::payInvoice(c, dropped,
                          {QStringLiteral("in"), 9'999, day(2023, 6, 21), cashMethod, cash});
        execute(c, "UPDATE invoices SET deleted_at = 1 WHERE id = ?", {dropped.id});

        const Invoice p1 = books::addInvoice(c, supplier, QStringLiteral("purchase"), 30'000,
                                             day(2023, 10, 1), QStringLiteral("P-1"));
        books::addInvoice(c, supplier, QStringLiteral("purchase_return"), -2'000, day(2023, 10, 5),
                          QStringLiteral("D-1"));
        books::payInvoice(
            c, p1, {QStringLiteral("out"), 25'000, day(2023, 11, 1), QStringLiteral("upi"), bank});
        books::payOnAccount(c, supplier,
                            {QStringLiteral("out"), 1'500, day(2024, 2, 1), cashMethod, cash});

        const Invoice e1 = books::sale(c, even, 1'000, day(2023, 5, 1), QStringLiteral("S-2"));
        // The payment brings Even to zero, so the party is missing from the snapshot of 2023-24.
        // The sale just after the year's end brings it back with 500 in the next.
        books::payInvoice(c, e1, {QStringLiteral("in"), 1'000, day(2023, 5, 2)}); // no account
        books::sale(c, even, 500, yearEnd + 1, QStringLiteral("S-3"));

        books::sale(c, gone, 8'000, day(2023, 5, 3), QStringLiteral("S-4"));
        // Gone has an opening balance and a sale, 13,000 in all, yet a deleted party is left out
        // whatever it owes.
        execute(c, "UPDATE parties SET deleted_at = 1 WHERE id = ?", {gone});

        MoneyAccountsDao accounts(c);
        accounts.adjustAccountBalance(bank, true, 500, day(2023, 12, 1), std::nullopt);
        // Dated at the exclusive end, so it lowers the bank's balance only from 2024-25 on.
        accounts.adjustAccountBalance(bank, false, 200, yearEnd, std::nullopt);
        accounts.transferBetweenAccounts(cash, bank, 1'000, day(2024, 1, 5), std::nullopt);
        accounts.transferBetweenAccounts(bank, cash, 300, day(2024, 1, 6), std::nullopt);
        // The highest id is the transfer just made from bank to cash. Deleting it must undo both
        // sides, so neither account shows the 300.
        execute(c,
                "UPDATE account_transactions SET deleted_at = 1 WHERE id = "
                "(SELECT MAX(id) FROM account_transactions)",
                {});
        const QString old = books::addBank(c, QStringLiteral("Old"), 4'000);
        execute(c, "UPDATE money_accounts SET deleted_at = 1 WHERE uuid = ?", {old});
    });

    for (const QString &label :
         {QStringLiteral("2022-23"), QStringLiteral("2023-24"), QStringLiteral("2024-25")}) {
        // The first year ends before the dated records, so only opening balances count. The second
        // cuts through them, and the third takes in those at or after the boundary, including the
        // cheque cleared on 2 April.
        SCOPED_TRACE(label.toStdString());
        const std::int64_t asOf = fyEndMillis(label);
        // The snapshot and the single reads are taken in one run on the same connection, so both
        // see the same rows.
        const auto [snapshot, parties, accounts] = shop.t.run([&](Connection &c) {
            std::vector<FyPartyBalance> perParty;
            for (const Party &party : PartiesDao(c).getLiveParties()) {
                const std::int64_t closing =
                    buildPartyStatement(party.balanceType, 0, party.openingBalancePaise,
                                        PartyBalancesDao(c).getPartyLedgerEntries(party.id), asOf)
                        .closing;
                // The snapshot leaves out parties at zero, so the expected list must too. The
                // accounts below are added without such a test, as the snapshot keeps them at
                // zero.
                if (closing != 0)
                    perParty.push_back({party.uuid, party.name, closing});
            }
            std::vector<FyAccountBalance> perAccount;
            MoneyAccountsDao dao(c);
            for (const MoneyAccount &account : dao.getMoneyAccounts()) {
                perAccount.push_back({account.uuid, account.displayName, account.kind,
                                      dao.accountBalanceBefore(account.uuid, asOf)});
            }
            return std::tuple{computeClosingSnapshot(c, label, 0), perParty, perAccount};
        });
        // The order is checked apart from the contents. The comparison is strict, so parties with
        // equally large balances may stand either way round.
        EXPECT_TRUE(std::is_sorted(snapshot.parties.begin(), snapshot.parties.end(),
                                   [](const FyPartyBalance &a, const FyPartyBalance &b) {
                                       return std::llabs(a.closingPaise) >
                                              std::llabs(b.closingPaise);
                                   }));
        const auto byName = [](std::vector<FyPartyBalance> list) {
            std::sort(
                list.begin(), list.end(),
                [](const FyPartyBalance &a, const FyPartyBalance &b) { return a.name < b.name; });
            return list;
        };
        // Both lists are sorted by name first, as the single reads follow the order of the party
        // list and not the size of the balance. Accounts are compared as they come, so their order
        // must agree with getMoneyAccounts().
        EXPECT_EQ(byName(snapshot.parties), byName(parties));
        EXPECT_EQ(snapshot.accounts, accounts);
    }

    // The fixture reaches every kind of row: the figures at the end of 2023-24 by hand.
    const FyClosingSnapshot snapshot =
        await(shop.service.computeClosingSnapshot(QStringLiteral("2023-24")));
    // Names are unique in this fixture, so keying by name loses no party, and comparing whole maps
    // also proves that Nil, Even and Gone are absent.
    std::map<QString, std::int64_t> parties;
    for (const FyPartyBalance &p : snapshot.parties)
        parties[p.name] = p.closingPaise;
    // Asha comes to 15,100 and the supplier to −91,500. The supplier's signs are turned round:
    // purchases deepen the debt, while returns and payments out reduce it.
    EXPECT_EQ(parties, (std::map<QString, std::int64_t>{
                           {QStringLiteral("Asha"),
                            1'000 + 50'000 - 5'000 - 20'000 - 400 - 6'000 - 2'500 - 2'000},
                           {QStringLiteral("Opening only"), 700},
                           {QStringLiteral("Supplier"), -90'000 - 30'000 + 2'000 + 25'000 + 1'500},
                       }));
    ASSERT_EQ(snapshot.accounts.size(), 2u);
    // Cash comes to 29,899. It includes the 9,999 paid on the deleted bill, because that money did
    // come in, though Asha's balance ignores it.
    EXPECT_EQ(snapshot.accounts[0].closingPaise, 20'000 + 400 + 2'000 + 9'999 - 1'500 - 1'000);
    // The bank ends at −11,000, so a balance below zero is kept as it is. The cheque of 6,000 is
    // missing here, having cleared after the year's end, although Asha's balance already counts
    // it.
    EXPECT_EQ(snapshot.accounts[1].closingPaise, 10'000 + 2'500 - 25'000 + 500 + 1'000);
}

// Every part of the two reads goes through an index in party or account order: nothing is
// sorted and no bill is looked up by type or date.
TEST(FyClosingSnapshot, ReadsTheBalancesAndTheStockFromIndexesWithoutSorting)
{
    TestDatabase t;
    const std::int64_t asOf = fyEndMillis(QStringLiteral("2023-24"));
    // Asks SQLite how it would run the statement, without running it, and keeps the text of each
    // step. The date is bound because these statements take the year's end as a parameter.
    const auto plan = [&](const QString &sql) {
        return t.run([&](Connection &c) {
            QStringList lines;
            for (const SqlRow &row : c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, {asOf}))
                lines << row.text("detail");
            return lines;
        });
    };
    const QStringList parties = plan(PartyBalancesDao::partyBalancesBeforeSql());
    for (const char *line : {"SEARCH invoices USING COVERING INDEX perf_invoices_party_ledger",
                             "SEARCH i USING COVERING INDEX perf_invoices_party_ledger",
                             "SEARCH p USING COVERING INDEX perf_payments_invoice_money",
                             "SEARCH p USING COVERING INDEX perf_payments_party"}) {
        // Each expected text needs to appear somewhere within a step, so the order of steps and
        // any words around it do not matter. On failure the whole plan is printed.
        EXPECT_FALSE(parties.filter(QString::fromUtf8(line)).isEmpty())
            << line << "\n"
            << parties.join(QLatin1Char('\n')).toStdString();
    }
    const QStringList accounts = plan(MoneyAccountsDao::accountBalancesBeforeSql());
    for (const char *line :
         {"SEARCH p USING COVERING INDEX perf_payments_account_money",
          "SCAN p USING COVERING INDEX perf_payments_cleared_cheques",
          "USING INDEX idx_account_txns_account", "USING INDEX idx_account_txns_counter"}) {
        EXPECT_FALSE(accounts.filter(QString::fromUtf8(line)).isEmpty())
            << line << "\n"
            << accounts.join(QLatin1Char('\n')).toStdString();
    }
    // SQLite names a temporary B-tree in the plan when it has to sort or group rows that no index
    // delivers in order.
    EXPECT_TRUE((parties + accounts).filter(QStringLiteral("TEMP B-TREE")).isEmpty());

    // The stock reads each item's movements and their bills' dates from the indexes alone,
    // never a movement's or a bill's row.
    // The earliest record's search reads every movement's date the same way.
    const QStringList stock = plan(closingStockSql());
    // This search takes no date to bind, so it goes through the shared helper instead of the
    // lambda above.
    const QStringList earliest =
        t.run([](Connection &c) { return test::queryPlan(c, earliestActivitySql()); });
    // A covering index holds the columns the query needs, so the table's rows are not fetched. The
    // third text omits SEARCH or SCAN, since reading the whole index is fine when looking for the
    // earliest date. The pairs hold pointers so that the lists are not copied.
    for (const auto &[lines, line] :
         {std::pair{&stock, "SEARCH m USING COVERING INDEX perf_stock_movements_item_closing "
                            "(item_uuid=? AND deleted_at=?)"},
          std::pair{&stock, "SEARCH v USING COVERING INDEX perf_invoices_uuid_date (uuid=?)"},
          std::pair{&earliest, "m USING COVERING INDEX perf_stock_movements_item_closing"},
          std::pair{&earliest, "SEARCH v USING COVERING INDEX perf_invoices_uuid_date (uuid=?)"}}) {
        EXPECT_FALSE(lines->filter(QString::fromUtf8(line)).isEmpty())
            << line << "\n"
            << lines->join(QLatin1Char('\n')).toStdString();
    }
}

TEST(FyClosingSnapshot, ReadsStoredTextTolerantly)
{
    // An object without any fields is readable and gives the defaults, which is different from
    // text that cannot be read at all.
    const auto empty = FyClosingSnapshot::fromJson(QStringLiteral("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, FyClosingSnapshot{});

    // A wrong type where a list, an object or a name belongs makes the whole snapshot unreadable,
    // even when the text is valid JSON. The caller gets an empty result and not a half-filled
    // snapshot.
    for (const char *unreadable :
         {"[]", "not json", "{\"parties\":5}", "{\"stock\":[]}", "{\"accounts\":[{\"name\":3}]}"}) {
        SCOPED_TRACE(unreadable);
        EXPECT_FALSE(FyClosingSnapshot::fromJson(QString::fromUtf8(unreadable)));
    }

    const auto partial = FyClosingSnapshot::fromJson(QStringLiteral(
        "{\"v\":null,\"computedAtMs\":12.9,\"parties\":[1,{\"name\":\"Asha\"}],"
        "\"accounts\":[{\"uuid\":\"a\",\"closingPaise\":5}],\"stock\":{\"valuePaise\":7}}"));
    ASSERT_TRUE(partial);
    // Smaller gaps are filled in: a null version reads as 1, and 12.9 is cut to 12. The bare
    // number in the party list is skipped, while Asha is kept with an empty uuid and a balance of
    // 0. An account without a kind becomes cash.
    EXPECT_EQ(partial->v, 1);
    EXPECT_EQ(partial->computedAtMs, 12);
    EXPECT_EQ(partial->parties, (std::vector<FyPartyBalance>{{{}, QStringLiteral("Asha"), 0}}));
    EXPECT_EQ(partial->accounts, (std::vector<FyAccountBalance>{
                                     {QStringLiteral("a"), {}, QStringLiteral("cash"), 5}}));
    EXPECT_EQ(partial->stock, (FyStockValuation{7, 0, 0}));

    // An unset stock value is written as null, which keeps "no value known" apart from a value of
    // 0. The text is compared whole, so the names and order of the fields are fixed too.
    FyClosingSnapshot written;
    written.stock.itemCount = 2;
    EXPECT_EQ(written.toJson(),
              QStringLiteral("{\"v\":1,\"computedAtMs\":0,\"asOfExclusiveMs\":0,\"parties\":[],"
                             "\"accounts\":[],\"stock\":{\"valuePaise\":null,"
                             "\"unpricedItemCount\":0,\"itemCount\":2}}"));
}

TEST(FyClosureChangeLog, LogsAYearReopenedElsewhereButNotThisDevicesOwnSteps)
{
    YearEndShop shop;
    // Created before the service that is given its address, so it also outlives that service.
    FyClosureChangeLog changes(shop.t.db());
    QStringList logged;
    QObject::connect(&changes, &FyClosureChangeLog::logged,
                     [&logged](const QString &message) { logged << message; });
    // The shop's own service knows nothing of this log, so the steps of this test go through a
    // second one that does.
    FyClosureService service(shop.t.db(), shop.backups, shop.registration, &changes);
    shop.t.run([](Connection &c) {
        books::sale(c, std::nullopt, 1000, day(2023, 6, 15), QStringLiteral("S-1"));
    });
    const QString label = QStringLiteral("2023-24");
    // Closing, reopening and closing again covers both kinds of own step and leaves the year
    // closed, so that the update below is a real change from closed to open.
    finish(service.closeFinancialYear(label));
    finish(service.reopenFinancialYear(label));
    finish(service.closeFinancialYear(label));

    // What a sync of another device's reopening writes.
    shop.t.run([](Connection &c) {
        // Written past the service, so nothing marks it as this device's own step. It needs no
        // condition, as the table holds only this one year.
        c.execute(QStringLiteral("UPDATE fy_closures SET status = 'open', reopened_at = 5"));
    });
    // The message arrives through the event loop some time after the write, so the test has to
    // keep the loop turning until it comes.
    ASSERT_TRUE(spinUntil([&] { return !logged.isEmpty(); }));
    // Comparing the whole list, not just its last entry, also fails the test if one of the three
    // own steps was logged before this message.
    EXPECT_EQ(logged, QStringList{QStringLiteral("Financial year 2023-24 was reopened on another "
                                                 "device; records dated in it can be changed "
                                                 "here again.")});
}
