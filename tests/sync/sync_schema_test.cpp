#include "sync/sync_schema.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarsin {
namespace {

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
    const auto &orgColumns = schema["tables"][0]["columns"];
    EXPECT_EQ(orgColumns[orgColumns.size() - 3]["name"], "created_at_ms");
    const auto &invoices = schema["tables"][6];
    EXPECT_EQ(invoices["name"], "invoices");
    const auto &columns = invoices["columns"];
    EXPECT_EQ(columns[columns.size() - 5]["name"], "org_id");
    EXPECT_EQ(columns[columns.size() - 2]["name"], "deleted_at_ms");
    EXPECT_EQ(columns[columns.size() - 1]["name"], "updated_by_device");
    EXPECT_EQ(mirroredTables().size(), 18);
    // Money travels whole: accounts, their movements and the settlements of advances.
    for (const char *table : {"money_accounts", "account_transactions", "payment_allocations"})
        EXPECT_TRUE(isMirroredSyncTable(QString::fromLatin1(table))) << table;
    // Parents come before the rows that refer to them.
    EXPECT_LT(mirroredTables().indexOf(QStringLiteral("money_accounts")),
              mirroredTables().indexOf(QStringLiteral("payments")));
    EXPECT_LT(mirroredTables().indexOf(QStringLiteral("payments")),
              mirroredTables().indexOf(QStringLiteral("payment_allocations")));
    EXPECT_FALSE(isMirroredSyncTable(QStringLiteral("orgs")));
    EXPECT_FALSE(isMirroredSyncTable(QStringLiteral("payments")));
    EXPECT_TRUE(isMirroredSyncTable(QStringLiteral("business_payments")));
}

TEST(SyncSchema, LocalRowsTravelUnderSyncNames)
{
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
    const auto remote =
        localRowToRemote(QStringLiteral("payments"), payment, QStringLiteral("org-7"));
    ASSERT_TRUE(remote);
    EXPECT_EQ(remoteTableName(QStringLiteral("payments")), QStringLiteral("business_payments"));
    EXPECT_EQ(*findValue(*remote, "id"), SqlValue(QStringLiteral("u-1")));
    EXPECT_EQ(*findValue(*remote, "org_id"), SqlValue(QStringLiteral("org-7")));
    EXPECT_EQ(*findValue(*remote, "payment_date_ms"), SqlValue(std::int64_t(1743445800000)));
    EXPECT_EQ(*findValue(*remote, "cheque_status"), SqlValue(QStringLiteral("cleared")));
    EXPECT_EQ(*findValue(*remote, "cleared_at"), SqlValue(std::int64_t(30)));
    EXPECT_EQ(*findValue(*remote, "account_uuid"), SqlValue(QStringLiteral("acct-1")));
    EXPECT_EQ(*findValue(*remote, "cheque_deposit_account_uuid"),
              SqlValue(QStringLiteral("acct-2")));
    EXPECT_TRUE(isNull(*findValue(*remote, "deleted_at_ms")));
    EXPECT_EQ(findValue(*remote, "invoice_id"), nullptr);
    EXPECT_EQ(*findValue(*remote, "cheque_number"), SqlValue(QStringLiteral("000123")));
    EXPECT_EQ(findValue(*remote, "payment_date"), nullptr);
}

TEST(SyncSchema, RowsThatMayNotTravel)
{
    EXPECT_FALSE(localRowToRemote(
        QStringLiteral("parties"),
        rowOf({{"uuid", QStringLiteral("")}, {"name", QStringLiteral("A")}}), QStringLiteral("o")));
    EXPECT_FALSE(localRowToRemote(
        QStringLiteral("expenses"),
        rowOf({{"uuid", QStringLiteral("e")}, {"category_uuid", std::monostate{}}}),
        QStringLiteral("o")));
}

TEST(SyncSchema, SyncRowsComeBackUnderLocalNames)
{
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

    const SqlRow item =
        rowOf({{"id", QStringLiteral("it")}, {"current_stock_milli", std::int64_t(99)}});
    EXPECT_EQ(findValue(remoteRowToLocal(QStringLiteral("items"), item), "current_stock_milli"),
              nullptr);
    const auto up = localRowToRemote(
        QStringLiteral("items"),
        rowOf({{"uuid", QStringLiteral("it")}, {"current_stock_milli", std::int64_t(9)}}),
        QStringLiteral("o"));
    EXPECT_EQ(findValue(*up, "current_stock_milli"), nullptr);

    const SqlRow line = rowOf({{"id", QStringLiteral("l")},
                               {"cess_rate_bps", std::int64_t(100)},
                               {"cess_paise", std::int64_t(7)}});
    const SyncValues lineValues = remoteRowToLocal(QStringLiteral("invoice_lines"), line);
    EXPECT_EQ(*findValue(lineValues, "cess_rate_bps"), SqlValue(std::int64_t(100)));
    EXPECT_EQ(*findValue(lineValues, "cess_paise"), SqlValue(std::int64_t(7)));
}

} // namespace
} // namespace tarsin
