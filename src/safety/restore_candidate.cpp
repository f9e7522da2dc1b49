#include "safety/restore_candidate.h"

#include "database/app_database.h"
#include "database/connection.h"
#include "database/database_error.h"
#include "database/database_file_steps.h"
#include "safety/restore_validation_exception.h"
#include "safety/sqlite_candidate.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <functional>
#include <map>
#include <optional>

namespace tarsin {

namespace {

const QByteArray sqliteHeader("SQLite format 3\0", 16);

// Tables the program makes only when they are first needed (by sync).
const QSet<QString> tablesMadeLater = {QStringLiteral("sync_set_aside"),
                                       QStringLiteral("sync_purged_rows")};

struct SchemaShape
{
    std::map<QString, QSet<QString>> columns; // by table
    QSet<QString> indexes;
    std::map<QString, QString> sql;                    // of each table and index, by name
    std::map<QString, std::vector<QString>> indexesOf; // index names by table
};

QString quotedRestoreCandidate(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

std::vector<std::pair<QString, QString>> objectsOf(Connection &connection)
{
    std::vector<std::pair<QString, QString>> objects;
    for (const SqlRow &row : connection.query(QStringLiteral(
             "SELECT type, name FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
        objects.emplace_back(row.text("type"), row.text("name"));
    return objects;
}

QString sqlOf(Connection &connection, const QString &name)
{
    const std::optional<SqlRow> row = connection.queryOne(
        QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = ? AND sql IS NOT NULL"), {name});
    return row ? row->text("sql") : QString();
}

SchemaShape shapeOf(Connection &connection)
{
    SchemaShape shape;
    for (const SqlRow &row : connection.query(QStringLiteral(
             "SELECT name, tbl_name, sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT "
             "NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
        shape.sql[row.text("name")] = row.text("sql");
        shape.indexesOf[row.text("tbl_name")].push_back(row.text("name"));
    }
    for (const auto &[type, name] : objectsOf(connection)) {
        if (type == QStringLiteral("index")) {
            shape.indexes.insert(name);
        } else if (type == QStringLiteral("table")) {
            shape.sql[name] = sqlOf(connection, name);
            QSet<QString> &columns = shape.columns[name];
            for (const SqlRow &row :
                 connection.query(QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"), {name}))
                columns.insert(row.text("name"));
        }
    }
    return shape;
}

// The schema of a new book, made once per run through the same opening sequence.
const SchemaShape &programSchema()
{
    static const SchemaShape shape = [] {
        const std::unique_ptr<Connection> fresh = openBookFile(QStringLiteral(":memory:"));
        return shapeOf(*fresh);
    }();
    return shape;
}

// A copy of a WAL-mode file without its log reads the same in rollback mode, and then even a
// read-only open makes no "-wal" or "-shm" beside it.
void markRollbackJournal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    const QByteArray head = file.read(20);
    if (head.size() == 20 && head.startsWith(sqliteHeader) && head[18] == 2 && head[19] == 2) {
        file.seek(18);
        file.write(QByteArray("\x01\x01", 2));
    }
}

std::optional<RestoreRejection> firstLook(const QString &file)
{
    try {
        SqliteCandidate candidate(file);
        if (!candidate.integrityCheckPasses())
            return RestoreRejection::corrupt;
        const int version = candidate.userVersion();
        if (version > AppDatabase::schemaVersion)
            return RestoreRejection::tooNew;
        if (version < 1 || !candidate.hasTable(QStringLiteral("company_profile")))
            return RestoreRejection::notTarsin;
    } catch (const DatabaseError &) {
        return RestoreRejection::notSqlite;
    }
    return std::nullopt;
}

void dropObjects(Connection &connection,
                 const std::function<bool(const QString &type, const QString &name)> &drop)
{
    for (const auto &[type, name] : objectsOf(connection)) {
        if (!drop(type, name))
            continue;
        // Dropping a table drops its indexes and triggers with it.
        connection.execute(QStringLiteral("DROP ") + type.toUpper() +
                           QStringLiteral(" IF EXISTS ") + quotedRestoreCandidate(name));
    }
}

// Every table of a new book with every column, or RestoreValidationException naming the first
// one missing.
void requireProgramTables(Connection &connection, const SchemaShape &program)
{
    const SchemaShape found = shapeOf(connection);
    for (const auto &[table, columns] : program.columns) {
        const auto there = found.columns.find(table);
        if (there == found.columns.end())
            throw RestoreValidationException(RestoreRejection::incomplete,
                                             QStringLiteral("the table \u201c%1\u201d").arg(table));
        for (const QString &column : columns) {
            if (!there->second.contains(column))
                throw RestoreValidationException(
                    RestoreRejection::incomplete,
                    QStringLiteral("the column \u201c%1\u201d of \u201c%2\u201d")
                        .arg(column, table));
        }
    }
}

// The columns a copy of the table carries over: the stored ones (generated columns are made
// again), with the rowid when the table has no INTEGER PRIMARY KEY naming it.
QStringList copiedColumns(Connection &program, const QString &table)
{
    QStringList columns;
    int keys = 0;
    bool integerKey = false;
    for (const SqlRow &row : program.query(
             QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table})) {
        columns.append(quotedRestoreCandidate(row.text("name")));
        if (row.intValue("pk") > 0) {
            ++keys;
            integerKey =
                row.text("type").compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    }
    const bool withoutRowid =
        sqlOf(program, table).contains(QStringLiteral("WITHOUT ROWID"), Qt::CaseInsensitive);
    if (!withoutRowid && !(keys == 1 && integerKey))
        columns.prepend(QStringLiteral("rowid"));
    return columns;
}

// Copies the table's rows into the program's own definition of it, in place of the one the
// file carries; its indexes are made again from the program's. A row the program's
// constraints refuse fails the copy.
void rebuildTable(Connection &book, Connection &program, const SchemaShape &shape,
                  const QString &table)
{
    const QString old = table + QStringLiteral("__replaced_by_restore");
    const QStringList columns = copiedColumns(program, table);
    book.transaction([&] {
        const std::optional<SqlRow> sequence =
            book.queryOne(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = "
                                         "'sqlite_sequence'"))
                ? book.queryOne(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"),
                                {table})
                : std::nullopt;
        for (const SqlRow &row :
             book.query(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index' AND "
                                       "tbl_name = ? AND sql IS NOT NULL"),
                        {table}))
            book.execute(QStringLiteral("DROP INDEX ") + quotedRestoreCandidate(row.text("name")));
        book.execute(QStringLiteral("ALTER TABLE ") + quotedRestoreCandidate(table) +
                     QStringLiteral(" RENAME TO ") + quotedRestoreCandidate(old));
        book.execute(shape.sql.at(table));
        const QString list = columns.join(QStringLiteral(", "));
        book.execute(QStringLiteral("INSERT INTO ") + quotedRestoreCandidate(table) +
                     QStringLiteral(" (") + list + QStringLiteral(") SELECT ") + list +
                     QStringLiteral(" FROM ") + quotedRestoreCandidate(old));
        book.execute(QStringLiteral("DROP TABLE ") + quotedRestoreCandidate(old));
        // Numbers handed out before stay handed out.
        if (sequence &&
            book.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE "
                                        "name = ?"),
                         {sequence->intValue("seq"), table}) == 0)
            book.execute(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES (?, ?)"),
                         {table, sequence->intValue("seq")});
        const auto indexes = shape.indexesOf.find(table);
        if (indexes != shape.indexesOf.end()) {
            for (const QString &index : indexes->second)
                book.execute(shape.sql.at(index));
        }
    });
}

// Every table and index of the program's carries the program's own definition: one that
// another program changed (a CHECK of its own, a unique index on another column) would take
// the file's rules into the shop. Such a table is rebuilt from the program's definition and
// such an index made again; where the rows do not fit, the file is refused.
void conformToProgram(Connection &book, const SchemaShape &program)
{
    const std::unique_ptr<Connection> fresh = openBookFile(QStringLiteral(":memory:"));
    book.execute(QStringLiteral("PRAGMA legacy_alter_table=ON"));
    for (const auto &[table, columns] : program.columns) {
        if (sqlOf(book, table) == program.sql.at(table))
            continue;
        try {
            rebuildTable(book, *fresh, program, table);
        } catch (const DatabaseError &error) {
            throw RestoreValidationException(
                RestoreRejection::foreignSchema,
                QStringLiteral("the table \u201c%1\u201d: %2").arg(table, error.message()));
        }
    }
    for (const QString &index : program.indexes) {
        const QString found = sqlOf(book, index);
        if (found == program.sql.at(index))
            continue;
        try {
            book.transaction([&] {
                if (!found.isEmpty())
                    book.execute(QStringLiteral("DROP INDEX ") + quotedRestoreCandidate(index));
                book.execute(program.sql.at(index));
            });
        } catch (const DatabaseError &error) {
            throw RestoreValidationException(
                RestoreRejection::foreignSchema,
                QStringLiteral("the index \u201c%1\u201d: %2").arg(index, error.message()));
        }
    }
    book.execute(QStringLiteral("PRAGMA legacy_alter_table=OFF"));
}

// Everything after the first look; any failure of it means the book would not open.
void checkAndStrip(const QString &scratchFile)
{
    const SchemaShape &program = programSchema();
    // Code of another program must never run: triggers and views go before the upgrade
    // steps touch a row (the program's schema has neither).
    {
        Connection raw(scratchFile);
        dropObjects(raw, [](const QString &type, const QString &) {
            return type == QStringLiteral("trigger") || type == QStringLiteral("view");
        });
    }
    std::unique_ptr<Connection> book;
    try {
        book = openBookFile(scratchFile);
    } catch (const std::exception &error) {
        // Say what is missing when that is why it does not open.
        {
            Connection raw(scratchFile);
            requireProgramTables(raw, program);
        }
        throw RestoreValidationException(RestoreRejection::unopenable,
                                         QString::fromUtf8(error.what()));
    }
    requireProgramTables(*book, program);
    book->execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
    dropObjects(*book, [&program](const QString &type, const QString &name) {
        if (type == QStringLiteral("table"))
            return !program.columns.count(name) && !tablesMadeLater.contains(name);
        if (type == QStringLiteral("index"))
            return !program.indexes.contains(name);
        return true;
    });
    conformToProgram(*book, program);
    // Closing the last connection folds the log into the file and deletes the side files.
    book.reset();
}

} // namespace

bool hasSqliteHeader(const QByteArray &head)
{
    return head.startsWith(sqliteHeader);
}

void prepareRestoreCandidate(const QString &scratchFile)
{
    QFile in(scratchFile);
    if (!in.open(QIODevice::ReadOnly) || !hasSqliteHeader(in.read(16)))
        throw RestoreValidationException(RestoreRejection::notSqlite);
    in.close();
    markRollbackJournal(scratchFile);
    if (const std::optional<RestoreRejection> rejection = firstLook(scratchFile))
        throw RestoreValidationException(*rejection);
    try {
        checkAndStrip(scratchFile);
    } catch (const RestoreValidationException &) {
        throw;
    } catch (const std::exception &error) {
        throw RestoreValidationException(RestoreRejection::unopenable,
                                         QString::fromUtf8(error.what()));
    }
}

} // namespace tarsin
