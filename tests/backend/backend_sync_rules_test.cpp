/*
 * Checks the sync service's rules file by running its queries on PostgreSQL. The file is read as
 * text, the queries are picked out line by line, and the service's placeholders are replaced by a
 * bound parameter. The parameter query must give the shop of a user, and the data queries must
 * give that shop's rows with the columns listed in syncTables(). Two shops are filled beforehand,
 * so a query that fails to keep to one shop shows up as extra rows.
 */
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <map>

#include "backend_fixture.h"

using namespace tarsin::test;

namespace {

// The rules file keeps one query per line: the bucket's parameter query and its data queries.
struct SyncRules
{
    // Stays empty if no line of the file matches, which the bucket test checks before it runs the
    // query.
    std::string parameters;
    std::vector<std::string> data;
};

// Lines that match neither pattern are passed over. If several parameter lines match, the last one
// counts, while data queries are collected in file order.
SyncRules readRules()
{
    SyncRules rules;
    const QString text =
        QString::fromStdString(readTextFile(QStringLiteral(TARSIN_BACKEND_DIR "/sync-rules.yaml")));
    static const QRegularExpression parameters(QStringLiteral("^\\s*parameters:\\s*(.+)$"));
    // SELECT must be in capitals, on the same line as the dash. The capture ends with the line, so
    // a query broken over two lines would lose its second half.
    static const QRegularExpression data(QStringLiteral("^\\s*-\\s*(SELECT .+)$"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (auto m = parameters.match(line); m.hasMatch())
            rules.parameters = m.captured(1).trimmed().toStdString();
        else if (auto d = data.match(line); d.hasMatch())
            rules.data.push_back(d.captured(1).trimmed().toStdString());
    }
    return rules;
}

// The service's own placeholders become bound parameters, so that PostgreSQL runs the query.
std::string bound(std::string query, const std::string &placeholder)
{
    // Every occurrence becomes the same $1, so one bound value serves them all. Each search starts
    // from the beginning again, and the loop ends because "$1" contains no placeholder.
    for (size_t at = query.find(placeholder); at != std::string::npos; at = query.find(placeholder))
        query.replace(at, placeholder.size(), "$1");
    return query;
}

// Takes the word after the first FROM in capitals: "FROM parties" gives "parties". Without a match
// the result is empty.
std::string tableOf(const std::string &query)
{
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+(\\w+)"));
    return from.match(QString::fromStdString(query)).captured(1).toStdString();
}

class BackendSyncRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_BACKEND_READY(db);
        shopA = openShop(db, kUserA, "device-a1");
        // The second device gives shop A two rows in devices, a number the column test relies on.
        registerDevice(db, shopA, "device-a2");
        shopB = openShop(db, kUserB, "device-b1");
        for (const std::string &table : mirroredTableNames()) {
            ASSERT_TRUE(insertRow(db, shopA, table, table + "-a", *shopA.orgId).ok());
            ASSERT_TRUE(insertRow(db, shopB, table, table + "-b", *shopB.orgId).ok());
            // A turned-off row must stream too, or its deletion never reaches the others.
            SqlResult deleted = db.as(shopA,
                                      "insert into public." + table +
                                          " (uuid, org_id, deleted_at_ms) values ($1, $2, 5)",
                                      {table + "-a-deleted", *shopA.orgId});
            ASSERT_TRUE(deleted.ok()) << deleted.message;
        }
    }

    BackendDatabase db;
    Caller shopA;
    Caller shopB;
};

TEST_F(BackendSyncRules, TheBucketIsTheShopOfTheUsersActiveMembership)
{
    const std::string query = bound(readRules().parameters, "request.user_id()");
    ASSERT_FALSE(query.empty());
    SqlResult ofA = db.admin(query, {kUserA});
    ASSERT_TRUE(ofA.ok()) << ofA.message;
    ASSERT_EQ(ofA.rows.size(), 1u);
    EXPECT_EQ(ofA.cell(0, 0), shopA.orgId);
    EXPECT_TRUE(db.admin(query, {kUserC}).rows.empty());

    // The membership row stays and only its status changes, so an empty result shows that the
    // query looks at the status.
    db.admin("update public.org_members set status = 'removed' where user_id = $1", {kUserB});
    EXPECT_TRUE(db.admin(query, {kUserB}).rows.empty());
}

TEST_F(BackendSyncRules, EverySyncTableStreamsTheShopsRowsWithTheDevicesColumns)
{
    const SyncRules rules = readRules();
    std::map<std::string, std::string> queryOf;
    for (const std::string &query : rules.data)
        EXPECT_TRUE(queryOf.emplace(tableOf(query), query).second) << "twice: " << query;
    // With no table twice, equal sizes and each name found below, the rules cover exactly the
    // listed tables.
    ASSERT_EQ(queryOf.size(), syncTables().size());

    for (const SyncTable &table : syncTables()) {
        SCOPED_TRACE(table.name);
        ASSERT_TRUE(queryOf.count(table.name));
        std::vector<std::string> expected = {"id"};
        for (const auto &column : columnsOf(table))
            expected.push_back(column.first);
        if (table.name != "orgs")
            expected.push_back("org_id");
        for (const char *common : {"created_at_ms", "updated_at_ms", "deleted_at_ms"})
            expected.push_back(common);
        if (table.mirrored)
            expected.push_back("updated_by_device");

        SqlResult rows = db.admin(bound(queryOf[table.name], "bucket.org_id"), {*shopA.orgId});
        ASSERT_TRUE(rows.ok()) << rows.message;
        EXPECT_EQ(rows.columns, expected);
        // Finds the shop's id in the row, counting from the end. Devices has 9 columns, so org_id
        // is at 9 - 4 = 5; a mirrored table has updated_by_device as well, hence 5. For orgs the
        // row's own id is the shop.
        const size_t shopColumn = table.name == "orgs" ? 0
                                  : table.mirrored     ? expected.size() - 5
                                                       : expected.size() - 4;
        // Devices has shop A's two devices, a mirrored table its live and its deleted row, and
        // orgs and org_members one row each.
        const size_t expectedRows = table.name == "devices" ? 2u : table.mirrored ? 2u : 1u;
        EXPECT_EQ(rows.rows.size(), expectedRows);
        for (const auto &row : rows.rows)
            EXPECT_EQ(row[shopColumn], shopA.orgId);
    }
}

} // namespace
