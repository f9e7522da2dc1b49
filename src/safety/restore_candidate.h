#pragma once

#include <QString>

namespace tarsin {

// Makes a scratch copy of a restore's database into a book the next start can open, or
// throws RestoreValidationException saying why it cannot be one. The copy is checked
// read-only (integrity, version, company_profile), stripped of triggers and views, opened
// through the program's own opening sequence with its upgrade steps, compared with the
// program's schema table by table and column by column, and stripped of tables and indexes
// that are not the program's. It is left closed, with no side files.
void prepareRestoreCandidate(const QString &scratchFile);

// The first 16 bytes of every SQLite database file.
bool hasSqliteHeader(const QByteArray &head);

} // namespace tarsin
