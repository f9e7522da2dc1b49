#pragma once

#include "shared/machine_fault.h"

#include <QString>

#include <optional>

namespace tarsin {

class DatabaseError;

// The machine fault behind a failure SQLite reported on the book in `folder`: its full-disk
// code, the system error it saw, or for a failure to open, write or lock a file, what the
// folder itself shows. Nothing when the failure is not the machine's.
std::optional<MachineFault> machineFaultOf(const DatabaseError &error, const QString &folder);

} // namespace tarsin
