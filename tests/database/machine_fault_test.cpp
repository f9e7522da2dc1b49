#include "database/app_database.h"
#include "database/connection.h"
#include "shared/machine_fault.h"
#include "support/small_tmpfs.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

// The user's text of what a job on the database failed with; empty when it did not fail.
template <class F> QString failureOf(AppDatabase &db, F &&job)
{
    try {
        await(db.transaction(std::forward<F>(job)));
        return {};
    } catch (const MachineFaultError &fault) {
        return fault.message();
    } catch (const std::exception &other) {
        return QStringLiteral("not a machine fault: ") + QString::fromUtf8(other.what());
    }
}

void addRows(Connection &c, int rows)
{
    for (int i = 0; i < rows; ++i)
        c.execute(QStringLiteral("INSERT INTO scratch (payload) VALUES (randomblob(4000))"));
}

std::int64_t rowCount(AppDatabase &db)
{
    return await(db.run([](Connection &c) {
        return std::get<std::int64_t>(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM scratch")));
    }));
}

} // namespace

// A disk filled to its last block: the write is refused with words that say so, the books keep
// every earlier commit, and once there is room the same write goes through.
TEST(MachineFaults, AFullDiskIsNamedAndLosesNothing)
{
    TempAppFolder temp;
    SmallTmpfs disk(temp.filePath(QStringLiteral("disk")), 4 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    const QString shop = disk.path() + QStringLiteral("/shop");
    {
        AppDatabase db([shop] { return shop; });
        await(db.transaction([](Connection &c) {
            c.execute(QStringLiteral("CREATE TABLE scratch (payload BLOB)"));
            addRows(c, 10);
        }));
        const QString filler = disk.fill();
        EXPECT_EQ(failureOf(db, [](Connection &c) { addRows(c, 400); }),
                  QStringLiteral("The disk is full: free some space and save again."));
        EXPECT_EQ(rowCount(db), 10);
        ASSERT_TRUE(QFile::remove(filler));
        EXPECT_EQ(failureOf(db, [](Connection &c) { addRows(c, 400); }), QString());
        EXPECT_EQ(rowCount(db), 410);
        await(db.close());
    }

    // A start on a full disk says so, not "unable to open database file".
    const QString filler = disk.fill();
    const QString fresh = disk.path() + QStringLiteral("/fresh");
    AppDatabase db([fresh] { return fresh; });
    EXPECT_EQ(failureOf(db, [](Connection &) {}),
              QStringLiteral("The disk is full: free some space and start Tarsin again."));
    await(db.close());
    QFile::remove(filler);
}

TEST(MachineFaults, AReadOnlyOrMissingFolderIsNamed)
{
    TempAppFolder temp;
    SmallTmpfs disk(temp.filePath(QStringLiteral("disk")), 4 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    const QString shop = disk.path() + QStringLiteral("/shop");
    {
        AppDatabase db([shop] { return shop; });
        await(db.run([](Connection &c) {
            c.execute(QStringLiteral("CREATE TABLE scratch (payload BLOB)"));
        }));
        await(db.close());
    }
    ASSERT_TRUE(disk.remount(true));
    {
        AppDatabase db([shop] { return shop; });
        EXPECT_EQ(failureOf(db, [](Connection &c) { addRows(c, 1); }),
                  QStringLiteral("The folder ") + QDir::toNativeSeparators(shop) +
                      QStringLiteral(" is read-only: make it writable and start Tarsin again."));
        await(db.close());
    }
    ASSERT_TRUE(disk.remount(false));

    // The folder goes while the books are open (a drive pulled, a folder deleted).
    AppDatabase db([shop] { return shop; });
    await(db.run([](Connection &c) { addRows(c, 1); }));
    ASSERT_TRUE(QDir(shop).removeRecursively());
    EXPECT_EQ(failureOf(db, [](Connection &c) { addRows(c, 1); }),
              QStringLiteral("The folder ") + QDir::toNativeSeparators(shop) +
                  QStringLiteral(" is missing: reconnect the drive that holds it or put it back, "
                                 "then start Tarsin again."));
    await(db.close());
}
