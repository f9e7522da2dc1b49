/*
 * Checks how the chosen theme mode survives between runs, using a real file in a temporary folder.
 * Each test plants or withholds the file, reads it back through the store, and hands the result to
 * a controller as its start mode. Later choices go from the controller through the store to the
 * file, which the tests read directly as raw bytes.
 */
#include "settings/appearance_settings_store.h"
#include "settings/theme_mode_controller.h"
#include "shared/qt_printers.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tarsin {
namespace {

class ThemeModeTest : public ::testing::Test
{
protected:
    QString themeFile() const { return m_folder.filePath(QStringLiteral("app/theme.mode")); }
    // The ASSERT leaves only this helper when the file cannot be opened; the calling test carries
    // on.
    void writeThemeFile(const QByteArray &content)
    {
        QDir().mkpath(m_folder.filePath(QStringLiteral("app")));
        QFile file(themeFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray readThemeFile() const
    {
        QFile file(themeFile());
        // The marker keeps a file that cannot be opened apart from an empty one in a failed
        // comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Declared before the store, so the folder exists before the store is built and outlives it.
    test::TempAppFolder m_folder;
    AppearanceSettingsStore m_store;
};

TEST_F(ThemeModeTest, StoredWordDecidesTheStartMode)
{
    // White space around the word is dropped but case counts: "  light\r\n" gives Light, "Dark"
    // falls back to System. An empty file also means System, unlike an absent one, which gives no
    // mode.
    const struct Case
    {
        QByteArray content;
        std::optional<ThemeMode> mode;
    } cases[] = {
        {"system", ThemeMode::System},     {"light", ThemeMode::Light},
        {"dark", ThemeMode::Dark},         {"dark\n", ThemeMode::Dark},
        {"  light\r\n", ThemeMode::Light}, {"Dark", ThemeMode::System},
        {"", ThemeMode::System},           {"blue", ThemeMode::System},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        writeThemeFile(c.content);
        EXPECT_EQ(m_store.loadThemeMode(), c.mode);
    }
}

TEST_F(ThemeModeTest, MissingOrUnreadableFileGivesNothingAndLightAtStart)
{
    EXPECT_EQ(m_store.loadThemeMode(), std::nullopt);
    ThemeModeController firstRun(m_store, m_store.loadThemeMode());
    EXPECT_EQ(firstRun.themeMode(), ThemeMode::Light);

    ASSERT_TRUE(QDir().mkpath(themeFile())); // a folder cannot be read as the file
    EXPECT_EQ(m_store.loadThemeMode(), std::nullopt);
}

TEST_F(ThemeModeTest, ChoicesTakeEffectAndAreStoredWhole)
{
    writeThemeFile("system");
    ThemeModeController controller(m_store, m_store.loadThemeMode());
    QSignalSpy changed(&controller, &ThemeModeController::themeModeChanged);

    controller.toggleThemeMode(); // from system the toggle goes dark
    EXPECT_EQ(controller.themeMode(), ThemeMode::Dark);
    EXPECT_EQ(readThemeFile(), QByteArray("dark"));
    controller.toggleThemeMode();
    EXPECT_EQ(readThemeFile(), QByteArray("light"));
    controller.setThemeMode(ThemeMode::System);
    EXPECT_EQ(readThemeFile(), QByteArray("system"));
    EXPECT_EQ(m_store.loadThemeMode(), ThemeMode::System);

    // One signal for each of the three changes. The indexing below needs the size to hold, hence
    // ASSERT.
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[0][0].value<ThemeMode>(), ThemeMode::Dark);
    EXPECT_EQ(changed[2][0].value<ThemeMode>(), ThemeMode::System);
}

TEST_F(ThemeModeTest, FailedWriteKeepsTheModeForThisRun)
{
    // A folder standing under the file's name makes the write fail.
    ASSERT_TRUE(QDir().mkpath(themeFile()));
    ThemeModeController controller(m_store, std::nullopt);
    EXPECT_NO_THROW(controller.setThemeMode(ThemeMode::Dark));
    EXPECT_EQ(controller.themeMode(), ThemeMode::Dark);
}

} // namespace
} // namespace tarsin
