#pragma once

#include <QString>

#include <optional>

namespace tarsin {

// The answer of the platform's named lock: made now, held by someone already, or not to be
// had at all.
enum class NamedLockOutcome { Created, AlreadyExisted, Failed };

// The owner decision from the lock's answer and the lock file's text (nothing when it is
// missing or unreadable): true when this process may open the books.
bool decideSingleInstance(NamedLockOutcome outcome, const std::optional<QString> &lockFileText,
                          qint64 ownProcessId);

// Keeps other instances of this user off the books: a named mutex on Windows, an flock on
// "single-instance.lock" elsewhere, with the owner's process id in that file. Both are per
// user, so another account on the same computer opens its own books. The lock is held until
// the process ends.
class SingleInstanceLock final
{
public:
    // folder: the application-support folder that holds "single-instance.lock".
    explicit SingleInstanceLock(QString folder);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    static constexpr const char *fileName = "single-instance.lock";

    // True for the owner; never throws (a failing guard lets the program start).
    bool acquire();

private:
    NamedLockOutcome lockNamed();
    std::optional<QString> readLockFile() const;
    void writeLockFile(qint64 processId) const;

    QString m_folder;
    QString m_path;
    int m_fd = -1;           // the flock, elsewhere than Windows
    void *m_mutex = nullptr; // the mutex handle on Windows; never closed
};

} // namespace tarsin
