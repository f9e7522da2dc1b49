/*
 * Runs the import screen for items and parties from choosing a file, through the preview, to the
 * rows that end up in the database. Fake pickers replace the system dialogs: a test sets the
 * answer first, then clicks, and the screen reads a real file from the fixture's folder. Besides
 * successful imports, the tests cover refused files, a write that fails half way and the saved
 * template. What was stored is read back through the DAOs, not taken from the screen.
 */
#include "items/item_repository.h"
#include "items/items_dao.h"
#include "parties/parties_dao.h"
#include "platform/fake_folder_picker.h"
#include "platform/fake_open_file_picker.h"

#include <QDir>
#include <QFile>
#include <QLabel>

#include <sys/stat.h>

#include "import/ui/import_pickers.h"
#include "import/ui/import_screen.h"
#include "items_ui_fixture.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;
using test::spinUntil;

class ImportScreenUi : public test::ItemsUiTest
{
protected:
    // The overrides go in when the fixture is built, before a screen can read the providers. They
    // also make the static_casts to the fake types in this file valid.
    ImportScreenUi()
        : test::ItemsUiTest({importFilePickerProvider.overrideWith([](ProviderContainer &) {
                                 return std::make_unique<FakeOpenFilePicker>();
                             }),
                             importFolderPickerProvider.overrideWith([](ProviderContainer &) {
                                 return std::make_unique<FakeFolderPicker>();
                             })})
    {
    }

    // Chooses a file holding these bytes and waits for the screen to read it.
    void choose(ImportScreen *screen, const QByteArray &bytes, const QString &name = u"shop.csv"_s)
    {
        const QString path = folder().filePath(name);
        QFile file(path);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing flushes the bytes to disk before the screen opens the same path.
        file.close();
        static_cast<FakeOpenFilePicker &>(container().read(importFilePickerProvider))
            .setAnswer(path);
        click(screen, u"chooseFile"_s);
        ASSERT_TRUE(spinUntil([&] { return !screen->isLoading() && screen->preview(); }));
    }
    ImportScreen *show(ImportKind kind)
    {
        auto *screen = new ImportScreen(
            container(), kind, [this] { ++wentBack; }, &window);
        screen->resize(900, 700);
        screen->show();
        return screen;
    }
    QString text(QWidget *root, const QString &name) { return child<QLabel>(root, name)->text(); }
    // Counts calls of the callback that show() hands to the screen: one after a successful import,
    // none after a failed one.
    int wentBack = 0;
    std::size_t itemCount()
    {
        return run([](Connection &c) { return ItemsDao(c).getActiveItems().size(); });
    }
};

TEST_F(ImportScreenUi, ItemsWithoutAGstColumnAskBeforeImportingAtZero)
{
    ImportScreen *screen = show(ImportKind::items);
    EXPECT_TRUE(child<QWidget>(screen, u"importIntro"_s)->isVisible());
    // Four rows, but Tea appears twice: three are ready and the second Tea is counted as already
    // existing, although the database is still empty.
    choose(screen, "Name,Sale Price\nTea,10\nSugar,40\nSalt,20\nTea,12\n");
    EXPECT_TRUE(child<QWidget>(screen, u"gstMissingBanner"_s)->isVisible());
    EXPECT_EQ(text(screen, u"readyChip"_s), u"3 ready"_s);
    EXPECT_EQ(text(screen, u"existingChip"_s), u"1 already exist (skipped)"_s);
    auto *import = child<QPushButton>(screen, u"commitImport"_s);
    EXPECT_EQ(import->text(), u"Import 3 items"_s);

    click(screen, u"commitImport"_s);
    // Answering no must write nothing and leave the button usable, since the same preview is
    // committed again below.
    click(waitForDialog(u"confirmPrompt"_s), u"promptNo"_s);
    EXPECT_EQ(itemCount(), 0u);
    EXPECT_TRUE(import->isEnabled());

    click(screen, u"commitImport"_s);
    click(waitForDialog(u"confirmPrompt"_s), u"promptYes"_s);
    EXPECT_TRUE(showsSnack(&window, u"Imported 3 items."_s));
    EXPECT_EQ(wentBack, 1);
    EXPECT_EQ(itemCount(), 3u);
    run([](Connection &c) {
        for (const Item &item : ItemsDao(c).getActiveItems())
            EXPECT_EQ(item.taxRateBps, 0);
    });
}

TEST_F(ImportScreenUi, PartiesSkipDuplicatesAndNeverAskAboutGst)
{
    ImportScreen *screen = show(ImportKind::parties);
    // The first and third rows differ in name, but their GSTINs are equal apart from letter case,
    // so the third is skipped. Beta has no GSTIN and still counts, which gives two parties.
    choose(screen, "Name,GSTIN\nAcme,33ABCDE1234F1Z7\nBeta,\nAcme Again,33abcde1234f1z7\n");
    EXPECT_FALSE(screen->findChild<QWidget *>(u"gstMissingBanner"_s)->isVisible());
    EXPECT_EQ(child<QPushButton>(screen, u"commitImport"_s)->text(), u"Import 2 parties"_s);
    // No prompt is answered here: the commit goes straight through.
    click(screen, u"commitImport"_s);
    EXPECT_TRUE(showsSnack(&window, u"Imported 2 parties."_s));
    run([](Connection &c) { EXPECT_EQ(PartiesDao(c).getLiveParties().size(), 2u); });
}

TEST_F(ImportScreenUi, BadFilesSayWhyAndAnUnreadableOneKeepsThePreview)
{
    ImportScreen *screen = show(ImportKind::items);
    // The length is passed because QByteArray would otherwise stop at the first zero byte, keeping
    // only four bytes. The name ends in .csv, so the refusal has to come from the content.
    choose(screen, QByteArray("PK\x03\x04\x00\x00binary", 12), u"book.xlsx.csv"_s);
    EXPECT_TRUE(child<QWidget>(screen, u"importFileErrors"_s)->isVisible());
    EXPECT_EQ(text(screen, u"fileError"_s),
              u"This file isn't a CSV text file. Save it from your spreadsheet as CSV."_s);
    EXPECT_FALSE(screen->findChild<QWidget *>(u"importActionBar"_s)->isVisible());

    // Bytes that are not UTF-8 are refused where they start, until the user says how to read
    // them.
    choose(screen, "Name,GST\nCaf\xe9,5\n", u"legacy.csv"_s);
    EXPECT_TRUE(child<QWidget>(screen, u"importFileErrors"_s)->isVisible());
    EXPECT_TRUE(text(screen, u"fileError"_s)
                    .startsWith(u"This file isn't saved as UTF-8: line 2, column 4 holds the "
                                "byte 0xE9"_s));
    EXPECT_FALSE(screen->findChild<QWidget *>(u"encodingWarning"_s)->isVisible());
    click(screen, u"readAsWindows1252"_s);
    // A preview already exists, holding the error, so waiting for one to appear would prove
    // nothing; the wait is for its errors to clear. The file is not chosen again.
    ASSERT_TRUE(
        spinUntil([&] { return !screen->isLoading() && screen->preview()->errors.isEmpty(); }));
    EXPECT_TRUE(child<QWidget>(screen, u"encodingWarning"_s)->isVisible());
    EXPECT_EQ(screen->preview()->items.front().name, u"Caf\u00e9"_s);
    EXPECT_EQ(text(screen, u"fileName"_s), u"legacy.csv"_s);

    // A named pipe would block the read for good; it is refused at once.
    const QString pipe = folder().filePath(u"pipe.csv"_s);
    // Nothing ever opens the pipe for writing, so an ordinary blocking open for reading would hang
    // the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    static_cast<FakeOpenFilePicker &>(container().read(importFilePickerProvider)).setAnswer(pipe);
    click(screen, u"chooseFile"_s);
    EXPECT_TRUE(showsSnack(&window, u"Could not read the file: \u201Cpipe.csv\u201D is a named "
                                    "pipe, not a file. Choose a CSV file saved on a disk."_s));
    // The one item is still the row from legacy.csv.
    EXPECT_EQ(screen->preview()->items.size(), 1u);

    // This path is never created, so opening it fails with the system's own message.
    static_cast<FakeOpenFilePicker &>(container().read(importFilePickerProvider))
        .setAnswer(folder().filePath(u"missing.csv"_s));
    click(screen, u"chooseFile"_s);
    EXPECT_TRUE(showsSnack(&window, u"Could not read the file: \u201Cmissing.csv\u201D could not "
                                    "be opened: No such file or directory"_s));
    EXPECT_EQ(text(screen, u"fileName"_s), u"legacy.csv"_s);
    EXPECT_EQ(screen->preview()->items.size(), 1u);
}

TEST_F(ImportScreenUi, AFailedImportWritesNothingAndCanRunAgain)
{
    ImportScreen *screen = show(ImportKind::items);
    // The GST column is present, so this import needs no confirmation.
    choose(screen, "Name,GST\nTea,5\nSugar,5\n");
    // The database refuses the second row half way: a trigger stands in for a full disk.
    run([](Connection &c) {
        // In SQLite, ABORT undoes only the failing statement and keeps earlier ones in the
        // transaction. Tea is inserted before Sugar is refused, so a count of zero below shows
        // that the import rolled Tea back as well.
        c.execute(u"CREATE TRIGGER refuse_sugar BEFORE INSERT ON items WHEN NEW.name = 'Sugar' "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    });
    click(screen, u"commitImport"_s);
    EXPECT_TRUE(snack(screen).startsWith(u"Import failed \u2014 nothing was saved: "_s));
    EXPECT_EQ(itemCount(), 0u);
    EXPECT_EQ(wentBack, 0);
    // The screen must have finished with the failed run before the button is clicked again.
    EXPECT_TRUE(spinUntil([&] { return !screen->isBusy(); }));
    run([](Connection &c) { c.execute(u"DROP TRIGGER refuse_sugar"_s); });
    SnackBar::of(screen)->replace(QString(), 1);
    // The retry commits the same preview, without choosing the file again; with the trigger gone
    // both rows go in.
    click(screen, u"commitImport"_s);
    EXPECT_TRUE(showsSnack(&window, u"Imported 2 items."_s));
    EXPECT_EQ(itemCount(), 2u);
}

TEST_F(ImportScreenUi, TheTemplateIsSavedToTheChosenFolder)
{
    ImportScreen *screen = show(ImportKind::parties);
    // The folder is created first, because the fake picker only returns a path.
    QDir(folder().path()).mkpath(u"out"_s);
    const QString out = folder().filePath(u"out"_s);
    static_cast<FakeFolderPicker &>(container().read(importFolderPickerProvider)).setAnswer(out);
    click(screen, u"downloadTemplate"_s);
    EXPECT_TRUE(snack(screen).startsWith(u"Saved"_s));
    QFile saved(out + u"/tarsin-party-template.csv"_s);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Only the start of the header is compared, so columns after GSTIN can change without breaking
    // this test.
    EXPECT_TRUE(saved.readAll().startsWith("Name,Type,GSTIN"));
}

} // namespace
} // namespace tarsin
