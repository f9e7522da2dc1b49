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

// Writable by a user but the owner: by its group or by everyone.
bool writableByOthers(const struct stat &info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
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
    if (writableByOthers(file))
        return path + QStringLiteral(" can be changed by other users");
    // Every folder up to the root: one that another user can write could have the whole
    // branch below it swapped after the check.
    QString folder = QFileInfo(path).absolutePath();
    for (bool own = true;; own = false) {
        struct stat dir
        {
        };
        if (lstat(QFile::encodeName(folder).constData(), &dir) != 0 || !S_ISDIR(dir.st_mode))
            return QStringLiteral("there is no folder at ") + folder;
        if (!ownedByRootOrUs(dir))
            return folder + QStringLiteral(" belongs to another user");
        // Above the library's own folder a sticky one (as /tmp) is safe: others cannot rename
        // or remove what they do not own, and the folder below is checked to be ours.
        const bool sticky = (dir.st_mode & S_ISVTX) != 0;
        if (writableByOthers(dir) && (own || !sticky))
            return folder + QStringLiteral(" can be changed by other users");
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return std::nullopt;
        folder = parent;
    }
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
