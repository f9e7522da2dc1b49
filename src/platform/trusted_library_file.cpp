#include "platform/trusted_library_file.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarsin {

#ifndef Q_OS_WIN

namespace {

bool ownedByRootOrUs(const struct stat &info)
{
    return info.st_uid == 0 || info.st_uid == geteuid();
}

} // namespace

std::optional<QString> untrustedLibraryReason(const QString &path)
{
    struct stat file
    {
    };
    if (lstat(QFile::encodeName(path).constData(), &file) != 0)
        return QStringLiteral("there is no file at ") + path;
    if (!S_ISREG(file.st_mode))
        return path + QStringLiteral(" is not a regular file");
    if (!ownedByRootOrUs(file))
        return path + QStringLiteral(" belongs to another user");
    if ((file.st_mode & S_IWOTH) != 0)
        return path + QStringLiteral(" can be changed by other users");
    const QString folder = QFileInfo(path).absolutePath();
    struct stat dir
    {
    };
    if (stat(QFile::encodeName(folder).constData(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        return QStringLiteral("there is no folder at ") + folder;
    if (!ownedByRootOrUs(dir))
        return folder + QStringLiteral(" belongs to another user");
    if ((dir.st_mode & S_IWOTH) != 0)
        return folder + QStringLiteral(" can be changed by other users");
    return std::nullopt;
}

#else

// Windows keeps the program's folder writable by administrators only; a file is what counts.
std::optional<QString> untrustedLibraryReason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("there is no file at ") + path;
    if (!info.isFile() || info.isSymLink())
        return path + QStringLiteral(" is not a regular file");
    return std::nullopt;
}

#endif

} // namespace tarsin
