#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// Where the sync client core is loaded from: installed with the program, at a path fixed
// relative to the program's own file (the package's library folder), so that nothing from
// the build machine or the environment decides what is loaded.
QString syncCoreLibraryPath();

// Tests load the core from the packages folder instead. Never set by the program.
void setSyncCoreLibraryOverride(std::optional<QString> path);

} // namespace tarsin
