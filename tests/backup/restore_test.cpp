/*
 * Follows a restore through its two stages: a chosen file is checked and staged beside the live
 * book, and the next opening swaps it in. Refused files must give the right reason and leave the
 * folder listing as it was, which is why many tests take a listing first and compare it after each
 * attempt. Accepted files are followed through reopen(), after which the book, its photos and new
 * bills are read back. Later tests cover files changed by other programs, commits still in a log,
 * and a restored book that fails to open, where the previous book has to return. Each test builds
 * its own shop and makes its bad files from a real backup or from SQL scripts.
 */
#include "database/app_database.h"
#include "database/database_file_steps.h"
#include "invoicing/invoice_repository.h"
#include "invoicing/invoicing_fixture.h"
#include "safety/restore_validation_exception.h"
#include "safety/zip_archive.h"
#include "support/file_fault_hook.h"
#include "support/fixed_clock.h"
#include "support/old_schema_builder.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "backup_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Shared by the notSqlite and notTarsin reasons. Other tests compare against it to make sure that
// a more specific problem is not reported with this general text.
const QString refused = QStringLiteral("That file isn\u2019t a Tarsin backup.");

// A database file of our own making beside the shop.
QString makeDatabase(BackupFixture &shop, const QString &name, const QString &script)
{
    const QString path = shop.support(name);
    // The temporary connection ends with this statement, so it no longer holds the file when the
    // path is handed on.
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

// Returns nullopt when the file was staged. Only a validation refusal is caught; a file or
// database error passes through and fails the test.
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
    // The database is the first entry of a backup, so entry 0 gives a valid plain database to
    // build the other cases from.
    ZipReader(good).extract(0, db);

    const QString text = shop.support(QStringLiteral("notes.sqlite"));
    BackupFixture::writeFile(text, "just some text, not a database at all\n");
    const QString empty = shop.support(QStringLiteral("empty.sqlite"));
    BackupFixture::writeFile(empty, "");
    const QString truncated = shop.support(QStringLiteral("truncated.zip"));
    // A ZIP archive keeps its directory at the end, so half the bytes still start like an archive
    // but have lost the list of entries.
    BackupFixture::writeFile(truncated, goodBytes.left(goodBytes.size() / 2));
    QByteArray damagedBytes = goodBytes;
    // Inverting a byte is sure to change it, and the length stays the same, so this archive
    // differs from the truncated one by content alone.
    for (qsizetype i = 200; i < 400; ++i)
        damagedBytes[i] = char(~damagedBytes[i]);
    const QString damaged = shop.support(QStringLiteral("damaged.zip"));
    BackupFixture::writeFile(damaged, damagedBytes);
    // Version 33 is accepted elsewhere in these tests, so 34 is the first one too new. This number
    // has to rise with the program's schema version, or the case stops testing what it says.
    const QString newer = makeDatabase(shop, QStringLiteral("newer.sqlite"),
                                       QStringLiteral("CREATE TABLE company_profile(id INTEGER);"
                                                      "PRAGMA user_version=34;"));
    const QString foreign = makeDatabase(shop, QStringLiteral("foreign.sqlite"),
                                         QStringLiteral("CREATE TABLE songs(title TEXT);"));
    // The first 4096 bytes, with the SQLite header, stay intact, so the file still looks like a
    // database at its start. One byte in every 97 after that is overwritten, and the refusal has
    // to come from reading further in.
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
    // Several cases carry a fitting file extension with the wrong content, and the entry name must
    // be exactly "db.sqlite" at the top level: a sub-folder or other capitals count as no
    // database. The two entries that point outside the folder come with a valid database, so the
    // name alone causes the refusal.
    const Case cases[] = {
        {"missing file", shop.support(QStringLiteral("nothing.zip")), RestoreRejection::notSqlite},
        {"text renamed .sqlite", text, RestoreRejection::notSqlite},
        {"0-byte file", empty, RestoreRejection::notSqlite},
        {"truncated zip", truncated, RestoreRejection::damagedArchive},
        {"damaged zip", damaged, RestoreRejection::damagedArchive},
        {"newer version", newer, RestoreRejection::tooNew},
        {"another program's database", foreign, RestoreRejection::notTarsin},
        {"damaged database", corrupt, RestoreRejection::notSqlite},
        {"zip without the database",
         makeArchive(shop, QStringLiteral("nodb.zip"),
                     {{QStringLiteral("item_images/p.jpg"), photo}}),
         RestoreRejection::noDatabaseEntry},
        {"database in a sub-folder",
         makeArchive(shop, QStringLiteral("sub.zip"), {{QStringLiteral("backup/db.sqlite"), db}}),
         RestoreRejection::noDatabaseEntry},
        {"database with other capitals",
         makeArchive(shop, QStringLiteral("caps.zip"), {{QStringLiteral("DB.sqlite"), db}}),
         RestoreRejection::noDatabaseEntry},
        {"entry leaving the folder",
         makeArchive(shop, QStringLiteral("climb.zip"),
                     {{QStringLiteral("db.sqlite"), db},
                      {QStringLiteral("item_images/../../evil.sh"), photo}}),
         RestoreRejection::unsafeName},
        {"absolute entry",
         makeArchive(shop, QStringLiteral("absolute.zip"),
                     {{QStringLiteral("db.sqlite"), db}, {QStringLiteral("/tmp/evil.sh"), photo}}),
         RestoreRejection::unsafeName},
        {"text as the database entry",
         makeArchive(shop, QStringLiteral("textdb.zip"), {{QStringLiteral("db.sqlite"), text}}),
         RestoreRejection::notDatabaseEntry},
        {"newer database inside a zip",
         makeArchive(shop, QStringLiteral("newer.zip"), {{QStringLiteral("db.sqlite"), newer}}),
         RestoreRejection::tooNew},
    };
    // Taken after the case table has written its archives, so that only what a restore attempt
    // itself leaves behind can change the listing.
    const QStringList before = BackupFixture::listing(shop.database.folder().path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            waitOrThrow(shop.service.restoreFromFile(c.file));
            // Records the failure without leaving the test, so the listing is still compared and
            // the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const RestoreValidationException &error) {
            EXPECT_EQ(error.reason(), c.expected);
            if (c.expected == RestoreRejection::notSqlite ||
                c.expected == RestoreRejection::notTarsin) {
                EXPECT_EQ(error.message(), refused);
            } else if (c.expected == RestoreRejection::unsafeName) {
                EXPECT_TRUE(error.message().contains(QStringLiteral("outside its folder")));
            } else if (c.expected == RestoreRejection::damagedArchive) {
                EXPECT_TRUE(error.message().contains(QStringLiteral("archive is damaged")))
                    << error.message().toStdString();
            }
        }
        // Runs after each case, not once at the end, so a leftover file is reported under the case
        // that made it.
        EXPECT_EQ(BackupFixture::listing(shop.database.folder().path()), before);
    }
    EXPECT_EQ(RestoreValidationException(RestoreRejection::tooNew).toString(),
              QStringLiteral("RestoreValidationException(RestoreRejection.tooNew): This backup "
                             "was made by a newer version of Tarsin \u2014 update the app first, "
                             "then restore."));
}

// The two files carry each other's extension, so a decision by name would get both wrong. Each is
// then staged in turn, and each staging replaces the one before it.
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
    // A plain database carries no photos and stages no photo folder. The archive below stages one
    // even though this shop has no photos, so the folder's presence tells the two kinds apart.
    EXPECT_FALSE(QFileInfo::exists(shop.service.pendingRestoreImagesFolder()));
    QCoro::waitFor(shop.service.restoreFromFile(archive));
    EXPECT_TRUE(QFileInfo(shop.service.pendingRestoreImagesFolder()).isDir());

    const QString older = makeDatabase(shop, QStringLiteral("older.sqlite"),
                                       QStringLiteral("CREATE TABLE company_profile(id INTEGER);"
                                                      "PRAGMA user_version=20;"));
    // Only a version number and company_profile: no book the upgrade steps can open.
    EXPECT_EQ(refusal(shop, older), RestoreRejection::incomplete);
    // A plain database keeps the current photos at the next start.
    QCoro::waitFor(shop.service.restoreFromFile(database));
    // The archive staged above left a photo folder. Had it stayed, the next start would pair those
    // photos with a database from a different file.
    EXPECT_FALSE(QFileInfo::exists(shop.service.pendingRestoreImagesFolder()));
}

// Backslashes count as separators and sub-folders are flattened, so "item_images\photo.jpg" and
// "item_images/x/photo.jpg" both become photo.jpg. The later entry wins, which is why the file
// holds "B". Entries outside item_images are left out without refusing the archive.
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

// A first restore is already staged when the second one fails on removing the old photo folder.
// The danger is the first backup's photos beside the second one's database, or the reverse, being
// swapped in together at the next start.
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
        // The fault lasts for this block alone, so the checks after it read the folder with normal
        // file operations.
        FileFaultHook faults(
            FileFaultHook::matching(FileOp::RemoveRecursively, "restore-pending-images$"));
        EXPECT_THROW(waitOrThrow(shop.service.restoreFromFile(second)), FileOperationError);
    }
    // Whatever photos remain, no pending database is there to pair with them.
    EXPECT_FALSE(QFileInfo::exists(shop.service.pendingRestoreFile()));
    const QStringList left = BackupFixture::listing(shop.database.folder().path());
    // The second restore had begun its work when it failed, so its scratch files have to be
    // cleaned up on the error path too.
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
    // Staging leaves the open book alone: both probes are still there until the book is reopened.
    EXPECT_EQ(shop.probes(), QStringList({QStringLiteral("before"), QStringLiteral("after")}));

    shop.database.reopen();
    EXPECT_EQ(shop.probes(), QStringList(QStringLiteral("before")));
    // The photo folder is replaced as a whole, not merged, so new.jpg, added after the backup,
    // must be gone.
    EXPECT_EQ(BackupFixture::listing(shop.support(QStringLiteral("item_images"))),
              QStringList(QStringLiteral("p.jpg")));
    EXPECT_EQ(BackupFixture::readFile(shop.support(QStringLiteral("item_images/p.jpg"))),
              "original photo");
    // The swap uses up the staged file; if it stayed, the next start would restore the same backup
    // again.
    EXPECT_FALSE(QFileInfo::exists(shop.service.pendingRestoreFile()));
}

namespace {

// The archive's bytes with every `from` replaced by `to` of the same length (names in both
// directories), so an archive can hold what the writer refuses to write.
QString patchedArchive(BackupFixture &shop, const QString &name, const QString &source,
                       const QByteArray &from, const QByteArray &to)
{
    QByteArray bytes = BackupFixture::readFile(source);
    // Equal length keeps the offsets and sizes in the archive correct, and ZIP checksums cover an
    // entry's data, not its name. The text in `from` must not also occur inside the packed data,
    // because each match is replaced.
    bytes.replace(from, to);
    const QString path = shop.support(name);
    BackupFixture::writeFile(path, bytes);
    return path;
}

// A book of the program as the opening sequence makes it, changed by `script`.
QString bookWith(BackupFixture &shop, const QString &name, const QString &script)
{
    const QString path = shop.support(name);
    openBookFile(path)->executeScript(script);
    return path;
}

} // namespace

// These files open in SQLite without trouble; what they lack is part of the schema. Being the
// program's own is decided before being complete: company_profile with version 33 is an incomplete
// book, but the same table with no version number belongs to another program.
TEST(RestoreTest, StagesOnlyABookTheProgramCanOpen)
{
    BackupFixture shop;
    const QString noInvoices = bookWith(shop, QStringLiteral("noinvoices.sqlite"),
                                        QStringLiteral("DROP TABLE invoice_lines; "
                                                       "DROP TABLE invoices;"));
    // The table itself is still there, so looking for table names is not enough; the check has to
    // reach the columns, and the message must name the missing one.
    const QString noColumn = bookWith(shop, QStringLiteral("nocolumn.sqlite"),
                                      QStringLiteral("ALTER TABLE items DROP COLUMN hsn_code;"));
    // What is left of a book holding only company_profile and items.
    const QString twoTables = makeDatabase(
        shop, QStringLiteral("two.sqlite"),
        QStringLiteral("CREATE TABLE company_profile(id INTEGER PRIMARY KEY, name TEXT);"
                       "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                       "PRAGMA user_version=33;"));
    const QString unversioned = makeDatabase(
        shop, QStringLiteral("unversioned.sqlite"),
        QStringLiteral("CREATE TABLE company_profile(id INTEGER PRIMARY KEY, name TEXT);"));
    struct Case
    {
        const char *what;
        QString file;
        RestoreRejection expected;
        const char *named;
    };
    const Case cases[] = {
        {"a book without invoices", noInvoices, RestoreRejection::incomplete, "invoice"},
        {"a book missing a column", noColumn, RestoreRejection::incomplete, "hsn_code"},
        {"company_profile and items only", twoTables, RestoreRejection::incomplete, ""},
        {"another program's company_profile", unversioned, RestoreRejection::notTarsin, ""},
    };
    shop.probes(); // the book is opened first, as every staging does
    // Opening the book can add files of its own to the folder, so the listing is taken afterwards;
    // otherwise those files would look like leftovers of the first case.
    const QStringList before = BackupFixture::listing(shop.database.folder().path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            waitOrThrow(shop.service.restoreFromFile(c.file));
            ADD_FAILURE() << "staged";
        } catch (const RestoreValidationException &error) {
            EXPECT_EQ(error.reason(), c.expected) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.named)))
                << error.message().toStdString();
        }
        EXPECT_EQ(BackupFixture::listing(shop.database.folder().path()), before);
    }
}

// Extra objects do not make a file unfit: it is accepted, and they are dropped. The trigger
// matters most, since it would empty the items table at the next saved bill.
TEST(RestoreTest, DropsWhatIsNotTheProgramsBeforeTheSwap)
{
    BackupFixture shop;
    shop.addProbe(QStringLiteral("kept"));
    const QString archive = shop.support(QStringLiteral("planted.zip"));
    QCoro::waitFor(shop.service.createBackupZip(archive));
    const QString db = shop.support(QStringLiteral("planted.sqlite"));
    ZipReader(archive).extract(0, db);
    // Covers each kind of schema object. items_extra sits on one of the program's own tables, so
    // dropping foreign tables does not take it along. The WAL setting is stored in the database
    // file itself, so whoever opens this file next would create side files unless care is taken.
    Connection(db).executeScript(QStringLiteral(
        "CREATE TRIGGER planted AFTER INSERT ON invoices BEGIN DELETE FROM items; END;"
        "CREATE VIEW peek AS SELECT * FROM items;"
        "CREATE TABLE stowaway(x TEXT);"
        "CREATE INDEX stowaway_x ON stowaway(x);"
        "CREATE INDEX items_extra ON items(name);"
        "PRAGMA journal_mode=WAL;"));

    waitOrThrow(shop.service.restoreFromFile(db));
    // The candidate was opened without side files (the live book's own are the only ones).
    QStringList left = BackupFixture::listing(shop.database.folder().path());
    left.removeAll(QStringLiteral("tarsin.sqlite-wal"));
    left.removeAll(QStringLiteral("tarsin.sqlite-shm"));
    EXPECT_TRUE(left.filter(QStringLiteral("-wal")).isEmpty()) << left.join(u' ').toStdString();
    EXPECT_TRUE(left.filter(QStringLiteral("-shm")).isEmpty()) << left.join(u' ').toStdString();
    EXPECT_TRUE(left.filter(QStringLiteral("tmp")).isEmpty()) << left.join(u' ').toStdString();

    shop.database.reopen();
    EXPECT_EQ(shop.probes(), QStringList(QStringLiteral("kept")));
    // Looks in the live book after the swap, where none of the planted names may be left; any
    // found are printed.
    const QStringList objects = shop.database.run([](Connection &c) {
        QStringList names;
        for (const SqlRow &row : c.query(
                 QStringLiteral("SELECT name FROM sqlite_schema WHERE name IN "
                                "('planted', 'peek', 'stowaway', 'stowaway_x', 'items_extra')")))
            names.append(row.text("name"));
        return names;
    });
    EXPECT_TRUE(objects.isEmpty()) << objects.join(u' ').toStdString();
}

TEST(RestoreTest, ChecksArchiveEntriesBeforeUnpackingThem)
{
    BackupFixture shop;
    shop.addPhoto(QStringLiteral("p.jpg"), "photo");
    const QString good = shop.support(QStringLiteral("good.zip"));
    QCoro::waitFor(shop.service.createBackupZip(good));
    const QString db = shop.support(QStringLiteral("copy.sqlite"));
    ZipReader(good).extract(0, db);
    const QString photo = shop.support(QStringLiteral("item_images/p.jpg"));

    // 64 MB that packs to some 64 KB: a bomb, refused before a byte is written.
    const QString bombFile = shop.support(QStringLiteral("bomb.bin"));
    {
        QFile out(bombFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The explicit length 16 includes the header's closing zero byte. With a valid header the
        // entry passes for a database, so its size is the only reason to refuse it.
        out.write(QByteArray("SQLite format 3\0", 16));
        const QByteArray zeros(1 << 20, '\0');
        // Sixty-four blocks of 1,048,576 zeros plus the header make 67,108,880 bytes unpacked.
        for (int i = 0; i < 64; ++i)
            out.write(zeros);
    }
    const QString bomb =
        makeArchive(shop, QStringLiteral("bomb.zip"), {{QStringLiteral("db.sqlite"), bombFile}});
    // The archive holds its own packed copy, so the large source file can go at once.
    fileOps::remove(bombFile);
    // The writer does not accept the same name twice, so the second entry is written as db.sqlitX
    // and renamed in the bytes. Both names have nine characters, as patchedArchive needs.
    const QString twice = patchedArchive(
        shop, QStringLiteral("twice.zip"),
        makeArchive(shop, QStringLiteral("twice-source.zip"),
                    {{QStringLiteral("db.sqlite"), db}, {QStringLiteral("db.sqlitX"), db}}),
        "db.sqlitX", "db.sqlite");
    // With its extension the file name has 304 characters, more than the 255 that common file
    // systems take, so unpacking it would fail halfway through if it were not refused beforehand.
    const QString longName =
        QStringLiteral("item_images/") + QString(300, u'a') + QStringLiteral(".jpg");
    const QString tooLong = makeArchive(shop, QStringLiteral("long.zip"),
                                        {{QStringLiteral("db.sqlite"), db}, {longName, photo}});
    struct Case
    {
        const char *what;
        QString file;
        RestoreRejection expected;
        QString named;
    };
    const Case cases[] = {
        {"a zip bomb", bomb, RestoreRejection::oversized, QStringLiteral("db.sqlite")},
        {"db.sqlite twice", twice, RestoreRejection::duplicateEntry, QStringLiteral("db.sqlite")},
        {"a photo name too long", tooLong, RestoreRejection::nameTooLong, QString(300, u'a')},
    };
    const QStringList before = BackupFixture::listing(shop.database.folder().path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            waitOrThrow(shop.service.restoreFromFile(c.file));
            ADD_FAILURE() << "staged";
        } catch (const RestoreValidationException &error) {
            EXPECT_EQ(error.reason(), c.expected) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(c.named)) << error.message().toStdString();
            // Each of these reasons has to reach the user in its own words, not as the general
            // "not a backup" message.
            EXPECT_NE(error.message(), refused);
        }
        EXPECT_EQ(BackupFixture::listing(shop.database.folder().path()), before);
    }
}

// The backup holds bill one. A bill saved after staging would be lost at the swap, and the
// restored book would then give its number to another customer, so writes are refused from staging
// until the restart.
TEST(RestoreTest, AStagedRestoreRefusesEveryWriteAndNoNumberIsIssuedTwice)
{
    // Ten times 3,600,000 milliseconds puts the clock ten hours into the day the bills are dated.
    FixedClock clock(istDay(2025, 6, 1) + 10 * 3'600'000);
    BackupFixture shop;
    shop.database.run([](Connection &c) { addCompanyProfile(c, {}); });
    const auto bill = [] {
        return billOf(istDay(2025, 6, 1), {lineOf(std::nullopt, 1000, 10000)});
    };
    const QString archive = shop.support(QStringLiteral("shop.zip"));
    {
        // This block ends the first repository before the database is reopened; a new one is made
        // on the reopened database further down.
        InvoiceRepository invoices(shop.database.db());
        await(invoices.createSale(bill()));
        QCoro::waitFor(shop.service.createBackupZip(archive));
        waitOrThrow(shop.service.restoreFromFile(archive));
        EXPECT_TRUE(shop.service.isRestorePending());

        // Saving a bill (or anything else) is refused with the reason; reading goes on.
        try {
            await(invoices.createSale(bill()));
            ADD_FAILURE() << "a bill was saved into a book the restart throws away";
        } catch (const InvalidStateError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(restorePendingRefusal));
        }
        EXPECT_THROW(shop.addProbe(QStringLiteral("late")), InvalidStateError);
        // Reading still works while the restore is pending, and the count of one shows that the
        // refused bill left no row behind.
        EXPECT_EQ(shop.database.run([](Connection &c) {
            return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM invoices"));
        }),
                  SqlValue(std::int64_t(1)));
    }

    shop.database.reopen();
    // The empty run uses the book without changing it, so the opening and its swap are done before
    // the pending flag is read.
    shop.database.run([](Connection &) {});
    EXPECT_FALSE(shop.service.isRestorePending());
    InvoiceRepository invoices(shop.database.db());
    await(invoices.createSale(bill()));
    const QStringList numbers = shop.database.run([](Connection &c) {
        QStringList all;
        for (const SqlRow &row :
             c.query(QStringLiteral("SELECT invoice_number FROM invoices ORDER BY id")))
            all.append(row.text("invoice_number"));
        return all;
    });
    // Stops the test here if the count is wrong, because the next line reads both positions. One
    // number came with the backup and the other was issued after the restart.
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_NE(numbers[0], numbers[1]);
}

TEST(RestoreTest, StagedFilesAndTheBookAreTheOwnersAlone)
{
    BackupFixture shop;
    shop.addPhoto(QStringLiteral("p.jpg"), "photo");
    const QString archive = shop.support(QStringLiteral("own.zip"));
    QCoro::waitFor(shop.service.createBackupZip(archive));
    waitOrThrow(shop.service.restoreFromFile(archive));
    // Qt reports the current user's rights in separate flags beside the owner's. They are masked
    // out so that what remains is owner, group and others, and any bit for the last two makes the
    // comparison fail.
    const auto permissions = [](const QString &path) {
        return QFileInfo(path).permissions() &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    const QFileDevice::Permissions file = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    EXPECT_EQ(permissions(archive), file);
    EXPECT_EQ(permissions(shop.service.pendingRestoreFile()), file);
    // A folder needs the execute right to be entered, so the owner has it here in addition to
    // reading and writing.
    EXPECT_EQ(permissions(shop.service.pendingRestoreImagesFolder()), file | QFileDevice::ExeOwner);
    EXPECT_EQ(permissions(shop.database.databasePath()), file);
    EXPECT_EQ(permissions(shop.database.folder().path()), file | QFileDevice::ExeOwner);
}

TEST(RestoreTest, ARestoredBookThatWillNotOpenGivesBackTheBookItReplaced)
{
    BackupFixture shop;
    shop.addProbe(QStringLiteral("mine"));
    shop.addPhoto(QStringLiteral("p.jpg"), "mine");
    // The book is closed first because the staged file is then written by hand to the pending
    // path, past the checks that restoreFromFile would make.
    await(shop.database.db().close());
    // Staged by a version that checked less: it has company_profile and nothing else.
    Connection(shop.service.pendingRestoreFile())
        .executeScript(QStringLiteral("CREATE TABLE company_profile(id INTEGER PRIMARY KEY);"
                                      "PRAGMA user_version=33;"));
    // Photos are staged as well, so the undo has to bring back both halves: the book and the
    // picture of the same name.
    QDir().mkpath(shop.service.pendingRestoreImagesFolder());
    BackupFixture::writeFile(shop.service.pendingRestoreImagesFolder() + QStringLiteral("/p.jpg"),
                             "restored");

    // The reopen swaps in the staged book, fails to open it and returns to the old one, all
    // without an error reaching the caller.
    shop.database.reopen();
    EXPECT_EQ(shop.probes(), QStringList(QStringLiteral("mine")));
    EXPECT_EQ(BackupFixture::readFile(shop.support(QStringLiteral("item_images/p.jpg"))), "mine");
    const std::optional<QString> notice = takeRestoreUndoneNotice(shop.database.folder().path());
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->contains(QStringLiteral("put back"))) << notice->toStdString();
    EXPECT_TRUE(notice->contains(QStringLiteral("no such table"))) << notice->toStdString();
    // Taking the notice also clears it, so the user is told once and not at each start.
    EXPECT_FALSE(takeRestoreUndoneNotice(shop.database.folder().path()));
    // The restored copy is set aside, not deleted; nothing else of the restore stays.
    QStringList left = BackupFixture::listing(shop.database.folder().path());
    // Exactly one set-aside copy is expected. It is then taken out of the list, and no other name
    // containing "restore" may remain, which covers the pending file and its photo folder.
    EXPECT_EQ(left.filter(QStringLiteral("tarsin.sqlite.restore-failed-")).size(), 1)
        << left.join(u' ').toStdString();
    left = left.filter(QStringLiteral("restore"));
    left.removeIf(
        [](const QString &name) { return name.startsWith(u"tarsin.sqlite.restore-failed-"); });
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

namespace {

// A shop with two bills, and its database as an archive holds it.
struct BilledShop
{
    // Runs after the members below are set up, so the extraction path is already known. The two
    // bills get ids 1 and 2, which the scripts of the changed-book test rely on.
    BilledShop()
    {
        shop.database.run([](Connection &c) { addCompanyProfile(c, {}); });
        InvoiceRepository invoices(shop.database.db());
        await(invoices.createSale(bill()));
        await(invoices.createSale(bill()));
        const QString archive = shop.support(QStringLiteral("billed.zip"));
        QCoro::waitFor(shop.service.createBackupZip(archive));
        ZipReader(archive).extract(0, database);
    }

    // Static, so tests can bill in a shop of their own without building this one.
    static BillInput bill()
    {
        return billOf(istDay(2025, 6, 1), {lineOf(std::nullopt, 1000, 10000)});
    }

    // The archive's database changed by another program's `script`.
    QString changed(const QString &name, const QString &script)
    {
        const QString path = shop.support(name);
        // Works on a copy, so the extracted database stays as the backup held it.
        fileOps::copy(database, path);
        Connection(path).executeScript(script);
        return path;
    }

    // Asks the live book, not the file, for the stored definition of a table or index. The object
    // must exist, since the result row is used without a test.
    QString sqlOf(const QString &name)
    {
        return shop.database.run([name](Connection &c) {
            return c
                .queryOne(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = ?"), {name})
                ->text("sql");
        });
    }

    // The order matters: the clock has to be fixed before the shop is built and used, and the
    // database path is made from the shop.
    FixedClock clock{istDay(2025, 6, 1) + 10 * 3'600'000};
    BackupFixture shop;
    QString database = shop.support(QStringLiteral("billed.sqlite"));
};

} // namespace

// A table or index another program redefined is rebuilt from the program's own definition, or
// the file is refused when its rows do not fit it; either way the shop bills after the restart.
TEST(RestoreTest, ABookAnotherProgramChangedIsRebuiltOrRefused)
{
    struct Case
    {
        const char *what;
        QString script;
        std::optional<QString> refusedFor; // staged when none
    };
    // The first script cuts the closing bracket off the table's SQL and appends ", CHECK (id <=
    // 2))": bills 1 and 2 fit, a third would be refused. The second keeps the index name but moves
    // it to uuid, so comparing names alone would miss it. The third also drops uniqueness and
    // gives both bills one number, so the real index cannot be built again and the file must be
    // refused by that index's name.
    const Case cases[] = {
        {"a CHECK of its own refusing every new bill",
         QStringLiteral("PRAGMA writable_schema=ON;"
                        "UPDATE sqlite_schema SET sql = substr(sql, 1, length(sql) - 1) || "
                        "', CHECK (id <= 2))' WHERE name = 'invoices';"
                        // Numbers of deleted bills stay used after the rebuild.
                        "UPDATE sqlite_sequence SET seq = 50 WHERE name = 'invoices';"),
         std::nullopt},
        {"the live-number index on another column",
         QStringLiteral("DROP INDEX idx_invoices_number_live;"
                        "CREATE UNIQUE INDEX idx_invoices_number_live ON invoices(uuid);"),
         std::nullopt},
        {"that index and two live bills of one number",
         QStringLiteral("DROP INDEX idx_invoices_number_live;"
                        "CREATE INDEX idx_invoices_number_live ON invoices(uuid);"
                        "UPDATE invoices SET invoice_number = "
                        "(SELECT invoice_number FROM invoices WHERE id = 1);"),
         QStringLiteral("idx_invoices_number_live")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BilledShop billed;
        // Both definitions are read before the restore, from a book the program made itself, and
        // serve as the expected text afterwards.
        const QString tableSql = billed.sqlOf(QStringLiteral("invoices"));
        const QString indexSql = billed.sqlOf(QStringLiteral("idx_invoices_number_live"));
        const QString file = billed.changed(QStringLiteral("changed.sqlite"), c.script);
        if (c.refusedFor) {
            try {
                waitOrThrow(billed.shop.service.restoreFromFile(file));
                ADD_FAILURE() << "staged";
            } catch (const RestoreValidationException &error) {
                EXPECT_EQ(error.reason(), RestoreRejection::foreignSchema);
                EXPECT_TRUE(error.message().contains(QStringLiteral("changed by another program")))
                    << error.message().toStdString();
                EXPECT_TRUE(error.message().contains(*c.refusedFor))
                    << error.message().toStdString();
            }
            EXPECT_FALSE(billed.shop.service.isRestorePending());
            // A refused file ends the case here; the billing checks below need a staged restore.
            continue;
        }
        waitOrThrow(billed.shop.service.restoreFromFile(file));
        billed.shop.database.reopen();
        // The text has to match exactly, so a rebuilt table may not keep any trace of the added
        // CHECK.
        EXPECT_EQ(billed.sqlOf(QStringLiteral("invoices")), tableSql);
        EXPECT_EQ(billed.sqlOf(QStringLiteral("idx_invoices_number_live")), indexSql);
        InvoiceRepository invoices(billed.shop.database.db());
        await(invoices.createSale(BilledShop::bill()));
        // Two restored bills and one new one give "3/3": three different numbers over three rows.
        // A repeated number would give "2/3".
        EXPECT_EQ(billed.shop.database.run([](Connection &connection) {
            return connection.queryValue(QStringLiteral(
                "SELECT COUNT(DISTINCT invoice_number) || '/' || COUNT(*) FROM invoices"));
        }),
                  SqlValue(QStringLiteral("3/3")));
        // An AUTOINCREMENT id follows the stored sequence. With seq set to 50 the new bill must
        // get an id above 50; a rebuild that lost the sequence would give it 3. In the other
        // staged case anything above 2 will do.
        EXPECT_GT(billed.shop.database.run([](Connection &connection) {
            return std::get<std::int64_t>(
                connection.queryValue(QStringLiteral("SELECT max(id) FROM invoices")));
        }),
                  c.script.contains(QStringLiteral("seq = 50")) ? 50 : 2);
    }
}

namespace {

// A WAL-mode copy of `source` at `path` whose last commit sits in its "-wal" alone, as a copy
// of a folder taken while the program ran would be.
void writeWithCommitInLog(const QString &source, const QString &path, const QString &probe)
{
    fileOps::copy(source, path);
    sqlite3 *db = nullptr;
    // A failed assertion leaves just this helper, not the test that called it, and it needs the
    // function to return void.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // Closing the last connection would normally move the log into the database and delete it.
    // This setting keeps the "-wal" file in place.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Turning off the automatic checkpoint keeps the insert in the log while the connection is
    // open. The probe is put into the SQL as plain text, so it must not contain a quote.
    const QByteArray sql =
        QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                       "INSERT INTO item_categories(name, uuid, created_at, updated_at) "
                       "VALUES ('%1', 'probe-log', 0, 0);")
            .arg(probe)
            .toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

TEST(RestoreTest, APlainDatabaseBringsTheCommitsInItsLog)
{
    BackupFixture shop;
    shop.addProbe(QStringLiteral("in the file"));
    const QString archive = shop.support(QStringLiteral("base.zip"));
    QCoro::waitFor(shop.service.createBackupZip(archive));
    const QString base = shop.support(QStringLiteral("base.sqlite"));
    ZipReader(archive).extract(0, base);
    // The chosen file lies outside the shop's folder, so a listing here shows just what a restore
    // does around the user's own file.
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("copied.sqlite"));
    writeWithCommitInLog(base, chosen, QStringLiteral("in the log"));
    // Without a filled log the rest would prove nothing, as the probe would already be in the main
    // file.
    ASSERT_GT(QFileInfo(chosen + QStringLiteral("-wal")).size(), 0);
    // A log that cannot be read is named, and nothing is staged.
    const QString unreadable = elsewhere.filePath(QStringLiteral("other.sqlite"));
    fileOps::copy(base, unreadable);
    // A folder in the log's place exists under the right name but cannot be read as a file,
    // whatever rights the test runs with.
    QDir().mkpath(unreadable + QStringLiteral("-wal"));
    try {
        waitOrThrow(shop.service.restoreFromFile(unreadable));
        ADD_FAILURE() << "staged without its log";
    } catch (const RestoreValidationException &error) {
        EXPECT_EQ(error.reason(), RestoreRejection::unreadableLog);
        EXPECT_TRUE(error.message().contains(QStringLiteral("other.sqlite-wal")))
            << error.message().toStdString();
    }
    EXPECT_FALSE(shop.service.isRestorePending());

    // Listing and bytes are both kept: merging the log into the chosen file would change its
    // bytes, while opening it in place could add or remove side files.
    const QStringList beside = BackupFixture::listing(elsewhere.path());
    const QByteArray chosenBytes = BackupFixture::readFile(chosen);
    waitOrThrow(shop.service.restoreFromFile(chosen));
    // Read through a private copy: nothing beside the user's file was written.
    EXPECT_EQ(BackupFixture::listing(elsewhere.path()), beside);
    EXPECT_EQ(BackupFixture::readFile(chosen), chosenBytes);
    shop.database.reopen();
    // The second probe was in the log alone, so seeing it shows that the log was staged together
    // with the file.
    EXPECT_EQ(shop.probes(),
              QStringList({QStringLiteral("in the file"), QStringLiteral("in the log")}));
}

namespace {

// The archive's bytes with the "encrypted" flag set on every entry, in both of its headers.
QByteArray withEncryptedFlag(QByteArray bytes)
{
    // Steps from one signature to the next and sets the lowest bit of the flag field, the one ZIP
    // uses for encryption. Moving on by four passes the signature just found, so the loop advances
    // each time.
    const auto mark = [&bytes](const QByteArray &signature, int flagOffset) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0;
             at = bytes.indexOf(signature, at + 4))
            bytes[at + flagOffset] = char(bytes[at + flagOffset] | 0x01);
    };
    // The flag field lies 6 bytes into an entry's local header but 8 bytes into its directory
    // record, which has an extra version field in front.
    mark(QByteArray("PK\x03\x04", 4), 6);
    mark(QByteArray("PK\x01\x02", 4), 8);
    return bytes;
}

} // namespace

// An encrypted archive and one damaged anywhere by a single byte say so, never that the file is
// no Tarsin backup.
TEST(RestoreTest, AnEncryptedOrDamagedArchiveGetsItsOwnMessage)
{
    BackupFixture shop;
    shop.addPhoto(QStringLiteral("p.jpg"), QByteArray(3000, 'p'));
    const QString good = shop.support(QStringLiteral("good.zip"));
    QCoro::waitFor(shop.service.createBackupZip(good));
    const QByteArray bytes = BackupFixture::readFile(good);

    const QString encrypted = shop.support(QStringLiteral("encrypted.zip"));
    // Only the flags change and the data stays readable, so the refusal has to come from the flag
    // and not from a failed unpacking.
    BackupFixture::writeFile(encrypted, withEncryptedFlag(bytes));
    try {
        waitOrThrow(shop.service.restoreFromFile(encrypted));
        ADD_FAILURE() << "staged";
    } catch (const RestoreValidationException &error) {
        EXPECT_EQ(error.reason(), RestoreRejection::encrypted);
        EXPECT_TRUE(error.message().contains(QStringLiteral("encrypted")));
    }

    // Every 61st byte in turn: some land where nothing is checked (a time stamp) and the archive
    // still restores; every other one is told as damage or as what it damaged.
    const QString damaged = shop.support(QStringLiteral("damaged.zip"));
    int refusals = 0;
    // Starts at 4 to leave the archive's leading signature alone; with that changed, the file
    // would not be recognised as an archive and the general message would be right. The positions
    // are 4, 65, 126 and so on.
    for (qsizetype at = 4; at < bytes.size(); at += 61) {
        SCOPED_TRACE(at);
        QByteArray one = bytes;
        // XOR with a value other than zero changes any byte: 0x70, for example, becomes 0x2A.
        one[at] = char(one[at] ^ 0x5A);
        BackupFixture::writeFile(damaged, one);
        try {
            // An accepted file is not a failure here, as some bytes are not covered by any check.
            // Staging over an earlier pending restore is allowed, so the loop can go on.
            waitOrThrow(shop.service.restoreFromFile(damaged));
        } catch (const RestoreValidationException &error) {
            ++refusals;
            EXPECT_NE(error.message(), refused) << error.toString().toStdString();
        }
    }
    // Guards against an empty pass: if every altered archive were accepted, the message check
    // above would never have run.
    EXPECT_GT(refusals, 0);
}

// The opening's sweep of scratch files must not take the staging's own: a restore staged
// before the book has been opened goes through.
TEST(RestoreTest, ARestoreStagedBeforeTheBookOpensGoesThrough)
{
    BackupFixture shop;
    shop.addProbe(QStringLiteral("backed up"));
    const QString archive = shop.support(QStringLiteral("early.zip"));
    QCoro::waitFor(shop.service.createBackupZip(archive));
    shop.addProbe(QStringLiteral("later"));
    // Closes the shop's own book, so that the second database object below is the only one working
    // on the folder.
    await(shop.database.db().close());

    // A second database object on the same folder, not yet opened when the restore is staged. The
    // path is captured by value, so it does not depend on the shop.
    AppDatabase unopened([folder = shop.database.folder().path()] { return folder; });
    BackupService service(unopened, shop.database.folder().path());
    waitOrThrow(service.restoreFromFile(archive));
    EXPECT_TRUE(service.isRestorePending());
    // Closed before the shop opens the same folder again, and the swap is left to that opening.
    await(unopened.close());

    shop.database.reopen();
    // The probe added after the backup is gone, which shows that the staged book survived the
    // sweep and was swapped in.
    EXPECT_EQ(shop.probes(), QStringList(QStringLiteral("backed up")));
}

// Whatever stops the restored book's first opening (an upgrade step that fails, a start killed
// after the swap and before the opening) the previous book comes back and the user is told.
TEST(RestoreTest, AnyFailedFirstOpeningPutsThePreviousBookBack)
{
    struct Case
    {
        const char *what;
        bool swapThenKill;
    };
    for (const Case c : {Case{"an upgrade step fails", false},
                         Case{"the start was killed between the swap and the opening", true}}) {
        SCOPED_TRACE(c.what);
        BackupFixture shop;
        shop.addProbe(QStringLiteral("mine"));
        // The pending file is written by hand next, so the book is closed first, as it would be
        // between two starts.
        await(shop.database.db().close());
        // A version 5 book the upgrade steps cannot carry forward.
        Connection(shop.service.pendingRestoreFile())
            .executeScript(QStringLiteral("CREATE TABLE company_profile(id INTEGER PRIMARY KEY);"
                                          "CREATE TABLE items(id INTEGER PRIMARY KEY);"
                                          "PRAGMA user_version=5;"));
        // Does the swap without opening the book, which is the state a killed start leaves. The
        // reopen below then finds a restored book that has not yet been opened and has to undo it
        // from what is on disk.
        if (c.swapThenKill)
            prepareDatabaseFolder(shop.database.folder().path());

        shop.database.reopen();
        EXPECT_EQ(shop.probes(), QStringList(QStringLiteral("mine")));
        const std::optional<QString> notice =
            takeRestoreUndoneNotice(shop.database.folder().path());
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->contains(QStringLiteral("put back"))) << notice->toStdString();
        // Once open, the book stays: the next start has no restore to undo.
        shop.addProbe(QStringLiteral("after"));
        // If the traces of the failed restore were still there, this start would put the old book
        // back once more and lose the probe just added.
        shop.database.reopen();
        EXPECT_EQ(shop.probes(), QStringList({QStringLiteral("mine"), QStringLiteral("after")}));
        EXPECT_FALSE(takeRestoreUndoneNotice(shop.database.folder().path()));
    }
}

// A backup of a shop still at an older version carries tables the upgrade steps reshaped,
// whose SQL is not a new book's: it is restored (its tables rebuilt where they differ), and the
// shop bills after the restart.
TEST(RestoreTest, ABackupOfAnOlderVersionStillRestoresAndBills)
{
    // Goes from the first version up to 32, one below the 33 used as the current version elsewhere
    // in these tests, so both long and short upgrade paths are taken.
    for (const int version : {1, 12, 24, 32}) {
        SCOPED_TRACE(version);
        FixedClock clock(istDay(2025, 6, 1) + 10 * 3'600'000);
        BackupFixture shop;
        const QString older = shop.support(QStringLiteral("older.sqlite"));
        OldSchemaBuilder(version).write(older);
        waitOrThrow(shop.service.restoreFromFile(older));
        shop.database.reopen();
        // The profile is added after the restart, so this write already goes through the upgraded
        // and rebuilt tables.
        shop.database.run([](Connection &c) { addCompanyProfile(c, {}); });
        InvoiceRepository invoices(shop.database.db());
        await(invoices.createSale(BilledShop::bill()));
        // The older book brings no bills of its own, so the single row is the one just created.
        EXPECT_EQ(shop.database.run([](Connection &c) {
            return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM invoices"));
        }),
                  SqlValue(std::int64_t(1)));
    }
}
