/*
 * Runs the preview screen on stored documents and reads back the PDF it produces. A test writes a
 * company profile and a document, shows the screen for that id, waits, and then checks the widgets
 * together with the text and page sizes of the PDF. The preview is built asynchronously, so a
 * check made without waiting could see an empty or outdated PDF.
 */
#include "invoicing/documents_repository.h"
#include "invoicing/invoicing_providers.h"
#include "printing/pdf_reader.h"
#include "printing/ui/document_preview_screen.h"
#include "printing/ui/pdf_preview_pane.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "printing_ui_fixture.h"

namespace tarsin {
namespace {

using namespace test;

// Stores a document with a single line and returns the document's id. The figures agree with each
// other: 2000 thousandths at 10000 paise make 20000, tax of 1800 basis points (18%) is 3600, split
// into two halves of 1800, and the total is 23600.
std::int64_t addDocument(PrintingUi &ui, const QString &type, const QString &number)
{
    return ui.run([&](Connection &c) {
        DocumentsCompanion document;
        document.docType = type;
        document.docNumber = number;
        document.docDate = istMidnightMillis(2025, 6, 1);
        document.subtotalPaise = 20000;
        document.cgstPaise = 1800;
        document.sgstPaise = 1800;
        document.totalPaise = 23600;
        const std::int64_t id = insert(c, document);
        DocumentLinesCompanion line;
        line.documentId = id;
        line.description = QStringLiteral("Cement bag");
        line.quantityMilli = 2000;
        line.ratePaise = 10000;
        line.taxRateBps = 1800;
        line.taxablePaise = 20000;
        line.cgstPaise = 1800;
        line.sgstPaise = 1800;
        line.lineTotalPaise = 23600;
        insert(c, line);
        return id;
    });
}

// Asks for pages as well as an idle pane, so a pane that is idle but still empty does not count as
// ready. Returns false if that state is not reached in time.
bool ready(DocumentPreviewScreen *screen)
{
    return spinUntil([&] {
        return !screen->previewPane()->isBuilding() && screen->previewPane()->pageCount() > 0;
    });
}

TEST(DocumentPreviewScreen, AChallanOpensWithAmountsHiddenUntilAskedFor)
{
    PrintingUi ui;
    ui.addProfile(
        [](CompanyProfileCompanion &p) { p.invoicePrintFormat = QStringLiteral("THERMAL_58"); });
    const std::int64_t id =
        addDocument(ui, QStringLiteral("delivery_challan"), QStringLiteral("DC2025-26/B/0012"));
    auto *screen = ui.show(new DocumentPreviewScreen(ui.container(), id, {}, &ui.window));
    ASSERT_TRUE(ready(screen));
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("documentPreviewTitle"))->text(),
              QStringLiteral("Delivery Challan"));
    // A4 whatever the company's default.
    EXPECT_EQ(pdfPageSizes(screen->previewPane()->pdfBytes()).front(), QSizeF(595, 842));
    // The slashes of the document number become dashes, since a slash would be read as a folder
    // separator.
    EXPECT_EQ(screen->previewPane()->fileName(), QStringLiteral("DC2025-26-B-0012.pdf"));
    QString text = pdfText(screen->previewPane()->pdfBytes());
    EXPECT_TRUE(text.contains(QStringLiteral("DELIVERY CHALLAN")));
    EXPECT_FALSE(text.contains(QStringLiteral("Total")));
    auto *chip = screen->findChild<QPushButton *>(QStringLiteral("documentAmountsChip"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text(), QStringLiteral("Show Amounts"));

    QTest::mouseClick(chip, Qt::LeftButton);
    // The chip is looked up afresh on each pass, so the wait also holds if the screen replaces the
    // button instead of relabelling it.
    ASSERT_TRUE(spinUntil([&] {
        auto *now = screen->findChild<QPushButton *>(QStringLiteral("documentAmountsChip"));
        return now && now->text() == QStringLiteral("Hide Amounts");
    }));
    ASSERT_TRUE(ready(screen));
    text = pdfText(screen->previewPane()->pdfBytes());
    EXPECT_TRUE(text.contains(QStringLiteral("Total")));
    // The total of 23600 paise is 236 rupees.
    EXPECT_TRUE(text.contains(QStringLiteral("236")));

    auto *sizes = screen->findChild<QComboBox *>(QStringLiteral("documentFormatBox"));
    const int roll = sizes->findText(QStringLiteral("Thermal 58 mm"));
    sizes->setCurrentIndex(roll);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so the test has to emit
    // it.
    emit sizes->activated(roll);
    // Waits for the width itself, as ready() would also accept the old A4 pages if the rebuild had
    // not begun. At 72 points to the inch, 58 mm is 164 points. For an empty list value(0) gives
    // an invalid size, so the wait just goes on.
    ASSERT_TRUE(spinUntil([&] {
        return !screen->previewPane()->isBuilding() &&
               pdfPageSizes(screen->previewPane()->pdfBytes()).value(0).width() == 164;
    }));
}

TEST(DocumentPreviewScreen, AnEstimateHasNoChipAndAGoneDocumentIsNotFound)
{
    PrintingUi ui;
    ui.addProfile();
    const std::int64_t id =
        addDocument(ui, QStringLiteral("estimate"), QStringLiteral("EST2025-26-0001"));
    auto *screen = ui.show(new DocumentPreviewScreen(ui.container(), id, {}, &ui.window));
    ASSERT_TRUE(ready(screen));
    EXPECT_FALSE(screen->findChild<QPushButton *>(QStringLiteral("documentAmountsChip")));
    EXPECT_TRUE(pdfText(screen->previewPane()->pdfBytes()).contains(QStringLiteral("ESTIMATE")));

    delete ui.screen;
    // The row stays in the table with deleted_at set, and the screen must still treat the document
    // as gone.
    ui.run([id](Connection &c) {
        c.execute(QStringLiteral("UPDATE documents SET deleted_at = 1 WHERE id = ?"), {id});
    });
    screen = ui.show(new DocumentPreviewScreen(ui.container(), id, {}, &ui.window));
    ASSERT_TRUE(spinUntil([&] {
        return screen->findChild<QLabel *>(QStringLiteral("documentNotFound")) != nullptr;
    }));
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("documentPreviewTitle"))->text(),
              QStringLiteral("Document"));
    EXPECT_FALSE(screen->findChild<QComboBox *>(QStringLiteral("documentFormatBox")));
}

} // namespace
} // namespace tarsin
