/*
 * Drives the item list, the item editor and the stock history dialog as real widgets, and checks
 * both what they show and what reaches the database. A test seeds rows through the fixture's run,
 * opens a widget on the same container and acts on it by object name. Saves and list reloads
 * finish later, so results are polled with spinUntil rather than read straight after a click.
 * Expected amounts are integers in paise, thousandths of a unit and basis points, while typed and
 * shown text is decimal.
 */
#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "items/item_custom_fields_repository.h"
#include "items/item_image_store.h"
#include "items/item_providers.h"
#include "items/item_repository.h"
#include "items/items_dao.h"
#include "items/stock_movements_dao.h"
#include "items/ui/item_editor.h"
#include "items/ui/items_screen.h"
#include "items/ui/stock_history_dialog.h"
#include "shared/ui/data_table_model.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/list_screen.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include "items_ui_fixture.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;
using test::spinUntil;

// A free coroutine: a lambda's captures would be gone while it waits.
QCoro::Task<> quickAdd(QWidget *parent, ProviderContainer *container,
                       std::optional<std::optional<Item>> *out)
{
    *out = co_await showQuickAddItemDialog(parent, *container, QStringLiteral("Sugar"));
}

// Seeds and reads items through the database connection, so that a test's setup and its checks do
// not depend on the widgets it tests.
class ItemScreensUi : public test::ItemsUiTest
{
protected:
    // adjust runs after the name is set and may change any field. The call waits for the insert,
    // so the captured references stay valid and the returned Item can be used at once.
    Item addItem(const QString &name, const std::function<void(ItemFields &)> &adjust = {})
    {
        return run([&](Connection &c) {
            ItemFields fields;
            fields.name = name;
            // The default is an empty std::function, and calling one throws.
            if (adjust)
                adjust(fields);
            return ItemRepository::createItem(c, fields);
        });
    }
    // Queries afresh on each call, so it can be polled inside spinUntil.
    std::vector<Item> items()
    {
        return run([](Connection &c) { return ItemsDao(c).getActiveItems(); });
    }
    // Null when no such dialog shows in time, and also when the one found is not an AppDialog.
    AppDialog *editor() { return qobject_cast<AppDialog *>(waitForDialog(u"itemEditorDialog"_s)); }
    // The assertion leaves only this helper: without a prompt the test is marked failed, but its
    // body runs on.
    void answer(const QString &button)
    {
        QWidget *prompt = waitForDialog(u"confirmPrompt"_s);
        ASSERT_NE(prompt, nullptr);
        click(prompt, button);
    }
};

TEST_F(ItemScreensUi, QuickAddOpensWithTheTypedNameAndGivesTheNewItem)
{
    // The outer optional is empty until the dialog has answered; the inner one is the answer
    // itself, empty when it gave no item.
    std::optional<std::optional<Item>> result;
    // A QCoro task starts at once and runs on after its Task is dropped, so result must outlive
    // the dialog's answer.
    quickAdd(&window, &container(), &result);
    AppDialog *dialog = editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QLineEdit>(dialog, u"itemName"_s)->text(), u"Sugar"_s);
    EXPECT_EQ(child<QComboBox>(dialog, u"itemUnit"_s)->currentText(), u"pcs"_s);
    EXPECT_EQ(child<QComboBox>(dialog, u"itemGst"_s)->currentText(), u"18%"_s);
    type(dialog, u"itemSalePrice"_s, u"42.50"_s);
    // Return in this field submits the form, so no click on the save button is needed. The typed 3
    // is stored as 3000 thousandths, as 42.50 is stored as 4250 paise.
    type(dialog, u"itemOpeningStock"_s, u"3"_s, true);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->name, u"Sugar"_s);
    EXPECT_EQ((*result)->salePricePaise, 4250);
    EXPECT_EQ((*result)->taxRateBps, 1800);
    EXPECT_EQ((*result)->currentStockMilli, 3000);
}

TEST_F(ItemScreensUi, RefusalsKeepTheEditorOpenWithItsInput)
{
    addItem(u"Pen"_s, [](ItemFields &f) { f.barcode = u"12345"_s; });
    showQuickAddItemDialog(&window, container(), u"Pencil"_s);
    AppDialog *dialog = editor();
    auto *save = child<QPushButton>(dialog, u"saveItem"_s);
    // A name of spaces alone counts as empty and disables saving.
    type(dialog, u"itemName"_s, u"   "_s);
    EXPECT_FALSE(save->isEnabled());
    type(dialog, u"itemName"_s, u"Pencil"_s);
    type(dialog, u"itemBarcode"_s, u"12345"_s);
    // The last character is the letter O, not a zero. The barcode is also taken at this point, yet
    // the price is the refusal expected first; the barcode is reported once the price is put
    // right.
    type(dialog, u"itemSalePrice"_s, u"12O"_s);
    click(dialog, u"saveItem"_s);
    EXPECT_TRUE(showsSnack(dialog, u"Sale price \u201c12O\u201d is not a number."_s));
    type(dialog, u"itemSalePrice"_s, u"12"_s);
    click(dialog, u"saveItem"_s);
    EXPECT_TRUE(showsSnack(dialog, u"Barcode already used by \"Pen\"."_s));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(child<QLineEdit>(dialog, u"itemBarcode"_s)->text(), u"12345"_s);
    // After a refusal the button must work again, or the input could not be corrected and saved.
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(items().size(), 1u);

    // A service keeps no barcode, whatever was typed while it was goods.
    click(dialog, u"kindService"_s);
    // The fixture's child passes over hidden widgets and would wait in vain for this one, so
    // findChild is used.
    EXPECT_FALSE(dialog->findChild<QWidget *>(u"itemBarcode"_s)->isVisible());
    click(dialog, u"saveItem"_s);
    // The barcode field last held 12345, which Pen owns, yet the save must now go through.
    ASSERT_TRUE(spinUntil([&] { return items().size() == 2; }));
    for (const Item &item : items()) {
        if (item.name == u"Pencil"_s) {
            EXPECT_TRUE(item.isService);
            EXPECT_EQ(item.barcode, std::nullopt);
        }
    }
}

TEST_F(ItemScreensUi, ChangingTheUnitOfStockedGoodsAsksFirst)
{
    // 10000 thousandths is a stock of 10 pcs, which is what makes the unit change need a
    // confirmation.
    const Item rice = addItem(u"Rice"_s, [](ItemFields &f) { f.openingStockMilli = 10000; });
    showItemEditorDialog(&window, container(), rice);
    AppDialog *dialog = editor();
    auto *unit = child<QComboBox>(dialog, u"itemUnit"_s);
    unit->setCurrentIndex(unit->findText(u"kg"_s));
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is sent by hand.
    emit unit->activated(unit->currentIndex());
    click(dialog, u"saveItem"_s);
    answer(u"promptNo"_s);
    // Answering no leaves the stored unit alone and the editor open, so the same save can be tried
    // again.
    EXPECT_EQ(items().front().unit, u"pcs"_s);
    click(dialog, u"saveItem"_s);
    answer(u"promptYes"_s);
    ASSERT_TRUE(spinUntil([&] { return items().front().unit == u"kg"_s; }));
    // The quantity is not converted: 10 pcs become 10 kg.
    EXPECT_EQ(items().front().currentStockMilli, 10000);
}

TEST_F(ItemScreensUi, CustomFieldValuesAreWrittenAndCleared)
{
    const ItemCustomFieldDef colour = test::await(
        container().read(itemCustomFieldsRepositoryProvider).addField(u"text"_s, u"Colour"_s));
    const Item shirt = addItem(u"Shirt"_s);
    test::await(container()
                    .read(itemCustomFieldsRepositoryProvider)
                    .setValue(colour.uuid, shirt.id, u"Blue"_s));
    showItemEditorDialog(&window, container(), shirt);
    AppDialog *dialog = editor();
    auto *field = child<QLineEdit>(dialog, u"customField:Colour"_s);
    ASSERT_NE(field, nullptr);
    // The stored value arrives after the editor shows. The field is looked up on each turn, so the
    // check does not rely on the widget found first still being the one in the form.
    ASSERT_TRUE(spinUntil([&] {
        field = child<QLineEdit>(dialog, u"customField:Colour"_s);
        return field && field->text() == u"Blue"_s;
    }));
    field->clear();
    click(dialog, u"saveItem"_s);
    // An emptied field must leave no value at all for the item, not a blank one.
    ASSERT_TRUE(spinUntil([&] {
        return test::await(
                   container().read(itemCustomFieldsRepositoryProvider).valuesOfItem(shirt.id))
            .empty();
    }));
}

TEST_F(ItemScreensUi, TheListFiltersAndHidesItems)
{
    // Stock equal to the threshold, 5000 against 5000, sits right on the low-stock limit. Rice is
    // the only item given a threshold here and Tailoring the only service.
    const Item rice = addItem(u"Basmati Rice"_s, [](ItemFields &f) {
        f.hsnCode = u"1006"_s;
        f.openingStockMilli = 5000;
        f.lowStockThresholdMilli = 5000;
    });
    addItem(u"Tailoring"_s, [](ItemFields &f) { f.isService = true; });
    addItem(u"Oil"_s, [](ItemFields &f) { f.openingStockMilli = 9000; });
    // One invoice line that refers to the rice gives the delete prompt a use to report.
    run([&](Connection &c) {
        InvoicesCompanion invoice;
        invoice.invoiceNumber = u"INV/1"_s;
        invoice.invoiceDate = 0;
        InvoiceLinesCompanion line;
        // The invoice goes in first because the line needs its id.
        line.invoiceId = insert(c, invoice);
        line.itemId = std::optional<std::int64_t>(rice.id);
        line.description = u"line"_s;
        line.quantityMilli = 1000;
        line.ratePaise = 100;
        line.taxablePaise = 100;
        line.lineTotalPaise = 100;
        insert(c, line);
    });
    auto *screen = new ItemsScreen(container(), {}, &window);
    screen->resize(1000, 600);
    screen->show();
    DataTableView *table = screen->list()->table();
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 3; }));
    // The search ignores the spaces around the text and looks beyond the name: 100 occurs only in
    // the HSN code 1006.
    type(screen, u"listSearch"_s, u"  100 "_s);
    EXPECT_TRUE(spinUntil([&] { return table->rowCount() == 1; }));
    child<QLineEdit>(screen, u"listSearch"_s)->clear();
    click(screen, u"listFilter1"_s);
    EXPECT_TRUE(spinUntil([&] { return table->rowCount() == 1; }));
    click(screen, u"listFilter2"_s);
    EXPECT_TRUE(spinUntil([&] { return table->rowCount() == 1; }));
    // The count is of all the items, not of the one row the filter leaves.
    EXPECT_EQ(screen->findChild<QLabel *>(u"listCount"_s)->text(), u"3"_s);
    // Brings back all three rows, so that the wait for two rows below shows the deletion and not a
    // filter.
    click(screen, u"listFilter0"_s);

    screen->deleteItem(rice);
    QWidget *prompt = waitForDialog(u"confirmPrompt"_s);
    ASSERT_NE(prompt, nullptr);
    // Only the start of the message is compared; one invoice must give the singular.
    EXPECT_TRUE(child<QLabel>(prompt, u"promptMessage"_s)
                    ->text()
                    .startsWith(u"It\u2019s used on 1 invoice,"_s));
    click(prompt, u"promptYes"_s);
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 2; }));
    EXPECT_EQ(items().size(), 2u);
}

// The Name cell starts with the item's photo, and with a placeholder box when there is none
// or its file cannot be read.
TEST_F(ItemScreensUi, TheListShowsPhotoThumbnails)
{
    // The checks below go by row number: Apple is row 0, Banana row 1 and Cherry row 2.
    const Item withPhoto = addItem(u"Apple"_s);
    const Item broken = addItem(u"Banana"_s);
    addItem(u"Cherry"_s);
    const ItemImageStore &store = container().read(itemImageStoreProvider);
    QTemporaryDir picked;
    // PNG is lossless, so the painted pixel can be compared with the exact colour.
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(QColor(220, 0, 0));
    ASSERT_TRUE(red.save(picked.filePath(u"red.png"_s)));
    QFile text(picked.filePath(u"broken.png"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closing flushes the text to disk before attach reads the file.
    text.close();
    ItemRepository &repository = container().read(itemRepositoryProvider);
    // Waits for each path to be stored, so the screen is built with both already in the database.
    repository
        .setImagePath(withPhoto.id, store.attach(withPhoto.uuid, picked.filePath(u"red.png"_s)))
        .waitForFinished();
    repository.setImagePath(broken.id, store.attach(broken.uuid, picked.filePath(u"broken.png"_s)))
        .waitForFinished();

    auto *screen = new ItemsScreen(container(), {}, &window);
    screen->resize(1000, 600);
    screen->show();
    DataTableView *table = screen->list()->table();
    // The row count is tested first, so the model is not asked for row 0 before the list has
    // loaded.
    ASSERT_TRUE(spinUntil([&] {
        return table->rowCount() == 3 && !table->tableView()
                                              ->model()
                                              ->index(0, 0)
                                              .data(DataTableModel::kThumbnailRole)
                                              .toString()
                                              .isEmpty();
    }));
    QAbstractItemModel *model = table->tableView()->model();
    // The role gives the full path of the file, while the path passed to fileFor is relative, made
    // of the folder, the item's uuid and the extension.
    EXPECT_EQ(model->index(0, 0).data(DataTableModel::kThumbnailRole).toString(),
              store.fileFor(withPhoto.uuid, u"item_images/"_s + withPhoto.uuid + u".png"_s));
    EXPECT_TRUE(model->index(2, 0).data(DataTableModel::kThumbnailRole).toString().isEmpty());
    EXPECT_FALSE(model->index(0, 1).data(DataTableModel::kThumbnailRole).isValid());

    // Painted: red inside the first row's box once decoded (off the paint, so the first paint
    // may show the placeholder), never inside the others'.
    const auto boxCentre = [&](int row) {
        // visualRect is in viewport coordinates, which match the grabbed image. The point lies 26
        // pixels in from the cell's left edge, halfway down the row.
        const QRect cell = table->tableView()->visualRect(model->index(row, 0));
        return QPoint(cell.left() + 12 + 14, cell.center().y());
    };
    // Kept outside the wait so that the other two rows are checked in the same frame that showed
    // the red box.
    QImage shot;
    EXPECT_TRUE(spinUntil([&] {
        shot = table->tableView()->viewport()->grab().toImage();
        return QColor(shot.pixel(boxCentre(0))) == QColor(220, 0, 0);
    }));
    EXPECT_NE(QColor(shot.pixel(boxCentre(1))), QColor(220, 0, 0));
    EXPECT_NE(QColor(shot.pixel(boxCentre(2))), QColor(220, 0, 0));
}

TEST_F(ItemScreensUi, StockHistoryListsMovementsNewestFirst)
{
    const Item bolt = addItem(u"Bolt"_s);
    AppDialog *dialog = open(makeStockHistoryDialog(container(), bolt, &window));
    auto *message = child<QLabel>(dialog, u"movementsMessage"_s);
    ASSERT_TRUE(spinUntil([&] { return message->text() == u"No stock movements yet."_s; }));
    // The decrease is inserted first and the increase in a separate run, so newest first puts the
    // increase in row 0.
    run([&](Connection &c) {
        StockMovementsCompanion m;
        m.itemUuid = bolt.uuid;
        m.baseQuantityMilli = -2500;
        m.movementType = u"adjustment"_s;
        m.reason = u"damaged: fell"_s;
        insert(c, m);
    });
    run([&](Connection &c) {
        StockMovementsCompanion m;
        m.itemUuid = bolt.uuid;
        m.baseQuantityMilli = 4000;
        m.movementType = u"adjustment"_s;
        m.reason = u"found: back shelf"_s;
        insert(c, m);
    });
    auto *table = child<DataTableView>(dialog, u"movementsList"_s);
    ASSERT_TRUE(spinUntil([&] { return table->rowCount() == 2 && table->isVisible(); }));
    // 4000 thousandths shows as +4 without decimals, and -2500 as 2.5 after a true minus sign
    // (U+2212), not a hyphen.
    EXPECT_EQ(table->cellText(0, 2), u"+4 pcs"_s);
    EXPECT_EQ(table->cellText(1, 2), u"\u22122.5 pcs"_s);
    EXPECT_TRUE(table->cellText(1, 1).contains(u"  \u00b7  "_s));
    // Decreases in the error colour, increases in the success colour.
    QAbstractItemModel *model = table->tableView()->model();
    // This proves only that the two colours differ, not which is which.
    EXPECT_NE(model->index(0, 2).data(Qt::ForegroundRole),
              model->index(1, 2).data(Qt::ForegroundRole));
    // The label is not the sum of the listed movements, which would be 4 - 2.5 = 1.5. The rows
    // were inserted directly, and the item's own stock is still 0.
    EXPECT_EQ(child<QLabel>(dialog, u"currentStock"_s)->text(), u"Current stock: 0 pcs"_s);
}

// Tab walks the editor as the form reads: name, HSN, unit, the second unit and its conversion,
// GST, prices, stock alert, wholesale, photo, barcode, tracking, opening stock.
TEST_F(ItemScreensUi, TabFollowsTheForm)
{
    showQuickAddItemDialog(&window, container(), u"Pencil"_s);
    AppDialog *dialog = editor();
    ASSERT_NE(dialog, nullptr);
    QStringList walked;
    QWidget *at = child<QLineEdit>(dialog, u"itemName"_s);
    // The focus chain is a ring, so the number of steps is capped; names met again on a second lap
    // are not added twice.
    for (int step = 0; step < 40 && at; ++step) {
        if (!at->objectName().isEmpty() && !walked.contains(at->objectName()))
            walked << at->objectName();
        // The chain also holds widgets that Tab passes over, so this moves on to the next one that
        // takes Tab, is enabled and shown, and belongs to the dialog. It ends because the name
        // field, where the walk starts, qualifies itself.
        do {
            at = at->nextInFocusChain();
        } while (at && !((at->focusPolicy() & Qt::TabFocus) && at->isEnabled() &&
                         at->isVisibleTo(dialog) && dialog->isAncestorOf(at)));
    }
    const QStringList form = {u"itemName"_s,
                              u"itemHsn"_s,
                              u"itemUnit"_s,
                              u"itemSecondaryUnit"_s,
                              u"itemGst"_s,
                              u"itemSalePrice"_s,
                              u"itemCess"_s,
                              u"itemPurchasePrice"_s,
                              u"itemLowStock"_s,
                              u"itemWholesalePrice"_s,
                              u"itemWholesaleMinQty"_s,
                              u"pickPhoto"_s,
                              u"itemBarcode"_s,
                              u"trackBatches"_s,
                              u"trackSerials"_s,
                              u"itemOpeningStock"_s};
    // Other stops are dropped but the walked order is kept, so an extra button does no harm while
    // a missing or misplaced field fails the test.
    QStringList seen;
    for (const QString &name : walked)
        if (form.contains(name))
            seen << name;
    EXPECT_EQ(seen, form);
}

} // namespace
} // namespace tarsin
