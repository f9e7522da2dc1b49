/*
 * Expands one list of X calls several times, so that fields, descriptors and column count come
 * from the same source. The declaring macros produce the structs; the defining ones produce an
 * array of ColumnInfo in a namespace named after the table, and the member bodies. info() builds
 * its TableInfo on the first call from that array, which has static storage, so a view into it
 * stays valid. map, toJson, toString, hashCode and toColumns then hand info() and an untyped
 * record pointer to shared functions. The descriptors cast that pointer back without a check, so a
 * TableInfo must only meet records of its own table.
 */
#pragma once

// The macros that turn one column list into a row record, a change set and a table type.
// A column list is a macro taking a column macro X and calling it once per column:
//
//   X(Type, field, "sql_name", sqlDefault, ClientDefaultKind, constraint)
//
// Type is Int, OptInt, Text, OptText or Bool (nullability follows from Opt*); sqlDefault is
// the literal as the table definition writes it ("0", "'customer'", "''") or nullptr;
// ClientDefaultKind is None, Now or Uuid; constraint is the constraint text or nullptr.
// The macros only declare; everything generic is ordinary code over TableInfo.

#include "records/field_value.h"
#include "records/table_info.h"
#include "records/value.h"

#include <nlohmann/json.hpp>

#include <array>

namespace tarsin {

// A forward declaration is enough for SqlRow: map takes it by const reference and the generated
// body only passes that reference on to readRecord, so a header that declares tables need not pull
// in the row type.
class SqlRow;
// toColumns returns ColumnMap by value. C++ lets a function be declared with an incomplete return
// type but not defined or called with one, so a source file that expands TARSIN_DEFINE_TABLE or
// TARSIN_DEFINE_KEYED_TABLE, or that calls toColumns, must have the full ColumnMap definition in
// sight first.
class ColumnMap;

// A table's own list can call this with the X it was given, and the position of that call decides
// where these columns fall in the column order. None of them is required on insert: created_at,
// updated_at and uuid have a client default, deleted_at is nullable, and id passes because its
// constraint contains AUTOINCREMENT. That last test is a case-sensitive text search in
// ColumnInfo::isAutoincrement, so rewording the constraint as plain "PRIMARY KEY" would turn id
// into a value that callers must supply. The entries have no separators between them; each
// expansion macro brings its own semicolon, comma or plus sign.
#define TARSIN_COMMON_COLUMNS(X)                                                                   \
    X(Int, createdAt, "created_at", nullptr, Now, nullptr)                                         \
    X(Int, updatedAt, "updated_at", nullptr, Now, nullptr)                                         \
    X(OptInt, deletedAt, "deleted_at", nullptr, None, nullptr)                                     \
    X(Text, uuid, "uuid", nullptr, Uuid, "UNIQUE")                                                 \
    X(Int, id, "id", nullptr, None, "PRIMARY KEY AUTOINCREMENT")

// X(Int, createdAt, "created_at", ...) becomes "Int createdAt{};". The braces value-initialize the
// field, so the record that map creates before calling readRecord holds no indeterminate values,
// and comparing or hashing a fresh record is well defined. The row structs have no constructors
// and remain aggregates, which means they can be brace-initialized by position in list order.
// Moving a column in the list therefore changes the meaning of such an initializer, and the
// compiler stays silent when the neighbouring types are compatible. The defaulted operator==
// compares the fields in the same order and needs each column type to be comparable.
#define TARSIN_ROW_FIELD_(tT_, tF_, tS_, tD_, tC_, tK_) tT_ tF_{};
// The same entry becomes "Value<Int> createdAt;". A default-constructed Value is absent, so a new
// change set starts with no column to write, and fields are then assigned one by one. Nullable
// columns have three states, and the spelling matters: for deletedAt, assigning std::nullopt gives
// a present null, while assigning {} picks the default constructor and gives absent. For a NOT
// NULL column such as createdAt, assigning std::nullopt does not compile, because the Value
// constructor accepts only what the column type can be built from. Call isPresent() before
// value(), which dereferences the optional without a check.
#define TARSIN_CHANGE_FIELD_(tT_, tF_, tS_, tD_, tC_, tK_) Value<tT_> tF_;

// Column descriptors inside a namespace that names RowT (and ChangeT) for the table.
#define TARSIN_COLUMN_INFO_(tT_, tF_, tS_, tD_, tC_, tK_, tGet_, tSet_)                            \
    ColumnInfo{tS_,                                                                                \
               #tF_,                                                                               \
               FieldTraits<tT_>::type,                                                             \
               FieldTraits<tT_>::nullable,                                                         \
               tD_,                                                                                \
               ClientDefault::tC_,                                                                 \
               tK_,                                                                                \
               [](const void *r) { return toFieldValue(static_cast<const RowT *>(r)->tF_); },      \
               [](void *r, FieldValue &&v) {                                                       \
                   fromFieldValue(std::move(v), static_cast<RowT *>(r)->tF_);                      \
               },                                                                                  \
               tGet_,                                                                              \
               tSet_,                                                                              \
               [](void *r) -> void * { return &static_cast<RowT *>(r)->tF_; }},

// Adds the two change set accessors to the row accessors that TARSIN_COLUMN_INFO_ builds. The
// outer optional means presence and the inner value may itself be null, so the setter must keep
// the two apart. With deletedAt, an empty v resets the field to absent; an engaged v is converted
// into a fresh OptInt and wrapped, and the result is present even when that OptInt is empty. The
// lambdas must stay free of captures, since ColumnInfo stores plain function pointers. The
// parentheses around the setter keep it a single macro argument should its body gain a comma
// outside parentheses.
#define TARSIN_DEFINE_COLUMN_(tT_, tF_, tS_, tD_, tC_, tK_)                                        \
    TARSIN_COLUMN_INFO_(                                                                           \
        tT_, tF_, tS_, tD_, tC_, tK_,                                                              \
        [](const void *c) { return toOptionalField(static_cast<const ChangeT *>(c)->tF_); },       \
        ([](void *c, std::optional<FieldValue> &&v) {                                              \
            auto &field = static_cast<ChangeT *>(c)->tF_;                                          \
            if (!v) {                                                                              \
                field = Value<tT_>::absent();                                                      \
            } else {                                                                               \
                tT_ inner{};                                                                       \
                fromFieldValue(std::move(*v), inner);                                              \
                field = Value<tT_>(std::move(inner));                                              \
            }                                                                                      \
        }))

// Used for tables without a change set: their columns namespace defines RowT but no ChangeT, so
// the accessors of TARSIN_DEFINE_COLUMN_ would not compile there. Both change pointers are null
// instead, and calling one is undefined behaviour. Such a table also passes nullptr as its change
// set name, so generic code can test TableInfo::hasChangeSet() once rather than each column's
// pointers. Everything that works on row records is unaffected, because the row getter, row setter
// and field address are still filled in. The key columns are not marked here;
// TARSIN_DEFINE_KEYED_TABLE passes their SQL names separately to makeTableInfo.
#define TARSIN_DEFINE_KEYED_COLUMN_(tT_, tF_, tS_, tD_, tC_, tK_)                                  \
    TARSIN_COLUMN_INFO_(tT_, tF_, tS_, tD_, tC_, tK_, nullptr, nullptr)

// Ignores its arguments and adds one per column, so TARSIN_COMMON_COLUMNS alone expands to 0 +1 +1
// +1 +1 +1, which is 5. The sum is a constant expression and therefore can size the descriptor
// array. Pass the same column list to the declaring and the defining macro of a table: a longer
// list in the definition fails to compile with too many initializers, but a shorter one compiles
// and leaves zeroed descriptors, with null names and accessors, at the end. The comma that closes
// each ColumnInfo is harmless after the last entry, as a braced list allows it.
#define TARSIN_COUNT_COLUMN_(tT_, tF_, tS_, tD_, tC_, tK_) +1

// Row record members shared by every table.
#define TARSIN_ROW_MEMBERS_(tTable_, tRow_)                                                        \
    using Table = tTable_;                                                                         \
    nlohmann::ordered_json toJson() const;                                                         \
    QString toString() const;                                                                      \
    unsigned hashCode() const;                                                                     \
    ColumnMap toColumns() const;                                                                   \
    friend bool operator==(const tRow_ &, const tRow_ &) = default;

// Declares the row record, the change set and the table type of a table with a change set.
#define TARSIN_DECLARE_TABLE(tTable_, tRow_, tChange_, tSqlName_, tColumns_)                       \
    struct tTable_;                                                                                \
    struct tRow_                                                                                   \
    {                                                                                              \
        tColumns_(TARSIN_ROW_FIELD_) TARSIN_ROW_MEMBERS_(tTable_, tRow_)                           \
    };                                                                                             \
    struct tChange_                                                                                \
    {                                                                                              \
        tColumns_(TARSIN_CHANGE_FIELD_) using Table = tTable_;                                     \
        ColumnMap toColumns(bool nullToAbsent = false) const;                                      \
        QString toString() const;                                                                  \
        tChange_ copyWith(const tChange_ &replacements) const;                                     \
        friend bool operator==(const tChange_ &, const tChange_ &) = default;                      \
    };                                                                                             \
    struct tTable_                                                                                 \
    {                                                                                              \
        using Row = tRow_;                                                                         \
        using ChangeSet = tChange_;                                                                \
        static constexpr const char *tableName = tSqlName_;                                        \
        static constexpr int columnCount = 0 tColumns_(TARSIN_COUNT_COLUMN_);                      \
        static const TableInfo &info();                                                            \
        static tRow_ map(const SqlRow &row, const std::optional<QString> &prefix = std::nullopt);  \
    };

// The same for the two counter tables, which have a composite key and no change set.
#define TARSIN_DECLARE_KEYED_TABLE(tTable_, tRow_, tSqlName_, tColumns_)                           \
    struct tTable_;                                                                                \
    struct tRow_                                                                                   \
    {                                                                                              \
        tColumns_(TARSIN_ROW_FIELD_) TARSIN_ROW_MEMBERS_(tTable_, tRow_)                           \
    };                                                                                             \
    struct tTable_                                                                                 \
    {                                                                                              \
        using Row = tRow_;                                                                         \
        static constexpr const char *tableName = tSqlName_;                                        \
        static constexpr int columnCount = 0 tColumns_(TARSIN_COUNT_COLUMN_);                      \
        static const TableInfo &info();                                                            \
        static tRow_ map(const SqlRow &row, const std::optional<QString> &prefix = std::nullopt);  \
    };

// The reader and the record operations, the same for every table.
#define TARSIN_DEFINE_ROW_(tTable_, tRow_)                                                         \
    tRow_ tTable_::map(const SqlRow &row, const std::optional<QString> &prefix)                    \
    {                                                                                              \
        tRow_ record;                                                                              \
        readRecord(info(), row, prefix, &record);                                                  \
        return record;                                                                             \
    }                                                                                              \
    nlohmann::ordered_json tRow_::toJson() const                                                   \
    {                                                                                              \
        return recordToJson(tTable_::info(), this);                                                \
    }                                                                                              \
    QString tRow_::toString() const                                                                \
    {                                                                                              \
        return recordToText(tTable_::info(), this);                                                \
    }                                                                                              \
    unsigned tRow_::hashCode() const                                                               \
    {                                                                                              \
        return recordHash(tTable_::info(), this);                                                  \
    }                                                                                              \
    ColumnMap tRow_::toColumns() const                                                             \
    {                                                                                              \
        return recordColumns(tTable_::info(), this);                                               \
    }

// Defines (in exactly one .cpp per table) what the declarations above promise.
#define TARSIN_DEFINE_TABLE(tTable_, tRow_, tChange_, tColumns_)                                   \
    namespace columns_##tTable_                                                                    \
    {                                                                                              \
        using RowT = tRow_;                                                                        \
        using ChangeT = tChange_;                                                                  \
        const std::array<ColumnInfo, tTable_::columnCount> list{                                   \
            {tColumns_(TARSIN_DEFINE_COLUMN_)}};                                                   \
    }                                                                                              \
    const TableInfo &tTable_::info()                                                               \
    {                                                                                              \
        static const TableInfo table =                                                             \
            makeTableInfo(tTable_::tableName, #tRow_, #tChange_, columns_##tTable_::list, {});     \
        return table;                                                                              \
    }                                                                                              \
    tRow_ tTable_::map(const SqlRow &row, const std::optional<QString> &prefix)                    \
    {                                                                                              \
        tRow_ record;                                                                              \
        readRecord(info(), row, prefix, &record);                                                  \
        return record;                                                                             \
    }                                                                                              \
    nlohmann::ordered_json tRow_::toJson() const                                                   \
    {                                                                                              \
        return recordToJson(tTable_::info(), this);                                                \
    }                                                                                              \
    QString tRow_::toString() const                                                                \
    {                                                                                              \
        return recordToText(tTable_::info(), this);                                                \
    }                                                                                              \
    unsigned tRow_::hashCode() const                                                               \
    {                                                                                              \
        return recordHash(tTable_::info(), this);                                                  \
    }                                                                                              \
    ColumnMap tRow_::toColumns() const                                                             \
    {                                                                                              \
        return recordColumns(tTable_::info(), this);                                               \
    }                                                                                              \
    ColumnMap tChange_::toColumns(bool) const                                                      \
    {                                                                                              \
        return changeSetColumns(tTable_::info(), this);                                            \
    }                                                                                              \
    QString tChange_::toString() const                                                             \
    {                                                                                              \
        return changeSetToText(tTable_::info(), toColumns());                                      \
    }                                                                                              \
    tChange_ tChange_::copyWith(const tChange_ &replacements) const                                \
    {                                                                                              \
        tChange_ copy = *this;                                                                     \
        mergeChangeSet(tTable_::info(), &copy, &replacements);                                     \
        return copy;                                                                               \
    }

// The trailing arguments are the key columns' SQL names.
#define TARSIN_DEFINE_KEYED_TABLE(tTable_, tRow_, tColumns_, ...)                                  \
    namespace columns_##tTable_                                                                    \
    {                                                                                              \
        using RowT = tRow_;                                                                        \
        const std::array<ColumnInfo, tTable_::columnCount> list{                                   \
            {tColumns_(TARSIN_DEFINE_KEYED_COLUMN_)}};                                             \
    }                                                                                              \
    const TableInfo &tTable_::info()                                                               \
    {                                                                                              \
        static const TableInfo table = makeTableInfo(tTable_::tableName, #tRow_, nullptr,          \
                                                     columns_##tTable_::list, {__VA_ARGS__});      \
        return table;                                                                              \
    }                                                                                              \
    TARSIN_DEFINE_ROW_(tTable_, tRow_)

} // namespace tarsin
