#include "database/machine_fault_of.h"

#include "database/database_error.h"

#include <sqlite3.h>

namespace tarsin {

std::optional<MachineFault> machineFaultOf(const DatabaseError &error, const QString &folder)
{
    if (error.primaryCode() == SQLITE_FULL)
        return MachineFault::DiskFull;
    const int primary = error.primaryCode();
    const bool isFileFailure =
        primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY;
    if (!isFileFailure)
        return std::nullopt;
    if (const auto fault = machineFaultOfErrno(error.systemErrno())) {
        // A missing file inside a folder that is there is not a missing folder.
        if (*fault != MachineFault::MissingFolder)
            return fault;
    }
    if (const auto fault = folderFault(folder))
        return fault;
    // The book was moved or deleted under the open connection.
    if (error.extendedCode() == SQLITE_READONLY_DBMOVED)
        return MachineFault::MissingFolder;
    return std::nullopt;
}

} // namespace tarsin
