#include "database/app_database_provider.h"
#include "invoicing/invoice_editor_state.h"
#include "invoicing/ui/editor_line_table.h"
#include "invoicing/ui/invoice_editor_screen.h"
#include "money/books_fixture.h"
#include "reports/reports_screen_state.h"
#include "reports/ui/reports_screen.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/ui/app_fonts.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/ui_helpers.h"
#include "yearend/ui/close_financial_year_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "shop_window.h"

using namespace tarsin;

namespace {

struct ListRoute
{
    QString location;
    bool hasRows = true;
};

QList<ListRoute> listRoutes(const test::ShopBook &book)
{
    const QString party = QString::number(book.customerId);
    return {
        {QStringLiteral("/invoices")},
        {QStringLiteral("/purchases")},
        {QStringLiteral("/items")},
        {QStringLiteral("/parties")},
        {QStringLiteral("/expenses")},
        {QStringLiteral("/other-income"), false},
        {QStringLiteral("/cash-bank")},
        {QStringLiteral("/cheques"), false},
        {QStringLiteral("/recurring")},
        {QStringLiteral("/recycle-bin")},
        {QStringLiteral("/reports")},
        {QStringLiteral("/documents/estimate")},
        {QStringLiteral("/documents/sale_order"), false},
        {QStringLiteral("/parties/") + party + QStringLiteral("/ledger")},
        {QStringLiteral("/cash-bank/") + book.bankUuid},
        {QStringLiteral("/cash-bank/") + book.bankUuid + QStringLiteral("/statement")},
    };
}

// Checks one list table as the user reads it; the failures name the column.
void checkTable(const DataTableView &table, bool expectRows)
{
    const QTableView *grid = table.tableView();
    const QHeaderView *header = grid->horizontalHeader();
    const auto *model = grid->model();
    const int columns = model->columnCount() - 1; // the last holds the row menu
    if (expectRows) {
        EXPECT_GT(table.rowCount(), 0);
    }
    int total = 0;
    for (int c = 0; c <= columns; ++c)
        total += grid->columnWidth(c);
    const int named = DataTableView::kNarrowedCharacters * grid->fontMetrics().averageCharWidth();
    for (int c = 0; c < columns; ++c) {
        const QString label = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        SCOPED_TRACE(label.toStdString());
        if (table.isDropped(c))
            continue; // left out in its stated order where the window is too narrow
        EXPECT_GE(grid->columnWidth(c), header->fontMetrics().horizontalAdvance(label));
        if (table.isFlexible(c)) {
            EXPECT_GE(grid->columnWidth(c), named);
            // A name narrowed to the column is elided; its tooltip holds it whole.
            for (int row = 0; row < table.rowCount(); ++row) {
                if (table.cellFits(row, c))
                    continue;
                const QModelIndex cell = model->index(row, c);
                EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(),
                          plainToolTip(table.cellText(row, c)))
                    << "row " << row << " is cut without its whole text";
            }
            continue;
        }
        // Amounts, dates, numbers and pills show whole, in every row.
        for (int row = 0; row < table.rowCount(); ++row)
            EXPECT_TRUE(table.cellFits(row, c))
                << "row " << row << " is cut: " << table.cellText(row, c).toStdString();
    }
    // Sideways only where the table truly cannot fit: its names narrowed first (to their few
    // characters, or their header, or beside a photo), then its low-value columns left out. With
    // the sidebar giving way in a narrow window, no list of the shop scrolls sideways at 800 px.
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << "scrolls sideways";
    if (grid->horizontalScrollBar()->maximum() > 0) {
        for (int c = 0; c < columns; ++c) {
            const QString label = model->headerData(c, Qt::Horizontal).toString();
            const int floor =
                std::max(named + 24, header->fontMetrics().horizontalAdvance(label) + 2 * 12 + 20) +
                40;
            if (table.isFlexible(c) && !table.isDropped(c)) {
                EXPECT_LE(grid->columnWidth(c), floor)
                    << "scrolls sideways while column " << c << " could narrow";
            }
        }
    }
    for (int row = 0; row < table.rowCount(); ++row)
        EXPECT_FALSE(table.cellText(row, 0).trimmed().isEmpty()) << "row " << row << " is blank";
    // The spare width went to the naming column, or the table scrolls sideways.
    EXPECT_GE(total, grid->viewport()->width());
}

// The reports page's table: right-aligned figures and every other value show whole, but for a
// text cut to its column, which carries its whole text in its tooltip; the rows never scroll
// sideways while a column that may be left out still shows.
void checkReportTable(const QTableView &grid)
{
    const QAbstractItemModel *model = grid.model();
    EXPECT_GT(model->rowCount(), 0);
    const QFontMetrics metrics = grid.fontMetrics();
    QFont bold = grid.font();
    bold.setBold(true);
    const QFontMetrics strong(bold);
    int shown = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString label = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        SCOPED_TRACE(label.toStdString());
        if (grid.isColumnHidden(c))
            continue; // left out in its stated order
        ++shown;
        EXPECT_GE(grid.columnWidth(c), grid.horizontalHeader()->sectionSizeHint(c));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex cell = model->index(row, c);
            const QString text = cell.data().toString();
            const QFontMetrics &used = cell.data(Qt::FontRole).isValid() ? strong : metrics;
            if (used.horizontalAdvance(text) + 8 <= grid.columnWidth(c))
                continue;
            const bool figure = cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
            EXPECT_FALSE(figure) << "row " << row << " is cut: " << text.toStdString();
            EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), plainToolTip(text))
                << "row " << row << " is cut without its whole text";
        }
    }
    EXPECT_GT(shown, 1);
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0) << "the rows scroll sideways";
}

// Every report of the hub over the shop book, as the page shows it.
void checkEveryReport(test::ShopWindow &shop, QWidget *page)
{
    auto *screen = page->findChild<ReportsScreen *>();
    if (!screen)
        screen = qobject_cast<ReportsScreen *>(page);
    ASSERT_NE(screen, nullptr);
    auto *grid = page->findChild<QTableView *>(QStringLiteral("reportTable"));
    ASSERT_NE(grid, nullptr);
    for (const auto &[group, entries] : screen->state().registry()) {
        for (const ReportDefinition &report : entries) {
            SCOPED_TRACE(report.id.toStdString());
            screen->state().selectReport(report.id);
            ASSERT_TRUE(test::spinUntil(
                [&] { return screen->state().phase() != ReportsScreenState::Phase::running; }));
            shop.settle();
            if (!grid->isVisible())
                continue; // nothing in the period
            checkReportTable(*grid);
        }
    }
}

class ListLayoutTest : public ::testing::TestWithParam<QSize>
{
};

} // namespace

// Every list at both window sizes: the window keeps its size, every column shows its header,
// amounts and pills show whole, the naming column holds 16 characters.
TEST_P(ListLayoutTest, EveryListFitsTheWindowAndShowsItsColumns)
{
    const QSize size = GetParam();
    test::ShopWindow shop(size);
    for (const ListRoute &route : listRoutes(shop.book)) {
        SCOPED_TRACE(route.location.toStdString());
        QWidget *page = shop.go(route.location);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(shop.window->size(), size);
        EXPECT_LE(shop.window->minimumSizeHint().width(), size.width())
            << test::widestChain(shop.window.get());
        EXPECT_LE(shop.window->minimumSizeHint().height(), size.height());
        const auto tables = page->findChildren<DataTableView *>();
        for (const DataTableView *table : tables) {
            if (!table->isVisible())
                continue;
            checkTable(*table, route.hasRows);
        }
        if (route.location == QLatin1String("/reports"))
            checkEveryReport(shop, page);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSizes, ListLayoutTest,
                         ::testing::Values(QSize(1366, 768), QSize(1200, 680), QSize(800, 600)),
                         [](const auto &param) {
                             return std::to_string(param.param.width()) + "x" +
                                    std::to_string(param.param.height());
                         });

// Every dialog a list's toolbar opens sizes to its content inside the window and never scrolls
// sideways.
TEST_P(ListLayoutTest, EveryToolbarDialogFitsTheWindowWithoutScrollingSideways)
{
    const QSize size = GetParam();
    test::ShopWindow shop(size);
    for (const ListRoute &route : listRoutes(shop.book)) {
        SCOPED_TRACE(route.location.toStdString());
        QWidget *page = shop.go(route.location);
        ASSERT_NE(page, nullptr);
        QWidget *bar = page->findChild<QWidget *>(QStringLiteral("listButtons"));
        if (!bar)
            continue;
        const QList<QAbstractButton *> buttons = bar->findChildren<QAbstractButton *>();
        for (int b = 0; b < buttons.size(); ++b) {
            QAbstractButton *button = buttons[b];
            if (!button->isVisible())
                continue;
            SCOPED_TRACE(button->objectName().toStdString());
            // A dialog may run its own event loop: it is looked at from a timer inside it.
            QTimer poll;
            poll.setInterval(50);
            int ticks = 0;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QDialog *dialog = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                        dialog = d;
                if (!dialog) {
                    for (QDialog *d : shop.window->findChildren<QDialog *>())
                        if (d->isVisible())
                            dialog = d;
                }
                if (!dialog && ++ticks < 20)
                    return;
                poll.stop();
                if (!dialog)
                    return; // the button opened a page or a menu
                if (++ticks < 6) {
                    poll.start(); // once it is laid out
                    return;
                }
                EXPECT_LE(dialog->width(), size.width()) << dialog->objectName().toStdString();
                EXPECT_LE(dialog->height(), size.height()) << dialog->objectName().toStdString();
                for (const QScrollArea *area : dialog->findChildren<QScrollArea *>())
                    EXPECT_FALSE(area->horizontalScrollBar()->isVisible())
                        << dialog->objectName().toStdString() << " scrolls sideways";
                dialog->reject();
            });
            poll.start();
            button->click();
            test::spinUntil([&] { return !poll.isActive(); }, 3000);
            poll.stop();
            if (shop.window->currentLocation() != route.location) {
                page = shop.go(route.location);
                break; // a button that opens a page: the list's others are not reached again
            }
        }
    }
}

// The bill editor's lines at the window's size: a bill of long names and big figures shows every
// figure whole in its column, under its heading, with every column in view and no sideways
// scroll (the item's name narrows and elides first; at 800 px the totals go under the lines and
// the line's taxable value leaves its column for the amount's tooltip). The totals and the save
// buttons stay whole in the window.
TEST_P(ListLayoutTest, TheEditorsLinesShowEveryFigureWhole)
{
    const QSize size = GetParam();
    test::ShopWindow shop(size);
    shop.go(QStringLiteral("/invoices"));
    auto *editor = qobject_cast<InvoiceEditorScreen *>(shop.push(QStringLiteral("/invoices/new")));
    ASSERT_NE(editor, nullptr);
    InvoiceEditorState &state = editor->state();
    std::vector<Item> items = state.activeItems();
    ASSERT_FALSE(items.empty());
    std::sort(items.begin(), items.end(),
              [](const Item &a, const Item &b) { return a.name.size() > b.name.size(); });
    const char *quantities[] = {"1250", "7", "12.5", "999"};
    const char *rates[] = {"98765.43", "125000", "0.5", "4999.99"};
    const char *discounts[] = {"12.5", "", "100", "3"};
    for (int row = 0; row < 4; ++row) {
        if (row >= int(state.lineRows().size()))
            state.addLineRow(false);
        state.selectItemForLine(row, items[std::size_t(row) % items.size()]);
        state.setLineQuantityText(row, QString::fromLatin1(quantities[row]));
        state.setLineRateText(row, QString::fromLatin1(rates[row]));
        state.setLineDiscountText(row, QString::fromLatin1(discounts[row]));
    }
    shop.settle();
    auto *table = editor->findChild<EditorLineTable *>(QStringLiteral("editorLineTable"));
    ASSERT_NE(table, nullptr);
    auto *scroll = table->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the lines scroll sideways";
    // The headings carry the columns' widths and places.
    const struct
    {
        EditorLineColumn column;
        const char *heading;
        bool bold;
    } figures[] = {
        {EditorLineColumn::Quantity, "Qty", false}, {EditorLineColumn::Unit, "Unit", false},
        {EditorLineColumn::Rate, "Rate", false},    {EditorLineColumn::Discount, "Disc%", false},
        {EditorLineColumn::Gst, "GST", false},      {EditorLineColumn::Taxable, "Taxable", false},
        {EditorLineColumn::Amount, "Amount", true},
    };
    const QWidget *viewport = scroll->viewport();
    QFont bold = appFont(TextSlot::BodyMedium);
    bold.setWeight(QFont::DemiBold);
    for (const auto &figure : figures) {
        SCOPED_TRACE(figure.heading);
        QLabel *heading = nullptr;
        for (QLabel *label : table->findChildren<QLabel *>())
            if (label->text() == QLatin1String(figure.heading))
                heading = label;
        ASSERT_NE(heading, nullptr);
        if (heading->isHidden()) {
            // Only the line's taxable value is left out, and the amount's tooltip holds it.
            EXPECT_EQ(figure.column, EditorLineColumn::Taxable) << "left out";
            const QLabel *amount = nullptr;
            for (QLabel *label : table->editor()->findChildren<QLabel *>())
                if (label->objectName().endsWith(QLatin1String("-amount")))
                    amount = label;
            ASSERT_NE(amount, nullptr);
            const int row = table->editor()->row();
            EXPECT_EQ(amount->toolTip(), QStringLiteral("Taxable ") +
                                             table->shownText(row, EditorLineColumn::Taxable));
            continue;
        }
        const int left =
            heading->mapTo(table, QPoint(0, 0)).x() - viewport->mapTo(table, QPoint(0, 0)).x();
        EXPECT_GE(left, 0);
        EXPECT_LE(left + heading->width(), viewport->width()) << "out of view";
        const QFontMetrics metrics(figure.bold ? bold : appFont(TextSlot::BodyMedium));
        for (int row = 0; row < 4; ++row) {
            const QString text = table->shownText(row, figure.column);
            EXPECT_LE(metrics.horizontalAdvance(text) + 2 * 6, heading->width())
                << "row " << row << " is cut: " << text.toStdString();
        }
    }
    // The line being edited shows its GST choice ("Exempt" is the widest) whole.
    int gstShown = 0;
    for (const QComboBox *gst : table->editor()->findChildren<QComboBox *>()) {
        if (!gst->objectName().endsWith(QLatin1String("-gst")) || !gst->isVisible())
            continue;
        ++gstShown;
        EXPECT_GE(gst->width(), gst->sizeHint().width()) << "the GST choice is cut";
    }
    EXPECT_EQ(gstShown, 1);
    // Every figure of the totals, and the save buttons, whole in the window.
    const QWidget *totals = editor->findChild<QWidget *>(QStringLiteral("editorTotalsPanel"));
    ASSERT_NE(totals, nullptr);
    int figuresShown = 0;
    for (const QLabel *label : totals->findChildren<QLabel *>()) {
        if (!label->objectName().startsWith(QLatin1String("total")) || !label->isVisible())
            continue;
        SCOPED_TRACE(label->objectName().toStdString());
        ++figuresShown;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width())
            << "cut: " << label->text().toStdString();
        EXPECT_EQ(label->visibleRegion().boundingRect(), label->rect()) << "clipped";
    }
    EXPECT_GE(figuresShown, 5); // subtotal, discount, taxable, the taxes, grand total
    for (const char *name : {"editorSave", "editorSaveNew", "editorSavePrint"}) {
        const auto *button = editor->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << name << " clipped";
    }
    EXPECT_EQ(shop.window->size(), size);
    shop.router().pop();
}

namespace {

// Every label of a dialog shows its whole text: a one-line label fits its width, a wrapped
// one its height and its longest word, and none is clipped by a scroll area.
void expectEveryLabelWhole(const QWidget *dialog)
{
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        const QRect room = label->contentsRect();
        const QFontMetrics metrics = label->fontMetrics();
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
            for (const QString &word : label->text().split(QLatin1Char(' ')))
                EXPECT_LE(metrics.horizontalAdvance(word), room.width()) << word.toStdString();
        } else {
            EXPECT_LE(metrics.horizontalAdvance(label->text()), room.width());
        }
        EXPECT_EQ(label->visibleRegion().boundingRect(), label->rect()) << "clipped";
    }
}

void expectNoScrollBar(const QWidget *dialog)
{
    for (const QScrollArea *area : dialog->findChildren<QScrollArea *>()) {
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "scrolls sideways";
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << "scrolls";
    }
}

} // namespace

// The year close, step by step: the dialog grows to its summary once it has read it, and every
// figure and message shows whole with no scroll bar, inside the window.
TEST_P(ListLayoutTest, TheYearCloseShowsItsFiguresAndMessagesWhole)
{
    const QSize size = GetParam();
    test::ShopWindow shop(size);
    // A bill of the year before makes that year one the shop can close.
    test::await(shop.container().read(appDatabaseProvider).run([](Connection &c) {
        test::books::sale(c, std::nullopt, 123'456'78, istMidnightMillis(2024, 6, 15),
                          QStringLiteral("S-2024-OLD"));
    }));
    // The shop's own year, which has figures, up to the confirm step; the year before it, which
    // the shop can close, through to the end.
    for (const QString &label : {QStringLiteral("2025-26"), QStringLiteral("2024-25")}) {
        SCOPED_TRACE(label.toStdString());
        auto shown = showCloseFinancialYearDialog(shop.window.get(), shop.container(), label);
        CloseFinancialYearDialog *steps = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *found = top->findChild<CloseFinancialYearDialog *>(
                        QStringLiteral("closeFinancialYearDialog"));
                    found && found->isVisible())
                    steps = found;
            return steps != nullptr &&
                   steps->findChild<QLabel *>(QStringLiteral("fyClosePreviewText")) != nullptr;
        }));
        QWidget *dialog = steps->window();
        const auto look = [&](const char *step) {
            SCOPED_TRACE(step);
            shop.settle();
            EXPECT_LE(dialog->width(), size.width());
            EXPECT_LE(dialog->height(), size.height());
            expectNoScrollBar(dialog);
            expectEveryLabelWhole(dialog);
        };
        look("preview");
        dialog->findChild<QPushButton *>(QStringLiteral("fyCloseContinue"))->click();
        look("confirm");
        if (label == QLatin1String("2025-26")) {
            dialog->findChild<QPushButton *>(QStringLiteral("fyCloseBack"))->click();
            dialog->findChild<QPushButton *>(QStringLiteral("fyCloseCancel"))->click();
            ASSERT_TRUE(test::spinUntil([&] { return shown.isReady(); }));
            continue;
        }
        steps->findChild<QLineEdit *>(QStringLiteral("fyCloseConfirmField"))->setText(label);
        dialog->findChild<QPushButton *>(QStringLiteral("fyCloseConfirm"))->click();
        ASSERT_TRUE(test::spinUntil([&] { return steps->step() == FyCloseStep::done; }, 20000))
            << steps->findChild<QLabel *>(QStringLiteral("fyCloseError"))->text().toStdString();
        look("done");
        dialog->findChild<QPushButton *>(QStringLiteral("fyCloseDone"))->click();
        ASSERT_TRUE(test::spinUntil([&] { return shown.isReady(); }));
    }
}

// Every page reached with an id (a bill and its preview, an estimate and its preview, the
// editors of saved records, a ledger, an account) leaves the window at its size; a preview
// is judged once its first page is drawn.
TEST_P(ListLayoutTest, EveryPageWithAnIdKeepsTheWindowSize)
{
    const QSize size = GetParam();
    test::ShopWindow shop(size);
    const test::ShopBook &book = shop.book;
    const QString sale = QStringLiteral("/invoices/") + QString::number(book.saleId);
    const QString purchase = QStringLiteral("/purchases/") + QString::number(book.purchaseId);
    const QString estimate =
        QStringLiteral("/documents/estimate/") + QString::number(book.openEstimateId);
    const QString account = QStringLiteral("/cash-bank/") + book.bankUuid;
    const QString pages[] = {
        sale,
        sale + QStringLiteral("/preview"),
        purchase,
        purchase + QStringLiteral("/edit"),
        estimate,
        QStringLiteral("/documents/estimate/") + QString::number(book.convertedEstimateId),
        estimate + QStringLiteral("/edit"),
        estimate + QStringLiteral("/preview"),
        QStringLiteral("/recurring/") + QString::number(book.templateId) + QStringLiteral("/edit"),
        QStringLiteral("/parties/") + QString::number(book.customerId) + QStringLiteral("/ledger"),
        account,
        account + QStringLiteral("/statement"),
    };
    for (const QString &location : pages) {
        SCOPED_TRACE(location.toStdString());
        QWidget *page = shop.go(location);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(shop.waitForPreview(page));
        EXPECT_EQ(shop.window->currentLocation(), location);
        EXPECT_EQ(shop.window->size(), size);
        EXPECT_LE(shop.window->minimumSizeHint().width(), size.width())
            << test::widestChain(shop.window.get());
        EXPECT_LE(shop.window->minimumSizeHint().height(), size.height());
    }
}

// The ledger's opening and closing lines stand under the table's own columns.
TEST(LedgerLayoutTest, OpeningAndClosingLinesLineUpWithTheColumns)
{
    for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        test::ShopWindow shop(size);
        QWidget *page = shop.go(QStringLiteral("/parties/") +
                                QString::number(shop.book.customerId) + QStringLiteral("/ledger"));
        auto *table = page->findChild<DataTableView *>(QStringLiteral("ledgerTable"));
        ASSERT_NE(table, nullptr);
        const QTableView *grid = table->tableView();
        for (const char *line : {"ledgerOpening", "ledgerClosingRow"}) {
            for (int i = 2; i < 5; ++i) {
                auto *cell = page->findChild<QLabel *>(QString::fromLatin1(line) +
                                                       QStringLiteral("Cell") + QString::number(i));
                ASSERT_NE(cell, nullptr);
                const int column =
                    grid->viewport()->mapTo(page, QPoint(grid->columnViewportPosition(i), 0)).x();
                EXPECT_EQ(cell->mapTo(page, QPoint(0, 0)).x(), column) << line << " " << i;
                EXPECT_EQ(cell->width(), grid->columnWidth(i)) << line << " " << i;
            }
        }
        auto *closing = page->findChild<QLabel *>(QStringLiteral("ledgerClosingRowCell4"));
        EXPECT_FALSE(closing->text().isEmpty());
        EXPECT_LE(closing->fontMetrics().horizontalAdvance(closing->text()),
                  closing->contentsRect().width());
    }
}

// Pushed full-screen pages (a preview, a statement) go back with Esc and open the command
// palette with Ctrl+K, as the pages inside the main layout do.
TEST(FullScreenKeysTest, EscGoesBackAndCtrlKOpensThePalette)
{
    test::ShopWindow shop(QSize(1366, 768));
    const QString pages[] = {
        QStringLiteral("/invoices/") + QString::number(shop.book.saleId) +
            QStringLiteral("/preview"),
        QStringLiteral("/cash-bank/") + shop.book.bankUuid + QStringLiteral("/statement"),
    };
    for (const QString &location : pages) {
        SCOPED_TRACE(location.toStdString());
        shop.go(QStringLiteral("/invoices"));
        QWidget *page = shop.push(location);
        ASSERT_NE(page, nullptr);
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
        QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
        // The one shown: a closed palette may wait for its deletion.
        QWidget *palette = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
            for (QWidget *open :
                 shop.window->findChildren<QWidget *>(QStringLiteral("commandPalette")))
                if (open->isVisible())
                    palette = open;
            return palette != nullptr;
        }));
        const QPointer<QWidget> shown(palette);
        palette->close();
        test::spinUntil([&] { return !shown || !shown->isVisible(); });
        target = QApplication::focusWidget() ? QApplication::focusWidget() : page;
        QTest::keyClick(target, Qt::Key_Escape);
        ASSERT_TRUE(test::spinUntil(
            [&] { return shop.window->currentLocation() == QLatin1String("/invoices"); }));
    }
}

// On a screen smaller than the window's first size (the offscreen screen is 800 × 600) the
// window opens no larger than the screen.
TEST(WindowSizeTest, TheWindowOpensNoLargerThanTheScreen)
{
    test::AppFixture app;
    MainWindow window(app.container());
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    window.resize(room + QSize(400, 200));
    window.fitToScreen();
    EXPECT_LE(window.width(), room.width());
    EXPECT_LE(window.height(), room.height());
}

namespace {
QByteArray readSizeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeSizeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}
} // namespace

// The user's size outlives the window: closed at one size, the next window opens at it. A window
// that never took the saved size (a test's, a second one) leaves the file alone.
TEST(WindowSizeTest, TheWindowReopensAtTheSizeItWasClosedAt)
{
    test::AppFixture app;
    const QString saved = app.database().folder().filePath(QStringLiteral("app/window.size"));
    {
        MainWindow untouched(app.container());
        untouched.show();
        untouched.close();
    }
    EXPECT_EQ(readSizeFile(saved), QByteArray("<missing>"));
    QSize defaultSize;
    {
        MainWindow first(app.container());
        defaultSize = first.size();
        EXPECT_FALSE(first.restoreSavedSize());
        EXPECT_EQ(first.size(), defaultSize);
        first.show();
        first.resize(640, 450);
        QTest::qWait(0);
        EXPECT_TRUE(first.close());
    }
    EXPECT_EQ(readSizeFile(saved), QByteArray("640x450\n"));
    MainWindow again(app.container());
    EXPECT_FALSE(again.restoreSavedSize());
    again.fitToScreen();
    again.show();
    EXPECT_EQ(again.size(), QSize(640, 450));
}

// A size saved on a larger monitor opens no larger than this screen, and maximised stays so.
TEST(WindowSizeTest, ASizeFromALargerScreenIsHeldToThisOne)
{
    test::AppFixture app;
    writeSizeFile(app.database().folder().filePath(QStringLiteral("app/window.size")),
                  "2560x1400 maximised\n");
    MainWindow window(app.container());
    EXPECT_TRUE(window.restoreSavedSize());
    window.fitToScreen();
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(window.width(), room.width());
    EXPECT_LE(window.height(), room.height());
    window.showMaximized();
    EXPECT_TRUE(test::spinUntil([&] { return window.isMaximized(); }));
    window.close();
    const QByteArray stored =
        readSizeFile(app.database().folder().filePath(QStringLiteral("app/window.size")));
    EXPECT_TRUE(stored.endsWith(" maximised\n")) << stored.toStdString();
}

// Whatever the file holds that is no size, the window opens at its default size, not maximised.
TEST(WindowSizeTest, ADamagedFileOpensTheDefaultWindow)
{
    test::AppFixture app;
    const QString saved = app.database().folder().filePath(QStringLiteral("app/window.size"));
    const QByteArray damaged[] = {
        "",
        "garbage",
        "0x0",
        "-640x450",
        "640x",
        "640 450",
        "99999x9999",
        "640x450 bigger",
        "640x450x300",
        QByteArray("64\0x450", 7),
    };
    for (const QByteArray &content : damaged) {
        SCOPED_TRACE(content.toStdString());
        writeSizeFile(saved, content);
        MainWindow window(app.container());
        const QSize defaultSize = window.size();
        EXPECT_FALSE(window.restoreSavedSize());
        EXPECT_EQ(window.size(), defaultSize);
    }
}

// A saved bill's page shows its discount; an estimate's page names its customer.
TEST(DetailPagesTest, TheBillShowsItsDiscountAndTheEstimateItsCustomer)
{
    test::ShopWindow shop(QSize(1366, 768));
    QWidget *bill = shop.go(QStringLiteral("/invoices/") + QString::number(shop.book.saleId));
    auto *discount = bill->findChild<QLabel *>(QStringLiteral("billDiscount"));
    ASSERT_NE(discount, nullptr);
    EXPECT_EQ(discount->text(), formatMoney(-20'00));
    QWidget *estimate =
        shop.go(QStringLiteral("/documents/estimate/") + QString::number(shop.book.openEstimateId));
    ASSERT_TRUE(test::spinUntil(
        [&] { return estimate->findChild<QLabel *>(QStringLiteral("documentParty")) != nullptr; }));
    EXPECT_EQ(estimate->findChild<QLabel *>(QStringLiteral("documentParty"))->text(),
              QStringLiteral("Customer: ") +
                  QString::fromUtf8(
                      "\u0936\u094D\u0930\u0940 \u0917\u0923\u0947\u0936 "
                      "\u0915\u093F\u0930\u093E\u0928\u093E \u092D\u0902\u0921\u093E\u0930"));
}
