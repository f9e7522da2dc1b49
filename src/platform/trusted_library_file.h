#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// Whether a library may be loaded into the program from this path: it must be a regular file
// (not a link, a folder or a device) owned by root or by the user running the program, that
// neither its group nor any other user can write, in a folder that they cannot write either,
// and every folder above it up to the root owned by root or the user and not writable by
// others unless sticky (else the file could be swapped after the check). None when it may;
// else the reason, for the user.
std::optional<QString> untrustedLibraryReason(const QString &path);

} // namespace tarsin
