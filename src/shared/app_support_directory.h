#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// The program's application-support folder, created with its missing parents when absent.
// Throws "Unable to get application support directory" when the platform has none.
QString ensureAppSupportDirectory();

// Tests point the folder elsewhere; std::nullopt restores the platform's folder.
void setAppSupportDirectoryOverride(const std::optional<QString> &path);

} // namespace tarsin
