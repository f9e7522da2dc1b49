#pragma once

#include <QStringList>

#include <span>

namespace tarsin {

class Connection;

// An index that no table description lists: a read of one party, account or item that its
// query alone cannot keep from reading the whole shop. docs/indexes.md names the benchmark
// behind each.
struct PerfIndex
{
    const char *name;
    const char *statement; // CREATE INDEX IF NOT EXISTS ...
};

std::span<const PerfIndex> perfIndexes();

// Creates the missing ones, and makes again one whose stored definition differs. The opening
// runs it after the schema hooks every time, so a new file, an upgraded one and one that
// already had the current version all end with the same ones.
void createPerfIndexes(Connection &connection);

// Drops those on these tables, for a write so large that building each index once at its end
// (createPerfIndexes) costs less than keeping it row by row. The opening makes them again too.
void dropPerfIndexesOn(Connection &connection, const QStringList &tables);

} // namespace tarsin
