#pragma once

#include "database/sql_arg.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

namespace tarsin {
class Connection;
}

namespace tarsin::test {

// Writes a database file as a release of an older schema version left it, from the history
// of the schema: a table or column that step N brought is absent below version N, columns
// added to an existing table stand after the others with the declaration their step used,
// and version 1 holds the five core tables. Indexes are those whose group had run by then;
// no rows are seeded, so each test writes only the rows it needs.
class OldSchemaBuilder final
{
public:
    explicit OldSchemaBuilder(int version);

    int version() const { return m_version; }
    bool hasTable(const QString &table) const;
    bool hasColumn(const QString &table, const QString &column) const;

    // Creates the file at `path` (which must not exist), stores the version and hands a
    // connection to `fill` for the test's own rows.
    void write(const QString &path, const std::function<void(Connection &)> &fill = {}) const;

    // The step that brought a table (1 for the core tables), or 0 for an unknown table.
    static int tableStep(const QString &table);

private:
    int m_version;
};

// Inserts one row naming only the given columns. NOT NULL columns without a default that the
// file's table has are given 0 or empty text (uuid a new uuid); returns the new rowid.
std::int64_t insertFixtureRow(Connection &connection, const QString &table,
                              std::initializer_list<std::pair<const char *, SqlArg>> values);

} // namespace tarsin::test
