#include "platform/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#endif

namespace tarsin {

namespace {

QMutex hookMutexFileOps;

FileOpFaultHook &faultHook()
{
    static FileOpFaultHook hook;
    return hook;
}

bool shouldFail(FileOp op, const QString &path)
{
    FileOpFaultHook hook;
    {
        QMutexLocker lock(&hookMutexFileOps);
        hook = faultHook();
    }
    // Called outside the lock so a hook may itself use these operations.
    return hook && hook(op, path);
}

} // namespace

void setFileOpFaultHook(FileOpFaultHook hook)
{
    QMutexLocker lock(&hookMutexFileOps);
    faultHook() = std::move(hook);
}

namespace fileOps {

bool rename(const QString &from, const QString &to)
{
    if (shouldFail(FileOp::Rename, from))
        return false;
    // QFile::rename would fall back to copying; a move must stay a move.
    return QDir().rename(from, to);
}

bool replace(const QString &from, const QString &to)
{
    if (shouldFail(FileOp::Rename, from))
        return false;
#ifdef Q_OS_WIN
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    return MoveFileExW(reinterpret_cast<const wchar_t *>(source.utf16()),
                       reinterpret_cast<const wchar_t *>(target.utf16()),
                       MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

bool copy(const QString &from, const QString &to)
{
    if (shouldFail(FileOp::Copy, from))
        return false;
    return QFile::copy(from, to);
}

bool remove(const QString &path)
{
    if (shouldFail(FileOp::Remove, path))
        return false;
    return QFile::remove(path);
}

bool removeRecursively(const QString &path)
{
    if (shouldFail(FileOp::RemoveRecursively, path))
        return false;
    const QFileInfo info(path);
    // QDir would empty a linked folder's target before failing to remove the link itself.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    return QDir(path).removeRecursively();
}

} // namespace fileOps

} // namespace tarsin
