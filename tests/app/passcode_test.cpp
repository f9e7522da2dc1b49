/*
 * Checks the passcode feature from the hash up to the disk. The service tests pin exact digests,
 * the shape of salts and the PIN rule; the record tests fix the JSON text byte for byte; the store
 * tests put that JSON into app/passcode.json under a temporary folder. The fixture reads and
 * writes that file without going through the store, so a mistake shared by save and load would
 * still show. Log entries are written in the background, so a test must wait for them before it
 * reads the log or lets the folder go.
 */
#include "passcode/passcode_record.h"
#include "passcode/passcode_service.h"
#include "passcode/passcode_store.h"
#include "platform/file_ops.h"
#include "shared/app_log.h"
#include "shared/qt_printers.h"
#include "support/file_size_limit.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarsin {
namespace {

// A fixed salt makes the expected digests repeatable. It has the same shape that is demanded of
// newSalt below: 22 URL-safe characters and two padding signs.
const QString kSalt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");

TEST(PasscodeService, HashIsTheIteratedSha256OfSaltThenPin)
{
    // Expected values computed independently with Python's hashlib.
    const struct Case
    {
        const char *pin;
        // The rows for 0 and 1 expect the same digest, so a count of zero still hashes once and
        // never yields unhashed input.
        int iterations;
        // The minus and underscore in the expected texts show the URL-safe Base64 alphabet. Plain
        // Base64 would put a plus or a slash there, and stored hashes would stop matching.
        const char *hash;
    } cases[] = {
        {"1234", 1, "QbjxF90PMYcDX9ZdUrBCCdgoPAy5oJqT5vmFrRaAR8A="},
        {"1234", 0, "QbjxF90PMYcDX9ZdUrBCCdgoPAy5oJqT5vmFrRaAR8A="},
        {"1234", 3, "MAkTjUtFDNw0ROEw-qN5mGEsayg6fWFloUROmu_rqCY="},
        {"000123", 100000, "GX9fSWFGcld9FwxPzJE-3BOOGusZTydS-aCxfagKcBU="},
    };
    const PasscodeService service;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pin << " x" << c.iterations);
        const QString hash = service.hashPasscode(QString::fromLatin1(c.pin), kSalt, c.iterations);
        EXPECT_EQ(hash, QString::fromLatin1(c.hash));
        // A SHA-256 digest has 32 bytes, which Base64 turns into 43 characters and one padding
        // sign, 44 in all.
        EXPECT_EQ(hash.size(), 44);
    }
}

TEST(PasscodeService, MatchingNeedsTheSamePinSaltAndLength)
{
    const PasscodeService service;
    const QString stored = service.hashPasscode(QStringLiteral("4321"), kSalt, 10);
    EXPECT_TRUE(service.passcodeMatches(QStringLiteral("4321"), kSalt, stored, 10));
    EXPECT_FALSE(service.passcodeMatches(QStringLiteral("4322"), kSalt, stored, 10));
    // The round count is part of the hash input, so a record must keep the count it was made with.
    // Changing the count without rehashing locks the user out.
    EXPECT_FALSE(service.passcodeMatches(QStringLiteral("4321"), kSalt, stored, 11));
    // left(43) drops nothing but the final padding sign. The comparison must cover the whole text,
    // not just the part both sides share; the next check adds a character for the same reason.
    EXPECT_FALSE(service.passcodeMatches(QStringLiteral("4321"), kSalt, stored.left(43), 10));
    EXPECT_FALSE(service.passcodeMatches(QStringLiteral("4321"), kSalt, stored + u'=', 10));
    // A missing hash is a mismatch for any PIN, not a free pass.
    EXPECT_FALSE(service.passcodeMatches(QStringLiteral("4321"), kSalt, QString(), 10));
}

TEST(PasscodeService, SaltsAreFreshUrlSafeAndPadded)
{
    const PasscodeService service;
    // Sixteen random bytes are 128 bits. At 6 bits a character that takes 22 characters, and two
    // padding signs fill the last group of four.
    const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]{22}==$"));
    const QString first = service.newSalt();
    const QString second = service.newSalt();
    EXPECT_TRUE(urlSafe.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);
    // One PIN under two salts must give two hashes, which proves that the salt really enters the
    // digest.
    EXPECT_NE(service.hashPasscode(QStringLiteral("1234"), first, 2),
              service.hashPasscode(QStringLiteral("1234"), second, 2));
}

TEST(PasscodeService, PinsAreFourToSixDigits)
{
    const PasscodeService service;
    // "0000" and "000000" pass because a PIN is text. Reading it as a number would lose the
    // leading zeros and the length.
    for (const char *pin : {"1234", "12345", "123456", "0000", "000000"})
        EXPECT_TRUE(service.isValidPin(QString::fromUtf8(pin))) << pin;
    // The signed and the space-led entries would survive a number conversion or a trim, so the
    // rule has to look at each character. The last entry is four Arabic-Indic digits: Unicode
    // counts them as digits, but they are refused here. It needs fromUtf8, since Latin-1 decoding
    // would turn it into eight unrelated characters and fail for the wrong reason.
    for (const char *pin : {"123", "1234567", "12a4", "", " 1234", "-123", "+1234", "١٢٣٤"})
        EXPECT_FALSE(service.isValidPin(QString::fromUtf8(pin))) << pin;
}

TEST(PasscodeRecord, JsonKeepsKeyOrderAndOmitsUnknownLength)
{
    // The values are positional: salt, hash, iterations, guard, PIN length, failed attempts,
    // locked-until. Reordering the fields of the record would silently change what these tests
    // build.
    PasscodeRecord record{kSalt, QStringLiteral("h"), 100000, true, 6, 0, std::nullopt};
    // The text is compared whole, so key order matters. Zero failed attempts and an empty lock
    // time leave no key behind.
    EXPECT_EQ(record.toJson(),
              QByteArray(R"({"salt":"AAECAwQFBgcICQoLDA0ODw==","hash":"h",)"
                         R"("iterations":100000,"guard_enabled":true,"length":6})"));
    record.length.reset();
    EXPECT_EQ(record.toJson(), QByteArray(R"({"salt":"AAECAwQFBgcICQoLDA0ODw==","hash":"h",)"
                                          R"("iterations":100000,"guard_enabled":true})"));
    EXPECT_EQ(PasscodeRecord::fromJson(record.toJson()), record);
    record.failedAttempts = 5;
    // This value does not fit into 32 bits. It must be held in 64 and printed as a plain integer,
    // not in exponent form.
    record.lockedUntil = 1'700'000'030'000;
    EXPECT_TRUE(record.toJson().endsWith(
        R"("guard_enabled":true,"failed_attempts":5,"locked_until":1700000030000})"));
    EXPECT_EQ(PasscodeRecord::fromJson(record.toJson()), record);
}

TEST(PasscodeRecord, ReadsDefaultsAndRefusesWrongTypes)
{
    const struct Case
    {
        const char *json;
        // An empty optional means the JSON is refused. Optional keys that are absent or null take
        // the defaults 100000, false and no length, and the unknown key "x" is ignored. A key that
        // is present with the wrong type refuses the whole record: "100000" is text, 1.5 is no
        // integer, and 99999999999 exceeds the 32-bit limit of 2147483647.
        std::optional<PasscodeRecord> record;
    } cases[] = {
        {R"({"salt":"s","hash":"h"})",
         PasscodeRecord{"s", "h", 100000, false, std::nullopt, 0, std::nullopt}},
        {R"({"salt":"s","hash":"h","iterations":null,"guard_enabled":null,"length":null})",
         PasscodeRecord{"s", "h", 100000, false, std::nullopt, 0, std::nullopt}},
        {R"({"hash":"h","salt":"s","iterations":1,"length":4,"guard_enabled":true,"x":0})",
         PasscodeRecord{"s", "h", 1, true, 4, 0, std::nullopt}},
        {R"({"salt":5,"hash":"h"})", std::nullopt},
        {R"({"salt":"s"})", std::nullopt},
        {R"([])", std::nullopt},
        {R"({"salt":"s","hash":"h","iterations":"100000"})", std::nullopt},
        {R"({"salt":"s","hash":"h","iterations":1.5})", std::nullopt},
        {R"({"salt":"s","hash":"h","iterations":99999999999})", std::nullopt},
        {R"({"salt":"s","hash":"h","guard_enabled":1})", std::nullopt},
        {R"({"salt":"s","hash":"h","length":"4"})", std::nullopt},
        {R"({"salt":"s","hash":"h")", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(PasscodeRecord::fromJson(QByteArray(c.json)), c.record);
    }
}

class PasscodeStoreTest : public ::testing::Test
{
protected:
    // This body runs before the members are destroyed. Entries are written in call order, so once
    // this last one is done, earlier ones are too, and no writer is still busy in the folder when
    // m_folder goes.
    ~PasscodeStoreTest() override { appLog(QStringLiteral("test done")).waitForFinished(); }

    QString path() const { return m_folder.filePath(QStringLiteral("app/passcode.json")); }
    // A failed ASSERT leaves this helper but not the test that called it. The file is closed, and
    // so flushed, when the function returns.
    void writeRaw(const QByteArray &bytes)
    {
        QDir().mkpath(m_folder.filePath(QStringLiteral("app")));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that can't be opened and an empty file both come back as empty bytes, so check
    // existence separately where the difference matters.
    QByteArray readRaw() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString logText() const
    {
        QString text;
        const QDir logs(m_folder.filePath(QStringLiteral("app/logs")));
        // Reads whatever files the log folder holds, so the tests need not know how they are
        // named. A missing folder gives an empty list and thus empty text.
        for (const QString &name : logs.entryList(QDir::Files)) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    // Declared before m_store, so the folder is ready when the store is built and outlives it.
    test::TempAppFolder m_folder;
    PasscodeStore m_store;
    PasscodeRecord m_record{kSalt, QStringLiteral("hash"), 100000, false, 4, 0, std::nullopt};
};

TEST_F(PasscodeStoreTest, SaveLoadAndRemove)
{
    // A missing file is the normal state before a passcode is set, not an error.
    EXPECT_EQ(m_store.load(), std::nullopt);
    m_store.save(m_record);
    EXPECT_EQ(readRaw(), m_record.toJson());
    EXPECT_EQ(m_store.load(), m_record);

    m_store.remove();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(m_store.load(), std::nullopt);
    EXPECT_NO_THROW(m_store.remove());
}

TEST_F(PasscodeStoreTest, SaveReplacesTheFileInsteadOfWritingIntoIt)
{
    m_store.save(m_record);
    struct stat before
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);

    PasscodeRecord changed = m_record;
    changed.guardEnabled = true;
    m_store.save(changed);
    struct stat after
    {
    };
    // A replacement written beside the old file exists at the same time as it, so the two can't
    // share an inode number.
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);

    // A new inode: the record was written aside and renamed over the old one, so a crash
    // mid-write could never have left a truncated record behind.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(m_store.load(), changed);
    // No temporary file may be left behind. The filter skips subfolders such as logs.
    EXPECT_EQ(QDir(m_folder.filePath(QStringLiteral("app"))).entryList(QDir::Files),
              QStringList{QStringLiteral("passcode.json")});
}

TEST_F(PasscodeStoreTest, DamagedFileCountsAsNoPasscodeAndIsLogged)
{
    writeRaw(R"({"salt":"s","ha)");
    EXPECT_EQ(m_store.load(), std::nullopt);
    appLog(QStringLiteral("after")).waitForFinished(); // entries are written in call order
    EXPECT_TRUE(logText().contains(QStringLiteral("passcode record is damaged")))
        << logText().toStdString();
    // Loading leaves the damaged file where it is instead of deleting it.
    EXPECT_TRUE(QFile::exists(path()));
}

TEST_F(PasscodeStoreTest, FullDiskKeepsTheOldRecord)
{
    m_store.save(m_record);
    PasscodeRecord changed = m_record;
    changed.hash = QStringLiteral("other");
    {
        // Eight bytes hold just the opening brace, the quoted key salt and its colon. The inner
        // block ends the limit before the checks below run.
        test::FileSizeLimit limit(8); // the write is cut short, as on a full disk
        EXPECT_THROW(m_store.save(changed), FileOperationError);
    }
    EXPECT_EQ(m_store.load(), m_record);
    EXPECT_EQ(QDir(m_folder.filePath(QStringLiteral("app"))).entryList(QDir::Files),
              QStringList{QStringLiteral("passcode.json")});
}

TEST_F(PasscodeStoreTest, WriteFailuresReachTheCaller)
{
    // mkpath makes passcode.json itself a directory. A file can't be renamed over it and it can't
    // be deleted as a file, so both calls fail, even for a user whom permission bits would not
    // stop.
    ASSERT_TRUE(QDir().mkpath(path())); // a folder where the file belongs
    EXPECT_THROW(m_store.save(m_record), FileOperationError);
    EXPECT_THROW(m_store.remove(), FileOperationError);
}

} // namespace
} // namespace tarsin
