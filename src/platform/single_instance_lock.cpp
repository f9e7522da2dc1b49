#include "platform/single_instance_lock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tarsin {

bool decideSingleInstance(NamedLockOutcome outcome, const std::optional<QString> &lockFileText,
                          qint64 ownProcessId)
{
    switch (outcome) {
    case NamedLockOutcome::Failed:
    case NamedLockOutcome::Created:
        return true;
    case NamedLockOutcome::AlreadyExisted:
        break;
    }
    if (!lockFileText)
        return false;
    const QString text = lockFileText->trimmed();
    bool ok = false;
    const qint64 owner = text.toLongLong(&ok);
    // Only plain decimal digits count: "+12" or "0x1F" are not an id.
    if (!ok || text.isEmpty() || !text.front().isDigit())
        return false;
    return owner == ownProcessId;
}

SingleInstanceLock::SingleInstanceLock(QString folder)
    : m_folder(std::move(folder))
    , m_path(QDir(m_folder).filePath(QLatin1StringView(fileName)))
{
}

SingleInstanceLock::~SingleInstanceLock()
{
#ifndef Q_OS_WIN
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

NamedLockOutcome SingleInstanceLock::lockNamed()
{
#ifdef Q_OS_WIN
    // Named after this user's folder: "Global\TarsinSingleInstance" alone would be shared by
    // every account of the computer, while the lock file is the user's own.
    const QByteArray user = QCryptographicHash::hash(QDir::cleanPath(m_folder).toLower().toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(16);
    const QString name =
        QStringLiteral("Global\\TarsinSingleInstance-") + QString::fromLatin1(user);
    HANDLE handle = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    const DWORD error = GetLastError();
    if (!handle)
        return NamedLockOutcome::Failed;
    m_mutex = handle;
    return error == ERROR_ALREADY_EXISTS ? NamedLockOutcome::AlreadyExisted
                                         : NamedLockOutcome::Created;
#else
    if (!QDir().mkpath(m_folder))
        return NamedLockOutcome::Failed;
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return NamedLockOutcome::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return NamedLockOutcome::Created;
    }
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? NamedLockOutcome::AlreadyExisted : NamedLockOutcome::Failed;
#endif
}

std::optional<QString> SingleInstanceLock::readLockFile() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

void SingleInstanceLock::writeLockFile(qint64 processId) const
{
    // Rewritten in place: the flock belongs to this very file. Not synced to the disk: only a
    // process that meets the lock held reads it, from the same page cache, and after a crash
    // the lock is free and the text is not read.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    const QByteArray text = QByteArray::number(processId);
    file.resize(0);
    file.write(text);
}

bool SingleInstanceLock::acquire()
{
    try {
        const NamedLockOutcome outcome = lockNamed();
        if (outcome == NamedLockOutcome::Failed)
            return true;
        const qint64 self = QCoreApplication::applicationPid();
        const std::optional<QString> text =
            outcome == NamedLockOutcome::AlreadyExisted ? readLockFile() : std::nullopt;
        const bool owner = decideSingleInstance(outcome, text, self);
        if (owner)
            writeLockFile(self);
        return owner;
    } catch (...) {
        return true;
    }
}

} // namespace tarsin
