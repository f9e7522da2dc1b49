/*
 * Writes bytes to a temporary file and gives it the final name only when complete, so a reader of
 * that name sees the old content or the new, not a part. On Unix the folder is checked first, then
 * the file is created, written, flushed, closed and renamed, and a failure after creation removes
 * the temporary file. Elsewhere QSaveFile does the swap. Failures leave as a FileOperationError.
 */
#include "platform/private_file.h"

#include "platform/file_ops.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarsin {

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw FileOperationError(what);
}

#ifdef Q_OS_UNIX
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void ensurePrivateFolder(const QByteArray &path)
{
    // mkdir makes only the last level, so the parent must exist; a folder already there goes on to
    // the checks below.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("Could not create the folder ") + QString::fromLocal8Bit(path) +
             QStringLiteral(": ") + systemError());
    struct stat info;
    // lstat looks at the link itself, so a link to a folder fails the S_ISDIR test.
    if (::lstat(path.constData(), &info) != 0)
        fail(QStringLiteral("Could not read the folder ") + QString::fromLocal8Bit(path) +
             QStringLiteral(": ") + systemError());
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        fail(QStringLiteral("The folder ") + QString::fromLocal8Bit(path) +
             QStringLiteral(" is not a private folder of this user."));
    // A folder that already existed with mode 0755, say, is tightened to 0700 here.
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        fail(QStringLiteral("Could not make the folder private: ") + systemError());
}
#endif

} // namespace

QString writePrivateFile(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    const QString target = QDir(folder).filePath(fileName);
#ifdef Q_OS_UNIX
    const QByteArray folderPath = QFile::encodeName(QDir::cleanPath(folder));
    ensurePrivateFolder(folderPath);
    const QByteArray temporary = QFile::encodeName(target) + ".tmp-" +
                                 QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    // O_EXCL fails when the name is taken, so the bytes never go into a file that was already
    // there.
    const int fd =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(QStringLiteral("Could not write ") + target + QStringLiteral(": ") + systemError());
    qsizetype written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked: if 6 of 10 go out, the next round starts at
        // offset 6 with 4 left.
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Read before close and unlink, which can overwrite errno.
            const QString reason = systemError();
            ::close(fd);
            ::unlink(temporary.constData());
            fail(QStringLiteral("Could not write ") + target + QStringLiteral(": ") + reason);
        }
        written += n;
    }
    // Flushed before the rename, so that the name does not come to point at data not yet on disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const QString reason = systemError();
        ::unlink(temporary.constData());
        fail(QStringLiteral("Could not write ") + target + QStringLiteral(": ") + reason);
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = systemError();
        ::unlink(temporary.constData());
        fail(QStringLiteral("Could not write ") + target + QStringLiteral(": ") + reason);
    }
#else
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Could not create the folder ") + folder);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("Could not write ") + target + QStringLiteral(": ") +
             file.errorString());
#endif
    return target;
}

} // namespace tarsin
