#include "platform/trusted_library_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarsin;

namespace {

void writeFile(const QString &path, QFileDevice::Permissions permissions)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("library");
    f.close();
    ASSERT_TRUE(f.setPermissions(permissions));
}

const QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;

TEST(TrustedLibraryFileTest, OnlyARegularFileOfOursThatNobodyElseCanChangeIsTrusted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.so"));
    writeFile(good, kReadable);
    writeFile(dir.filePath(QStringLiteral("open.so")), kReadable | QFileDevice::WriteOther);
    ASSERT_TRUE(QFile::link(good, dir.filePath(QStringLiteral("link.so"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.so")));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.so"))).constData(), 0644),
              0);

    const struct
    {
        const char *name;
        const char *reason; // empty: trusted
    } cases[] = {
        {"good.so", ""},
        {"open.so", "can be changed by other users"},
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
    EXPECT_EQ(untrustedLibraryReason(file), std::nullopt);
    // Even with the sticky bit: no installed library lives in a folder like /tmp.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const std::optional<QString> reason = untrustedLibraryReason(file);
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->contains(QStringLiteral("can be changed by other users")));
}

TEST(TrustedLibraryFileTest, AFileOfAnotherUserIsUntrusted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("theirs.so"));
    writeFile(file, kReadable);
    ASSERT_EQ(chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    const std::optional<QString> reason = untrustedLibraryReason(file);
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->contains(QStringLiteral("belongs to another user")));
}

} // namespace
