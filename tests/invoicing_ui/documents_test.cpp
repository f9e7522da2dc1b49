/*
 * Runs the list and detail screens for pre-sale documents through creating, converting, filtering
 * and deleting. Documents are seeded through the repository, a screen is shown in the fixture's
 * window, and its widgets are then found by object name and clicked as a user would. Results are
 * checked twice: in the text on screen and with SQL counts on the tables underneath. Loading and
 * refreshing happen after the call that starts them, so the tests wait with spinUntil before
 * reading a screen that has just been opened or changed.
 */
#include "invoicing/documents_repository.h"
#include "invoicing/invoice_errors.h"
#include "invoicing/invoicing_providers.h"
#include "invoicing/ui/document_detail_screen.h"
#include "invoicing/ui/documents_screen.h"
#include "shared/money_format.h"

#include "lists_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Stores a one-line document through the repository and returns it with its number and id.
// Quantities are kept in thousandths, so units = 3 is stored as 3000, and rates in paise, so 10000
// is 100.00 per unit. The tax rate is in basis points: 1800 is 18%.
Document addDocument(ListsUi &ui, PreSaleDocType type, std::optional<std::int64_t> partyId,
                     std::int64_t units = 1)
{
    DocumentInput input;
    input.bill.date = istMidnightMillis(2025, 6, 1);
    input.bill.partyId = partyId;
    input.bill.partyStateCode = QStringLiteral("29");
    InvoiceLineDraft line;
    line.description = QStringLiteral("Goods");
    line.quantityMilli = units * 1000;
    line.baseQuantityMilli = line.quantityMilli;
    line.ratePaise = 10000;
    line.taxRateBps = 1800;
    input.bill.lines = {line};
    // Only an estimate gets a validity date here; the list test reads it back as 30/06/2025.
    if (type == PreSaleDocType::Estimate)
        input.extras.validUntil = istMidnightMillis(2025, 6, 30);
    // The lambda captures copies, so it does not depend on this function's locals staying alive.
    return ui.run([type, input](Connection &c) {
        return DocumentsRepository::createDocument(c, type, input);
    });
}

// Shows the list for one kind of document and waits until it has the expected number of rows, so
// callers can index rows straight away. The check is an EXPECT because a googletest ASSERT cannot
// be used in a function that returns a value; after a timeout the test therefore goes on with the
// list as it is.
ListScreen *showListDocuments(ListsUi &ui, PreSaleDocType type, int rows)
{
    auto *screen = ui.show(new DocumentsScreen(ui.container(), type, &ui.window));
    EXPECT_TRUE(spinUntil([&] { return screen->list()->table()->rowCount() == rows; }));
    return screen->list();
}

QString textDocuments(ListsUi &ui, const char *name)
{
    auto *label = ui.find<QLabel>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// isVisibleTo asks whether the widget would be seen once the window is, so the answer does not
// depend on the window itself being on screen. A widget that does not exist counts as not shown,
// which means EXPECT_FALSE(shown(...)) passes for both a hidden and an absent widget.
bool shown(ListsUi &ui, const char *name)
{
    QWidget *widget = ui.find(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(&ui.window);
}

} // namespace

TEST(DocumentsScreenTest, ConvertsOnceFromTheList)
{
    ListsUi ui;
    const std::int64_t meena = ui.addParty(QStringLiteral("Meena Textiles"));
    const Document quote = addDocument(ui, PreSaleDocType::Estimate, meena, 2);
    addDocument(ui, PreSaleDocType::Estimate, std::nullopt);
    addDocument(ui, PreSaleDocType::SaleOrder, meena); // another kind's
    // Three documents exist, but two rows are expected: the sale order must not appear among the
    // estimates.
    ListScreen *list = showListDocuments(ui, PreSaleDocType::Estimate, 2);
    EXPECT_EQ(textDocuments(ui, "listTitle"), QStringLiteral("Estimates"));
    EXPECT_EQ(textDocuments(ui, "listTotalsCount"), QStringLiteral("2 estimates"));
    // The row is looked up by document number, so the test does not depend on the sort order.
    const int row = int(columnTexts(list, 0).indexOf(quote.docNumber));
    EXPECT_EQ(list->table()->cellText(row, 3), QStringLiteral("30/06/2025")); // Valid till
    EXPECT_EQ(rowActionLabels(list, row),
              QStringList({"Convert to invoice", "Edit", "Open", "Delete"}));

    // Cancel changes nothing.
    runRowAction(list, row, QStringLiteral("Convert to invoice"));
    AppDialog *question = ui.dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(),
              QStringLiteral("Convert ") + quote.docNumber + QStringLiteral(" to an invoice?"));
    ui.answer(false);
    // Nothing may have been written once the question is declined.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);

    runRowAction(list, row, QStringLiteral("Convert to invoice"));
    ui.answer(true);
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Converted to invoice")));
    // count() returns the single number a query yields, so it also serves to read an id. One sales
    // invoice exists at this point, which makes the answer unambiguous.
    const std::int64_t invoiceId =
        ui.count(QStringLiteral("SELECT id FROM invoices WHERE invoice_type = 'sales'"));
    EXPECT_EQ(ui.path(), QStringLiteral("/invoices/%1").arg(invoiceId));
    // The list refreshes some time after the conversion, and the row may have moved, so its
    // position is worked out again on each attempt.
    EXPECT_TRUE(spinUntil([&] {
        return list->table()->cellText(int(columnTexts(list, 0).indexOf(quote.docNumber)), 5) ==
               QStringLiteral("Converted");
    }));
    const int converted = int(columnTexts(list, 0).indexOf(quote.docNumber));
    // A converted document can no longer be converted or edited, but it can still be opened and
    // deleted.
    EXPECT_EQ(rowActionLabels(list, converted), QStringList({"Open", "Delete"}));
    // A second conversion, however it is started, makes no second invoice.
    EXPECT_THROW(await(ui.container().read(documentsRepositoryProvider).convertDocument(quote.id)),
                 DocumentStateException);
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 1);

    // Filters and search.
    ui.click(QStringLiteral("listFilter2"));
    // This filter leaves the converted estimate and hides the open one.
    EXPECT_EQ(columnTexts(list, 0), QStringList({quote.docNumber}));
    ui.click(QStringLiteral("listFilter3"));
    EXPECT_EQ(list->table()->rowCount(), 0);
    EXPECT_EQ(textDocuments(ui, "listNoMatch"),
              QStringLiteral("No estimates match your search or filter."));
    EXPECT_FALSE(ui.find(QStringLiteral("listTotals"))->isVisible());
    // The count beside the title ignores the filter: it stays at 2 while the table shows no rows
    // and the totals are hidden.
    EXPECT_EQ(textDocuments(ui, "listCount"), QStringLiteral("2"));
    ui.click(QStringLiteral("listFilter0"));
    // The search ignores case and looks at the party name: "MEENA" finds Meena Textiles and drops
    // the estimate without a party.
    QTest::keyClicks(list->searchField(), QStringLiteral("MEENA"));
    EXPECT_EQ(columnTexts(list, 0), QStringList({quote.docNumber}));
}

TEST(DocumentsScreenTest, DeletesAfterAskingAndShowsTheEmptyKind)
{
    ListsUi ui;
    const Document order = addDocument(ui, PreSaleDocType::PurchaseOrder, std::nullopt);
    ListScreen *list = showListDocuments(ui, PreSaleDocType::PurchaseOrder, 1);
    // A purchase order without a party is described in terms of a vendor.
    EXPECT_EQ(list->table()->cellText(0, 2), QStringLiteral("No vendor"));
    runRowAction(list, 0, QStringLiteral("Delete"));
    AppDialog *question = ui.dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(),
              QStringLiteral("Delete ") + order.docNumber + QStringLiteral("?"));
    EXPECT_EQ(question->findChild<QLabel *>(QStringLiteral("promptMessage"))->text(),
              QStringLiteral("The document is removed from your records. Its number is not "
                             "reused, so your numbering stays gap-free."));
    ui.answer(true);
    // The row leaves the table only after the deletion has been stored and the list read again.
    EXPECT_TRUE(spinUntil([&] { return list->table()->rowCount() == 0; }));
    EXPECT_TRUE(ui.find(QStringLiteral("listNone"))->isVisible());
    EXPECT_EQ(textDocuments(ui, "listNoneTitle"), QStringLiteral("No purchase orders yet"));
    // The button in the empty list leads to a new document of the same kind.
    ui.click(QStringLiteral("listNoneButton"));
    EXPECT_EQ(ui.path(), QStringLiteral("/documents/purchase_order/new"));
}

TEST(DocumentDetailTest, ConvertedOpenAndGone)
{
    ListsUi ui;
    const Document po = addDocument(ui, PreSaleDocType::PurchaseOrder, std::nullopt, 3);
    ui.show(new DocumentDetailScreen(ui.container(), po.id, &ui.window));
    // The heading appears once the document is loaded; the texts below would be missing before
    // that.
    ASSERT_TRUE(spinUntil([&] { return shown(ui, "documentHeading"); }));
    EXPECT_EQ(textDocuments(ui, "detailTitle"), QStringLiteral("Purchase Order"));
    EXPECT_EQ(textDocuments(ui, "documentHeading"),
              QStringLiteral("Purchase Order · ") + po.docNumber);
    EXPECT_EQ(textDocuments(ui, "documentDateStatus"), QStringLiteral("01/06/2025 · open"));
    // 3 units were stored as 3000 thousandths and are shown as "3 pcs".
    EXPECT_EQ(textDocuments(ui, "documentLineQty0"),
              QStringLiteral("3 pcs × ") + formatMoney(10000));
    EXPECT_FALSE(shown(ui, "documentIGST"));
    EXPECT_FALSE(shown(ui, "documentAdvance"));
    EXPECT_TRUE(shown(ui, "documentEdit"));
    // Unlike the list, this page converts at once without asking.
    ui.click(QStringLiteral("documentConvert"));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("Converted to purchase bill")));
    // A purchase order becomes an invoice row of type purchase, and the router goes to /purchases
    // instead of /invoices.
    const std::int64_t billId =
        ui.count(QStringLiteral("SELECT id FROM invoices WHERE invoice_type = 'purchase'"));
    EXPECT_EQ(ui.path(), QStringLiteral("/purchases/%1").arg(billId));
    // The page reads the document again: converted, so no Edit and no button.
    EXPECT_TRUE(spinUntil([&] { return shown(ui, "documentConverted"); }));
    EXPECT_EQ(textDocuments(ui, "documentConverted"),
              QStringLiteral("Converted to a purchase bill."));
    EXPECT_FALSE(shown(ui, "documentEdit"));
    EXPECT_FALSE(shown(ui, "documentConvert"));
    EXPECT_TRUE(shown(ui, "documentPrint"));
    EXPECT_TRUE(shown(ui, "documentDelete"));
    // The first page is destroyed before the second is shown, because both use the same object
    // names. Clearing the pointer keeps the deleted widget from being reached through the fixture.
    delete ui.screen;
    ui.screen = nullptr;

    // Deleted on another device while open: convert and delete say so and write nothing.
    const Document estimate = addDocument(ui, PreSaleDocType::Estimate, std::nullopt);
    ui.show(new DocumentDetailScreen(ui.container(), estimate.id, &ui.window));
    ASSERT_TRUE(spinUntil([&] { return shown(ui, "documentConvert"); }));
    // The deletion mark is written straight to the table, so the open page still offers its
    // Convert button and the click meets a document that is already gone.
    ui.run([id = estimate.id](Connection &c) {
        c.execute(QStringLiteral("UPDATE documents SET deleted_at = 7 WHERE id = ?"), {id});
    });
    ui.click(QStringLiteral("documentConvert"));
    EXPECT_TRUE(ui.snackShows(QStringLiteral("This document no longer exists.")));
    EXPECT_TRUE(spinUntil([&] { return shown(ui, "documentNotFound"); }));
    EXPECT_EQ(textDocuments(ui, "detailTitle"), QStringLiteral("Document"));
    // The one invoice is the purchase bill made above; the failed conversion added none.
    EXPECT_EQ(ui.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 1);
    EXPECT_FALSE(shown(ui, "documentDelete"));
}

TEST(DocumentDetailTest, DeleteAsksThenLeaves)
{
    ListsUi ui;
    const Document challan = addDocument(ui, PreSaleDocType::DeliveryChallan, std::nullopt);
    // The route is pushed first so that the page has somewhere to go back to; leaving it must end
    // at /home.
    ui.container()
        .read(routerProvider)
        .push(QStringLiteral("/documents/delivery_challan/%1").arg(challan.id));
    ui.show(new DocumentDetailScreen(ui.container(), challan.id, &ui.window));
    ASSERT_TRUE(spinUntil([&] { return shown(ui, "documentDelete"); }));
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("documentConvert"))->text(),
              QStringLiteral("Convert to invoice"));
    ui.click(QStringLiteral("documentDelete"));
    AppDialog *question = ui.dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Delete this document?"));
    ui.answer(true);
    // The path is checked only after the deletion is stored, as the page leaves in a later step.
    EXPECT_TRUE(spinUntil([&] {
        return ui.count(
                   QStringLiteral("SELECT COUNT(*) FROM documents WHERE deleted_at IS NULL")) == 0;
    }));
    EXPECT_TRUE(spinUntil([&] { return ui.path() == QStringLiteral("/home"); }));
}
