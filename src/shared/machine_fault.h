#pragma once

#include "shared/user_facing_error.h"

#include <QString>

#include <optional>

namespace tarsin {

// A failure of the machine rather than of the shop's data: the disk is full, the folder cannot
// be written, or it (or the book in it) is gone. Each has its own words, so the user knows what
// to mend and that nothing typed was taken.
enum class MachineFault { DiskFull, ReadOnlyFolder, MissingFolder, MissingBook };

// When the fault happened: saving (the user saves again) or opening the books (the user
// starts the program again).
enum class FaultMoment { Saving, Opening };

class MachineFaultError final : public UserFacingError
{
public:
    MachineFaultError(MachineFault fault, const QString &folder, FaultMoment moment);
    MachineFault fault() const { return m_fault; }

private:
    MachineFault m_fault;
};

QString machineFaultMessage(MachineFault fault, const QString &folder, FaultMoment moment);

// The fault an errno value names (ENOSPC, EDQUOT, EROFS, EACCES, EPERM, ENOENT), if any.
std::optional<MachineFault> machineFaultOfErrno(int errorNumber);

// What is wrong with `folder` as a place to write, judged from the folder itself: missing,
// read-only (or on a read-only disk), or on a disk with no free block; nothing when none of
// these holds.
std::optional<MachineFault> folderFault(const QString &folder);

} // namespace tarsin
