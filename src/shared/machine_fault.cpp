/*
 * Sorts disk and folder failures into a few faults and words the user's message for each. A fault
 * comes either from an errno value or from a look at the folder itself. The exception builds its
 * full text on construction and keeps the fault beside it, so a catcher can branch without parsing
 * words.
 */
#include "shared/machine_fault.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

namespace tarsin {

MachineFaultError::MachineFaultError(MachineFault fault, const QString &folder, FaultMoment moment)
    : UserFacingError(machineFaultMessage(fault, folder, moment))
    , m_fault(fault)
{
}

QString machineFaultMessage(MachineFault fault, const QString &folder, FaultMoment moment)
{
    // Only the disk-full and read-only texts use this ending; a missing folder or book asks for a
    // restart even when saving.
    const QString again = moment == FaultMoment::Saving ? QStringLiteral("save again")
                                                        : QStringLiteral("start Tarsin again");
    const QString shown = QDir::toNativeSeparators(folder);
    switch (fault) {
    case MachineFault::DiskFull:
        return QStringLiteral("The disk is full: free some space and ") + again + QLatin1Char('.');
    case MachineFault::ReadOnlyFolder:
        return QStringLiteral("The folder ") + shown +
               QStringLiteral(" is read-only: make it writable and ") + again + QLatin1Char('.');
    case MachineFault::MissingFolder:
        return QStringLiteral("The folder ") + shown +
               QStringLiteral(" is missing: reconnect the drive that holds it or put it back, "
                              "then start Tarsin again.");
    case MachineFault::MissingBook:
        return QStringLiteral("The books are missing from the folder ") + shown +
               QStringLiteral(": put tarsin.sqlite back (or restore a backup), then start Tarsin "
                              "again.");
    }
    return {};
}

std::optional<MachineFault> machineFaultOfErrno(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return MachineFault::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return MachineFault::ReadOnlyFolder;
    // ENOENT does not tell a lost file from a lost folder, so MissingBook never comes from here.
    case ENOENT:
        return MachineFault::MissingFolder;
    default:
        return std::nullopt;
    }
}

std::optional<MachineFault> folderFault(const QString &folder)
{
    const QFileInfo info(folder);
    // This test must come first: a missing path is not writable either and would be reported as
    // read-only. A plain file at the path also counts as missing.
    if (!info.isDir())
        return MachineFault::MissingFolder;
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.isReadOnly())
        return MachineFault::ReadOnlyFolder;
    if (!info.isWritable())
        return MachineFault::ReadOnlyFolder;
    // Only exactly zero counts as full, so a nearly full disk passes and a later write can still
    // fail.
    if (storage.isValid() && storage.bytesAvailable() == 0)
        return MachineFault::DiskFull;
    return std::nullopt;
}

} // namespace tarsin
