#include "safety/restore_validation_exception.h"
#include "safety/zip_archive.h"
#include "support/file_fault_hook.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "backup_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

const QString refused = QStringLiteral("That file isn\u2019t a Tarsin backup.");

// A database file of our own making beside the shop.
QString makeDatabase(BackupFixture &shop, const QString &name, const QString &script)
{
    const QString path = shop.support(name);
    Connection(path).executeScript(script);
    return path;
}

// An archive of the given entries, each holding the bytes of the given file.
QString makeArchive(BackupFixture &shop, const QString &name, const std::vector<ZipSource> &entries)
{
    const QString path = shop.support(name);
    writeZipArchive(path, entries);
    return path;
}

std::optional<RestoreRejection> refusal(BackupFixture &shop, const QString &file)
{
    try {
        waitOrThrow(shop.service.restoreFromFile(file));
    } catch (const RestoreValidationException &error) {
        return error.reason();
    }
    return std::nullopt;
}

} // namespace

TEST(RestoreTest, RefusesEveryBadFileAndStagesNothing)
{
    BackupFixture shop;
    shop.addPhoto(QStringLiteral("p.jpg"), "photo");
    const QString good = shop.support(QStringLiteral("good.zip"));
    QCoro::waitFor(shop.service.createBackupZip(good));
    const QByteArray goodBytes = BackupFixture::readFile(good);
    const QString db = shop.support(QStringLiteral("copy.sqlite"));
    ZipReader(good).extract(0, db);

    const QString text = shop.support(QStringLiteral("notes.sqlite"));
    BackupFixture::writeFile(text, "just some text, not a database at all\n");
    const QString empty = shop.support(QStringLiteral("empty.sqlite"));
    BackupFixture::writeFile(empty, "");
    const QString truncated = shop.support(QStringLiteral("truncated.zip"));
    BackupFixture::writeFile(truncated, goodBytes.left(goodBytes.size() / 2));
    QByteArray damagedBytes = goodBytes;
    for (qsizetype i = 200; i < 400; ++i)
        damagedBytes[i] = char(~damagedBytes[i]);
    const QString damaged = shop.support(QStringLiteral("damaged.zip"));
    BackupFixture::writeFile(damaged, damagedBytes);
    const QString newer = makeDatabase(shop, QStringLiteral("newer.sqlite"),
                                       QStringLiteral("CREATE TABLE company_profile(id INTEGER);"
                                                      "PRAGMA user_version=34;"));
    const QString foreign = makeDatabase(shop, QStringLiteral("foreign.sqlite"),
                                         QStringLiteral("CREATE TABLE songs(title TEXT);"));
    QByteArray corruptBytes = BackupFixture::readFile(db);
    for (qsizetype i = 4096; i < corruptBytes.size(); i += 97)
        corruptBytes[i] = char(0xA5);
    const QString corrupt = shop.support(QStringLiteral("corrupt.sqlite"));
    BackupFixture::writeFile(corrupt, corruptBytes);
    const QString photo = shop.support(QStringLiteral("item_images/p.jpg"));

    struct Case
    {
        const char *what;
        QString file;
        RestoreRejection expected;
    };
    const Case cases[] = {
        {"missing file", shop.support(QStringLiteral("nothing.zip")), RestoreRejection::notSqlite},
        {"text renamed .sqlite", text, RestoreRejection::notSqlite},
        {"0-byte file", empty, RestoreRejection::notTarsin},
        {"truncated zip", truncated, RestoreRejection::notSqlite},
        {"damaged zip", damaged, RestoreRejection::notSqlite},
        {"newer version", newer, RestoreRejection::tooNew},
        {"another program's database", foreign, RestoreRejection::notTarsin},
        {"damaged database", corrupt, RestoreRejection::notSqlite},
        {"zip without the database",
         makeArchive(shop, QStringLiteral("nodb.zip"),
                     {{QStringLiteral("item_images/p.jpg"), photo}}),
         RestoreRejection::notTarsin},
        {"database in a sub-folder",
         makeArchive(shop, QStringLiteral("sub.zip"), {{QStringLiteral("backup/db.sqlite"), db}}),
         RestoreRejection::notTarsin},
        {"database with other capitals",
         makeArchive(shop, QStringLiteral("caps.zip"), {{QStringLiteral("DB.sqlite"), db}}),
         RestoreRejection::notTarsin},
        {"entry leaving the folder",
         makeArchive(shop, QStringLiteral("climb.zip"),
                     {{QStringLiteral("db.sqlite"), db},
                      {QStringLiteral("item_images/../../evil.sh"), photo}}),
         RestoreRejection::notSqlite},
        {"absolute entry",
         makeArchive(shop, QStringLiteral("absolute.zip"),
                     {{QStringLiteral("db.sqlite"), db}, {QStringLiteral("/tmp/evil.sh"), photo}}),
         RestoreRejection::notSqlite},
        {"newer database inside a zip",
         makeArchive(shop, QStringLiteral("newer.zip"), {{QStringLiteral("db.sqlite"), newer}}),
         RestoreRejection::tooNew},
    };
    const QStringList before = BackupFixture::listing(shop.database.folder().path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            waitOrThrow(shop.service.restoreFromFile(c.file));
            ADD_FAILURE() << "accepted";
        } catch (const RestoreValidationException &error) {
            EXPECT_EQ(error.reason(), c.expected);
            if (c.expected == RestoreRejection::notSqlite ||
                c.expected == RestoreRejection::notTarsin) {
                EXPECT_EQ(error.message(), refused);
            }
        }
        EXPECT_EQ(BackupFixture::listing(shop.database.folder().path()), before);
    }
    EXPECT_EQ(RestoreValidationException(RestoreRejection::tooNew).toString(),
              QStringLiteral("RestoreValidationException(RestoreRejection.tooNew): This backup "
                             "was made by a newer version of Tarsin \u2014 update the app first, "
                             "then restore."));
}

TEST(RestoreTest, TellsArchivesFromDatabasesByTheirBytes)
{
    BackupFixture shop;
    const QString archive = shop.support(QStringLiteral("looks-like.sqlite"));
    QCoro::waitFor(shop.service.createBackupZip(archive));
    EXPECT_TRUE(BackupService::isZipFile(archive));
    const QString database = shop.support(QStringLiteral("looks-like.zip"));
    ZipReader(archive).extract(0, database);
    EXPECT_FALSE(BackupService::isZipFile(database));

    QCoro::waitFor(shop.service.restoreFromFile(database));
    EXPECT_TRUE(QFileInfo::exists(shop.service.pendingRestoreFile()));
    EXPECT_FALSE(QFileInfo::exists(shop.service.pendingRestoreImagesFolder()));
    QCoro::waitFor(shop.service.restoreFromFile(archive));
    EXPECT_TRUE(QFileInfo(shop.service.pendingRestoreImagesFolder()).isDir());

    const QString older = makeDatabase(shop, QStringLiteral("older.sqlite"),
                                       QStringLiteral("CREATE TABLE company_profile(id INTEGER);"
                                                      "PRAGMA user_version=20;"));
    EXPECT_EQ(refusal(shop, older), std::nullopt);
    // A plain database keeps the current photos at the next start.
    EXPECT_FALSE(QFileInfo::exists(shop.service.pendingRestoreImagesFolder()));
}

TEST(RestoreTest, PendingPhotosTakeTheLastNameComponent)
{
    BackupFixture shop;
    const QString db = shop.support(QStringLiteral("db-source.sqlite"));
    QCoro::waitFor(shop.service.createBackupZip(shop.support(QStringLiteral("s.zip"))));
    ZipReader(shop.support(QStringLiteral("s.zip"))).extract(0, db);
    const QString a = shop.support(QStringLiteral("a"));
    const QString b = shop.support(QStringLiteral("b"));
    BackupFixture::writeFile(a, "A");
    BackupFixture::writeFile(b, "B");
    const QString archive = makeArchive(shop, QStringLiteral("mixed.zip"),
                                        {{QStringLiteral("db.sqlite"), db},
                                         {QStringLiteral("item_images\\photo.jpg"), a},
                                         {QStringLiteral("item_images/a/b.jpg"), b},
                                         {QStringLiteral("notes/readme.txt"), a},
                                         {QStringLiteral("item_images/x/photo.jpg"), b}});
    QCoro::waitFor(shop.service.restoreFromFile(archive));
    const QString pending = shop.service.pendingRestoreImagesFolder();
    EXPECT_EQ(BackupFixture::listing(pending),
              QStringList({QStringLiteral("b.jpg"), QStringLiteral("photo.jpg")}));
    EXPECT_EQ(BackupFixture::readFile(pending + QStringLiteral("/photo.jpg")), "B");
}

TEST(RestoreTest, AFailedStagingLeavesNoMismatchedPair)
{
    BackupFixture shop;
    shop.addPhoto(QStringLiteral("first.jpg"), "first");
    const QString first = shop.support(QStringLiteral("first.zip"));
    QCoro::waitFor(shop.service.createBackupZip(first));
    QCoro::waitFor(shop.service.restoreFromFile(first));
    ASSERT_TRUE(QFileInfo::exists(shop.service.pendingRestoreFile()));

    shop.addPhoto(QStringLiteral("second.jpg"), "second");
    const QString second = shop.support(QStringLiteral("second.zip"));
    QCoro::waitFor(shop.service.createBackupZip(second));
    {
        FileFaultHook faults(
            FileFaultHook::matching(FileOp::RemoveRecursively, "restore-pending-images$"));
        EXPECT_THROW(waitOrThrow(shop.service.restoreFromFile(second)), FileOperationError);
    }
    // Whatever photos remain, no pending database is there to pair with them.
    EXPECT_FALSE(QFileInfo::exists(shop.service.pendingRestoreFile()));
    const QStringList left = BackupFixture::listing(shop.database.folder().path());
    EXPECT_TRUE(left.filter(QStringLiteral("tmp")).isEmpty()) << left.join(u' ').toStdString();
}

TEST(RestoreTest, ARestoredShopReadsBackAsAtBackupTime)
{
    BackupFixture shop;
    shop.addProbe(QStringLiteral("before"));
    shop.addPhoto(QStringLiteral("p.jpg"), "original photo");
    const QString archive = shop.support(QStringLiteral("round.zip"));
    QCoro::waitFor(shop.service.createBackupZip(archive));

    shop.addProbe(QStringLiteral("after"));
    shop.addPhoto(QStringLiteral("p.jpg"), "changed photo");
    shop.addPhoto(QStringLiteral("new.jpg"), "new photo");
    QCoro::waitFor(shop.service.restoreFromFile(archive));
    EXPECT_EQ(shop.probes(), QStringList({QStringLiteral("before"), QStringLiteral("after")}));

    shop.database.reopen();
    EXPECT_EQ(shop.probes(), QStringList(QStringLiteral("before")));
    EXPECT_EQ(BackupFixture::listing(shop.support(QStringLiteral("item_images"))),
              QStringList(QStringLiteral("p.jpg")));
    EXPECT_EQ(BackupFixture::readFile(shop.support(QStringLiteral("item_images/p.jpg"))),
              "original photo");
    EXPECT_FALSE(QFileInfo::exists(shop.service.pendingRestoreFile()));
}
