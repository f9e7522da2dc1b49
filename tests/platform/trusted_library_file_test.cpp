/*
 * Runs untrustedLibraryReason on real files and folders whose kind, mode or owner is wrong in one
 * way, and checks the answer: std::nullopt for a trusted file, otherwise a text saying what is the
 * matter. Each test works in its own QTemporaryDir, so the cases share nothing on disk. Folders
 * made with a plain mkdir or mkpath are expected to be trusted, so the run needs a umask that
 * takes write permission from group and others.
 */
#include "platform/trusted_library_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarsin;

namespace {

// A failed ASSERT_TRUE returns from this helper alone: the test is marked failed, but its caller
// goes on. The permissions are set after the file exists, because the umask can narrow the mode a
// new file gets.
void writeFile(const QString &path, QFileDevice::Permissions permissions)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("library");
    f.close();
    ASSERT_TRUE(f.setPermissions(permissions));
}

// This is mode 0644. The tests add a single write bit to it, so a refusal can be put down to that
// bit.
const QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;

TEST(TrustedLibraryFileTest, OnlyARegularFileOfOursThatNobodyElseCanChangeIsTrusted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.so"));
    writeFile(good, kReadable);
    writeFile(dir.filePath(QStringLiteral("open.so")), kReadable | QFileDevice::WriteOther);
    writeFile(dir.filePath(QStringLiteral("group.so")), kReadable | QFileDevice::WriteGroup);
    // The link points at good.so, which is trusted by its own path, so refusing link.so shows that
    // the path itself is judged and not its target.
    ASSERT_TRUE(QFile::link(good, dir.filePath(QStringLiteral("link.so"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.so")));
    // With mode 0644 nobody else can write to the pipe, which leaves its kind as the reason to
    // refuse it.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.so"))).constData(), 0644),
              0);

    const struct
    {
        const char *name;
        const char *reason; // empty: trusted
    } cases[] = {
        {"good.so", ""},
        {"open.so", "can be changed by other users"},
        {"group.so", "can be changed by other users"},
        {"link.so", "is not a regular file"},
        {"folder.so", "is not a regular file"},
        {"pipe.so", "is not a regular file"},
        {"missing.so", "there is no file at"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> reason =
            untrustedLibraryReason(dir.filePath(QString::fromLatin1(c.name)));
        if (*c.reason == '\0') {
            EXPECT_EQ(reason, std::nullopt);
        } else {
            ASSERT_TRUE(reason);
            EXPECT_TRUE(reason->contains(QString::fromLatin1(c.reason))) << reason->toStdString();
        }
    }
}

TEST(TrustedLibraryFileTest, AFolderOthersCanWriteMakesItsFilesUntrusted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/core.so");
    writeFile(file, kReadable);
    // The baseline: the same file in the same folder is trusted until the folder's mode changes
    // below.
    EXPECT_EQ(untrustedLibraryReason(file), std::nullopt);
    // Even with the sticky bit: no installed library lives in a folder like /tmp.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const std::optional<QString> reason = untrustedLibraryReason(file);
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->contains(QStringLiteral("can be changed by other users")));
}

// The folder of the library and every one above it count: any that another user (or the
// group) can write lets the branch below be swapped. A sticky one above is safe.
TEST(TrustedLibraryFileTest, EveryFolderUpToTheRootIsChecked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString top = dir.filePath(QStringLiteral("top"));
    const QString middle = top + QStringLiteral("/middle");
    const QString folder = middle + QStringLiteral("/lib");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/core.so");
    writeFile(file, kReadable);
    const auto setMode = [](const QString &path, mode_t mode) {
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const struct
    {
        const char *name;
        QString path;
        mode_t mode;
        bool trusted;
    } cases[] = {
        {"the library's folder writable by its group", folder, 0775, false},
        {"a folder two levels up writable by its group", top, 0775, false},
        {"a folder one level up writable by everyone", middle, 0777, false},
        {"a sticky folder above writable by everyone", top, 01777, true},
        {"the library's own folder sticky and writable by everyone", folder, 01777, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setMode(c.path, c.mode);
        const std::optional<QString> reason = untrustedLibraryReason(file);
        EXPECT_EQ(!reason.has_value(), c.trusted) << (reason ? reason->toStdString() : "");
        if (reason) {
            // The text has to begin with the path of the folder that was loosened, so the user
            // learns which one to mend.
            EXPECT_TRUE(reason->startsWith(c.path)) << reason->toStdString();
        }
        // Put back before the next case. The 0777 left on middle would otherwise refuse the sticky
        // top case, which expects trust.
        setMode(c.path, 0755);
    }
    // With the modes back at 0755 the file is trusted again, so an earlier refusal does not stick
    // to the path.
    EXPECT_EQ(untrustedLibraryReason(file), std::nullopt);
}

TEST(TrustedLibraryFileTest, AFileOfAnotherUserIsUntrusted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("theirs.so"));
    writeFile(file, kReadable);
    // The mode stays 0644, so the owner is what is left to refuse. Changing a file's owner needs
    // root, hence the skip above.
    ASSERT_EQ(chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    const std::optional<QString> reason = untrustedLibraryReason(file);
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->contains(QStringLiteral("belongs to another user")));
}

} // namespace
