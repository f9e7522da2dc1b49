#include "platform/fake_folder_picker.h"
#include "shared/csv.h"
#include "shared/file_save.h"
#include "shared/qt_printers.h"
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

TEST(FileNameSlug, RunsOfOtherCharactersBecomeOneDash)
{
    EXPECT_EQ(fileNameSlug(QStringLiteral("Cash in Hand")), QStringLiteral("cash-in-hand"));
    EXPECT_EQ(fileNameSlug(QStringLiteral("A&B  Traders ")), QStringLiteral("a-b-traders-"));
    EXPECT_EQ(fileNameSlug(QString::fromUtf8("État")), QStringLiteral("-tat"));
    EXPECT_EQ(fileNameSlug(QString::fromUtf8("Shop 😀 7")), QStringLiteral("shop-7"));
    EXPECT_EQ(fileNameSlug(QString()), QString());
}

TEST(FileDateStamp, UsesTheMachineZone)
{
    const std::int64_t instant = 1743445800000; // 31 March 2025 18:30 UTC
    {
        test::ScopedTimeZone zone("Asia/Kolkata");
        EXPECT_EQ(fileDateStamp(instant), QStringLiteral("2025-04-01"));
    }
    {
        test::ScopedTimeZone zone("UTC");
        EXPECT_EQ(fileDateStamp(instant), QStringLiteral("2025-03-31"));
    }
    {
        test::ScopedTimeZone zone("America/New_York");
        EXPECT_EQ(fileDateStamp(instant), QStringLiteral("2025-03-31"));
        EXPECT_EQ(fileDateStamp(1743481800000), QStringLiteral("2025-04-01")); // 04:30 UTC
    }
}

class SaveToChosenFolder : public ::testing::Test
{
protected:
    FileSaveResult save(const QString &content, const QString &name,
                        std::optional<QString> confirm = std::nullopt)
    {
        return confirm ? QCoro::waitFor(saveTextToChosenFolder(m_picker, content, name, *confirm))
                       : QCoro::waitFor(saveTextToChosenFolder(m_picker, content, name));
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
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
    old.write("a much longer old content that must disappear entirely");
    old.close();

    const FileSaveResult result =
        save(QString::fromUtf8("₹,नमस्ते"), QStringLiteral("tarsin-items.csv"),
             QStringLiteral("Save CSV here"));
    EXPECT_EQ(result.message, QStringLiteral("Saved ") + QDir::toNativeSeparators(path));
    EXPECT_EQ(readFile(path), QByteArray("\xe2\x82\xb9,\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8"
                                         "\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87"));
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
    EXPECT_FALSE(result.message.has_value());
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

TEST_F(SaveToChosenFolder, UnwritableTargetGivesMessageNotThrow)
{
    // Root ignores permissions, so the chosen folders are made unusable in other ways.
    QFile plainFile(QDir(m_dir.path()).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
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
        test::FileSizeLimit limit(1024);
        result = save(QString(4096, QLatin1Char('x')), QStringLiteral("gstr1.json"));
    }
    ASSERT_TRUE(result.message.has_value());
    EXPECT_TRUE(result.message->startsWith(QStringLiteral("Could not save: ")))
        << result.message->toStdString();
    EXPECT_EQ(readFile(path), QByteArray("old"));
}

} // namespace
} // namespace tarsin
