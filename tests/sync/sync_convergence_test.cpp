// Two and three devices of one shop, each with its own clock, writing offline and coming back
// in either order: every book ends with the same rows as the others and the server, and the
// same bill statuses, stock and party balances, without a restart.
#include "database/migrations/kept_balances.h"
#include "database/migrations/perf_indexes.h"
#include "database/tables/all_tables.h"
#include "invoicing/invoices_dao.h"
#include "money/expenses_dao.h"
#include "money/money_accounts_dao.h"
#include "money/payments_dao.h"
#include "parties/party_balances_dao.h"
#include "support/shop_book.h"
#include "sync/sync_local_writer.h"
#include "sync/sync_status_texts.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

#include "sync_device_fixture.h"

namespace tarsin {
namespace {

using test::Device;

constexpr std::int64_t kWall = 1'760'000'000'000; // the true time of the tests' world
constexpr std::int64_t kMinute = 60'000;

void spinFor(int millis)
{
    QElapsedTimer timer;
    timer.start();
    test::spinUntil([&] { return timer.elapsed() >= millis; }, millis + 1000);
}

// The book's clock for the next writes: the tests' world time as one device's clock reads it.
void clockAt(std::int64_t millis)
{
    setClockOverride([millis] { return millis; });
}

// Every mirrored row of the book with its mirrored columns (the company profile aside: each
// device keeps its own), the derived figures, and each party's balance, as text.
QStringList bookOf(Device &device)
{
    return device.shop.run([](Connection &c) {
        QStringList lines;
        for (const QString &table : mirroredTables()) {
            if (table == QLatin1String("company_profile"))
                continue;
            QStringList columns = {QStringLiteral("uuid"), QStringLiteral("updated_at"),
                                   QStringLiteral("deleted_at")};
            for (const SyncColumn &column : mirroredColumns(remoteTableName(table))) {
                QString local = QString::fromLatin1(column.name);
                for (const auto &[l, r] : mirrorDateColumns(table)) {
                    if (local == QLatin1String(r))
                        local = QString::fromLatin1(l);
                }
                columns << local;
            }
            if (table == QLatin1String("items"))
                columns << QStringLiteral("current_stock_milli");
            for (const SqlRow &row :
                 c.query(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY uuid"))) {
                QStringList values;
                for (int i = 0; i < row.size(); ++i) {
                    const SqlValue &v = row.at(i);
                    values << (isNull(v) ? QStringLiteral("~")
                               : std::holds_alternative<std::int64_t>(v)
                                   ? QString::number(std::get<std::int64_t>(v))
                               : std::holds_alternative<QString>(v) ? std::get<QString>(v)
                                                                    : QStringLiteral("?"));
                }
                lines << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
            }
        }
        const PartyOutstandingMap balances = PartyBalancesDao(c).partyOutstanding();
        for (const SqlRow &party :
             c.query(QStringLiteral("SELECT id, uuid FROM parties ORDER BY uuid"))) {
            lines << QStringLiteral("balance:") + party.text("uuid") + QLatin1Char('=') +
                         QString::number(balances.value(party.intValue("id"), 0));
        }
        return lines;
    });
}

bool allSettled(const std::vector<Device *> &devices)
{
    for (Device *d : devices) {
        if (!d->settled())
            return false;
    }
    return true;
}

// Settled twice in a row, a moment apart: a late checkpoint would start another round.
::testing::AssertionResult converge(const std::vector<Device *> &devices, int millis = 30000)
{
    const bool ok = test::spinUntil(
        [&] {
            if (!allSettled(devices))
                return false;
            spinFor(150);
            if (!allSettled(devices))
                return false;
            const QStringList first = bookOf(*devices.front());
            for (Device *d : devices) {
                if (bookOf(*d) != first)
                    return false;
            }
            return true;
        },
        millis);
    if (ok)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "books differ or never settle:";
    const QStringList first = bookOf(*devices.front());
    for (std::size_t i = 1; i < devices.size(); ++i) {
        const QStringList other = bookOf(*devices[i]);
        for (const QString &line : first) {
            if (!other.contains(line))
                failure << "\n  device 0 only: " << line.toStdString();
        }
        for (const QString &line : other) {
            if (!first.contains(line))
                failure << "\n  device " << i << " only: " << line.toStdString();
        }
    }
    return failure;
}

// The server holds every row a book holds, at the same version and with the same deletion.
::testing::AssertionResult serverAgrees(const test::SyncServiceStandIn &service, Device &device)
{
    auto failure = ::testing::AssertionFailure()
                   << "server and " << device.deviceId.toStdString() << " differ:";
    bool differs = false;
    for (const QString &table : mirroredTables()) {
        if (table == QLatin1String("company_profile"))
            continue;
        QStringList server;
        for (const auto &row : service.rows(remoteTableName(table))) {
            const auto deleted = row.value("deleted_at_ms", nlohmann::ordered_json());
            server << QString::fromStdString(row.value("uuid", std::string())) + QLatin1Char('|') +
                          QString::number(row.value("updated_at_ms", std::int64_t(0))) +
                          QLatin1Char('|') +
                          (deleted.is_number() ? QString::number(deleted.get<std::int64_t>())
                                               : QStringLiteral("~"));
        }
        QStringList local = device.shop.run([&](Connection &c) {
            QStringList lines;
            // The table name comes from the constant list.
            for (const SqlRow &row :
                 c.query(QStringLiteral("SELECT uuid, updated_at, deleted_at FROM ") + table)) {
                lines << row.text("uuid") + QLatin1Char('|') +
                             QString::number(row.intValue("updated_at")) + QLatin1Char('|') +
                             (isNull(row.value("deleted_at"))
                                  ? QStringLiteral("~")
                                  : QString::number(row.intValue("deleted_at")));
            }
            return lines;
        });
        server.sort();
        local.sort();
        if (server != local) {
            differs = true;
            failure << "\n  " << table.toStdString() << ": server " << server.size()
                    << " rows, book " << local.size();
        }
    }
    return differs ? failure : ::testing::AssertionSuccess();
}

QString partyUuid(Device &d, std::int64_t id)
{
    return d.shop.run([&](Connection &c) {
        return c.queryOne(QStringLiteral("SELECT uuid FROM parties WHERE id = ?"), {id})
            ->text("uuid");
    });
}

std::int64_t idOf(Device &d, const QString &table, const QString &uuid)
{
    return d.shop.run([&](Connection &c) {
        const auto row = c.queryOne(
            QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" WHERE uuid = ?"), {uuid});
        return row ? row->intValue("id") : std::int64_t(-1);
    });
}

void editParty(Device &d, const QString &uuid, const QString &column, const QString &value)
{
    // The column comes from the test's own list.
    d.shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE parties SET ") + column +
                      QStringLiteral(" = ?, updated_at = ? WHERE uuid = ?"),
                  {value, nowUtcMillis(), uuid});
    });
}

void deleteParty(Device &d, const QString &uuid)
{
    d.shop.run([&](Connection &c) {
        const std::int64_t now = nowUtcMillis();
        c.execute(
            QStringLiteral("UPDATE parties SET deleted_at = ?, updated_at = ? WHERE uuid = ?"),
            {now, now, uuid});
    });
}

QString defaultAccount(Connection &c)
{
    return MoneyAccountsDao(c).getDefaultMoneyAccount()->uuid;
}

// Into the device's default account, as the payment form books it.
void pay(Device &d, std::int64_t invoiceId, std::int64_t paise)
{
    d.shop.run([&](Connection &c) {
        PaymentsCompanion payment;
        payment.accountUuid = std::optional<QString>(defaultAccount(c));
        payment.invoiceId = std::optional<std::int64_t>(invoiceId);
        payment.direction = QStringLiteral("in");
        payment.amountPaise = paise;
        payment.paymentDate = nowUtcMillis();
        payment.method = QStringLiteral("cash");
        PaymentsDao(c).insertInvoicePayment(payment);
    });
}

void offline(Device &d)
{
    d.engine->disconnectSyncEngine();
}

void online(Device &d)
{
    d.engine->connectSyncEngine();
}

// A sale of 1 unit at ₹1,000 (₹1,180 with tax) on the device, with a party.
struct Sale
{
    QString invoiceUuid;
    QString partyUuid;
};

Sale makeSale(Device &d, const QString &partyName)
{
    const std::int64_t partyId = d.shop.addParty(partyName);
    const Invoice sale = d.shop.wait(d.shop.invoices().createSale(
        test::billOf(kWall, {test::lineOf(std::nullopt, 1'000, 100'000)}, partyId)));
    return {sale.uuid, partyUuid(d, partyId)};
}

TEST(ClockSkew, TwoOfflinePaymentsOnOneBillCountOnBothBooks)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    // A's clock is ten minutes slow, B's ten minutes fast.
    clockAt(kWall - 10 * kMinute);
    const Sale sale = makeSale(a, QStringLiteral("Meena Stores"));
    ASSERT_TRUE(converge({&a, &b}));

    offline(a);
    offline(b);
    clockAt(kWall + 5 * kMinute - 10 * kMinute);
    pay(a, idOf(a, QStringLiteral("invoices"), sale.invoiceUuid), 50'000);
    clockAt(kWall + 1 * kMinute + 10 * kMinute);
    pay(b, idOf(b, QStringLiteral("invoices"), sale.invoiceUuid), 20'000);
    online(a);
    online(b);
    ASSERT_TRUE(converge({&a, &b}));
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT paid_paise FROM invoices WHERE uuid = ?"),
                                {sale.invoiceUuid}),
                  70'000);
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM invoices WHERE uuid = ? AND "
                                               "status = 'partial'"),
                                {sale.invoiceUuid}),
                  1);
    }
    EXPECT_EQ(service.rowCount(QStringLiteral("business_payments")), 2);
}

// A row written on a device whose clock is far behind still leaves it, and reaches the other
// device, at once: no watermark of another device's time holds it back.
TEST(ClockSkew, ARowFromADeviceWithASlowClockIsSentAndTaken)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    clockAt(kWall + 10 * kMinute);
    const Sale first = makeSale(b, QStringLiteral("Fast Clock Traders"));
    ASSERT_TRUE(converge({&a, &b}));
    clockAt(kWall - 10 * kMinute);
    const Sale second = makeSale(a, QStringLiteral("Slow Clock Traders"));
    ASSERT_TRUE(converge({&a, &b}));
    EXPECT_EQ(b.shop.count(QStringLiteral("SELECT count(*) FROM invoices WHERE uuid IN (?, ?)"),
                           {first.invoiceUuid, second.invoiceUuid}),
              2);
    EXPECT_TRUE(service.row(QStringLiteral("invoices"), second.invoiceUuid));
}

// The same party edited offline on both devices, one the name and the other the phone: the
// newer version wins whole everywhere, never a mixture, whichever comes back first.
TEST(ClockSkew, TheSameRowEditedOfflineOnBothEndsAsTheNewerVersionEverywhere)
{
    struct Case
    {
        const char *name;
        std::int64_t aSkew;
        std::int64_t bSkew;
        bool aBackFirst;
        bool aWins;
    };
    const Case cases[] = {
        {"A later, A back first", 10 * kMinute, -10 * kMinute, true, true},
        {"A later, B back first", 10 * kMinute, -10 * kMinute, false, true},
        {"B later, A back first", -10 * kMinute, 10 * kMinute, true, false},
        {"B later, B back first", -10 * kMinute, 10 * kMinute, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::SyncServiceStandIn service;
        Device a(service, QStringLiteral("tok-a"));
        Device b(service, QStringLiteral("tok-b"));
        clockAt(kWall);
        const QString party = partyUuid(a, a.shop.addParty(QStringLiteral("Old Name")));
        ASSERT_TRUE(converge({&a, &b}));

        offline(a);
        offline(b);
        clockAt(kWall + kMinute + c.aSkew);
        editParty(a, party, QStringLiteral("name"), QStringLiteral("Name from A"));
        clockAt(kWall + kMinute + c.bSkew);
        editParty(b, party, QStringLiteral("phone"), QStringLiteral("98450 00000"));
        online(c.aBackFirst ? a : b);
        ASSERT_TRUE(test::spinUntil([&] { return (c.aBackFirst ? a : b).settled(); }, 20000));
        online(c.aBackFirst ? b : a);
        ASSERT_TRUE(converge({&a, &b}));

        const auto row = service.row(QStringLiteral("parties"), party);
        ASSERT_TRUE(row);
        for (Device *d : {&a, &b}) {
            const auto local = d->shop.run([&](Connection &conn) {
                return conn.queryOne(
                    QStringLiteral("SELECT name, phone FROM parties WHERE uuid = ?"), {party});
            });
            EXPECT_EQ(local->text("name"),
                      c.aWins ? QStringLiteral("Name from A") : QStringLiteral("Old Name"));
            EXPECT_EQ(local->text("phone"), c.aWins ? QString() : QStringLiteral("98450 00000"));
        }
        EXPECT_EQ(QString::fromStdString(row->value("name", std::string())),
                  c.aWins ? QStringLiteral("Name from A") : QStringLiteral("Old Name"));
    }
}

// Delete on one device, edit on the other, offline: the newer of the two stands everywhere.
TEST(ClockSkew, DeleteAgainstEditEndsTheSameBothWays)
{
    for (const bool deleteIsNewer : {true, false}) {
        for (const bool deleterBackFirst : {true, false}) {
            SCOPED_TRACE(std::string(deleteIsNewer ? "delete newer" : "edit newer") +
                         (deleterBackFirst ? ", deleter back first" : ", editor back first"));
            test::SyncServiceStandIn service;
            Device a(service, QStringLiteral("tok-a"));
            Device b(service, QStringLiteral("tok-b"));
            clockAt(kWall);
            const QString party = partyUuid(a, a.shop.addParty(QStringLiteral("Kept or Gone")));
            ASSERT_TRUE(converge({&a, &b}));
            offline(a);
            offline(b);
            clockAt(kWall + (deleteIsNewer ? 9 : 3) * kMinute);
            deleteParty(a, party);
            clockAt(kWall + (deleteIsNewer ? 3 : 9) * kMinute);
            editParty(b, party, QStringLiteral("name"), QStringLiteral("Edited"));
            online(deleterBackFirst ? a : b);
            ASSERT_TRUE(
                test::spinUntil([&] { return (deleterBackFirst ? a : b).settled(); }, 20000));
            online(deleterBackFirst ? b : a);
            ASSERT_TRUE(converge({&a, &b}));
            EXPECT_EQ(b.shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE uuid = ? "
                                                  "AND deleted_at IS NOT NULL"),
                                   {party}),
                      deleteIsNewer ? 1 : 0);
        }
    }
}

// Two edits at the very same millisecond: the device with the higher id wins on every device
// and the server alike.
TEST(ClockSkew, EqualTimesAreSettledByTheDeviceId)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    clockAt(kWall);
    const QString party = partyUuid(a, a.shop.addParty(QStringLiteral("Tie")));
    ASSERT_TRUE(converge({&a, &b}));
    offline(a);
    offline(b);
    clockAt(kWall + kMinute);
    editParty(a, party, QStringLiteral("name"), QStringLiteral("From A"));
    editParty(b, party, QStringLiteral("name"), QStringLiteral("From B"));
    online(a);
    online(b);
    ASSERT_TRUE(converge({&a, &b}));
    ASSERT_LT(a.deviceId, b.deviceId);
    EXPECT_EQ(a.shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE uuid = ? AND name = "
                                          "'From B'"),
                           {party}),
              1);
    EXPECT_EQ(
        service.row(QStringLiteral("parties"), party)->value("updated_by_device", std::string()),
        b.deviceId.toStdString());
}

// A device whose clock is five minutes fast writes; the other, whose clock is right, takes it
// and half a minute later changes the same row: that later change stands everywhere, whatever
// the clocks say. A rename, a delete and a cheque marked bounced.
TEST(ClockSkew, AChangeMadeAfterSeeingAFasterClocksVersionWinsEverywhere)
{
    for (const char *change : {"rename", "delete", "bounce"}) {
        SCOPED_TRACE(change);
        const QString what = QString::fromLatin1(change);
        test::SyncServiceStandIn service;
        Device a(service, QStringLiteral("tok-a"));
        Device b(service, QStringLiteral("tok-b"));
        clockAt(kWall + 5 * kMinute);
        const Sale sale = makeSale(a, QStringLiteral("Skew Traders"));
        QString cheque;
        if (what == QLatin1String("bounce")) {
            cheque = a.shop.run([&](Connection &c) {
                PaymentsCompanion payment;
                payment.accountUuid = std::optional<QString>(defaultAccount(c));
                payment.invoiceId = std::optional<std::int64_t>(
                    idOf(a, QStringLiteral("invoices"), sale.invoiceUuid));
                payment.direction = QStringLiteral("in");
                payment.amountPaise = 118'000;
                payment.paymentDate = nowUtcMillis();
                payment.method = QStringLiteral("cheque");
                payment.chequeNumber = std::optional<QString>(QStringLiteral("004512"));
                payment.chequeStatus = std::optional<QString>(QStringLiteral("open"));
                PaymentsDao(c).insertInvoicePayment(payment);
                return c.queryOne(QStringLiteral("SELECT uuid FROM payments"))->text("uuid");
            });
        } else {
            editParty(a, sale.partyUuid, QStringLiteral("name"), QStringLiteral("Name from A"));
        }
        ASSERT_TRUE(converge({&a, &b}));

        clockAt(kWall + 30'000);
        if (what == QLatin1String("rename"))
            editParty(b, sale.partyUuid, QStringLiteral("name"), QStringLiteral("Name from B"));
        else if (what == QLatin1String("delete"))
            deleteParty(b, sale.partyUuid);
        else
            b.shop.run([&](Connection &c) {
                PaymentsDao(c).markChequeBounced(idOf(b, QStringLiteral("payments"), cheque));
            });
        ASSERT_TRUE(converge({&a, &b}));
        for (Device *d : {&a, &b}) {
            SCOPED_TRACE(d->deviceId.toStdString());
            EXPECT_TRUE(serverAgrees(service, *d));
            if (what == QLatin1String("rename"))
                EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE uuid = "
                                                       "? AND name = 'Name from B'"),
                                        {sale.partyUuid}),
                          1);
            else if (what == QLatin1String("delete"))
                EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE uuid = "
                                                       "? AND deleted_at IS NOT NULL"),
                                        {sale.partyUuid}),
                          1);
            else {
                EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM payments WHERE uuid = "
                                                       "? AND cheque_status = 'bounced'"),
                                        {cheque}),
                          1);
                EXPECT_EQ(d->shop.count(QStringLiteral("SELECT paid_paise FROM invoices WHERE "
                                                       "uuid = ?"),
                                        {sale.invoiceUuid}),
                          0);
            }
        }
    }
}

// A clock set to the year 2100: its edit is refused by the server and shown set aside on that
// device, and the row goes on taking the other devices' edits, on that device too.
TEST(ClockSkew, AVersionFromFarAheadIsSetAsideAndFreezesNothing)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    clockAt(kWall);
    const QString party = partyUuid(a, a.shop.addParty(QStringLiteral("Kept Name")));
    ASSERT_TRUE(converge({&a, &b}));

    constexpr std::int64_t k2100 = 4'102'444'800'000;
    clockAt(k2100);
    editParty(a, party, QStringLiteral("name"), QStringLiteral("Name from 2100"));
    ASSERT_TRUE(
        test::spinUntil([&] { return a.engine->snapshot().setAside == 1 && a.settled(); }, 20000))
        << a.engine->snapshot().toString().toStdString();
    EXPECT_EQ(syncStatusChipFor(a.engine->snapshot())->label,
              QStringLiteral("Needs attention (1)"));
    EXPECT_TRUE(setAsideChanges(*a.remote).front().reason.contains(QStringLiteral("a day ahead")));
    EXPECT_EQ(service.row(QStringLiteral("parties"), party)->value("name", std::string()),
              "Kept Name");

    clockAt(kWall + kMinute);
    editParty(b, party, QStringLiteral("name"), QStringLiteral("Name from B"));
    ASSERT_TRUE(converge({&a, &b}));
    clockAt(kWall + 2 * kMinute);
    editParty(a, party, QStringLiteral("name"), QStringLiteral("Name from A, clock put right"));
    ASSERT_TRUE(converge({&a, &b}));
    for (Device *d : {&a, &b})
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE uuid = ? AND "
                                               "name = 'Name from A, clock put right'"),
                                {party}),
                  1);
    EXPECT_LT(
        service.row(QStringLiteral("parties"), party)->value("updated_at_ms", std::int64_t(0)),
        kWall + kMinute * 60 * 24);
}

// The columns of a book that are the device's own: its row ids, its own groupings, paths and
// which account it pays into by default. Every other column is the same on every device.
bool keptOnTheDevice(const QString &table, const QString &column)
{
    static const QStringList anywhere = {
        QStringLiteral("id"),         QStringLiteral("party_id"),    QStringLiteral("invoice_id"),
        QStringLiteral("item_id"),    QStringLiteral("document_id"), QStringLiteral("category_id"),
        QStringLiteral("batch_uuid"), QStringLiteral("godown_uuid")};
    if (anywhere.contains(column))
        return true;
    return (table == QLatin1String("parties") && column == QLatin1String("group_uuid")) ||
           (table == QLatin1String("items") &&
            (column == QLatin1String("category_uuid") || column == QLatin1String("image_path"))) ||
           (table == QLatin1String("money_accounts") && column == QLatin1String("is_default")) ||
           (table == QLatin1String("company_profile") &&
            (column == QLatin1String("uuid") || column == QLatin1String("device_series")));
}

QStringList everyColumnOf(Device &device)
{
    return device.shop.run([](Connection &c) {
        QStringList lines;
        for (const QString &table : mirroredTables()) {
            QStringList columns;
            for (const SqlRow &column :
                 c.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table})) {
                if (!keptOnTheDevice(table, column.text("name")))
                    columns << column.text("name");
            }
            // The table and column names come from the schema itself.
            for (const SqlRow &row :
                 c.query(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY ") +
                         (table == QLatin1String("company_profile") ? QStringLiteral("id")
                                                                    : QStringLiteral("uuid")))) {
                for (int i = 0; i < row.size(); ++i) {
                    const SqlValue &v = row.at(i);
                    lines << table + QLatin1Char('.') + columns.at(i) + QLatin1Char('=') +
                                 (isNull(v) ? QStringLiteral("~") : row.text(columns.at(i)));
                }
            }
        }
        return lines;
    });
}

// One device writes a whole shop (sales, purchases, a return, payments, estimates, expenses,
// accounts) with every column a counter bills and prints with filled; the other device ends
// with the same value in every column but the device's own.
TEST(EveryColumnTravels, TwoBooksAgreeColumnByColumn)
{
    test::SyncServiceStandIn service;
    clockAt(test::ShopBook::now());
    Device a(service, QStringLiteral("tok-a"), false);
    Device b(service, QStringLiteral("tok-b"));
    clockAt(test::ShopBook::now() + kMinute);
    a.shop.run([](Connection &c) {
        c.transaction([&] {
            test::ShopBook::fill(c);
            const std::int64_t at = nowUtcMillis();
            c.execute(QStringLiteral("UPDATE items SET cess_rate_bps = 1200, barcode = '8901' || "
                                     "id, wholesale_price_paise = sale_price_paise - 500, "
                                     "wholesale_min_qty_milli = 12000, track_batches = 1, "
                                     "track_serials = 1, updated_at = ?"),
                      {at});
            c.execute(QStringLiteral("UPDATE parties SET credit_limit_paise = 2500000, "
                                     "updated_at = ?"),
                      {at});
            c.execute(QStringLiteral("UPDATE invoices SET supplier_bill_number = 'SB-' || id, "
                                     "supplier_bill_date = invoice_date, updated_at = ? WHERE "
                                     "invoice_type = 'purchase'"),
                      {at});
            c.execute(QStringLiteral("UPDATE payments SET cheque_number = '0045' || id, "
                                     "cheque_date = payment_date, updated_at = ?"),
                      {at});
            c.execute(QStringLiteral("UPDATE company_profile SET upi_vpa = 'shop@okbank', "
                                     "upi_payee_name = 'Shop', print_footer_note = 'Thank you', "
                                     "print_terms_and_conditions = 'Goods once sold', "
                                     "print_show_logo = 0, print_show_upi_qr = 0, "
                                     "purchase_prefix = 'PUR', debit_note_prefix = 'DBN', "
                                     "updated_at = ?"),
                      {at});
        });
    });
    a.start();
    ASSERT_TRUE(converge({&a, &b}, 60000));
    const QStringList onA = everyColumnOf(a);
    const QStringList onB = everyColumnOf(b);
    for (const QString &line : onA)
        EXPECT_TRUE(onB.contains(line)) << "only on A: " << line.toStdString();
    EXPECT_EQ(onA.size(), onB.size());
    for (const char *filled :
         {"items.barcode=8901", "items.cess_rate_bps=1200", "parties.credit_limit_paise=2500000",
          "invoices.supplier_bill_number=SB-", "payments.cheque_number=0045",
          "company_profile.upi_vpa=shop@okbank"}) {
        EXPECT_TRUE(std::any_of(onB.begin(), onB.end(), [&](const QString &line) {
            return line.startsWith(QString::fromLatin1(filled));
        })) << filled;
    }
}

// The kept sums of money accounts (by the shop's uuids) and whether every kept sum of the book
// is what its rows add up to, with the triggers that keep them and the read indexes in place.
struct KeptFigures
{
    QStringList accounts;
    bool partiesAddUp = false;
    bool accountsAddUp = false;
    std::int64_t triggers = 0;
    std::int64_t missingIndexes = 0;
    std::int64_t notedForUpload = 0;
};

KeptFigures keptFiguresOf(Device &d)
{
    return d.shop.run([](Connection &c) {
        const auto rowsOf = [&](const QString &sql) {
            QStringList lines;
            for (const SqlRow &row : c.query(sql))
                lines << row.text("k") + QLatin1Char('=') + row.text("v");
            lines.sort();
            return lines;
        };
        KeptFigures kept;
        // A sum back at zero may stay as a row or not: the same balance.
        kept.accounts = rowsOf(QStringLiteral(
            "SELECT account_uuid AS k, balance_paise AS v FROM kept_account_balances "
            "WHERE balance_paise <> 0"));
        kept.partiesAddUp =
            rowsOf(QStringLiteral("SELECT party_id AS k, balance_paise AS v FROM "
                                  "kept_party_balances WHERE balance_paise <> 0")) ==
            rowsOf(QStringLiteral("SELECT party_id AS k, balance_paise AS v FROM (") +
                   partyBalancesFromScratchSql() + QLatin1Char(')'));
        kept.accountsAddUp =
            kept.accounts ==
            rowsOf(QStringLiteral("SELECT account_uuid AS k, balance_paise AS v FROM (") +
                   accountBalancesFromScratchSql() + QLatin1Char(')'));
        kept.triggers = std::get<std::int64_t>(c.queryValue(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
            "'kept_balances_%'")));
        for (const PerfIndex &index : perfIndexes()) {
            kept.missingIndexes +=
                !c.queryOne(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"),
                            {QString::fromLatin1(index.name)});
        }
        kept.notedForUpload = std::get<std::int64_t>(
            c.queryValue(QStringLiteral("SELECT count(*) FROM sync_local_changes")));
        return kept;
    });
}

// A new device's first pull of a whole shop writes without the kept sums and read indexes and
// makes them once at its end (here for any size of pull): it ends with the sender's rows, stock,
// paid amounts and statuses, party and account balances, its kept sums adding up, its indexes
// back, and nothing it took queued to go back up. A later pull of the same kind on top of it
// keeps all of that.
TEST(FirstPull, AnEmptyDeviceEndsWithTheSendersBookAndItsKeptFigures)
{
    test::SyncServiceStandIn service;
    clockAt(test::ShopBook::now());
    Device a(service, QStringLiteral("tok-a"), false);
    test::ShopBook book = a.shop.run([](Connection &c) { return test::ShopBook::fill(c); });
    a.start();
    ASSERT_TRUE(test::spinUntil([&] { return a.settled(); }, 30000));
    // Payments on the bill with several lines, so that the pull works out part-paid bills.
    pay(a, book.saleId, 10'000);

    Device b(service, QStringLiteral("tok-b"), false);
    b.bulkPullRows = 1;
    b.start();
    ASSERT_TRUE(converge({&a, &b}, 60000));
    EXPECT_TRUE(serverAgrees(service, b));
    const KeptFigures onA = keptFiguresOf(a);
    KeptFigures onB = keptFiguresOf(b);
    EXPECT_EQ(onB.accounts, onA.accounts);
    EXPECT_FALSE(onB.accounts.isEmpty());
    EXPECT_TRUE(onB.partiesAddUp);
    EXPECT_TRUE(onB.accountsAddUp);
    EXPECT_EQ(onB.triggers, onA.triggers);
    EXPECT_EQ(onB.missingIndexes, 0);
    EXPECT_EQ(onB.notedForUpload, 0);
    EXPECT_EQ(b.remote->pendingUploadCount(), 0);

    // A later sale with a payment arrives by the notes, again as a bulk pull.
    const Sale later = makeSale(a, QStringLiteral("Later customer"));
    pay(a, idOf(a, QStringLiteral("invoices"), later.invoiceUuid), 5'000);
    ASSERT_TRUE(converge({&a, &b}, 60000));
    onB = keptFiguresOf(b);
    EXPECT_EQ(onB.accounts, keptFiguresOf(a).accounts);
    EXPECT_TRUE(onB.partiesAddUp);
    EXPECT_TRUE(onB.accountsAddUp);
    EXPECT_EQ(onB.missingIndexes, 0);
    EXPECT_EQ(onB.notedForUpload, 0);
}

// An advance settled against a bill on one device is settled on the other: it is not offered
// again there, and the bill shows it paid.
TEST(MoneyTravelsWhole, AnAdvanceSettledOnOneDeviceIsSettledOnTheOther)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    clockAt(kWall);
    const Sale sale = makeSale(a, QStringLiteral("Advance Payer"));
    const std::int64_t partyOnA = idOf(a, QStringLiteral("parties"), sale.partyUuid);
    const Payment advance = a.shop.run([&](Connection &c) {
        PaymentsCompanion payment;
        payment.partyId = std::optional<std::int64_t>(partyOnA);
        payment.direction = QStringLiteral("in");
        payment.amountPaise = 50'000;
        payment.paymentDate = kWall;
        payment.method = QStringLiteral("upi");
        return PaymentsDao(c).insertOnAccountPayment(payment);
    });
    ASSERT_TRUE(converge({&a, &b}));
    clockAt(kWall + kMinute);
    a.shop.run([&](Connection &c) {
        PaymentsDao(c).settleOnAccountPayment(
            advance.id, {{idOf(a, QStringLiteral("invoices"), sale.invoiceUuid), 30'000}});
    });
    ASSERT_TRUE(converge({&a, &b}));
    const std::int64_t partyOnB = idOf(b, QStringLiteral("parties"), sale.partyUuid);
    const auto advancesOnB =
        b.shop.run([&](Connection &c) { return PaymentsDao(c).getPartyAdvancePayments(partyOnB); });
    ASSERT_EQ(advancesOnB.size(), 1u);
    EXPECT_EQ(advancesOnB[0].allocatedPaise, 30'000);
    EXPECT_EQ(b.shop.count(QStringLiteral("SELECT paid_paise FROM invoices WHERE uuid = ?"),
                           {sale.invoiceUuid}),
              30'000);
    EXPECT_EQ(service.rowCount(QStringLiteral("payment_allocations")), 1);
    // The account the advance went into travels with it.
    EXPECT_EQ(b.shop.count(QStringLiteral("SELECT count(*) FROM payments p JOIN money_accounts m "
                                          "ON m.uuid = p.account_uuid WHERE p.uuid = ?"),
                           {advance.uuid}),
              a.shop.count(QStringLiteral("SELECT count(*) FROM payments p JOIN money_accounts m "
                                          "ON m.uuid = p.account_uuid WHERE p.uuid = ?"),
                           {advance.uuid}));
}

// An advance for a party, and two bills of ₹1,180 for it, made on the device.
struct Advance
{
    Sale first;
    QString second;
    QString payment;
};

Advance makeAdvance(Device &d, std::int64_t paise)
{
    Advance made{makeSale(d, QStringLiteral("Advance Payer")), {}, {}};
    const std::int64_t party = idOf(d, QStringLiteral("parties"), made.first.partyUuid);
    made.second = d.shop
                      .wait(d.shop.invoices().createSale(
                          test::billOf(kWall, {test::lineOf(std::nullopt, 1'000, 100'000)}, party)))
                      .uuid;
    made.payment = d.shop.run([&](Connection &c) {
        PaymentsCompanion payment;
        payment.partyId = std::optional<std::int64_t>(party);
        payment.direction = QStringLiteral("in");
        payment.amountPaise = paise;
        payment.paymentDate = kWall;
        payment.method = QStringLiteral("upi");
        return PaymentsDao(c).insertOnAccountPayment(payment).uuid;
    });
    return made;
}

void settle(Device &d, const QString &payment, const QString &invoice, std::int64_t paise)
{
    d.shop.run([&](Connection &c) {
        PaymentsDao(c).settleOnAccountPayment(
            idOf(d, QStringLiteral("payments"), payment),
            {{idOf(d, QStringLiteral("invoices"), invoice), paise}});
    });
}

// What one book says of the advance: its paid bills, what is left to offer, and the
// settlements it counts, as text.
QString advanceOn(Device &d, const Advance &advance)
{
    return d.shop.run([&](Connection &c) -> QString {
        const auto paid = [&](const QString &uuid) -> QString {
            const auto bill = c.queryOne(
                QStringLiteral("SELECT paid_paise, status FROM invoices WHERE uuid = ?"), {uuid});
            if (!bill)
                return QStringLiteral("no bill");
            return QString::number(bill->intValue("paid_paise")) + QLatin1Char(' ') +
                   bill->text("status");
        };
        std::int64_t left = 0;
        for (const SqlRow &party : c.query(QStringLiteral("SELECT id FROM parties WHERE uuid = ?"),
                                           {advance.first.partyUuid})) {
            for (const auto &p : PaymentsDao(c).getPartyAdvancePayments(party.intValue("id")))
                left += p.unallocatedPaise();
        }
        return paid(advance.first.invoiceUuid) + QStringLiteral(", ") + paid(advance.second) +
               QStringLiteral(", left ") + QString::number(left);
    });
}

QStringList setAsideRows(Device &d)
{
    QStringList rows;
    for (const SetAsideChange &change : setAsideChanges(*d.remote))
        rows << change.table + QLatin1Char('/') + change.rowId;
    rows.sort();
    return rows;
}

// The settlements of the advance in the book, oldest first.
QStringList settlementsOf(Device &d, const QString &payment)
{
    return d.shop.run([&](Connection &c) {
        QStringList uuids;
        for (const SqlRow &row : c.query(QStringLiteral("SELECT uuid FROM payment_allocations "
                                                        "WHERE payment_uuid = ? ORDER BY "
                                                        "created_at, uuid"),
                                         {payment}))
            uuids << QStringLiteral("payment_allocations/") + row.text("uuid");
        return uuids;
    });
}

// The same ₹500 advance settled offline on two devices, ₹300 against one bill here and ₹400
// against another there, both coming back in either order: every book keeps the earlier
// settlement and sets the later one aside, seen in the status; no bill is paid by money that
// is not there, and the balances agree.
TEST(MoneyTravelsWhole, AnAdvanceSettledOfflineOnTwoDevicesIsNeverSpentTwice)
{
    for (const bool laterFirst : {false, true}) {
        SCOPED_TRACE(laterFirst ? "the later settlement comes back first"
                                : "the earlier settlement comes back first");
        test::SyncServiceStandIn service;
        Device a(service, QStringLiteral("tok-a"));
        Device b(service, QStringLiteral("tok-b"));
        clockAt(kWall);
        const Advance advance = makeAdvance(a, 50'000);
        ASSERT_TRUE(converge({&a, &b}));

        offline(a);
        offline(b);
        clockAt(kWall + kMinute);
        settle(a, advance.payment, advance.first.invoiceUuid, 30'000);
        clockAt(kWall - 10 * kMinute + 2 * kMinute); // b's clock is ten minutes slow
        settle(b, advance.payment, advance.second, 40'000);
        // The earlier settlement by the clocks is b's; a's is the later one.
        const QString later = settlementsOf(a, advance.payment).front();
        for (Device *d : laterFirst ? std::vector{&a, &b} : std::vector{&b, &a}) {
            online(*d);
            ASSERT_TRUE(test::spinUntil([&] { return d->settled(); }, 20000));
        }
        ASSERT_TRUE(converge({&a, &b}));
        for (Device *d : {&a, &b}) {
            SCOPED_TRACE(d->deviceId.toStdString());
            EXPECT_EQ(advanceOn(*d, advance),
                      QStringLiteral("0 unpaid, 40000 partial, left 10000"));
            ASSERT_TRUE(test::spinUntil([&] { return d->engine->snapshot().setAside == 1; }, 5000));
            EXPECT_EQ(setAsideRows(*d), QStringList{later});
            const auto aside = setAsideChanges(*d->remote);
            EXPECT_TRUE(aside.front().reason.contains(QStringLiteral("against bill")))
                << aside.front().reason.toStdString();
            EXPECT_EQ(syncStatusChipFor(d->engine->snapshot())->label,
                      QStringLiteral("Needs attention (1)"));
        }
        // The server keeps both as they were sent: what fits is decided on every device.
        EXPECT_EQ(service.rowCount(QStringLiteral("payment_allocations")), 2);
    }
}

// Three devices settle one ₹500 advance offline: ₹300, ₹400 and ₹200 in that order of their
// clocks. Every book keeps the first and the third (they fit) and sets the second aside; when
// the first bill is voided, the second fits again and the third no longer does, on every book
// alike, the one that voided it among them.
TEST(ThreeDevices, SettlementsBeyondTheirAdvanceAreSetAsideAlikeEverywhere)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    Device c(service, QStringLiteral("tok-c"));
    clockAt(kWall);
    const Advance advance = makeAdvance(a, 50'000);
    ASSERT_TRUE(converge({&a, &b, &c}));

    for (Device *d : {&a, &b, &c})
        offline(*d);
    clockAt(kWall + kMinute);
    settle(a, advance.payment, advance.first.invoiceUuid, 30'000);
    clockAt(kWall + 2 * kMinute);
    settle(b, advance.payment, advance.second, 40'000);
    clockAt(kWall + 3 * kMinute);
    settle(c, advance.payment, advance.second, 20'000);
    for (Device *d : {&c, &a, &b})
        online(*d);
    ASSERT_TRUE(converge({&a, &b, &c}));
    const QStringList made = settlementsOf(a, advance.payment);
    ASSERT_EQ(made.size(), 3);
    for (Device *d : {&a, &b, &c}) {
        SCOPED_TRACE(d->deviceId.toStdString());
        EXPECT_EQ(advanceOn(*d, advance), QStringLiteral("30000 partial, 20000 partial, left 0"));
        EXPECT_EQ(setAsideRows(*d), QStringList{made[1]});
    }

    clockAt(kWall + 4 * kMinute);
    ASSERT_TRUE(a.shop.wait(a.shop.invoices().deleteInvoice(
        idOf(a, QStringLiteral("invoices"), advance.first.invoiceUuid))));
    ASSERT_TRUE(converge({&a, &b, &c}));
    for (Device *d : {&a, &b, &c}) {
        SCOPED_TRACE(d->deviceId.toStdString());
        const QString text = advanceOn(*d, advance);
        EXPECT_TRUE(text.endsWith(QStringLiteral("40000 partial, left 10000")))
            << text.toStdString();
        EXPECT_EQ(setAsideRows(*d), QStringList{made[2]});
    }
}

// Each book seeds a Cash account and expense categories of its own; the shop's devices end with
// one Cash account, the drawer's money whole on it (what was booked to it before sync came on,
// what each device books to it later, an edit made before the other device joined), and one set
// of categories.
TEST(MoneyTravelsWhole, EveryDeviceEndsWithTheShopsOneCashAccount)
{
    test::SyncServiceStandIn service;
    clockAt(kWall);
    Device a(service, QStringLiteral("tok-a"), false);
    const Sale sale = makeSale(a, QStringLiteral("Cash Counter"));
    pay(a, idOf(a, QStringLiteral("invoices"), sale.invoiceUuid), 50'000);
    a.shop.run([&](Connection &c) {
        ExpensesCompanion expense;
        expense.kind = QStringLiteral("expense");
        expense.categoryId = ExpensesDao(c).categoriesByKind(QStringLiteral("expense")).at(0).id;
        expense.expenseDate = kWall;
        expense.amountPaise = 10'000;
        expense.paymentMethod = QStringLiteral("cash");
        expense.accountUuid = std::optional<QString>(defaultAccount(c));
        ExpensesDao(c).insertExpense(expense);
        MoneyAccountsDao(c).adjustAccountBalance(defaultAccount(c), false, 2'000, kWall,
                                                 QStringLiteral("Short"));
    });
    a.start();
    clockAt(kWall + kMinute);
    a.shop.run([&](Connection &c) {
        MoneyAccountsCompanion edit;
        edit.openingBalancePaise = 100'000;
        MoneyAccountsDao(c).updateMoneyAccount(MoneyAccountsDao(c).getDefaultMoneyAccount()->id,
                                               edit);
    });
    ASSERT_TRUE(converge({&a}));

    // B's book is made later, its seeded account newer than A's edit.
    clockAt(kWall + 5 * kMinute);
    Device b(service, QStringLiteral("tok-b"));
    ASSERT_TRUE(converge({&a, &b}));
    pay(b, idOf(b, QStringLiteral("invoices"), sale.invoiceUuid), 20'000);
    b.shop.run([&](Connection &c) {
        MoneyAccountsDao(c).adjustAccountBalance(defaultAccount(c), true, 5'000, kWall,
                                                 QStringLiteral("Found"));
    });
    ASSERT_TRUE(converge({&a, &b}));

    for (Device *d : {&a, &b}) {
        SCOPED_TRACE(d->deviceId.toStdString());
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM money_accounts WHERE "
                                               "kind = 'cash' AND deleted_at IS NULL")),
                  1);
        const auto cash =
            d->shop.run([](Connection &c) { return MoneyAccountsDao(c).getDefaultMoneyAccount(); });
        ASSERT_TRUE(cash);
        EXPECT_EQ(cash->openingBalancePaise, 100'000);
        // ₹1,000 opening + ₹500 + ₹200 paid in − ₹100 spent − ₹20 short + ₹50 found.
        EXPECT_EQ(d->shop.run([](Connection &c) {
            return MoneyAccountsDao(c).totalBalanceOfKind(QStringLiteral("cash"));
        }),
                  163'000);
        EXPECT_EQ(d->shop.count(QStringLiteral(
                      "SELECT count(*) FROM payments p WHERE NOT EXISTS (SELECT 1 FROM "
                      "money_accounts m WHERE m.uuid = p.account_uuid AND m.deleted_at IS NULL)")),
                  0);
    }
    EXPECT_EQ(service.rowCount(QStringLiteral("money_accounts")), 1);
    // The seeded expense categories are the shop's too, the expense still under its own.
    for (Device *d : {&a, &b}) {
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM expense_categories WHERE "
                                               "deleted_at IS NULL")),
                  7);
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM expenses e JOIN "
                                               "expense_categories c ON c.uuid = e.category_uuid "
                                               "AND c.id = e.category_id")),
                  1);
    }
    EXPECT_EQ(service.rowCount(QStringLiteral("expense_categories")), 7);
}

// A bill's paid amount and status on a device come from the payments it holds, never from a
// pulled row.
TEST(DerivedFigures, APulledBillTakesItsPaidAmountFromThePaymentsHere)
{
    test::SyncServiceStandIn service;
    const QString invoice = QStringLiteral("00000000-0000-4000-8000-0000000b0001");
    service.seedRow(QStringLiteral("invoices"), invoice,
                    {{"invoice_type", "sale"},
                     {"invoice_number", "A-1"},
                     {"invoice_date_ms", kWall},
                     {"subtotal_paise", 50'000},
                     {"total_paise", 50'000},
                     {"paid_paise", 20'000},
                     {"status", "paid"},
                     {"org_id", "org-1"},
                     {"created_at_ms", 1},
                     {"updated_at_ms", 1}});
    service.seedRow(QStringLiteral("business_payments"),
                    QStringLiteral("00000000-0000-4000-8000-0000000c0001"),
                    {{"invoice_uuid", invoice.toStdString()},
                     {"direction", "in"},
                     {"amount_paise", 30'000},
                     {"payment_date_ms", kWall},
                     {"method", "cash"},
                     {"org_id", "org-1"},
                     {"created_at_ms", 1},
                     {"updated_at_ms", 1}});
    Device a(service, QStringLiteral("tok-a"));
    ASSERT_TRUE(test::spinUntil([&] { return a.settled(); }, 20000));
    EXPECT_EQ(
        a.shop.count(QStringLiteral("SELECT paid_paise FROM invoices WHERE uuid = ?"), {invoice}),
        30'000);
    EXPECT_EQ(a.shop.count(QStringLiteral("SELECT count(*) FROM invoices WHERE uuid = ? AND "
                                          "status = 'partial'"),
                           {invoice}),
              1);
    // The figures worked out here are not a change to send.
    EXPECT_EQ(a.remote->pendingUploadCount(), 0);
}

// A sale moves an item's stock and a payment a bill's paid amount on one device, after the item
// was edited and the bill voided on another: neither figure is a new version of its row, so the
// edit and the void stand everywhere, with the stock and payment counted on both books.
TEST(DerivedFigures, ASaleOrPaymentElsewhereNeverUndoesAnEdit)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    clockAt(kWall);
    const Item item = a.shop.addItem(QStringLiteral("Tea 250g"), 20'000);
    const Sale voided = makeSale(a, QStringLiteral("Voided Later"));
    ASSERT_TRUE(converge({&a, &b}));

    offline(a);
    offline(b);
    clockAt(kWall + kMinute);
    b.shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE items SET sale_price_paise = 12500, updated_at = ? WHERE "
                                 "uuid = ?"),
                  {nowUtcMillis(), item.uuid});
        const std::int64_t now = nowUtcMillis();
        c.execute(
            QStringLiteral("UPDATE invoices SET deleted_at = ?, updated_at = ? WHERE uuid = ?"),
            {now, now, voided.invoiceUuid});
    });
    clockAt(kWall + 2 * kMinute);
    a.shop.wait(a.shop.invoices().createSale(
        test::billOf(kWall, {test::lineOf(item.id, 3'000, 10'000)},
                     idOf(a, QStringLiteral("parties"), voided.partyUuid))));
    pay(a, idOf(a, QStringLiteral("invoices"), voided.invoiceUuid), 10'000);
    online(a);
    online(b);
    ASSERT_TRUE(converge({&a, &b}));
    for (Device *d : {&a, &b}) {
        SCOPED_TRACE(d->deviceId.toStdString());
        const auto row = d->shop.run([&](Connection &c) {
            return c.queryOne(QStringLiteral("SELECT sale_price_paise, current_stock_milli FROM "
                                             "items WHERE uuid = ?"),
                              {item.uuid});
        });
        EXPECT_EQ(row->intValue("sale_price_paise"), 12'500);
        EXPECT_EQ(row->intValue("current_stock_milli"), 17'000);
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM invoices WHERE uuid = ? AND "
                                               "deleted_at IS NOT NULL"),
                                {voided.invoiceUuid}),
                  1);
        EXPECT_TRUE(serverAgrees(service, *d));
    }
}

// An edited purchase bill reaches the other device as a new version of the whole bill: the new
// header over the new lines, and the stock that follows them.
TEST(PurchaseEdits, AnEditedPurchaseBillArrivesWhole)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    clockAt(kWall);
    const std::int64_t supplier = a.shop.addParty(QStringLiteral("Wholesale Mart"));
    const Item item = a.shop.addItem(QStringLiteral("Dal 1kg"), 0);
    const Invoice bill = a.shop.wait(a.shop.invoices().createPurchase(
        test::billOf(kWall, {test::lineOf(item.id, 10'000, 10'000)}, supplier),
        QStringLiteral("S-9"), kWall));
    ASSERT_TRUE(converge({&a, &b}));
    clockAt(kWall + kMinute);
    const auto edited = a.shop.wait(a.shop.invoices().updatePurchase(
        bill.id, test::billOf(kWall, {test::lineOf(item.id, 24'000, 10'000)}, supplier),
        QStringLiteral("S-9"), kWall));
    ASSERT_TRUE(edited);
    ASSERT_TRUE(converge({&a, &b}));
    const auto onB = b.shop.run([&](Connection &c) {
        return c.queryOne(QStringLiteral("SELECT total_paise, (SELECT SUM(line_total_paise) FROM "
                                         "invoice_lines l WHERE l.invoice_uuid = i.uuid AND "
                                         "l.deleted_at IS NULL) AS lines FROM invoices i WHERE "
                                         "uuid = ?"),
                          {bill.uuid});
    });
    ASSERT_TRUE(onB);
    EXPECT_EQ(onB->intValue("total_paise"), edited->totalPaise);
    EXPECT_EQ(onB->intValue("lines"), edited->totalPaise);
    EXPECT_EQ(b.shop.count(QStringLiteral("SELECT current_stock_milli FROM items WHERE uuid = ?"),
                           {item.uuid}),
              24'000);
}

// A change the backend refuses for good is counted, listed and can be sent again; the books
// are not called in step meanwhile.
TEST(Refusals, ARefusedChangeIsSeenAndSentAgain)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    clockAt(kWall);
    const std::int64_t partyId = a.shop.run([&](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO parties (uuid, type, name, created_at, updated_at) "
                                 "VALUES ('00000000-0000-4000-8000-0000000d0001', 'customer', "
                                 "'Refused Ltd', ?, ?)"),
                  {kWall, kWall});
        return c.lastInsertRowId();
    });
    Q_UNUSED(partyId);
    const QString uuid = QStringLiteral("00000000-0000-4000-8000-0000000d0001");
    // The new row goes first, so that the one change refused is the edit alone.
    ASSERT_TRUE(converge({&a, &b}));
    service.refuseRow(uuid, 409, QStringLiteral("23505"));
    clockAt(kWall + kMinute);
    editParty(a, uuid, QStringLiteral("name"), QStringLiteral("Refused Ltd (new)"));
    ASSERT_TRUE(
        test::spinUntil([&] { return a.engine->snapshot().setAside == 1 && a.settled(); }, 20000))
        << a.engine->snapshot().toString().toStdString() << " idle " << a.mirror->isIdle();
    // Up to date as far as the queue goes, but not in step: the chip says so.
    EXPECT_EQ(syncStatusChipFor(a.engine->snapshot())->tone, SyncTone::error);
    EXPECT_EQ(syncStatusChipFor(a.engine->snapshot())->label,
              QStringLiteral("Needs attention (1)"));
    EXPECT_EQ(setAsideChanges(*a.remote).front().rowId, uuid);

    service.refuseRow(uuid, 0, QString());
    bool done = false;
    auto again = [&]() -> QCoro::Task<void> {
        co_await a.engine->resendSetAside();
        done = true;
    };
    auto task = again();
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    ASSERT_TRUE(converge({&a, &b}));
    EXPECT_EQ(a.engine->snapshot().setAside, 0);
    EXPECT_EQ(b.shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE uuid = ? AND name = "
                                          "'Refused Ltd (new)'"),
                           {uuid}),
              1);
}

// One malformed row in the sync file is set aside with a log line; every other row and table
// still comes in.
TEST(MalformedRows, OneBadRowIsSetAsideAndTheRestArrives)
{
    test::SyncServiceStandIn service;
    service.seedRow(QStringLiteral("parties"),
                    QStringLiteral("00000000-0000-4000-8000-0000000e0001"),
                    {{"type", "customer"},
                     {"name", "Bad Balance"},
                     {"opening_balance_paise", "five hundred"},
                     {"org_id", "org-1"},
                     {"created_at_ms", 1},
                     {"updated_at_ms", 1}});
    service.seedRow(QStringLiteral("parties"),
                    QStringLiteral("00000000-0000-4000-8000-0000000e0002"),
                    {{"type", "customer"},
                     {"name", "Good Party"},
                     {"opening_balance_paise", 500},
                     {"org_id", "org-1"},
                     {"created_at_ms", 1},
                     {"updated_at_ms", 1}});
    service.seedRow(QStringLiteral("items"), QStringLiteral("00000000-0000-4000-8000-0000000e0003"),
                    {{"name", "Later Table Item"},
                     {"unit", "pcs"},
                     {"is_service", 0},
                     {"opening_stock_milli", 1000},
                     {"org_id", "org-1"},
                     {"created_at_ms", 1},
                     {"updated_at_ms", 1}});
    Device a(service, QStringLiteral("tok-a"));
    ASSERT_TRUE(test::spinUntil([&] { return a.settled(); }, 20000));
    EXPECT_EQ(a.shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE name IN ('Good "
                                          "Party', 'Bad Balance')")),
              1);
    EXPECT_EQ(a.shop.count(QStringLiteral("SELECT count(*) FROM items WHERE name = 'Later Table "
                                          "Item'")),
              1);
    ASSERT_TRUE(test::spinUntil([&] { return a.engine->snapshot().setAside == 1; }, 5000));
    const auto aside = setAsideChanges(*a.remote);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].op, QStringLiteral("receive"));
    EXPECT_TRUE(aside[0].reason.contains(QStringLiteral("opening_balance_paise")));
}

// Rows no book can hold are each set aside and counted, never dropped without a word.
TEST(MalformedRows, EveryRowTheBookCannotHoldIsSetAsideAndCounted)
{
    test::SyncServiceStandIn service;
    const auto party = [](const nlohmann::ordered_json &name) {
        return nlohmann::ordered_json{{"type", "customer"},
                                      {"name", name},
                                      {"org_id", "org-1"},
                                      {"created_at_ms", 1},
                                      {"updated_at_ms", 1}};
    };
    service.seedRawRow(QStringLiteral("parties"),
                       QStringLiteral("00000000-0000-4000-8000-0000000f0001"),
                       R"([{"name":"Array Traders"}])");
    service.seedRow(QStringLiteral("parties"),
                    QStringLiteral("00000000-0000-4000-8000-0000000f0002"), party(nullptr));
    service.seedRow(QStringLiteral("parties"),
                    QStringLiteral("00000000-0000-4000-8000-0000000f0003"),
                    party(std::string(1 << 20, 'x')));
    service.seedRow(QStringLiteral("parties"), QStringLiteral("party-seven"),
                    party("Not A Uuid Traders"));
    service.seedRow(QStringLiteral("parties"),
                    QStringLiteral("00000000-0000-4000-8000-0000000f0005"), party("Good Traders"));
    Device a(service, QStringLiteral("tok-a"));
    ASSERT_TRUE(
        test::spinUntil([&] { return a.settled() && a.engine->snapshot().setAside == 4; }, 20000))
        << a.engine->snapshot().toString().toStdString();
    EXPECT_EQ(a.shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE name = 'Good "
                                          "Traders'")),
              1);
    EXPECT_EQ(syncStatusChipFor(a.engine->snapshot())->label,
              QStringLiteral("Needs attention (4)"));
    QStringList reasons;
    for (const SetAsideChange &change : setAsideChanges(*a.remote))
        reasons << change.rowId + QStringLiteral(": ") + change.reason;
    const QString all = reasons.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("not a JSON object"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("NOT NULL"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("more than the book takes"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("not a uuid"))) << all.toStdString();

    // A restart pulls every row again: each is still listed once.
    a.stop();
    a.start();
    ASSERT_TRUE(test::spinUntil([&] { return a.settled(); }, 20000));
    EXPECT_EQ(a.engine->snapshot().setAside, 4);
}

// A bill dated in a year this book has closed waits aside, counted and with its reason, until
// the year is reopened here; then it comes in and leaves the list.
TEST(BookRules, ABillDatedInAClosedYearWaitsAsideUntilTheYearIsReopened)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    clockAt(kWall);
    ASSERT_TRUE(converge({&a, &b}));
    offline(a);
    b.shop.closeYear(QStringLiteral("2024-25"));
    ASSERT_TRUE(test::spinUntil([&] { return b.settled(); }, 20000));
    const std::int64_t partyId = a.shop.addParty(QStringLiteral("March Buyer"));
    const Invoice march = a.shop.wait(a.shop.invoices().createSale(test::billOf(
        test::istDay(2025, 3, 10), {test::lineOf(std::nullopt, 1'000, 100'000)}, partyId)));
    online(a);
    ASSERT_TRUE(test::spinUntil(
        [&] { return a.settled() && b.settled() && b.engine->snapshot().setAside == 1; }, 20000))
        << b.engine->snapshot().toString().toStdString();
    EXPECT_EQ(
        b.shop.count(QStringLiteral("SELECT count(*) FROM invoices WHERE uuid = ?"), {march.uuid}),
        0);
    EXPECT_EQ(syncStatusChipFor(b.engine->snapshot())->label,
              QStringLiteral("Needs attention (1)"));
    const auto aside = setAsideChanges(*b.remote);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].rowId, march.uuid);
    EXPECT_TRUE(aside[0].reason.contains(QStringLiteral("2024-25")))
        << aside[0].reason.toStdString();

    clockAt(kWall + kMinute);
    b.shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE fy_closures SET status = 'reopened', reopened_at = ?, "
                                 "updated_at = ? WHERE fy_label = '2024-25'"),
                  {nowUtcMillis(), nowUtcMillis()});
    });
    ASSERT_TRUE(converge({&a, &b}));
    ASSERT_TRUE(test::spinUntil([&] { return b.engine->snapshot().setAside == 0; }, 20000));
    EXPECT_EQ(b.shop.count(QStringLiteral("SELECT count(*) FROM invoice_lines WHERE invoice_id = "
                                          "(SELECT id FROM invoices WHERE uuid = ?)"),
                           {march.uuid}),
              1);
}

// A payment taken offline on a bill another device deleted offline goes into the bin with the
// bill on every book, and no account counts it.
TEST(BookRules, APaymentOnABillDeletedElsewhereFollowsItIntoTheBin)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    clockAt(kWall);
    const Sale sale = makeSale(a, QStringLiteral("Gone Bill Traders"));
    ASSERT_TRUE(converge({&a, &b}));
    offline(a);
    offline(b);
    clockAt(kWall + kMinute);
    ASSERT_TRUE(a.shop.wait(
        a.shop.invoices().deleteInvoice(idOf(a, QStringLiteral("invoices"), sale.invoiceUuid))));
    clockAt(kWall + 2 * kMinute);
    pay(b, idOf(b, QStringLiteral("invoices"), sale.invoiceUuid), 40'000);
    online(a);
    online(b);
    ASSERT_TRUE(converge({&a, &b}));
    for (Device *d : {&a, &b}) {
        SCOPED_TRACE(d->deviceId.toStdString());
        EXPECT_TRUE(serverAgrees(service, *d));
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM payments p JOIN invoices i ON "
                                               "i.id = p.invoice_id WHERE i.uuid = ? AND "
                                               "p.deleted_at = i.deleted_at"),
                                {sale.invoiceUuid}),
                  1);
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM payments WHERE deleted_at IS "
                                               "NULL")),
                  0);
    }
    // Restored, the bill brings its payment back, as on one device.
    clockAt(kWall + 3 * kMinute);
    ASSERT_TRUE(b.shop.run([&](Connection &c) {
        return InvoicesDao(c)
                   .restoreInvoice(idOf(b, QStringLiteral("invoices"), sale.invoiceUuid), true)
                   .outcome == InvoiceRestoreOutcome::Restored;
    }));
    ASSERT_TRUE(converge({&a, &b}));
    for (Device *d : {&a, &b})
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT paid_paise FROM invoices WHERE uuid = ?"),
                                {sale.invoiceUuid}),
                  40'000);
}

// Three devices offline at once, clocks ten minutes apart either way, each writing to the same
// party, the same bill and a party one of them deletes, coming back one after another: the
// newest version of each row stands on every book and the server, and every payment counts.
TEST(ThreeDevices, OfflineWritesToTheSameRowsEndTheSameEverywhere)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    Device c(service, QStringLiteral("tok-c"));
    clockAt(kWall);
    const Sale sale = makeSale(a, QStringLiteral("Shared Party"));
    const QString doomed = partyUuid(a, a.shop.addParty(QStringLiteral("Kept or Gone")));
    ASSERT_TRUE(converge({&a, &b, &c}));

    for (Device *d : {&a, &b, &c})
        offline(*d);
    // A's clock is ten minutes slow, C's ten minutes fast; true times in the comments.
    clockAt(kWall + 3 * kMinute - 10 * kMinute); // +3 min
    editParty(a, sale.partyUuid, QStringLiteral("name"), QStringLiteral("Name from A"));
    pay(a, idOf(a, QStringLiteral("invoices"), sale.invoiceUuid), 30'000);
    clockAt(kWall + 2 * kMinute); // +2 min
    editParty(b, sale.partyUuid, QStringLiteral("phone"), QStringLiteral("98450 11111"));
    pay(b, idOf(b, QStringLiteral("invoices"), sale.invoiceUuid), 20'000);
    clockAt(kWall + 4 * kMinute); // +4 min
    deleteParty(b, doomed);
    clockAt(kWall + 1 * kMinute + 10 * kMinute); // +1 min, read as +11 on C's clock
    editParty(c, doomed, QStringLiteral("name"), QStringLiteral("Edited on C"));
    pay(c, idOf(c, QStringLiteral("invoices"), sale.invoiceUuid), 10'000);

    for (Device *d : {&c, &a, &b}) {
        online(*d);
        ASSERT_TRUE(test::spinUntil([&] { return d->settled(); }, 20000));
    }
    ASSERT_TRUE(converge({&a, &b, &c}));
    for (Device *d : {&a, &b, &c}) {
        SCOPED_TRACE(d->deviceId.toStdString());
        EXPECT_TRUE(serverAgrees(service, *d));
        const auto party = d->shop.run([&](Connection &conn) {
            return conn.queryOne(QStringLiteral("SELECT name, phone FROM parties WHERE uuid = ?"),
                                 {sale.partyUuid});
        });
        // The version A's slow clock stamped is the oldest: B's edit wins whole.
        EXPECT_EQ(party->text("name"), QStringLiteral("Shared Party"));
        EXPECT_EQ(party->text("phone"), QStringLiteral("98450 11111"));
        // C's edit carries the later time and stands over B's delete.
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM parties WHERE uuid = ? AND "
                                               "deleted_at IS NULL AND name = 'Edited on C'"),
                                {doomed}),
                  1);
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT paid_paise FROM invoices WHERE uuid = ?"),
                                {sale.invoiceUuid}),
                  60'000);
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT count(*) FROM invoices WHERE uuid = ? AND "
                                               "status = 'partial'"),
                                {sale.invoiceUuid}),
                  1);
    }
    EXPECT_EQ(service.rowCount(QStringLiteral("business_payments")), 3);
}

// An advance settled in part on one device is offered on the third with only what is left, and
// settling the rest there leaves nothing offered anywhere; a purchase bill edited on one device
// moves the stock on all three.
TEST(ThreeDevices, AdvancesAndPurchaseEditsReachEveryDevice)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"));
    Device c(service, QStringLiteral("tok-c"));
    clockAt(kWall);
    const Sale first = makeSale(a, QStringLiteral("Advance Payer"));
    const std::int64_t partyOnA = idOf(a, QStringLiteral("parties"), first.partyUuid);
    const Invoice second = a.shop.wait(a.shop.invoices().createSale(
        test::billOf(kWall, {test::lineOf(std::nullopt, 1'000, 100'000)}, partyOnA)));
    const Payment advance = a.shop.run([&](Connection &conn) {
        PaymentsCompanion payment;
        payment.partyId = std::optional<std::int64_t>(partyOnA);
        payment.direction = QStringLiteral("in");
        payment.amountPaise = 50'000;
        payment.paymentDate = kWall;
        payment.method = QStringLiteral("cash");
        payment.accountUuid = std::optional<QString>(defaultAccount(conn));
        return PaymentsDao(conn).insertOnAccountPayment(payment);
    });
    const std::int64_t supplier = a.shop.addParty(QStringLiteral("Wholesale Mart"));
    const Item item = a.shop.addItem(QStringLiteral("Rice 5kg"), 0);
    const Invoice purchase = a.shop.wait(a.shop.invoices().createPurchase(
        test::billOf(kWall, {test::lineOf(item.id, 10'000, 10'000)}, supplier),
        QStringLiteral("S-1"), kWall));
    ASSERT_TRUE(converge({&a, &b, &c}));

    offline(c);
    clockAt(kWall + kMinute);
    b.shop.run([&](Connection &conn) {
        PaymentsDao(conn).settleOnAccountPayment(
            idOf(b, QStringLiteral("payments"), advance.uuid),
            {{idOf(b, QStringLiteral("invoices"), first.invoiceUuid), 30'000}});
    });
    ASSERT_TRUE(converge({&a, &b}));
    online(c);
    ASSERT_TRUE(converge({&a, &b, &c}));
    const auto offeredOn = [&](Device &d) {
        const std::int64_t party = idOf(d, QStringLiteral("parties"), first.partyUuid);
        return d.shop.run([&](Connection &conn) {
            std::int64_t left = 0;
            for (const auto &p : PaymentsDao(conn).getPartyAdvancePayments(party))
                left += p.unallocatedPaise();
            return left;
        });
    };
    EXPECT_EQ(offeredOn(c), 20'000);

    clockAt(kWall + 2 * kMinute);
    c.shop.run([&](Connection &conn) {
        PaymentsDao(conn).settleOnAccountPayment(
            idOf(c, QStringLiteral("payments"), advance.uuid),
            {{idOf(c, QStringLiteral("invoices"), second.uuid), 20'000}});
    });
    const auto edited = c.shop.wait(c.shop.invoices().updatePurchase(
        idOf(c, QStringLiteral("invoices"), purchase.uuid),
        test::billOf(kWall,
                     {test::lineOf(idOf(c, QStringLiteral("items"), item.uuid), 24'000, 10'000)},
                     idOf(c, QStringLiteral("parties"), partyUuid(a, supplier))),
        QStringLiteral("S-1"), kWall));
    ASSERT_TRUE(edited);
    ASSERT_TRUE(converge({&a, &b, &c}));
    for (Device *d : {&a, &b, &c}) {
        SCOPED_TRACE(d->deviceId.toStdString());
        EXPECT_TRUE(serverAgrees(service, *d));
        EXPECT_EQ(offeredOn(*d), 0);
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT paid_paise FROM invoices WHERE uuid = ?"),
                                {first.invoiceUuid}),
                  30'000);
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT paid_paise FROM invoices WHERE uuid = ?"),
                                {second.uuid}),
                  20'000);
        EXPECT_EQ(d->shop.count(QStringLiteral("SELECT total_paise FROM invoices WHERE uuid = ?"),
                                {purchase.uuid}),
                  edited->totalPaise);
        EXPECT_EQ(
            d->shop.count(QStringLiteral("SELECT current_stock_milli FROM items WHERE uuid = ?"),
                          {item.uuid}),
            24'000);
    }
}

// Three devices with their own clocks, 2,000 random writes (party edits and deletes, new
// parties, payments into the Cash account, cash adjustments, the Cash opening balance) and
// random offline spells: every book ends equal to the others and to the server.
// TARSIN_SOAK_WRITES and TARSIN_SOAK_SEED set another count and seed.
TEST(SyncSoak, ThreeDevicesTwoThousandWritesEndWithEqualBooks)
{
    test::SyncServiceStandIn service;
    Device a(service, QStringLiteral("tok-a"));
    Device b(service, QStringLiteral("tok-b"), false);
    Device c(service, QStringLiteral("tok-c"), false);
    // Bills are made offline on every device: each numbers them in a series of its own.
    b.setSeries(QStringLiteral("B"));
    c.setSeries(QStringLiteral("C"));
    b.start();
    c.start();
    std::vector<Device *> devices = {&a, &b, &c};
    const std::int64_t skew[] = {-7 * kMinute, 0, 9 * kMinute};
    const int seed = qEnvironmentVariableIntValue("TARSIN_SOAK_SEED");
    QRandomGenerator random(seed > 0 ? static_cast<quint32>(seed) : 41u);
    clockAt(kWall);
    std::vector<QString> parties;
    std::vector<QString> bills;
    for (int i = 0; i < 4; ++i) {
        const Sale sale = makeSale(a, QStringLiteral("Soak Party %1").arg(i));
        parties.push_back(sale.partyUuid);
        bills.push_back(sale.invoiceUuid);
    }
    const QString counter = partyUuid(a, a.shop.addParty(QStringLiteral("Counter Sales")));
    const QString stocked = a.shop.addItem(QStringLiteral("Soap"), 500'000).uuid;
    ASSERT_TRUE(converge(devices, 60000));
    std::int64_t wall = kWall;
    std::vector<bool> isOnline = {true, true, true};
    const int writes = qEnvironmentVariableIntValue("TARSIN_SOAK_WRITES") > 0
                           ? qEnvironmentVariableIntValue("TARSIN_SOAK_WRITES")
                           : 2000;
    for (int write = 0; write < writes; ++write) {
        const int who = static_cast<int>(random.bounded(3));
        Device &d = *devices[static_cast<std::size_t>(who)];
        wall += 1 + random.bounded(2000);
        clockAt(wall + skew[who]);
        if (random.bounded(40) == 0) {
            isOnline[who] ? offline(d) : online(d);
            isOnline[who] = !isOnline[who];
        }
        const QString party = parties[random.bounded(static_cast<int>(parties.size()))];
        switch (random.bounded(8)) {
        case 0:
        case 1:
            editParty(d, party, QStringLiteral("name"),
                      QStringLiteral("Name %1 by %2").arg(write).arg(who));
            break;
        case 2:
            editParty(d, party, QStringLiteral("phone"), QString::number(write));
            break;
        case 3: {
            if (random.bounded(4) == 0) {
                // A new bill of a stocked item: stock and statuses are worked out on each book.
                const std::int64_t qty = 1'000 * (1 + random.bounded(3));
                bills.push_back(
                    d.shop
                        .wait(d.shop.invoices().createSale(test::billOf(
                            nowUtcMillis(),
                            {test::lineOf(idOf(d, QStringLiteral("items"), stocked), qty, 5'000)},
                            idOf(d, QStringLiteral("parties"), counter))))
                        .uuid);
                break;
            }
            const QString bill = bills[random.bounded(static_cast<int>(bills.size()))];
            const std::int64_t id = idOf(d, QStringLiteral("invoices"), bill);
            if (id > 0)
                pay(d, id, 100 + random.bounded(500));
            break;
        }
        case 4:
            if (random.bounded(3) == 0)
                parties.push_back(
                    partyUuid(d, d.shop.addParty(QStringLiteral("New %1").arg(write))));
            else
                editParty(d, party, QStringLiteral("email"),
                          QStringLiteral("p%1@shop.test").arg(write));
            break;
        case 5:
            if (random.bounded(4) == 0)
                deleteParty(d, party);
            else
                editParty(d, party, QStringLiteral("gstin"), QString());
            break;
        case 6: {
            const bool add = random.bounded(2) == 0;
            const std::int64_t paise = 100 + random.bounded(900);
            d.shop.run([&](Connection &conn) {
                MoneyAccountsDao(conn).adjustAccountBalance(defaultAccount(conn), add, paise,
                                                            nowUtcMillis(), QString());
            });
            break;
        }
        default: {
            const std::int64_t opening = random.bounded(100'000);
            d.shop.run([&](Connection &conn) {
                MoneyAccountsCompanion edit;
                edit.openingBalancePaise = opening;
                MoneyAccountsDao(conn).updateMoneyAccount(
                    MoneyAccountsDao(conn).getDefaultMoneyAccount()->id, edit);
            });
            break;
        }
        }
        // Syncing goes on between the writes, so that pulls meet local changes half sent.
        if (write % 10 == 0)
            spinFor(5 + static_cast<int>(random.bounded(20)));
    }
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (!isOnline[i])
            online(*devices[i]);
    }
    ASSERT_TRUE(converge(devices, 180000));
    for (Device *d : devices)
        EXPECT_TRUE(serverAgrees(service, *d));
    EXPECT_EQ(a.shop.count(QStringLiteral("SELECT count(*) FROM money_accounts")), 1);
}

} // namespace
} // namespace tarsin
