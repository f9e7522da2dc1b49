#pragma once

#include <QString>

namespace tarsin {

// The short name of the operating system this build runs on: "windows", "macos" or "linux",
// written beside records so a shop can tell which of its machines made them.
QString platformName();

} // namespace tarsin
