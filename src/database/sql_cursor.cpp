/*
 * Runs a single read-only SQLite statement and lets a callback read each row in place. forEachRow
 * prepares the statement, refuses one that writes, binds the arguments and steps it, while the
 * unique_ptr finalizes it on every way out, exceptions included. SqlCursor reads columns straight
 * from the statement, and SqlTextPool lets repeated texts share one QString.
 */
#include "database/sql_cursor.h"

#include "database/connection.h"
#include "database/database_error.h"

#include <sqlite3.h>

#include <memory>

namespace tarsin {

namespace {

struct Finalize
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using StatementSqlCursor = std::unique_ptr<sqlite3_stmt, Finalize>;

// Reads the error state of the connection, so call it before any other SQLite call on db. The
// exception is built before unwinding finalizes the statement.
[[noreturn]] void failSqlCursor(sqlite3 *db, const QString &sql)
{
    throw DatabaseError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)), sql,
                        sqlite3_system_errno(db));
}

void bindAll(sqlite3 *db, sqlite3_stmt *statement, const SqlArgs &args, const QString &sql)
{
    // SQLite counts placeholders from 1, though it counts result columns from 0. An argument too
    // many fails with a range error; a placeholder left without one reads as NULL.
    int index = 1;
    for (const SqlArg &arg : args) {
        const SqlValue &v = arg.value();
        int rc = SQLITE_OK;
        if (const auto *i = std::get_if<std::int64_t>(&v)) {
            rc = sqlite3_bind_int64(statement, index, *i);
        } else if (const auto *d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(statement, index, *d);
        } else if (const auto *s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must, as utf8 is gone at the
            // end of this branch.
            rc = sqlite3_bind_text64(statement, index, utf8.constData(),
                                     static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        } else if (const auto *b = std::get_if<QByteArray>(&v)) {
            rc = sqlite3_bind_blob64(statement, index, b->constData(),
                                     static_cast<sqlite3_uint64>(b->size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(statement, index);
        }
        if (rc != SQLITE_OK)
            failSqlCursor(db, sql);
        ++index;
    }
}

} // namespace

bool SqlCursor::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t SqlCursor::intAt(int column) const
{
    return static_cast<std::int64_t>(sqlite3_column_int64(m_statement, column));
}

std::optional<std::int64_t> SqlCursor::optIntAt(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return intAt(column);
}

QString SqlCursor::textAt(int column) const
{
    // Fetch the text before its size: this call may convert the value to UTF-8, and
    // sqlite3_column_bytes then gives the length of the converted text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!text)
        return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
}

std::optional<QString> SqlCursor::optTextAt(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return textAt(column);
}

QString SqlCursor::textAt(int column, SqlTextPool &pool) const
{
    // NULL is settled before the pool, because utf8At gives an empty view for NULL and for empty
    // text alike.
    if (isNull(column))
        return {};
    return pool.text(utf8At(column));
}

std::optional<QString> SqlCursor::optTextAt(int column, SqlTextPool &pool) const
{
    if (isNull(column))
        return std::nullopt;
    return pool.text(utf8At(column));
}

QString SqlTextPool::text(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return QString(QLatin1StringView(""));
    const std::string_view key(utf8.data(), std::size_t(utf8.size()));
    if (const auto it = m_texts.find(key); it != m_texts.end())
        return it->second;
    QString value = QString::fromUtf8(utf8);
    // Nothing is evicted. With the default limit the 8192nd distinct text is still stored, while
    // the 8193rd gets a new string each time it is read.
    if (qsizetype(m_texts.size()) < m_limit)
        m_texts.emplace(std::string(key), value);
    return value;
}

QByteArrayView SqlCursor::utf8At(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return {text, text ? sqlite3_column_bytes(m_statement, column) : 0};
}

void forEachRow(Connection &connection, const QString &sql, const SqlArgs &args,
                const std::function<void(const SqlCursor &)> &row)
{
    sqlite3 *db = connection.handle();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &prepared, nullptr) != SQLITE_OK)
        failSqlCursor(db, sql);
    const StatementSqlCursor statement(prepared);
    // Writes go through the connection's own statements, which report what they change.
    if (!sqlite3_stmt_readonly(prepared))
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("not a read-only statement"), sql);
    bindAll(db, prepared, args, sql);
    // One cursor serves all rows, since it holds only the statement pointer and each step moves it
    // on.
    const SqlCursor cursor(prepared);
    int rc;
    while ((rc = sqlite3_step(prepared)) == SQLITE_ROW)
        row(cursor);
    // Earlier rows have already reached the callback when a later step fails, so a caller adding
    // up figures must drop its partial result.
    if (rc != SQLITE_DONE)
        failSqlCursor(db, sql);
}

} // namespace tarsin
