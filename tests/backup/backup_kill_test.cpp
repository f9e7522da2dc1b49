/*
 * Kills a real child process in the middle of a backup, a staging or a restore swap, and checks
 * that the shop and its archives are still whole. Two tests kill at random moments, steered by the
 * lines the child prints; the third has the child end itself before a chosen file operation and
 * walks through these one by one. Parent and child use the same folder in the random tests, so the
 * parent closes its database before a child starts and reopens it to play the next start. Probe
 * rows and photo contents carry the same word, which shows whether a book and its photos belong
 * together.
 */
#include "platform/file_ops.h"
#include "safety/backup_service.h"
#include "safety/zip_archive.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "backup_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

constexpr int rounds = 6;

// The generator is passed by reference and moves on, so successive photos differ. The size must be
// a multiple of 4, since only whole 32-bit words are filled.
QByteArray randomBytes(QRandomGenerator &random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Runs the child until it has reported `dones` results, lets it go on a few milliseconds
// more and kills it.
void runAndKill(const QStringList &arguments, int dones, int extraMs)
{
    QProcess child;
    // The child's errors go straight to the test's own output, which leaves standard output to the
    // reports parsed below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(TARSIN_BACKUP_KILL_CHILD), arguments);
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    const auto seen = [&](const char *line) {
        // Counting includes the line end, so a report that has arrived only in part is not taken
        // as seen. The output is collected and counted afresh because one read may end in the
        // middle of a line.
        const QByteArray whole = QByteArray(line) + '\n';
        return output.count(whole);
    };
    // "ready" is required even when dones is 0, so the kill cannot fall before the shop is open.
    while (seen("ready") == 0 || seen("done") < dones) {
        ASSERT_TRUE(child.waitForReadyRead(20000)) << output.toStdString();
        output += child.readAllStandardOutput();
    }
    // Waits at most extraMs and returns sooner if the child reports again.
    child.waitForReadyRead(extraMs);
    // A child that had ended by itself would make the round prove nothing.
    ASSERT_EQ(child.state(), QProcess::Running);
    // On Unix this is SIGKILL, so the child gets no chance to clean up or to close its database.
    child.kill();
    // The child must be gone before the caller opens the same files.
    ASSERT_TRUE(child.waitForFinished());
}

// The result of the engine's own check of the live book, opened as the next start opens it.
QString liveIntegrity(TestDatabase &database)
{
    database.reopen();
    const QString result = database.run([](Connection &c) {
        return c.queryOne(QStringLiteral("PRAGMA integrity_check"))->text("integrity_check");
    });
    // Closed again so that the next child has the folder to itself; a caller that wants to query
    // afterwards must reopen.
    await(database.db().close());
    return result;
}

// The archive still restores: its database entry passes every check of a restore.
void expectRestorable(const QString &archive)
{
    const ZipReader reader(archive);
    // value(0) yields a null string for an empty archive, so that case fails here instead of
    // reading past the list.
    ASSERT_EQ(reader.entryNames().value(0), QStringLiteral("db.sqlite"));
    // The entry is unpacked outside the shop, so the check leaves the live book alone, and the
    // folder is removed on return.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("db.sqlite"));
    reader.extract(0, copy);
    EXPECT_NO_THROW(BackupService::validateRestoreCandidate(copy));
}

} // namespace

TEST(BackupKillTest, AKilledBackupLeavesTheBookAndTheEarlierArchiveSound)
{
    // The fixed seed repeats the photos and the chosen kill delays; where in its work the child is
    // hit still varies with the machine.
    QRandomGenerator random(20261216);
    BackupFixture shop;
    shop.addProbe(QStringLiteral("before"));
    for (int i = 0; i < 4; ++i)
        shop.addPhoto(QStringLiteral("photo-%1.jpg").arg(i), randomBytes(random, 1 << 20));
    const QString archive = shop.support(QStringLiteral("backup.zip"));
    // A complete archive stands at the target before the first kill, so there is an earlier one to
    // lose in round one as well.
    QCoro::waitFor(shop.service.createBackupZip(archive));
    await(shop.database.db().close());

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        // Kills after 0 or 1 finished backups plus up to 59 ms, so the blow may land in a first
        // backup or a later one.
        runAndKill({QStringLiteral("backup"), shop.database.folder().path(), archive},
                   int(random.bounded(2)), int(random.bounded(60)));
        EXPECT_EQ(liveIntegrity(shop.database), QStringLiteral("ok"));
        expectRestorable(archive);
    }
}

TEST(BackupKillTest, AKilledStagingNeverPairsADatabaseWithAnotherBackupsPhotos)
{
    QRandomGenerator random(20261217);
    BackupFixture shop;
    const QString a = shop.support(QStringLiteral("a.zip"));
    const QString b = shop.support(QStringLiteral("b.zip"));
    shop.addProbe(QStringLiteral("a"));
    shop.addPhoto(QStringLiteral("shared.jpg"), "a");
    QCoro::waitFor(shop.service.createBackupZip(a));
    // The two archives must differ in full: a holds probe "a" and one photo, b holds probe "b" and
    // two. The name shared.jpg is in both, so only its bytes tell whose it is.
    shop.database.run([](Connection &c) { c.execute(probeDelete); });
    shop.addProbe(QStringLiteral("b"));
    shop.addPhoto(QStringLiteral("shared.jpg"), "b");
    shop.addPhoto(QStringLiteral("only-b.jpg"), "b");
    QCoro::waitFor(shop.service.createBackupZip(b));
    await(shop.database.db().close());
    const QString images = shop.support(QStringLiteral("item_images"));

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        // The child stages a and b in turn, so after 0 to 2 reports and up to 19 ms more, either
        // may be the one left pending.
        runAndKill({QStringLiteral("stage"), shop.database.folder().path(), a, b},
                   int(random.bounded(3)), int(random.bounded(20)));
        // The next start swaps in whatever was left pending.
        EXPECT_EQ(liveIntegrity(shop.database), QStringLiteral("ok"));
        // The integrity check closed the database, so the probes need it opened again.
        shop.database.reopen();
        const QStringList probes = shop.probes();
        await(shop.database.db().close());
        // Exactly one probe row: none or two would mean a lost or a mixed book.
        ASSERT_EQ(probes.size(), 1);
        const QString version = probes.first();
        const QStringList expected =
            version == QStringLiteral("a")
                ? QStringList{QStringLiteral("shared.jpg")}
                : QStringList{QStringLiteral("only-b.jpg"), QStringLiteral("shared.jpg")};
        // The list must match exactly, so an only-b.jpg left beside book a fails as surely as a
        // missing photo.
        EXPECT_EQ(QDir(images).entryList(QDir::Files, QDir::Name), expected);
        for (const QString &photo : expected)
            EXPECT_EQ(BackupFixture::readFile(images + u'/' + photo), version.toLatin1());
        expectRestorable(a);
        expectRestorable(b);
    }
}

namespace {

// The start's folder steps in a child killed just before its n-th file operation; true when
// it ended without reaching it.
bool startKilledAt(const QString &folder, int n)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(TARSIN_BACKUP_KILL_CHILD),
                {QStringLiteral("swap"), folder, QString::number(n)});
    EXPECT_TRUE(child.waitForFinished(30000));
    // The child's _exit(9) also counts as a normal exit, so the exit code is what separates a kill
    // from a finished run.
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// Opens the file directly and not through the shop's start, which would carry on the pending swap
// and hide the state the kill left.
QStringList probesIn(const QString &book)
{
    QStringList values;
    for (const SqlRow &row : Connection(book).query(probeSelect))
        values.append(row.text("v"));
    return values;
}

} // namespace

TEST(BackupKillTest, AKillAtEachStepOfTheSwapNeverPairsTheBookWithOtherPhotos)
{
    BackupFixture shop;
    shop.addProbe(QStringLiteral("restored"));
    shop.addPhoto(QStringLiteral("shared.jpg"), "restored");
    shop.addPhoto(QStringLiteral("only-restored.jpg"), "restored");
    const QString archive = shop.support(QStringLiteral("restore.zip"));
    QCoro::waitFor(shop.service.createBackupZip(archive));
    shop.database.run([](Connection &c) { c.execute(probeDelete); });
    shop.addProbe(QStringLiteral("old"));
    fileOps::remove(shop.support(QStringLiteral("item_images/only-restored.jpg")));
    fileOps::remove(shop.support(QStringLiteral("item_images/shared.jpg")));
    shop.addPhoto(QStringLiteral("shared.jpg"), "old");
    shop.addPhoto(QStringLiteral("only-old.jpg"), "old");
    // This only stages the archive; the live book and photos remain the old ones until a start
    // swaps them.
    QCoro::waitFor(shop.service.restoreFromFile(archive));
    // With the archive gone, the swap has nothing but the staged files to work from.
    fileOps::remove(archive);
    await(shop.database.db().close());
    const QString staged = shop.database.folder().path();

    const QStringList restoredPhotos{QStringLiteral("only-restored.jpg"),
                                     QStringLiteral("shared.jpg")};
    const QStringList oldPhotos{QStringLiteral("only-old.jpg"), QStringLiteral("shared.jpg")};
    bool finished = false;
    // Kill point n moves up by one until a child finishes before reaching it. The cap of 40 keeps
    // a swap that never ends from looping on, and the last check then reports it.
    for (int n = 1; !finished && n < 40; ++n) {
        SCOPED_TRACE(n);
        QTemporaryDir start;
        // Each kill point starts from a fresh copy of the staged folder. The "/." at the end
        // copies the contents, hidden files included, into the directory that already exists.
        ASSERT_EQ(
            QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), staged + QStringLiteral("/."), start.path()}),
            0);
        finished = startKilledAt(start.path(), n);
        const QString book = start.filePath(QStringLiteral("tarsin.sqlite"));
        const QString images = start.filePath(QStringLiteral("item_images"));
        const auto photos = [&] { return QDir(images).entryList(QDir::Files, QDir::Name); };
        // Wherever the kill fell, the book that is live never has another book's photos.
        const bool bookSwapped =
            !QFileInfo::exists(start.filePath(QStringLiteral("tarsin.restore-pending.sqlite")));
        if (bookSwapped) {
            // The pending book has left its place, so it is live, and the restored photos must
            // already be there: the photos have to move before the book.
            EXPECT_EQ(probesIn(book), QStringList(QStringLiteral("restored")));
            EXPECT_EQ(photos(), restoredPhotos);
        } else if (QFileInfo::exists(book)) {
            // Before the book moves, the photos may be at any stage, so only the book is checked;
            // it may also be absent for a moment.
            EXPECT_EQ(probesIn(book), QStringList(QStringLiteral("old")));
        }
        // The next start finishes the restore whole.
        ASSERT_TRUE(startKilledAt(start.path(), 0));
        // The second start ran with kill point 0, which the child's count, beginning at 1, never
        // meets, so it went through to the end.
        EXPECT_EQ(probesIn(book), QStringList(QStringLiteral("restored")));
        EXPECT_EQ(photos(), restoredPhotos);
        EXPECT_EQ(BackupFixture::readFile(images + QStringLiteral("/shared.jpg")), "restored");
        const QStringList setAside =
            QDir(start.path()).entryList({QStringLiteral("pre-restore-images-*")}, QDir::Dirs);
        // Exactly one folder of set-aside photos, even though the swap was begun twice, and it
        // must hold the full old set.
        ASSERT_EQ(setAside.size(), 1);
        EXPECT_EQ(QDir(start.filePath(setAside.first())).entryList(QDir::Files, QDir::Name),
                  oldPhotos);
    }
    EXPECT_TRUE(finished) << "the swap never ran to its end";
}
