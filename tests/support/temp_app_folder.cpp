/*
 * Keeps the application-support override on a folder inside m_dir for the lifetime of a
 * TempAppFolder.
 */
#include "support/temp_app_folder.h"

#include "shared/app_support_directory.h"

namespace tarsin::test {

TempAppFolder::TempAppFolder()
{
    setAppSupportDirectoryOverride(m_dir.filePath(QStringLiteral("app")));
}

TempAppFolder::~TempAppFolder()
{
    setAppSupportDirectoryOverride(std::nullopt);
}

} // namespace tarsin::test
