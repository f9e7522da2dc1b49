#include "shared/money_format.h"
#include "shared/ui/data_table_view.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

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
    const int named = DataTableView::kNamedCharacters * grid->fontMetrics().averageCharWidth();
    for (int c = 0; c < columns; ++c) {
        const QString label = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        SCOPED_TRACE(label.toStdString());
        EXPECT_GE(grid->columnWidth(c), header->fontMetrics().horizontalAdvance(label));
        if (table.isFlexible(c)) {
            EXPECT_GE(grid->columnWidth(c), named);
            continue;
        }
        // Amounts, dates, numbers and pills show whole.
        for (int row = 0; row < std::min(table.rowCount(), 40); ++row)
            EXPECT_TRUE(table.cellFits(row, c))
                << "row " << row << " is cut: " << table.cellText(row, c).toStdString();
    }
    for (int row = 0; row < table.rowCount(); ++row)
        EXPECT_FALSE(table.cellText(row, 0).trimmed().isEmpty()) << "row " << row << " is blank";
    // The spare width went to the naming column, or the table scrolls sideways.
    EXPECT_GE(total, grid->viewport()->width());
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
    }
}

INSTANTIATE_TEST_SUITE_P(BothSizes, ListLayoutTest,
                         ::testing::Values(QSize(1366, 768), QSize(800, 600)),
                         [](const auto &param) {
                             return std::to_string(param.param.width()) + "x" +
                                    std::to_string(param.param.height());
                         });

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
