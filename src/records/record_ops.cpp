/*
 * Implements the record operations once for all tables by walking a table's column descriptors,
 * whose accessors read and write fields behind an untyped pointer. On loading, a stored SQL value
 * is converted to a typed FieldValue and then set in the record. On the way out, the same
 * FieldValue becomes JSON, text, a hash or a ColumnMap entry. The compiler cannot check the
 * pointers, so the table passed in must describe the very struct they point to.
 */
#include "records/record_ops.h"

#include <QHash>

#include <stdexcept>

namespace tarsin {

TableInfo makeTableInfo(const char *sqlName, const char *rowName, const char *changeSetName,
                        std::span<const ColumnInfo> columns,
                        std::initializer_list<const char *> keyColumns)
{
    TableInfo table{sqlName, rowName, changeSetName, columns, {}};
    // Without named key columns the autoincrement columns form the key; otherwise their positions
    // are stored in the order the names were given.
    if (keyColumns.size() == 0) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].isAutoincrement())
                table.primaryKey.push_back(static_cast<int>(i));
        }
    } else {
        for (const char *name : keyColumns)
            table.primaryKey.push_back(table.columnIndex(QLatin1StringView(name)));
    }
    return table;
}

FieldValue convertStoredValue(ColumnType type, const SqlValue &stored)
{
    // With NULL handled here, the std::get<QByteArray> fallbacks below are reached only once the
    // other stored types are ruled out.
    if (isNull(stored))
        return {};
    switch (type) {
    case ColumnType::Integer:
        if (const auto *i = std::get_if<std::int64_t>(&stored))
            return *i;
        if (const auto *d = std::get_if<double>(&stored))
            return static_cast<std::int64_t>(*d); // truncates toward zero
        {
            const QString text = std::holds_alternative<QString>(stored)
                                     ? std::get<QString>(stored)
                                     : QString::fromUtf8(std::get<QByteArray>(stored));
            bool ok = false;
            // The whole text must be a decimal integer: "12" gives 12, while "12.5" and an empty
            // text raise the error.
            const qlonglong value = text.toLongLong(&ok);
            if (!ok)
                throw RecordReadError("not an integer: " + text.toStdString());
            return static_cast<std::int64_t>(value);
        }
    case ColumnType::Text:
        if (const auto *s = std::get_if<QString>(&stored))
            return *s;
        if (const auto *i = std::get_if<std::int64_t>(&stored))
            return QString::number(*i);
        // Seventeen significant digits let any double be read back exactly, at the price of 0.1
        // becoming "0.10000000000000001".
        if (const auto *d = std::get_if<double>(&stored))
            return QString::number(*d, 'g', 17);
        return QString::fromUtf8(std::get<QByteArray>(stored));
    case ColumnType::Boolean:
        if (const auto *i = std::get_if<std::int64_t>(&stored))
            return *i != 0;
        if (const auto *d = std::get_if<double>(&stored))
            return *d != 0.0;
        // Text and bytes count as true whatever they hold.
        return true;
    }
    return {};
}

void readRecord(const TableInfo &table, const SqlRow &row, const std::optional<QString> &prefix,
                void *record)
{
    // With the prefix "p" the column "id" is looked up as "p.id", so one joined row can feed
    // records of several tables.
    const QString start = prefix ? *prefix + QLatin1Char('.') : QString();
    QString name;
    for (const ColumnInfo &column : table.columns) {
        const SqlValue *stored = nullptr;
        if (start.isEmpty()) {
            stored = row.find(QLatin1StringView(column.sqlName));
        } else {
            name = start + QLatin1StringView(column.sqlName);
            stored = row.find(name);
        }
        FieldValue value = stored ? convertStoredValue(column.type, *stored) : FieldValue{};
        // A missing column is treated like a stored NULL, so a nullable field just becomes null.
        // On a throw the columns before this one are already set, leaving the record partly
        // filled.
        if (!column.nullable && std::holds_alternative<std::monostate>(value)) {
            throw RecordReadError(std::string("Null check operator used on a null value: ") +
                                  table.sqlName + "." + column.sqlName);
        }
        column.rowSet(record, std::move(value));
    }
}

namespace {

// Integers and booleans keep their JSON types, and strings go in as UTF-8.
nlohmann::ordered_json fieldToJson(const FieldValue &value)
{
    return std::visit(
        [](const auto &v) -> nlohmann::ordered_json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<V, QString>)
                return v.toStdString();
            else
                return v;
        },
        value);
}

QString fieldToText(const FieldValue &value)
{
    return std::visit(
        [](const auto &v) -> QString {
            using V = std::decay_t<decltype(v)>;
            // The bool case must stand before the last branch, where QString::number would print 1
            // or 0.
            if constexpr (std::is_same_v<V, std::monostate>)
                return QStringLiteral("null");
            else if constexpr (std::is_same_v<V, QString>)
                return v;
            else if constexpr (std::is_same_v<V, bool>)
                return v ? QStringLiteral("true") : QStringLiteral("false");
            else
                return QString::number(v);
        },
        value);
}

// The fixed seed of 0 keeps QHash's random per-process seed out of the result, and the mask cuts
// it to 29 bits.
unsigned fieldHash(const FieldValue &value)
{
    constexpr unsigned nullHash = 2011;
    return std::visit(
        [](const auto &v) -> unsigned {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return nullHash;
            else
                return static_cast<unsigned>(qHash(v, 0)) & 0x1FFFFFFFu;
        },
        value);
}

} // namespace

nlohmann::ordered_json recordToJson(const TableInfo &table, const void *record)
{
    // ordered_json keeps insertion order, so the keys come out in the table's column order.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const ColumnInfo &column : table.columns)
        json[column.fieldName] = fieldToJson(column.rowGet(record));
    return json;
}

// Gives text such as "Row(id: 5, name: null)"; strings are neither quoted nor escaped.
QString recordToText(const TableInfo &table, const void *record)
{
    QString text = QLatin1StringView(table.rowName) + QLatin1Char('(');
    bool first = true;
    for (const ColumnInfo &column : table.columns) {
        if (!first)
            text += QLatin1StringView(", ");
        first = false;
        text += QLatin1StringView(column.fieldName) + QLatin1StringView(": ") +
                fieldToText(column.rowGet(record));
    }
    return text + QLatin1Char(')');
}

unsigned recordHash(const TableInfo &table, const void *record)
{
    // Jenkins' one-at-a-time mixing on 29-bit values, so hashes stay small and stable.
    unsigned h = 0;
    for (const ColumnInfo &column : table.columns) {
        h = (h + fieldHash(column.rowGet(record))) & 0x1FFFFFFFu;
        // Masking before the shift keeps the sum from overflowing: 19 low bits moved by 10 fill 29
        // bits, as do 26 by 3 and 14 by 15 below.
        h = (h + ((h & 0x7FFFFu) << 10)) & 0x1FFFFFFFu;
        h ^= h >> 6;
    }
    h = (h + ((h & 0x3FFFFFFu) << 3)) & 0x1FFFFFFFu;
    h ^= h >> 11;
    h = (h + ((h & 0x3FFFu) << 15)) & 0x1FFFFFFFu;
    return h;
}

ColumnMap recordColumns(const TableInfo &table, const void *record)
{
    ColumnMap map(table);
    // append() skips the duplicate search of set(), which is fine because the loop meets each
    // column once.
    for (const ColumnInfo &column : table.columns)
        map.append(column, column.rowGet(record));
    return map;
}

ColumnMap changeSetColumns(const TableInfo &table, const void *changeSet)
{
    ColumnMap map(table);
    for (const ColumnInfo &column : table.columns) {
        // An empty optional means the change set leaves the column alone. A column set to NULL
        // holds a monostate value instead and is kept, so the write can clear it.
        if (auto value = column.changeGet(changeSet))
            map.append(column, std::move(*value));
    }
    return map;
}

QString changeSetToText(const TableInfo &table, const ColumnMap &columns)
{
    QString text = QLatin1StringView(table.changeSetName ? table.changeSetName : table.rowName) +
                   QLatin1Char('(');
    bool first = true;
    // Walks the table rather than the map, so that columns not being written show up as absent.
    for (const ColumnInfo &column : table.columns) {
        if (!first)
            text += QLatin1StringView(", ");
        first = false;
        text += QLatin1StringView(column.fieldName) + QLatin1StringView(": ");
        if (const FieldValue *value = columns.find(column))
            text += QLatin1StringView("Value(") + fieldToText(*value) + QLatin1Char(')');
        else
            text += QLatin1StringView("Value.absent()");
    }
    return text + QLatin1Char(')');
}

// Overwrites in the target just the columns that the replacements set, NULL included; the others
// keep what they had.
void mergeChangeSet(const TableInfo &table, void *target, const void *replacements)
{
    for (const ColumnInfo &column : table.columns) {
        if (auto value = column.changeGet(replacements))
            column.changeSet(target, std::move(value));
    }
}

// Each underscore is dropped and raises the next letter, so a double one acts like a single one:
// "a__b" gives "aB". A leading one would make the first letter a capital.
QString fieldNameOf(const QString &sqlName)
{
    QString name;
    bool upper = false;
    for (const QChar c : sqlName) {
        if (c == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        name += upper ? c.toUpper() : c;
        upper = false;
    }
    return name;
}

} // namespace tarsin
