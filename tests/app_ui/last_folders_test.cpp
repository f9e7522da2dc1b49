#include "platform/last_folders.h"
#include "platform/ui/native_open_file_picker.h"
#include "support/temp_app_folder.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarsin;

// Each kind of file starts in the folder it was last picked in; a folder that went away, or a
// kind never used, starts in the given fallback or the documents folder.
TEST(LastFolders, EachKindStartsWhereItWasLastPicked)
{
    test::TempAppFolder app;
    lastFolders::setStoreFile(app.filePath(QStringLiteral("last_folders.json")));
    QTemporaryDir exports;
    QTemporaryDir backups;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString csv = QStringLiteral("CSV file");
    EXPECT_EQ(lastFolders::startFolder(csv), documents);
    EXPECT_EQ(lastFolders::startFolder(csv, backups.path()), backups.path());
    lastFolders::remember(csv, QDir(exports.path()).filePath(QStringLiteral("items.csv")));
    EXPECT_EQ(lastFolders::startFolder(csv, backups.path()), exports.path());
    EXPECT_EQ(lastFolders::startFolder(QStringLiteral("Images")), documents);
    lastFolders::remember(QStringLiteral("folder: Save here"), backups.path());
    EXPECT_EQ(lastFolders::startFolder(QStringLiteral("folder: Save here")), backups.path());
    // Kept in the file: a fresh read finds it.
    lastFolders::setStoreFile(app.filePath(QStringLiteral("last_folders.json")));
    EXPECT_EQ(lastFolders::startFolder(csv), exports.path());
    exports.remove();
    EXPECT_EQ(lastFolders::startFolder(csv), documents);
    lastFolders::setStoreFile(QString());
}

// The open dialog itself starts in that folder, never in the process's working folder.
TEST(LastFolders, TheOpenDialogStartsThere)
{
    lastFolders::setStoreFile(QString());
    QTemporaryDir backups;
    QString shownIn;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                shownIn = dialog->directory().absolutePath();
                dialog->reject();
            }
        }
    });
    poll.start();
    NativeOpenFilePicker picker(nullptr);
    const FileTypeGroup types{
        QStringLiteral("Tarsin backup"), {QStringLiteral("zip")}, backups.path()};
    const std::optional<QString> picked = QCoro::waitFor(picker.pickFile(types));
    EXPECT_FALSE(picked);
    EXPECT_EQ(shownIn, QDir(backups.path()).absolutePath());
}
