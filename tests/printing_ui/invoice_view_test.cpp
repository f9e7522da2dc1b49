/*
 * Drives the invoice preview from the user's side: combo boxes, buttons, the share menu and the
 * options sheet of a narrow window. Each choice leads to a rebuilt PDF, so the tests alternate
 * between acting and waiting for the preview, then compare the widgets with the PDF bytes.
 * Printing, saving, link opening and the clipboard go through objects of the PrintingUi fixture,
 * which record what they were given. The last test covers the step before the screens, from a
 * route to the page built for it.
 */
#include "printing/invoice_share_service.h"
#include "printing/pdf_reader.h"
#include "printing/share_links.h"
#include "printing/ui/invoice_share_button.h"
#include "printing/ui/invoice_view_screen.h"
#include "printing/ui/pdf_preview_pane.h"
#include "printing/ui/printing_pages.h"
#include "router/route_table.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/snack_bar.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "printing_ui_fixture.h"

namespace tarsin {
namespace {

using namespace test;

QStringList entries(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Picks the entry as the user would and waits for the preview that follows.
void pick(InvoiceViewScreen *screen, const QString &boxName, const QString &entry)
{
    // A failed ASSERT here ends this helper but not the calling test, which goes on to its own
    // checks.
    auto *box = screen->window()->findChild<QComboBox *>(boxName);
    ASSERT_TRUE(box) << boxName.toStdString();
    const int index = box->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, the signal Qt reserves for a choice by the user, so
    // it is emitted by hand.
    emit box->activated(index);
    // Lets events queued by the choice run first. The caller still has to call previewReady, which
    // would also accept the pages of the earlier build if the new one had not begun.
    QCoreApplication::processEvents();
}

bool previewReady(InvoiceViewScreen *screen)
{
    return spinUntil([&] {
        return !screen->previewPane()->isBuilding() && screen->previewPane()->pageCount() > 0;
    });
}

InvoiceViewScreen *openView(PrintingUi &ui, qint64 invoiceId)
{
    return ui.show(new InvoiceViewScreen(ui.container(), invoiceId, {}, &ui.window));
}

TEST(InvoiceViewScreen, ARollProfileOpensOnItsRollWithRollChoices)
{
    PrintingUi ui;
    ui.addProfile(
        [](CompanyProfileCompanion &p) { p.invoicePrintFormat = QStringLiteral("THERMAL_80"); });
    const Invoice sale = ui.addSale(std::nullopt);
    InvoiceViewScreen *screen = openView(ui, sale.id);
    ASSERT_TRUE(previewReady(screen));
    EXPECT_EQ(screen->findChild<QComboBox *>(QStringLiteral("printFormatBox"))->currentText(),
              QStringLiteral("Thermal 80 mm"));
    // A roll has no theme or accent to choose, so these boxes are absent, not just disabled.
    EXPECT_FALSE(screen->findChild<QComboBox *>(QStringLiteral("printThemeBox")));
    EXPECT_FALSE(screen->findChild<QComboBox *>(QStringLiteral("printAccentBox")));
    EXPECT_EQ(entries(screen->findChild<QComboBox *>(QStringLiteral("printCopiesBox"))),
              (QStringList{QStringLiteral("1 copy"), QStringLiteral("2 copies"),
                           QStringLiteral("3 copies")}));
    EXPECT_LE(screen->previewPane()
                  ->findChild<QWidget *>(QStringLiteral("previewPdfView"))
                  ->maximumWidth(),
              420);
    // Page sizes are in points: 80 mm / 25.4 * 72 is about 227.
    EXPECT_EQ(pdfPageSizes(screen->previewPane()->pdfBytes()).front().width(), 227);
}

TEST(InvoiceViewScreen, OverridesRebuildThePreviewAndLastOnlyWhileItIsOpen)
{
    PrintingUi ui;
    ui.addProfile([](CompanyProfileCompanion &p) {
        // This stored format opens on the A4 entry, as the format box shows below.
        p.invoicePrintFormat = QStringLiteral("LEGAL");
        p.invoiceTheme = QStringLiteral("modern");
        p.invoiceAccentColor = QStringLiteral("#8E2440");
    });
    const Invoice sale = ui.addSale(std::nullopt);
    InvoiceViewScreen *screen = openView(ui, sale.id);
    ASSERT_TRUE(previewReady(screen));
    EXPECT_EQ(screen->findChild<QComboBox *>(QStringLiteral("printFormatBox"))->currentText(),
              QStringLiteral("A4 \u2014 full page"));
    EXPECT_EQ(screen->findChild<QComboBox *>(QStringLiteral("printThemeBox"))->currentText(),
              QStringLiteral("Modern"));
    EXPECT_EQ(screen->findChild<QComboBox *>(QStringLiteral("printAccentBox"))->currentText(),
              QStringLiteral("Maroon"));
    EXPECT_EQ(entries(screen->findChild<QComboBox *>(QStringLiteral("printCopiesBox"))),
              (QStringList{QStringLiteral("1 copy"), QStringLiteral("2 (Original + Duplicate)"),
                           QStringLiteral("3 (Orig + Dup + Trip)")}));

    pick(screen, QStringLiteral("printAccentBox"), QStringLiteral("Theme default"));
    ASSERT_TRUE(previewReady(screen));
    // The profile is read from the provider after the choice, to compare what the screen uses with
    // what the company has stored.
    const CompanyProfileData profile =
        (*ui.container().read(invoiceDocumentProvider(sale.id)).value())->company;
    // "Theme default" is a choice of its own: it yields no accent even though the profile has one.
    // If it merely cleared the override, the stored maroon would come back.
    EXPECT_EQ(screen->previewState().effectiveAccent(profile), std::nullopt);
    EXPECT_EQ(profile.invoiceAccentColor, QStringLiteral("#8E2440"));

    pick(screen, QStringLiteral("printCopiesBox"), QStringLiteral("3 (Orig + Dup + Trip)"));
    ASSERT_TRUE(previewReady(screen));
    // The third copy carries its own marking, so this text proves that the copy count reached the
    // PDF and not just the box.
    EXPECT_TRUE(pdfText(screen->previewPane()->pdfBytes())
                    .contains(QStringLiteral("TRIPLICATE FOR SUPPLIER")));

    pick(screen, QStringLiteral("printFormatBox"), QStringLiteral("Thermal 58 mm"));
    ASSERT_TRUE(previewReady(screen));
    // The copy count outlives the change of paper while its label switches to the roll wording.
    EXPECT_EQ(screen->findChild<QComboBox *>(QStringLiteral("printCopiesBox"))->currentText(),
              QStringLiteral("3 copies"));
    const QList<QSizeF> rolls = pdfPageSizes(screen->previewPane()->pdfBytes());
    // Each copy is a page of its own on a roll, so three copies give three pages, each of which
    // can be checked for the 58 mm width of 164 points.
    ASSERT_EQ(rolls.size(), 3);
    EXPECT_EQ(rolls.front().width(), 164);
    EXPECT_FALSE(screen->findChild<QComboBox *>(QStringLiteral("printThemeBox")));

    // Printing and saving hand on the very bytes shown, copies and overrides included.
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("previewPrint")),
                      Qt::LeftButton);
    // The print job arrives some time after the click, so front() may be read once the list is no
    // longer empty.
    ASSERT_TRUE(spinUntil([&] { return !ui.printer().printed.empty(); }));
    EXPECT_EQ(ui.printer().printed.front(), screen->previewPane()->pdfBytes());
    const QString target = ui.folder().filePath(QStringLiteral("saved.pdf"));
    // The answer has to be in place before the click, because the save asks the picker for a path.
    ui.savePicker().setAnswer(target);
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("previewSave")),
                      Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(target); }));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), screen->previewPane()->pdfBytes());
    EXPECT_EQ(ui.savePicker().suggestedNames(),
              QStringList{shareFileName(sale.invoiceNumber, QStringLiteral("pdf"))});
    // The message may follow the file, so it gets a wait of its own.
    EXPECT_TRUE(spinUntil([&] {
        return SnackBar::of(screen)->currentMessage() == QStringLiteral("Saved ") + target;
    }));

    // A new screen starts from the company's defaults again.
    delete ui.screen;
    screen = openView(ui, sale.id);
    ASSERT_TRUE(previewReady(screen));
    // The three copies chosen earlier belonged to the closed screen's state, so the count is back
    // to one.
    EXPECT_EQ(screen->previewState().copies(), 1);
    EXPECT_EQ(screen->findChild<QComboBox *>(QStringLiteral("printAccentBox"))->currentText(),
              QStringLiteral("Maroon"));
}

TEST(InvoiceViewScreen, MissingInvoiceOrProfileShowsNotFoundWithoutActions)
{
    PrintingUi ui;
    // Neither a profile nor an invoice has been added, so this id leads nowhere.
    InvoiceViewScreen *screen = openView(ui, 41);
    ASSERT_TRUE(spinUntil(
        [&] { return screen->findChild<QLabel *>(QStringLiteral("invoiceNotFound")) != nullptr; }));
    EXPECT_FALSE(screen->findChild<InvoiceShareButton *>());
    EXPECT_FALSE(screen->findChild<QComboBox *>(QStringLiteral("printFormatBox")));
}

TEST(InvoiceViewScreen, ACompactWindowKeepsItsOptionsInASheetThatStaysOpen)
{
    // The narrow window moves the print options out of the screen and into a sheet behind a
    // button.
    PrintingUi ui(480);
    ui.addProfile();
    const Invoice sale = ui.addSale(std::nullopt);
    InvoiceViewScreen *screen = openView(ui, sale.id);
    ASSERT_TRUE(previewReady(screen));
    EXPECT_FALSE(screen->findChild<QComboBox *>(QStringLiteral("printFormatBox")));
    auto *options = screen->findChild<QToolButton *>(QStringLiteral("printOptionsButton"));
    ASSERT_TRUE(options);
    EXPECT_EQ(options->toolTip(), QStringLiteral("Print options"));
    QTest::mouseClick(options, Qt::LeftButton);
    // The sheet is first awaited as an object and then as a visible window, since the pointer may
    // be set before it is shown.
    ASSERT_TRUE(spinUntil([&] { return screen->optionsSheet() != nullptr; }));
    AppDialog *sheet = screen->optionsSheet();
    ASSERT_TRUE(spinUntil([&] { return sheet->isVisible(); }));
    EXPECT_TRUE(sheet->findChild<QComboBox *>(QStringLiteral("printThemeBox")));
    auto *format = sheet->findChild<QComboBox *>(QStringLiteral("printFormatBox"));
    const int roll = format->findText(QStringLiteral("Thermal 65 mm"));
    format->setCurrentIndex(roll);
    emit format->activated(roll);
    // Choosing a roll takes the theme box out of the sheet that is already open. The lookup runs
    // again on each pass, so no pointer to the removed box is kept.
    ASSERT_TRUE(
        spinUntil([&] { return !sheet->findChild<QComboBox *>(QStringLiteral("printThemeBox")); }));
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(previewReady(screen));
    // 65 mm is 184 points.
    EXPECT_EQ(pdfPageSizes(screen->previewPane()->pdfBytes()).front().width(), 184);
    // Closes the sheet before the fixture and its window go away.
    sheet->reject();
}

TEST(InvoiceShareButton, TheMenuSharesThroughTheSystemAndSaysWhatHappened)
{
    PrintingUi ui;
    ui.addProfile();
    // The number is stored with a plus sign and spaces; the WhatsApp link further down must carry
    // its digits alone, as 919876543210.
    const std::int64_t party =
        ui.addParty(QStringLiteral("Ravi Kumar"), QStringLiteral("+91 98765 43210"));
    const Invoice sale = ui.addSale(party);
    InvoiceViewScreen *screen = openView(ui, sale.id);
    ASSERT_TRUE(previewReady(screen));
    auto *share = screen->findChild<InvoiceShareButton *>(QStringLiteral("invoiceShareButton"));
    ASSERT_TRUE(share);
    EXPECT_EQ(share->toolTip(), QStringLiteral("Share"));
    QStringList menu;
    for (QAction *action : share->menu()->actions())
        menu << action->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Share via WhatsApp"),
                                 QStringLiteral("Copy message"), QStringLiteral("Email")}));

    // An e-mail whose PDF cannot be written says so instead of saying nothing.
    QFile blocker(invoiceShareFolder());
    // Opening for writing creates a plain file at the path of the share folder, so the folder
    // cannot be made there and the e-mail's PDF has nowhere to go.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    share->menu()->findChild<QAction *>(QStringLiteral("shareEmail"))->trigger();
    EXPECT_TRUE(spinUntil([&] {
        return SnackBar::of(screen)->currentMessage().startsWith(
            QStringLiteral("Could not save the PDF: "));
    }));
    // The failed e-mail must not open a mail link. The empty list also makes the WhatsApp link
    // below the first entry.
    EXPECT_TRUE(ui.launcher().opened().isEmpty());

    share->menu()->findChild<QAction *>(QStringLiteral("shareWhatsApp"))->trigger();
    // Checked without waiting, so this action has to open its link before trigger() returns.
    ASSERT_EQ(ui.launcher().opened().size(), 1);
    EXPECT_EQ(ui.launcher().opened().front().path(), QStringLiteral("/919876543210"));

    share->menu()->findChild<QAction *>(QStringLiteral("shareCopy"))->trigger();
    EXPECT_TRUE(ui.clipboard().text().startsWith(QStringLiteral("Hello Ravi Kumar,")));
    EXPECT_EQ(SnackBar::of(screen)->queuedCount(), 1); // "Message copied." waits its turn
}

TEST(PrintingPages, ThePreviewRoutesOpenTheirScreens)
{
    PrintingUi ui;
    // The pages are built but not shown, and each is deleted by hand before the next so that they
    // do not pile up in the window.
    QWidget *page = buildPrintingPage(matchRoute(QStringLiteral("/invoices/7/preview")),
                                      ui.container(), &ui.window);
    EXPECT_TRUE(qobject_cast<InvoiceViewScreen *>(page));
    delete page;
    page = buildPrintingPage(matchRoute(QStringLiteral("/documents/estimate/3/preview")),
                             ui.container(), &ui.window);
    EXPECT_EQ(page->objectName(), QStringLiteral("documentPreviewScreen"));
    delete page;
    // The invoice route without "/preview" gives a null page, which leaves it to be handled
    // elsewhere.
    EXPECT_FALSE(
        buildPrintingPage(matchRoute(QStringLiteral("/invoices/7")), ui.container(), &ui.window));
}

} // namespace
} // namespace tarsin
