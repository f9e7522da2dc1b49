/*
 * Pins the exact text and bytes that the export helpers produce, and what is left on disk when a
 * save succeeds, is cancelled or fails. The pure functions for CSV, file names, dates and XML text
 * are checked by comparing inputs with expected results. The save tests share a fixture in which a
 * fake picker gives the user's answer and a temporary folder receives the file. There the message
 * returned and the state of the folder both count, since a failed save must do no damage.
 */
#include "platform/fake_folder_picker.h"
#include "shared/csv.h"
#include "shared/file_save.h"
#include "shared/qt_printers.h"
#include "shared/xml_text.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "scoped_time_zone.h"

namespace tarsin {
namespace {

TEST(ToCsv, QuotesOnlyWhereNeeded)
{
    // Rows are joined by CRLF with none after the last. A comma, a quote, CR or LF puts the cell
    // in quotes, and inner quotes are doubled; spaces alone do not. The rows {"", ""} and {""}
    // give a comma, a CRLF and then nothing.
    const struct Case
    {
        QList<QStringList> rows;
        const char *csv;
    } cases[] = {
        {{{"a", "b"}, {"c"}}, "a,b\r\nc"},
        {{}, ""},
        {{{}}, ""},
        {{{"say \"hi\""}}, "\"say \"\"hi\"\"\""},
        {{{"1,000", "x"}}, "\"1,000\",x"},
        {{{"line\nbreak"}, {"cr\rx"}}, "\"line\nbreak\"\r\n\"cr\rx\""},
        {{{"   ", " a "}}, "   , a "},
        {{{"", ""}, {""}}, ",\r\n"},
        {{{"₹1,234.56", "नमस्ते"}}, "\"₹1,234.56\",नमस्ते"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.csv);
        EXPECT_EQ(toCsv(c.rows), QString::fromUtf8(c.csv));
    }
}

TEST(ToCsv, GuardsCellsASpreadsheetWouldRunButKeepsNumbersSigned)
{
    // A cell that starts with =, +, -, @, tab or CR gets a leading apostrophe unless all of it
    // reads as a signed number. So -1234.50 stays, while -1. and a lone - are guarded. Quoting is
    // separate: -1,234.50 counts as a number but is quoted for its comma, and "\r=1" gets both.
    // Digits of other scripts do not count as a number, and a sign further inside, as in a=b, is
    // harmless.
    const struct Case
    {
        const char *cell;
        const char *csv;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"pay\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"pay\"\")\""},
        {"+91 98450 12345", "'+91 98450 12345"},
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tx", "'\tx"},
        {"\r=1", "\"'\r=1\""},
        {"-", "'-"},
        {"-1234.50", "-1234.50"},
        {"+5", "+5"},
        {"-1,234.50", "\"-1,234.50\""},
        {"-12.5%", "-12.5%"},
        {"-1.", "'-1."},
        {"-1,", "\"'-1,\""},
        {"-१२", "'-१२"},
        {"a=b", "a=b"},
        {"Shah & Co", "Shah & Co"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(toCsv({{QString::fromUtf8(c.cell)}}), QString::fromUtf8(c.csv));
    }
}

TEST(FileNameSlug, RunsOfOtherCharactersBecomeOneDash)
{
    EXPECT_EQ(fileNameSlug(QStringLiteral("Cash in Hand")), QStringLiteral("cash-in-hand"));
    // The & and the double space each become a single dash, and the space at the end leaves one
    // too, as nothing is trimmed.
    EXPECT_EQ(fileNameSlug(QStringLiteral("A&B  Traders ")), QStringLiteral("a-b-traders-"));
    EXPECT_EQ(fileNameSlug(QString::fromUtf8("État")), QString::fromUtf8("état"));
    // The emoji is two UTF-16 units between two spaces, yet the whole run gives one dash.
    EXPECT_EQ(fileNameSlug(QString::fromUtf8("Shop 😀 7")), QStringLiteral("shop-7"));
    // Empty input gives an empty slug, so a caller that needs a name has to supply its own.
    EXPECT_EQ(fileNameSlug(QString()), QString());
    // Dots and both kinds of slash fall into one run, so no path separator gets through.
    EXPECT_EQ(fileNameSlug(QStringLiteral("..\\..//x")), QStringLiteral("-x"));
}

TEST(FileNameSlug, NamesInIndianScriptsKeepTheirLettersAndDoNotCollide)
{
    const char *names[] = {"राम ट्रेडर्स", "श्याम स्टोर्स", "கணேஷ் மளிகை", "ಶ್ರೀ ಸ್ಟೋರ್ಸ್", "আলো"};
    QStringList slugs;
    for (const char *name : names) {
        const QString slug = fileNameSlug(QString::fromUtf8(name));
        // A slug that lost its letters would shrink to a dash or so, and different names would
        // then collide.
        EXPECT_GT(slug.size(), 2) << name;
        EXPECT_FALSE(slugs.contains(slug)) << name;
        slugs << slug;
    }
    // Vowel signs and viramas are combining marks, not letters. They must be kept, or dashes would
    // split the words.
    EXPECT_EQ(slugs.front(), QString::fromUtf8("राम-ट्रेडर्स"));
}

TEST(FileDateStamp, UsesTheIndianCalendarDayOnAnyMachine)
{
    // India is 5:30 ahead of UTC, so this is exactly midnight there, and one millisecond earlier
    // is still 31 March.
    const std::int64_t instant = 1743445800000; // 31 March 2025 18:30 UTC, 1 April in India
    // The local date is wrong on one side or the other in three of these zones: at this instant
    // New York still has 31 March, and one millisecond earlier Kiritimati already has 1 April.
    for (const char *zone : {"Asia/Kolkata", "UTC", "America/New_York", "Pacific/Kiritimati"}) {
        test::ScopedTimeZone scoped(zone);
        EXPECT_EQ(fileDateStamp(instant), QStringLiteral("2025-04-01")) << zone;
        EXPECT_EQ(fileDateStamp(instant - 1), QStringLiteral("2025-03-31")) << zone;
    }
}

TEST(EscapeXmlText, EscapesMarkupAndDropsWhatXmlCannotHold)
{
    // Control characters other than tab, LF and CR are dropped, as are U+FFFE and surrogates
    // without a partner. The h after the lone 0xD800 must survive, and so must the emoji, which is
    // a proper pair.
    const QString text = QStringLiteral("a\u0001b\u0008<c>&\"'\td\ne\rf\u001Fg") + QChar(0xFFFE) +
                         QChar(0xD800) + QStringLiteral("h") + QString::fromUtf8("😀é₹") +
                         QChar(0xDC00);
    EXPECT_EQ(escapeXmlText(text),
              QStringLiteral("ab&lt;c&gt;&amp;&quot;&apos;\td\ne\rfgh") + QString::fromUtf8("😀é₹"));
    // The second function adds to what the buffer already holds and writes UTF-8, so the emoji
    // takes four bytes.
    QByteArray bytes("kept ");
    appendXmlText(bytes, text);
    EXPECT_EQ(bytes, QByteArray("kept ab&lt;c&gt;&amp;&quot;&apos;\td\ne\rfgh"
                                "\xF0\x9F\x98\x80"
                                "\xC3\xA9"
                                "\xE2\x82\xB9"));
}

// Each test gets a new folder and picker, and the folder is deleted with its contents afterwards.
class SaveToChosenFolder : public ::testing::Test
{
protected:
    FileSaveResult save(const QString &content, const QString &name,
                        std::optional<QString> confirm = std::nullopt)
    {
        // Without a confirm text the argument is left out altogether, so that the function's own
        // default applies. waitFor runs the coroutine to its end, which lets the tests treat
        // saving as an ordinary call.
        return confirm ? QCoro::waitFor(saveTextToChosenFolder(m_picker, content, name, *confirm))
                       : QCoro::waitFor(saveTextToChosenFolder(m_picker, content, name));
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened looks the same as an empty one, so compare only with
        // content that is not empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    FakeFolderPicker m_picker;
};

TEST_F(SaveToChosenFolder, WritesUtf8AndReportsThePath)
{
    m_picker.setAnswer(m_dir.path());
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("tarsin-items.csv"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the new text: writing over it without cutting the file would leave its tail
    // behind.
    old.write("a much longer old content that must disappear entirely");
    old.close();

    const FileSaveResult result =
        save(QString::fromUtf8("₹,नमस्ते"), QStringLiteral("tarsin-items.csv"),
             QStringLiteral("Save CSV here"));
    EXPECT_EQ(result.message, QStringLiteral("Saved ") + QDir::toNativeSeparators(path));
    // The first bytes are the rupee sign, so no byte order mark is written.
    EXPECT_EQ(readFile(path), QByteArray("\xe2\x82\xb9,\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8"
                                         "\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87"));
    // A list of one also shows that the user was asked only once.
    EXPECT_EQ(m_picker.confirmTexts(), QStringList{QStringLiteral("Save CSV here")});
}

TEST_F(SaveToChosenFolder, DefaultConfirmText)
{
    m_picker.setAnswer(m_dir.path());
    save(QStringLiteral("{}"), QStringLiteral("gstr1.json"));
    EXPECT_EQ(m_picker.confirmTexts(), QStringList{QStringLiteral("Save here")});
}

TEST_F(SaveToChosenFolder, CancelWritesNothing)
{
    m_picker.setAnswer(std::nullopt);
    const FileSaveResult result = save(QStringLiteral("x"), QStringLiteral("a.csv"));
    // No message at all, as opposed to an error: cancelling is not a failure to report.
    EXPECT_FALSE(result.message.has_value());
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

TEST_F(SaveToChosenFolder, UnwritableTargetGivesMessageNotThrow)
{
    // Root ignores permissions, so the chosen folders are made unusable in other ways.
    QFile plainFile(QDir(m_dir.path()).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    // The first path is a plain file used as a folder, the second does not exist. The latter also
    // shows that saving does not create the chosen folder.
    for (const QString &folder :
         {plainFile.fileName(), QDir(m_dir.path()).filePath(QStringLiteral("missing"))}) {
        SCOPED_TRACE(folder.toStdString());
        m_picker.setAnswer(folder);
        const FileSaveResult result = save(QStringLiteral("x"), QStringLiteral("a.csv"));
        ASSERT_TRUE(result.message.has_value());
        EXPECT_TRUE(result.message->startsWith(QStringLiteral("Could not save: ")))
            << result.message->toStdString();
    }
}

TEST_F(SaveToChosenFolder, FullDiskKeepsTheOldFileAndSaysSo)
{
    m_picker.setAnswer(m_dir.path());
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("gstr1.json"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    FileSaveResult result;
    {
        // Applies to the save alone and ends with the block. The text is 4096 bytes against a
        // limit of 1024, so the write cannot complete.
        test::FileSizeLimit limit(1024);
        result = save(QString(4096, QLatin1Char('x')), QStringLiteral("gstr1.json"));
    }
    ASSERT_TRUE(result.message.has_value());
    EXPECT_TRUE(result.message->startsWith(QStringLiteral("Could not save: ")))
        << result.message->toStdString();
    // Cutting the old file before writing would have lost its content by now, so the new text may
    // replace it only once it is fully written.
    EXPECT_EQ(readFile(path), QByteArray("old"));
}

} // namespace
} // namespace tarsin
