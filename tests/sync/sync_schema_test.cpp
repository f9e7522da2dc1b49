/*
 * Pins how rows are renamed and filtered between the local database and the sync database, in both
 * directions. The tests build SqlRow values by hand, pass them through localRowToRemote,
 * remoteRowToLocal or RemoteRowsToLocal, and look up the results by column name with findValue.
 * Three outcomes are told apart there: a value, an entry that holds null, and no entry at all. The
 * first test fixes the declared tables and their order, and the last one feeds raw JSON text to a
 * single converter, so it also shows that one row leaves nothing behind for the next.
 */
#include "sync/sync_schema.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string_view>

namespace tarsin {
namespace {

// Names and values are pushed in the same pass, so position i of one belongs to position i of the
// other, and the columns keep the order of the braces. A repeated name is not merged.
SqlRow rowOf(std::vector<std::pair<QString, SqlValue>> entries)
{
    auto names = std::make_shared<std::vector<QString>>();
    std::vector<SqlValue> values;
    for (auto &[name, value] : entries) {
        names->push_back(name);
        values.push_back(value);
    }
    return SqlRow(names, std::move(values));
}

TEST(SyncSchema, DeclaresTheTablesWithCommonColumnsLast)
{
    ASSERT_EQ(syncTables().size(), 21u);
    const nlohmann::json schema = syncDatabaseSchema();
    ASSERT_EQ(schema["tables"].size(), 21u);
    EXPECT_EQ(schema["tables"][0]["name"], "orgs");
    // Columns are counted back from the end, so a new column of the table's own does not disturb
    // these checks, while a new or moved common column shifts them and fails.
    const auto &orgColumns = schema["tables"][0]["columns"];
    EXPECT_EQ(orgColumns[orgColumns.size() - 3]["name"], "created_at_ms");
    const auto &invoices = schema["tables"][6];
    EXPECT_EQ(invoices["name"], "invoices");
    const auto &columns = invoices["columns"];
    EXPECT_EQ(columns[columns.size() - 5]["name"], "org_id");
    EXPECT_EQ(columns[columns.size() - 2]["name"], "deleted_at_ms");
    EXPECT_EQ(columns[columns.size() - 1]["name"], "updated_by_device");
    // Fewer tables are mirrored than declared. For example orgs is the first table of the schema,
    // yet it is not a mirrored one.
    EXPECT_EQ(mirroredTables().size(), 18);
    // Money travels whole: accounts, their movements and the settlements of advances.
    for (const char *table : {"money_accounts", "account_transactions", "payment_allocations"})
        EXPECT_TRUE(isMirroredSyncTable(QString::fromLatin1(table))) << table;
    // Parents come before the rows that refer to them.
    EXPECT_LT(mirroredTables().indexOf(QStringLiteral("money_accounts")),
              mirroredTables().indexOf(QStringLiteral("payments")));
    // indexOf gives -1 for a name that is not in the list, so the name on the right must be
    // present for the comparison to hold.
    EXPECT_LT(mirroredTables().indexOf(QStringLiteral("payments")),
              mirroredTables().indexOf(QStringLiteral("payment_allocations")));
    // The two lists use different names: mirroredTables holds the local name payments, while
    // isMirroredSyncTable takes the sync name business_payments and refuses the local one.
    EXPECT_FALSE(isMirroredSyncTable(QStringLiteral("orgs")));
    EXPECT_FALSE(isMirroredSyncTable(QStringLiteral("payments")));
    EXPECT_TRUE(isMirroredSyncTable(QStringLiteral("business_payments")));
}

TEST(SyncSchema, LocalRowsTravelUnderSyncNames)
{
    // The local integer keys (id 4, invoice_id 9) sit beside the uuid, so the test can tell which
    // of them leave the device. The date is too large for 32 bits, so a narrowing on the way would
    // show.
    const SqlRow payment = rowOf({{"id", std::int64_t(4)},
                                  {"uuid", QStringLiteral("u-1")},
                                  {"created_at", std::int64_t(10)},
                                  {"updated_at", std::int64_t(20)},
                                  {"deleted_at", std::monostate{}},
                                  {"invoice_id", std::int64_t(9)},
                                  {"payment_date", std::int64_t(1743445800000)},
                                  {"amount_paise", std::int64_t(5000)},
                                  {"method", QStringLiteral("cheque")},
                                  {"cheque_status", QStringLiteral("cleared")},
                                  {"cleared_at", std::int64_t(30)},
                                  {"account_uuid", QStringLiteral("acct-1")},
                                  {"cheque_deposit_account_uuid", QStringLiteral("acct-2")},
                                  {"cheque_number", QStringLiteral("000123")}});
    // The shop is an argument because the local row has no org_id column. The function adds it to
    // the result.
    const auto remote =
        localRowToRemote(QStringLiteral("payments"), payment, QStringLiteral("org-7"));
    ASSERT_TRUE(remote);
    EXPECT_EQ(remoteTableName(QStringLiteral("payments")), QStringLiteral("business_payments"));
    // The remote id is the local uuid; the local id 4 is replaced, not carried next to it.
    EXPECT_EQ(*findValue(*remote, "id"), SqlValue(QStringLiteral("u-1")));
    EXPECT_EQ(*findValue(*remote, "org_id"), SqlValue(QStringLiteral("org-7")));
    EXPECT_EQ(*findValue(*remote, "payment_date_ms"), SqlValue(std::int64_t(1743445800000)));
    EXPECT_EQ(*findValue(*remote, "cheque_status"), SqlValue(QStringLiteral("cleared")));
    // Not each time column gains the _ms ending: cleared_at keeps its name, while payment_date
    // becomes payment_date_ms and deleted_at becomes deleted_at_ms.
    EXPECT_EQ(*findValue(*remote, "cleared_at"), SqlValue(std::int64_t(30)));
    EXPECT_EQ(*findValue(*remote, "account_uuid"), SqlValue(QStringLiteral("acct-1")));
    EXPECT_EQ(*findValue(*remote, "cheque_deposit_account_uuid"),
              SqlValue(QStringLiteral("acct-2")));
    // A null travels as an entry holding null, so the other side learns that the row is not
    // deleted. That differs from invoice_id below, which has no entry at all.
    EXPECT_TRUE(isNull(*findValue(*remote, "deleted_at_ms")));
    EXPECT_EQ(findValue(*remote, "invoice_id"), nullptr);
    // The cheque number stays text; read as a number, 000123 would lose its zeros.
    EXPECT_EQ(*findValue(*remote, "cheque_number"), SqlValue(QStringLiteral("000123")));
    EXPECT_EQ(findValue(*remote, "payment_date"), nullptr);
}

TEST(SyncSchema, RowsThatMayNotTravel)
{
    EXPECT_FALSE(localRowToRemote(
        QStringLiteral("parties"),
        rowOf({{"uuid", QStringLiteral("")}, {"name", QStringLiteral("A")}}), QStringLiteral("o")));
    // This row has a uuid, but its category_uuid is null. The whole row is held back then, and the
    // caller gets no value instead of a row without its category.
    EXPECT_FALSE(localRowToRemote(
        QStringLiteral("expenses"),
        rowOf({{"uuid", QStringLiteral("e")}, {"category_uuid", std::monostate{}}}),
        QStringLiteral("o")));
}

TEST(SyncSchema, SyncRowsComeBackUnderLocalNames)
{
    // The row has no updated_by_device, yet the result must still have an entry for it. A column
    // the table expects but the row lacks comes back as an entry, and a column the table does not
    // know, such as surprise, is dropped.
    const SqlRow invoice = rowOf({{"id", QStringLiteral("inv-1")},
                                  {"org_id", QStringLiteral("org-7")},
                                  {"updated_at_ms", std::int64_t(5)},
                                  {"invoice_date_ms", std::int64_t(1743445800000)},
                                  {"cess_paise", std::int64_t(120)},
                                  {"party_id", std::int64_t(3)},
                                  {"surprise", QStringLiteral("x")}});
    const SyncValues local = remoteRowToLocal(QStringLiteral("invoices"), invoice);
    EXPECT_EQ(*findValue(local, "uuid"), SqlValue(QStringLiteral("inv-1")));
    EXPECT_EQ(*findValue(local, "updated_at"), SqlValue(std::int64_t(5)));
    EXPECT_EQ(*findValue(local, "invoice_date"), SqlValue(std::int64_t(1743445800000)));
    EXPECT_EQ(*findValue(local, "cess_paise"), SqlValue(std::int64_t(120)));
    for (const char *dropped : {"org_id", "party_id", "surprise", "invoice_date_ms", "id"})
        EXPECT_EQ(findValue(local, dropped), nullptr) << dropped;
    // The version's device comes along for the merge, which never stores it.
    EXPECT_NE(findValue(local, "updated_by_device"), nullptr);

    const SqlRow transfer = rowOf({{"id", QStringLiteral("t-1")},
                                   {"txn_date_ms", std::int64_t(1743445800000)},
                                   {"amount_paise", std::int64_t(50000)}});
    const SyncValues transferValues =
        remoteRowToLocal(QStringLiteral("account_transactions"), transfer);
    EXPECT_EQ(*findValue(transferValues, "txn_date"), SqlValue(std::int64_t(1743445800000)));

    // The stock figure is cut in both directions: 99 coming down and 9 going up both vanish, so
    // neither side can overwrite the other's count through a row.
    const SqlRow item =
        rowOf({{"id", QStringLiteral("it")}, {"current_stock_milli", std::int64_t(99)}});
    EXPECT_EQ(findValue(remoteRowToLocal(QStringLiteral("items"), item), "current_stock_milli"),
              nullptr);
    const auto up = localRowToRemote(
        QStringLiteral("items"),
        rowOf({{"uuid", QStringLiteral("it")}, {"current_stock_milli", std::int64_t(9)}}),
        QStringLiteral("o"));
    EXPECT_EQ(findValue(*up, "current_stock_milli"), nullptr);

    // These two columns are spelled the same on both sides, so they pass through with their names
    // unchanged.
    const SqlRow line = rowOf({{"id", QStringLiteral("l")},
                               {"cess_rate_bps", std::int64_t(100)},
                               {"cess_paise", std::int64_t(7)}});
    const SyncValues lineValues = remoteRowToLocal(QStringLiteral("invoice_lines"), line);
    EXPECT_EQ(*findValue(lineValues, "cess_rate_bps"), SqlValue(std::int64_t(100)));
    EXPECT_EQ(*findValue(lineValues, "cess_paise"), SqlValue(std::int64_t(7)));
}

// The core's own form of a row, read flat: what the whole JSON parse would give, the same
// refusals, and a nested or repeated value settled as the parse settles it.
TEST(SyncSchema, TheCoresRowDataReadsAsTheWholeParseWould)
{
    // One converter serves the whole test on purpose, since what it keeps between rows is part of
    // what is checked. The row id is passed separately because the data does not contain it.
    RemoteRowsToLocal convert(QStringLiteral("parties"));
    const auto read = [&](std::string_view data, QString *why) {
        return convert.convertData(QStringLiteral("p-1"), data, why);
    };
    // An empty SqlValue in the expected fields covers both a JSON null and a missing key, because
    // both end as an entry holding null.
    struct Kept
    {
        std::string_view data;
        SqlValue name;
        SqlValue updatedAt;
    };
    const Kept kept[] = {
        {R"({"name":"A","updated_at_ms":5})", QStringLiteral("A"), std::int64_t(5)},
        // A nested value of no column is skipped, its own keys too.
        {R"({"x":{"name":"no","y":[1,{"name":"no"}]},"name":"A"})", QStringLiteral("A"), {}},
        // A key given twice: the last one, as the parse keeps it.
        {R"({"name":"A","name":"B","updated_at_ms":1,"updated_at_ms":null})",
         QStringLiteral("B"),
         {}},
        {R"({"updated_at_ms":18446744073709551615})", {}, std::numeric_limits<std::int64_t>::max()},
        {R"({"updated_at_ms":-3, "name" : "\u00e9\u0000x\ud83d\ude00"})",
         QString(QStringLiteral("\u00e9") + QChar(0) + QStringLiteral("x\U0001F600")),
         std::int64_t(-3)},
        {R"({"name":null,"gstin":"G"})", {}, {}},
        {"{}", {}, {}},
    };
    for (const Kept &c : kept) {
        QString why;
        const auto values = read(c.data, &why);
        ASSERT_TRUE(values) << c.data << " " << why.toStdString();
        EXPECT_EQ(*findValue(*values, "uuid"), SqlValue(QStringLiteral("p-1"))) << c.data;
        EXPECT_EQ(*findValue(*values, "name"), c.name) << c.data;
        EXPECT_EQ(*findValue(*values, "updated_at"), c.updatedAt) << c.data;
        // A key of no column, even one named like a local column, is never read.
        EXPECT_EQ(findValue(*values, "x"), nullptr);
    }
    // Broken text, trailing text, bad UTF-8 and a non-object all share one reason. 1e3 is refused
    // although it equals 1000, because a number written with an exponent is read as floating
    // point. The \xff case is an ordinary string, as a raw one would hold four characters where
    // one invalid byte is needed.
    const std::pair<std::string_view, const char *> refused[] = {
        {R"([{"name":"A"}])", "the row's data is not a JSON object"},
        {R"("name")", "the row's data is not a JSON object"},
        {"3", "the row's data is not a JSON object"},
        {"null", "the row's data is not a JSON object"},
        {"", "the row's data is not a JSON object"},
        {R"({"name":"A")", "the row's data is not a JSON object"},
        {R"({"name":"A"} {})", "the row's data is not a JSON object"},
        {"{\"name\":\"\xff\"}", "the row's data is not a JSON object"},
        {R"({"updated_at_ms":1.5})", "column updated_at_ms holds a value of the wrong type"},
        {R"({"updated_at_ms":1e3})", "column updated_at_ms holds a value of the wrong type"},
        {R"({"updated_at_ms":"5"})", "column updated_at_ms holds a value of the wrong type"},
        {R"({"name":true})", "column name holds a value of the wrong type"},
        {R"({"name":{"a":1}})", "column name holds a value of the wrong type"},
        {R"({"name":["A"]})", "column name holds a value of the wrong type"},
        // The first column of the table's order that is wrong is named.
        {R"({"updated_at_ms":"x","name":1})", "column name holds a value of the wrong type"},
    };
    // The reason is compared word for word, so rewording a message in the converter has to be
    // matched in this table.
    for (const auto &[data, reason] : refused) {
        QString why;
        EXPECT_FALSE(read(data, &why)) << data;
        EXPECT_EQ(why.toStdString(), reason) << data;
    }
    // A row read after a refused one takes nothing of it.
    QString why;
    const auto after = read(R"({"gstin":"G"})", &why);
    ASSERT_TRUE(after);
    // The columns missing from this row must be null entries and not values from an earlier row,
    // such as the name A.
    EXPECT_EQ(*findValue(*after, "name"), SqlValue());
    EXPECT_EQ(*findValue(*after, "updated_at"), SqlValue());
}

} // namespace
} // namespace tarsin
