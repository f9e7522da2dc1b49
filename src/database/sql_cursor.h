#pragma once

#include "database/sql_arg.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3_stmt;

namespace tarsin {

class Connection;

// Texts that repeat from row to row (units, HSN codes, party names, bill kinds), each distinct
// value read into one shared QString, so a long read allocates per distinct text rather than
// per row. Keeps at most `limit` values; past that, texts are read as they come.
class SqlTextPool final
{
public:
    static constexpr qsizetype kLimit = 8192;

    explicit SqlTextPool(qsizetype limit = kLimit)
        : m_limit(limit)
    {
    }

    QString text(QByteArrayView utf8);

private:
    // Looked up by the row's own bytes, with no key built; std::hash is cheaper here than
    // Qt's hash of a QByteArray.
    struct BytesHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const noexcept
        {
            return std::hash<std::string_view>{}(bytes);
        }
    };
    qsizetype m_limit;
    std::unordered_map<std::string, QString, BytesHash, std::equal_to<>> m_texts;
};

// The current row of a statement stepped by forEachRow or Connection::eachRow, read in place by
// column position: no row of variants is built, so a long report reads each value once, straight
// into its own figures or cells. Valid only inside the callback that receives it.
class SqlCursor final
{
public:
    explicit SqlCursor(sqlite3_stmt *statement)
        : m_statement(statement)
    {
    }

    bool isNull(int column) const;
    // NULL gives 0; a text or real column is converted as SQLite converts it.
    std::int64_t intAt(int column) const;
    std::optional<std::int64_t> optIntAt(int column) const;
    // NULL gives the null QString.
    QString textAt(int column) const;
    std::optional<QString> optTextAt(int column) const;
    // The same, shared through the pool with every equal text read before.
    QString textAt(int column, SqlTextPool &pool) const;
    std::optional<QString> optTextAt(int column, SqlTextPool &pool) const;
    // The text's own bytes, for comparing a stored code without building a string; valid
    // until the cursor moves on.
    QByteArrayView utf8At(int column) const;

private:
    sqlite3_stmt *m_statement;
};

// Runs one read-only statement on the connection and hands each row to `row` as it is
// stepped, for reads too long to hold as rows (reports, export files). The statement is
// prepared for this call alone and is not seen by live queries' read tracking, so it is for
// one-off reads, never inside a watched query; a statement that would write is refused.
// Failures are DatabaseErrors; an exception from `row` ends the statement and goes on.
void forEachRow(Connection &connection, const QString &sql, const SqlArgs &args,
                const std::function<void(const SqlCursor &)> &row);

} // namespace tarsin
