#pragma once

#include "records/sql_row.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarsin {

// The sync database's tables and how a local row and a sync row correspond. Every
// identifier that reaches SQL or a REST path on the sync side comes from these constant
// tables, never from the keys of a received row.

enum class SyncColumnType { text, integer };

struct SyncColumn
{
    const char *name;
    SyncColumnType type;
};

struct SyncTable
{
    const char *name;
    std::span<const SyncColumn> ownColumns; // the table's own columns, in declaration order
    bool hasOrgId;                          // orgs alone lacks org_id
};

// The sync column naming the device that wrote a row's version.
inline constexpr const char *kVersionDeviceColumn = "updated_by_device";

// An ordered row of column name to value.
using SyncValues = std::vector<std::pair<QString, SqlValue>>;

const SqlValue *findValue(const SyncValues &values, QAnyStringView name);
bool hasValue(const SyncValues &values, QAnyStringView name); // present and not NULL
void setValue(SyncValues &values, const QString &name, SqlValue value);

// The sync tables in declaration order.
std::span<const SyncTable> syncTables();
const SyncTable *findSyncTable(QAnyStringView name);
// The full column list of a sync table after `id`: own columns, then the common ones.
std::vector<SyncColumn> syncTableColumns(const SyncTable &table);
// The schema handed to the sync client core.
nlohmann::json syncDatabaseSchema();

// The mirrored local tables, in the one order every walk uses (parents before children).
const QStringList &mirroredTables();
// A sync table that mirrors a local one (not orgs, org_members, devices).
bool isMirroredSyncTable(QAnyStringView syncTable);
// The mirrored columns of a sync table (its own columns less items.current_stock_milli).
std::vector<SyncColumn> mirroredColumns(QAnyStringView syncTable);
// Local date column to sync column, for one local table.
std::span<const std::pair<const char *, const char *>> mirrorDateColumns(QAnyStringView localTable);

QString remoteTableName(const QString &localTable);
QString localTableName(const QString &syncTable);

// A local row to a sync row, or none when the row may not be mirrored.
std::optional<SyncValues> localRowToRemote(const QString &localTable, const SqlRow &row,
                                           const QString &orgId);
// A sync row to local column values (without any integer reference column).
SyncValues remoteRowToLocal(const QString &syncTable, const SqlRow &row);

// remoteRowToLocal for many rows of one table: the columns are worked out once, and where
// each sits in the rows once per shape of row.
class RemoteRowsToLocal final
{
public:
    explicit RemoteRowsToLocal(const QString &syncTable);
    SyncValues convert(const SqlRow &row);
    // The same from the core's own form of the row, its id and the JSON object of its other
    // columns, as the table's view would read it; none, with the reason, when a value is not
    // of its column's type or the data is no JSON object (such a row is never applied).
    std::optional<SyncValues> convertData(const QString &id, std::string_view data, QString *why);

private:
    // The same through the whole JSON value: for the rare row whose values a flat read does not
    // settle (a number with a fraction, a nested value).
    std::optional<SyncValues> convertParsed(const QString &id, std::string_view data, QString *why);

    struct Column
    {
        QString syncName;
        QString localName;
        bool always = false; // NULL when the row lacks it
        int position = -1;   // in the last row seen
        std::string key;     // syncName, for a JSON object
    };
    // Every column of the sync table (what its view reads from the JSON) and its type.
    std::vector<SyncColumn> m_typed;
    std::vector<Column> m_columns;
    // A top-level key to its place in m_slots; each m_typed and m_columns entry's place.
    std::unordered_map<std::string, int> m_slotOfKey;
    std::vector<int> m_typedSlot;
    std::vector<int> m_columnSlot;
    struct Slot
    {
        enum class Kind : unsigned char { absent, null, text, integer, big, other };
        Kind kind = Kind::absent;
        std::int64_t integer = 0;
        std::uint64_t big = 0;
        QString text;
    };
    std::vector<Slot> m_slots; // the last row's values, kept for their storage
};

} // namespace tarsin
