/*
 * Drives a DataTableView as a user and as a caller would, and checks what it then shows, opens,
 * measures and paints. The fixture builds a window with one table in it, and a typical test
 * configures columns, hands over rows, then sends clicks or keys and reads the result back through
 * the table's own accessors. Configuration comes before rows, since the columns say how a row
 * turns into text and sort keys. Tests of focus, widths or painting also show the window and wait
 * for it to be exposed, and work the table puts off to a later event is awaited with spinUntil.
 */
#include "shared/ui/data_table_view.h"
#include "support/wait.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// One row of the tables below. Tests that set up their own columns reuse the fields freely, so
// note may fill a name column and number a status column.
struct Bill
{
    QString number;
    qint64 dateMillis;
    qint64 totalPaise;
    QString note;
};

// The window owns the table as its Qt parent, so the raw pointer is never deleted here. GoogleTest
// builds a new fixture for each test, so opened and acted start out empty.
class DataTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No layout ties the two together, so window and table are sized separately; a test that
        // changes one has to change the other.
        window.resize(1000, 600);
        table = new DataTableView(&window);
        table->resize(1000, 600);
    }

    // Sets up four columns whose callbacks report back into opened and acted. Without a sort
    // column the rows keep the order they were given in until a header is clicked.
    void configure(std::optional<int> sortColumn = std::nullopt, bool ascending = true)
    {
        DataTableConfig<Bill> config;
        // An empty key function leaves the column without a sort key, as for Note below; clicks on
        // its header must then do nothing.
        const auto column = [](const char *label, std::function<QString(const Bill &)> cell,
                               std::function<SortKey(const Bill &)> key, bool numeric = false) {
            TableColumnSpec<Bill> spec;
            spec.label = QString::fromLatin1(label);
            spec.cell = std::move(cell);
            spec.sortKey = std::move(key);
            spec.numeric = numeric;
            return spec;
        };
        config.columns = {
            column(
                "Number", [](const Bill &b) { return b.number; },
                [](const Bill &b) { return SortKey(b.number); }),
            column(
                "Date", [](const Bill &b) { return QString::number(b.dateMillis); },
                [](const Bill &b) { return SortKey(b.dateMillis); }),
            column(
                "Total", [](const Bill &b) { return QString::number(b.totalPaise); },
                [](const Bill &b) { return SortKey(b.totalPaise); }, true),
            column("Note", [](const Bill &b) { return b.note; }, {}),
        };
        config.onRowOpen = [this](const Bill &b) { opened << b.number; };
        config.rowActions = [this](const Bill &b) {
            RowAction edit;
            edit.label = QStringLiteral("Edit");
            // The bill is captured by value because the action may be run after the reference
            // passed to rowActions has gone.
            edit.onSelected = [this, b] { acted << QStringLiteral("edit ") + b.number; };
            RowAction remove;
            remove.label = QStringLiteral("Delete");
            remove.onSelected = [this, b] { acted << QStringLiteral("delete ") + b.number; };
            remove.destructive = true;
            return QList<RowAction>{edit, remove};
        };
        config.initialSortColumn = sortColumn;
        config.initialSortAscending = ascending;
        table->configure(std::move(config));
    }

    // Reads the first column back in display order, so the result reflects the table's sorting and
    // not the order of the source vector.
    QStringList numbers() const
    {
        QStringList shown;
        for (int row = 0; row < table->rowCount(); ++row)
            shown << table->cellText(row, 0);
        return shown;
    }

    // Unsorted under each of the three keys, so a sort that did nothing would be noticed. INV-3
    // and INV-2 share the total 5000 to show what happens to ties.
    const std::vector<Bill> bills = {
        {QStringLiteral("INV-3"), 300, 5000, QStringLiteral("b")},
        {QStringLiteral("INV-1"), 100, 9000, QStringLiteral("a")},
        {QStringLiteral("INV-2"), 200, 5000, QStringLiteral("c")},
    };
    QWidget window;
    DataTableView *table = nullptr;
    QStringList opened;
    QStringList acted;
};

} // namespace

TEST_F(DataTableTest, SortsBothWaysByEveryKindOfColumn)
{
    configure();
    // Watches the model's signals and indices during the whole test. In Warning mode it logs an
    // inconsistency and does not fail the test.
    QAbstractItemModelTester tester(table->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    table->setRows(bills);
    EXPECT_EQ(numbers(), QStringList({"INV-3", "INV-1", "INV-2"})); // as given

    struct Case
    {
        int column;
        QStringList ascending;
    } cases[] = {
        {0, {"INV-1", "INV-2", "INV-3"}}, // text
        {1, {"INV-1", "INV-2", "INV-3"}}, // date
        {2, {"INV-3", "INV-2", "INV-1"}}, // amount; INV-3 and INV-2 are equal
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // The first click on a new column sorts it ascending, the second flips it. This also holds
        // when the column before was left descending, as happens from the second case on.
        table->clickHeader(c.column);
        EXPECT_EQ(table->sortColumn(), c.column);
        EXPECT_TRUE(table->isAscending());
        EXPECT_EQ(numbers(), c.ascending);
        table->clickHeader(c.column);
        // For the totals, ascending gives INV-3, INV-2, INV-1 with the tie in its given order;
        // descending must give INV-1, INV-2, INV-3, an exact mirror and not a stable sort the
        // other way round.
        QStringList reversed(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(numbers(), reversed); // equal keys swap too
    }
    // A column without a sort key changes nothing.
    const QStringList before = numbers();
    // The loop left the table sorted by column 2, descending. Column 3 has no key, so both the
    // sort column and the order have to survive the click.
    table->clickHeader(3);
    EXPECT_EQ(table->sortColumn(), 2);
    EXPECT_EQ(numbers(), before);
}

TEST_F(DataTableTest, InitialSortAndRowsArrivingLaterKeepTheSortState)
{
    // Descending by date puts 300, 200, 100 on top of each other, which is INV-3, INV-2, INV-1.
    configure(1, false);
    table->setRows(bills);
    EXPECT_EQ(numbers(), QStringList({"INV-3", "INV-2", "INV-1"}));
    // The column is already the sorted one, so a single click flips it to ascending.
    table->clickHeader(1);
    EXPECT_EQ(numbers(), QStringList({"INV-1", "INV-2", "INV-3"}));
    std::vector<Bill> more = bills;
    // Added last but with the earliest date, 0: it comes out first if the clicked ascending order
    // is kept, and last if the table falls back to its initial descending one.
    more.push_back({QStringLiteral("INV-0"), 0, 1, QString()});
    table->setRows(more);
    EXPECT_EQ(numbers(), QStringList({"INV-0", "INV-1", "INV-2", "INV-3"}));
}

TEST_F(DataTableTest, SortColumnWithoutKeyKeepsTheGivenOrder)
{
    // Column 3 is a valid index but has no sort key, so asking for it at the start must leave the
    // rows as given.
    configure(3, true);
    table->setRows(bills);
    EXPECT_EQ(numbers(), QStringList({"INV-3", "INV-1", "INV-2"}));
}

TEST_F(DataTableTest, EmptyTableShowsTheHeaderAndTheEmptyContent)
{
    configure();
    auto *empty = new QLabel(QStringLiteral("No invoices yet"));
    table->setEmptyWidget(empty);
    // isVisible() is true only when the ancestors are shown as well, so the window has to be shown
    // before the checks.
    window.show();
    table->setRows(std::vector<Bill>{});
    EXPECT_TRUE(table->tableView()->horizontalHeader()->isVisible());
    EXPECT_TRUE(empty->isVisible());
    // The same widget must go away again once there are rows.
    table->setRows(bills);
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(DataTableTest, KeyboardMovesRowByRowAndOpensWithEnterOrSpace)
{
    configure(0, true);
    table->setRows(bills);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView *grid = table->tableView();
    grid->setFocus();
    // Focus may arrive some time after setFocus(), and key handling depends on it, so the test
    // waits for it.
    ASSERT_TRUE(test::spinUntil([&] { return grid->hasFocus(); }));
    // No key has been pressed yet: gaining focus alone makes the first row current.
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // Sorted by number, rows 0 to 2 are INV-1 to INV-3. Tab goes to row 1 and Return opens INV-2;
    // Tab goes to row 2 and Space opens INV-3; Backtab returns to row 1 and Enter opens INV-2
    // again.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Tab);
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::keyClick(grid, Qt::Key_Backtab);
    QTest::keyClick(grid, Qt::Key_Enter);
    // Neither Escape nor a letter may open a row, so these two add nothing to the expected list.
    QTest::keyClick(grid, Qt::Key_Escape);
    QTest::keyClick(grid, Qt::Key_A);
    EXPECT_EQ(opened, QStringList({"INV-2", "INV-3", "INV-2"}));
}

// The hovered or focused row keeps its actions behind the ⋮ button: a click there opens the
// menu (Delete is one of its entries), never an action.
TEST_F(DataTableTest, ActionsStayInTheMenuOnTheHoveredRow)
{
    configure(0, true);
    table->setRows(bills);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView *grid = table->tableView();
    grid->setFocus();
    ASSERT_TRUE(test::spinUntil([&] { return grid->hasFocus(); }));
    QTest::keyClick(grid, Qt::Key_Tab);
    // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not to
    // the grid itself.
    const QPoint more = table->moreButtonRect(1).center();
    QTest::mouseMove(grid->viewport(), more);
    QStringList entries;
    // Queued before the click because entries is read as soon as mouseClick returns: the callback
    // has to run while the click is still being handled and the menu is open.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A failed ASSERT here leaves just the lambda; the test goes on and then also fails on the
        // empty entries.
        ASSERT_NE(menu, nullptr);
        for (QAction *a : menu->actions())
            entries << a->text();
        // Closing the menu without triggering an entry keeps acted empty and takes the popup away
        // before the next click.
        menu->close();
    });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, more);
    EXPECT_EQ(entries, QStringList({"Edit", "Delete"}));
    EXPECT_TRUE(acted.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // A click elsewhere on the row opens it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(table->model()->index(2, 0)).center());
    // Row 2 in ascending number order is INV-3, and the click on the ⋮ button must not have added
    // an entry before it.
    EXPECT_EQ(opened, QStringList({"INV-3"}));
}

// Sized columns grow to their header and widest value; the name column holds 16 characters
// and takes the spare width; too narrow a window scrolls the table instead of widening.
TEST_F(DataTableTest, ColumnsFitTheirValuesAndTheNameTakesTheSpareWidth)
{
    DataTableConfig<Bill> config;
    TableColumnSpec<Bill> name;
    // No width is set, which makes this the column that stretches and shrinks, while the two below
    // are sized to their contents.
    name.label = QStringLiteral("Name");
    name.cell = [](const Bill &b) { return b.note; };
    TableColumnSpec<Bill> amount;
    amount.label = QStringLiteral("Outstanding balance");
    // Far less than the header text needs, so the column has to grow beyond the width it was
    // given.
    amount.width = 40;
    amount.numeric = amount.figures = true;
    amount.cell = [](const Bill &b) { return QString::number(b.totalPaise); };
    TableColumnSpec<Bill> status;
    status.label = QStringLiteral("Type");
    status.width = 30;
    status.cell = [](const Bill &b) { return b.number; };
    status.tone = [](const Bill &) { return CellTone::Info; };
    config.columns = {name, amount, status};
    config.rowActions = [](const Bill &) {
        return QList<RowAction>{{{}, QStringLiteral("Edit"), {}}};
    };
    table->configure(std::move(config));
    // The first row holds the widest value of both sized columns, "Customer and supplier" and
    // 1234567890; the digit separators do not change the number.
    const std::vector<Bill> rows = {
        {QStringLiteral("Customer and supplier"), 0, 1'23'45'67'890, QStringLiteral("a")},
        {QStringLiteral("Customer"), 0, 5, QStringLiteral("b")},
    };
    table->setRows(rows);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView *grid = table->tableView();
    const auto fitsEverything = [&] {
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column < 3; ++column)
                if (!table->cellFits(row, column))
                    return false;
        return true;
    };
    EXPECT_TRUE(fitsEverything());
    EXPECT_GE(grid->columnWidth(1), grid->horizontalHeader()->fontMetrics().horizontalAdvance(
                                        QStringLiteral("Outstanding balance")));
    int total = 0;
    // Runs one past the three configured columns, so that width the grid spends on the row actions
    // is counted too.
    for (int column = 0; column < 4; ++column)
        total += grid->columnWidth(column);
    EXPECT_EQ(total, grid->viewport()->width()); // the name column took the rest
    EXPECT_GT(grid->columnWidth(0), 600);

    window.resize(300, 400);
    table->resize(300, 400);
    // The viewport follows the table's new size through later layout events, so its width is
    // awaited before measuring.
    ASSERT_TRUE(test::spinUntil([&] { return grid->viewport()->width() <= 300; }));
    // Too narrow: the name gives up width down to a few characters (eliding, whole in its
    // tooltip) before the table scrolls sideways; the amount and the pill stay whole.
    EXPECT_GE(grid->columnWidth(0),
              DataTableView::kNarrowedCharacters * grid->fontMetrics().averageCharWidth());
    // Together with the check above this brackets the name column: at least kNarrowedCharacters
    // average characters wide, but narrower than kNamedCharacters.
    EXPECT_LT(grid->columnWidth(0),
              DataTableView::kNamedCharacters * grid->fontMetrics().averageCharWidth());
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 1; column < 3; ++column)
            EXPECT_TRUE(table->cellFits(row, column)) << row << " " << column;
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
    // A larger minimum would stop a layout from making the table this narrow, and scrolling would
    // never come into play.
    EXPECT_LE(table->minimumSizeHint().width(), 300);
}

// A filling table fits its sized columns to the rows on screen before they paint, and to the
// rest of its first 200 rows in the event after, so the first paint does not wait for them.
TEST_F(DataTableTest, SizedColumnsFitTheRowsOnScreenAtOnceAndTheFirst200Soon)
{
    DataTableConfig<Bill> config;
    TableColumnSpec<Bill> number;
    number.label = QStringLiteral("No.");
    number.cell = [](const Bill &b) { return b.number; };
    TableColumnSpec<Bill> amount;
    amount.label = QStringLiteral("Total");
    amount.width = 40;
    amount.numeric = amount.figures = true;
    amount.cell = [](const Bill &b) { return QString::number(b.totalPaise); };
    TableColumnSpec<Bill> status;
    status.label = QStringLiteral("Status");
    status.width = 30;
    status.cell = [](const Bill &b) { return b.note; };
    status.tone = [](const Bill &) { return CellTone::Info; };
    config.columns = {number, amount, status};
    table->configure(std::move(config));
    // Shown before the rows arrive, so the viewport already has its real size and the table can
    // tell which rows are on screen.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Short values throughout, except three rows that each need a wider Total than the one before:
    // 7 digits in row 3, on screen; 12 in row 150, within the first 200; 17 in row 250, beyond
    // them.
    std::vector<Bill> rows(300, Bill{QStringLiteral("INV"), 0, 5, QStringLiteral("Paid")});
    rows[3] = {QStringLiteral("INV"), 0, 1'234'567, QStringLiteral("Partly paid")};
    rows[150] = {QStringLiteral("INV"), 0, 123'456'789'012, QStringLiteral("Paid in part, late")};
    rows[250] = {QStringLiteral("INV"), 0, 98'765'432'109'876'543, QStringLiteral("x")};
    table->setRows(rows);
    // Checked with no event processed since setRows, so these widths must already be set when it
    // returns.
    EXPECT_TRUE(table->cellFits(3, 1));
    EXPECT_TRUE(table->cellFits(3, 2));
    ASSERT_TRUE(test::spinUntil([&] { return table->cellFits(150, 1); }));
    EXPECT_TRUE(table->cellFits(150, 2));
    // Past the first 200 a value widens its column once it is painted.
    EXPECT_FALSE(table->cellFits(250, 1));
    // Scrolling the row into view gets it painted, which is what widens the column for its 17
    // digits.
    table->tableView()->scrollTo(table->model()->index(250, 1));
    ASSERT_TRUE(test::spinUntil([&] { return table->cellFits(250, 1); }));
}

// Cells keep what their paint worked out (the layouts of their texts, the names cut to fit),
// so a table that has been wider and is narrowed paints exactly as one made at the narrow
// width: nothing kept from the wide paint shows.
TEST_F(DataTableTest, ANarrowedTablePaintsAsOneMadeAtThatWidth)
{
    // Builds the same table for both sides of the comparison, so that only the history of widths
    // differs. The host owns the table it returns.
    const auto make = [](QWidget &host, int width) {
        auto *made = new DataTableView(&host);
        DataTableConfig<Bill> config;
        TableColumnSpec<Bill> name;
        name.label = QStringLiteral("Name");
        name.cell = [](const Bill &b) { return b.note; };
        TableColumnSpec<Bill> amount;
        amount.label = QStringLiteral("Total");
        amount.width = 40;
        amount.numeric = amount.figures = true;
        amount.cell = [](const Bill &b) { return QString::number(b.totalPaise); };
        TableColumnSpec<Bill> status;
        status.label = QStringLiteral("Status");
        status.width = 30;
        status.cell = [](const Bill &b) { return b.number; };
        // The total 5 gives Success and the two larger ones Warning, so the image covers more than
        // one pill colour.
        status.tone = [](const Bill &b) {
            return b.totalPaise > 100 ? CellTone::Warning : CellTone::Success;
        };
        config.columns = {name, amount, status};
        made->configure(std::move(config));
        made->setRows(std::vector<Bill>{
            {QStringLiteral("Paid"), 0, 5, QStringLiteral("Sri Lakshmi Venkateswara Traders")},
            {QStringLiteral("Partly paid"), 0, 1'234'567,
             QStringLiteral("Ganesh Hardware and Electricals, Pune")},
            {QStringLiteral("Unpaid"), 0, 98'765'432,
             QStringLiteral("Walk-in customer with a rather long name that goes on and on past "
                            "every column of any window")}});
        host.resize(width, 300);
        made->resize(width, 300);
        return made;
    };
    QWidget wide;
    DataTableView *narrowed = make(wide, 640);
    wide.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide));
    ASSERT_FALSE(narrowed->cellFits(2, 0)); // cut at the wide width too
    (void)narrowed->tableView()->viewport()->grab();
    // The grab above forced a paint at 640, so the cells already hold what they worked out for the
    // wide columns when the width drops.
    wide.resize(420, 300);
    narrowed->resize(420, 300);
    // The reference: this table has never been wider than 420 when painted.
    QWidget fresh;
    DataTableView *made = make(fresh, 420);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    const auto settled = [](DataTableView *t) {
        return t->tableView()->viewport()->width() <= 420;
    };
    ASSERT_TRUE(test::spinUntil([&] { return settled(narrowed) && settled(made); }));
    // Lets column fitting that was put off to later events finish in both tables before they are
    // compared.
    QTest::qWait(50);
    ASSERT_FALSE(narrowed->cellFits(2, 0)); // the name is cut at this width
    // With unequal widths the images would differ for a reason that has nothing to do with kept
    // layouts, so this is ruled out first.
    for (int column = 0; column < 3; ++column)
        ASSERT_EQ(narrowed->tableView()->columnWidth(column),
                  made->tableView()->columnWidth(column));
    // Neither shows the keyboard's row.
    narrowed->tableView()->clearFocus();
    made->tableView()->clearFocus();
    // Compares pixel for pixel, so a single name cut for the old width would show up.
    const QImage painted = narrowed->tableView()->viewport()->grab().toImage();
    EXPECT_EQ(painted, made->tableView()->viewport()->grab().toImage());
}

// A list hands over its loaded rows and the indices it selected: the table shows those, sorts
// them through its proxy and keeps the rows where they are.
TEST_F(DataTableTest, ShowsTheSelectedRowsOfSharedRowsWithoutCopyingThem)
{
    configure();
    QAbstractItemModelTester tester(table->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const ListRows<Bill> rows = std::make_shared<const std::vector<Bill>>(bills);
    // The indices are also the order: 2 then 0 shows bills[2], INV-2, above bills[0], INV-3.
    table->setRows(rows, std::vector<int>{2, 0});
    // One count is the local pointer and one the table's. Had the table copied the vector, the
    // count would still be 1.
    EXPECT_EQ(rows.use_count(), 2); // the table holds the same vector
    EXPECT_EQ(numbers(), QStringList({"INV-2", "INV-3"}));
    // Ascending dates are 200 then 300, which is the order already shown; the second click proves
    // that the sort works on the selection.
    table->clickHeader(1);
    EXPECT_EQ(numbers(), QStringList({"INV-2", "INV-3"}));
    table->clickHeader(1);
    EXPECT_EQ(numbers(), QStringList({"INV-3", "INV-2"}));
    // Display row 0 is now INV-3, which is bills[0] but second in the selection, so the row must
    // be mapped back through both the sort and the indices.
    table->actionsOf(0).back().onSelected();
    EXPECT_EQ(acted, QStringList({"delete INV-3"}));
    // An empty selection means no rows, even though the shared vector still holds three.
    table->setRows(rows, std::vector<int>{});
    EXPECT_EQ(table->rowCount(), 0);
}

// New rows in place of shown ones (a live list read again) keep the view where it is: no
// reset, the keyboard's row kept; a long list reaches the grid a step at a time, the order's
// leading rows first, and a short one in place of it shrinks the grid the same way.
TEST_F(DataTableTest, RowsInPlaceOfOthersKeepTheViewAndALongListArrivesInSteps)
{
    configure(1, false);
    // Fatal aborts the run on the first inconsistency, since the inserts and removals that stand
    // in for a reset are easy to signal wrongly.
    QAbstractItemModelTester tester(table->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0;
    QObject::connect(table->model(), &QAbstractItemModel::modelReset, table,
                     [&resets] { ++resets; });
    table->setRows(bills);
    // The first rows go into an empty table and may reset it; from here on the count has to stay
    // at 1.
    EXPECT_EQ(resets, 1);
    QTableView *grid = table->tableView();
    grid->setCurrentIndex(table->model()->index(1, 0));

    std::vector<Bill> more = bills;
    // Date 400 puts it on top in descending order and pushes the others down. The current index
    // stays at row 1, which was INV-2 and is now INV-3: the position is kept, not the bill.
    more.push_back({QStringLiteral("INV-4"), 400, 100, QString()});
    table->setRows(more);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(numbers(), QStringList({"INV-4", "INV-3", "INV-2", "INV-1"}));
    EXPECT_EQ(grid->currentIndex().row(), 1);

    const int step = DataTableSortProxy::kRowsPerStep;
    // Deliberately not a multiple of the step, so the last step is a partial one.
    const int count = 2 * step + 7;
    std::vector<Bill> many;
    many.reserve(std::size_t(count));
    for (int n = 0; n < count; ++n)
        many.push_back({QStringLiteral("B-%1").arg(n), n, n, QString()});
    table->setRows(std::move(many));
    // The table reports the full count at once, while its model still has the 4 earlier rows plus
    // one step. That leaves step + 3 rows to arrive through the event loop.
    EXPECT_EQ(table->rowCount(), count);
    EXPECT_EQ(table->model()->rowCount(), 4 + step);
    // n is also the date, so the latest bill comes first, and it must be in place before the
    // remaining rows are.
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("B-%1").arg(count - 1));
    EXPECT_TRUE(test::spinUntil([&] { return table->model()->rowCount() == count; }));
    EXPECT_EQ(table->cellText(count - 1, 0), QStringLiteral("B-0"));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(resets, 1);

    // The visible result is right immediately, whether or not the grid has finished shrinking.
    table->setRows(bills);
    EXPECT_EQ(numbers(), QStringList({"INV-3", "INV-2", "INV-1"}));
    EXPECT_EQ(resets, 1);
    // With no rows left the model itself must be empty at once, with no waiting.
    table->setRows(std::vector<Bill>{});
    EXPECT_EQ(table->model()->rowCount(), 0);
}
