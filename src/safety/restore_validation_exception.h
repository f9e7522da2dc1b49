#pragma once

#include "shared/user_facing_error.h"

namespace tarsin {

// Why a file offered for a restore was refused.
enum class RestoreRejection {
    notSqlite,
    corrupt,
    tooNew,
    notTarsin,
    incomplete,       // a table or column of the program's books is missing
    unopenable,       // the opening sequence (with its upgrade steps) failed on it
    noSpace,          // unpacking it would not fit in the free space
    oversized,        // an entry unpacks to far more than its packed size allows
    duplicateEntry,   // an entry name comes twice
    nameTooLong,      // a photo name the file system cannot hold
    unsafeName,       // an entry name that would leave its folder
    noDatabaseEntry,  // an archive without "db.sqlite"
    notDatabaseEntry, // a "db.sqlite" entry that is no SQLite file
    damagedArchive,   // the archive's own bytes are wrong (a checksum, a cut)
    encrypted,        // an entry needs a password
    foreignSchema,    // a table or index of the program's was redefined by another program
    unreadableLog,    // a log beside the database that cannot be taken in with it
};

QString restoreRejectionName(RestoreRejection reason);

// A file refused before anything was staged; message() is the sentence the user sees.
class RestoreValidationException final : public UserFacingError
{
public:
    // `detail` fills the sentence of the reasons that name what is wrong.
    explicit RestoreValidationException(RestoreRejection reason, const QString &detail = {});

    RestoreRejection reason() const { return m_reason; }
    QString toString() const;

private:
    RestoreRejection m_reason;
};

} // namespace tarsin
