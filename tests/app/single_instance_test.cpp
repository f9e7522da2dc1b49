#include "platform/single_instance_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tarsin;

TEST(SingleInstanceDecisionTest, OwnerOnlyWhenTheLockIsNewOrHoldsOurOwnId)
{
    struct Case
    {
        const char *name;
        NamedLockOutcome outcome;
        // Empty optional: the file could not be found; empty string: it was there without content.
        // Neither makes us the owner when the lock is held.
        std::optional<QString> file;
        bool owner;
    } cases[] = {
        {"new lock", NamedLockOutcome::Created, std::nullopt, true},
        {"no lock to be had", NamedLockOutcome::Failed, std::nullopt, true},
        {"held, file missing", NamedLockOutcome::AlreadyExisted, std::nullopt, false},
        {"held, empty file", NamedLockOutcome::AlreadyExisted, QString(), false},
        {"held, letters", NamedLockOutcome::AlreadyExisted, QStringLiteral("abc"), false},
        {"held, signed", NamedLockOutcome::AlreadyExisted, QStringLiteral("+4812"), false},
        {"held by another", NamedLockOutcome::AlreadyExisted, QStringLiteral("4811"), false},
        {"held, own id padded", NamedLockOutcome::AlreadyExisted, QStringLiteral(" 4812\n"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 4812 plays our own id. Blanks around it are tolerated, but "+4812" is refused although a
        // number parser would accept it. A lock that can't be had at all counts as owned, so a
        // broken folder does not keep the user out.
        EXPECT_EQ(decideSingleInstance(c.outcome, c.file, 4812), c.owner);
    }
}

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    // Missing and empty files look the same here. Reading works while the lock is held, since
    // flock is advisory.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Holds the lock the way another running instance would.
struct ForeignHolder
{
    explicit ForeignHolder(const QString &path, const QByteArray &content)
    {
        // flock belongs to the open file description, so a second open conflicts even inside one
        // process. That lets this object act as another instance.
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0600);
        // The order matters: the file is cut and written only once the lock is held. LOCK_NB makes
        // a busy lock fail at once instead of hanging the test.
        locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::ftruncate(fd, 0) == 0 &&
                 ::write(fd, content.constData(), std::size_t(content.size())) == content.size();
    }
    // Closing releases the lock but leaves the file and its text, which gives the stale file for
    // the last check of the test below.
    ~ForeignHolder() { ::close(fd); }
    int fd = -1;
    bool locked = false;
};

} // namespace

TEST(SingleInstanceLockTest, FirstOwnerWritesItsIdAndASecondHolderKeepsOthersOut)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("support"));
    const QString lockFile = QDir(folder).filePath(QStringLiteral("single-instance.lock"));
    {
        SingleInstanceLock lock(folder);
        EXPECT_TRUE(lock.acquire()); // the folder is made on the way
        EXPECT_EQ(readAll(lockFile), QString::number(QCoreApplication::applicationPid()));
    }
    {
        ForeignHolder other(lockFile, "1");
        ASSERT_TRUE(other.locked);
        SingleInstanceLock lock(folder);
        EXPECT_FALSE(lock.acquire());
        // A refused start must not touch the file, or the owner's id would be lost.
        EXPECT_EQ(readAll(lockFile), QStringLiteral("1"));
    }
    {
        // Unreadable content does not free a held lock.
        ForeignHolder other(lockFile, "not a pid");
        EXPECT_FALSE(SingleInstanceLock(folder).acquire());
    }
    // A stale file of an ended process is simply taken over.
    EXPECT_TRUE(SingleInstanceLock(folder).acquire());
}

TEST(SingleInstanceLockTest, UnusableFolderLetsTheProgramStartAndWritesNothing)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    // Leaves an empty plain file where a parent folder is needed, so the support folder can't be
    // created below it.
    QFile(blocker).open(QIODevice::WriteOnly);
    EXPECT_TRUE(SingleInstanceLock(blocker + QStringLiteral("/support")).acquire());
}

#ifdef TARSIN_BINARY
// Two real starts of the program on one application folder.
TEST(SingleInstanceProgramTest, SecondStartFindsTheFirstAndStops)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables point into the temporary home, so neither process touches the user's real
    // data or meets a running copy.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString lockFile =
        home.filePath(QStringLiteral("data/Tarsin/Tarsin/single-instance.lock"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(TARSIN_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    QString held;
    // Waits up to 800 x 25 ms = 20 seconds for the id. The second start must not begin earlier, or
    // the two would race for the lock.
    for (int i = 0; i < 800 && held.isEmpty(); ++i) {
        QThread::msleep(25);
        held = readAll(lockFile);
    }
    EXPECT_EQ(held, QString::number(first.processId()));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(TARSIN_BINARY), {QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 3); // the notice, not the books
    // The file still names the first process, so the second left without claiming it.
    EXPECT_EQ(readAll(lockFile), QString::number(first.processId()));

    first.terminate();
    // Gives the process up to 10 seconds to end, so it is not still writing when the temporary
    // home is removed.
    first.waitForFinished(10000);
}
#endif
