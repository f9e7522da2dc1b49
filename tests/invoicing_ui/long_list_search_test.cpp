#include "database/live_list_provider.h"
#include "invoicing/bill_list.h"

#include <QThread>

#include "lists_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

const Provider<LiveValue<ListRows<BillListRow>>> salesRows =
    liveListProvider<BillListRow>(QStringLiteral("longListSales"),
                                  [](Connection &c) { return readBillList(c, BillSide::Sales); });

// A list tested away from the UI thread from 50 rows on, over 300 sales "S-1" ... "S-300".
struct LongList
{
    ListsUi ui;
    ListScreen *list = nullptr;

    LongList()
    {
        ui.run([](Connection &c) {
            c.transaction([&] {
                for (int n = 1; n <= 300; ++n)
                    sale(c, n);
            });
        });
        list = ui.show(new ListScreen(&ui.window));
        ListScreenSetup<BillListRow> setup;
        setup.searchHint = QStringLiteral("Search");
        setup.filters = {QStringLiteral("All"), QStringLiteral("Unpaid")};
        TableColumnSpec<BillListRow> number;
        number.label = QStringLiteral("No.");
        number.cell = [](const BillListRow &row) { return row.invoiceNumber; };
        number.sortKey = [](const BillListRow &row) { return SortKey(row.invoiceNumber); };
        // Seven values for 300 rows: the order of the ties shows.
        TableColumnSpec<BillListRow> group;
        group.label = QStringLiteral("Group");
        group.cell = [](const BillListRow &row) {
            return QString::number(row.invoiceNumber.mid(2).toInt() % 7);
        };
        group.sortKey = [](const BillListRow &row) {
            return SortKey(qint64(row.invoiceNumber.mid(2).toInt() % 7));
        };
        setup.table.columns = {number, group};
        setup.matches = [](const BillListRow &row, int filter, const QString &query) {
            return billMatchesFilter(row, BillSide::Sales, BillStatusFilter(filter), query);
        };
        setup.totals = [](const ListSelection<BillListRow> &shown) {
            return ListTotals{QString::number(shown.shown().size()) + QStringLiteral(" shown"), {}};
        };
        setup.testAwayAbove = 50;
        list->configure(ui.container(), salesRows, std::move(setup));
        EXPECT_TRUE(spinUntil([&] { return list->table()->rowCount() == 300; }));
    }

    static void sale(Connection &c, int n)
    {
        InvoicesCompanion invoice;
        invoice.invoiceType = QStringLiteral("sales");
        invoice.invoiceNumber = QStringLiteral("S-%1").arg(n);
        invoice.invoiceDate = istMidnightMillis(2025, 5, 1) + n;
        invoice.totalPaise = 100;
        insert(c, invoice);
    }

    static int containing(const QString &text, int upTo = 300)
    {
        int count = 0;
        for (int n = 1; n <= upTo; ++n)
            count += QString::number(n).contains(text) ? 1 : 0;
        return count;
    }
    int rows() const { return list->table()->rowCount(); }
    QStringList shownNumbers() const
    {
        QStringList numbers;
        for (int i = 0; i < rows(); ++i)
            numbers.append(list->table()->cellText(i, 0));
        return numbers;
    }
    QString totals() const
    {
        auto *label = ui.window.findChild<QLabel *>(QStringLiteral("listTotalsCount"));
        return label ? label->text() : QString();
    }
    // Waits until every match shows, then a little longer for anything late.
    bool settlesAt(int count)
    {
        const bool reached = spinUntil([&] { return rows() == count; });
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(2);
            QCoreApplication::processEvents();
        }
        return reached && rows() == count;
    }
};

} // namespace

// A letter shows the first matches at once and every match when the test is done; a letter
// more looks only at those; the totals follow the whole selection.
TEST(LongListSearch, FirstMatchesAtOnceThenEveryMatch)
{
    LongList l;
    QLineEdit *search = l.list->searchField();
    QTest::keyClick(search, Qt::Key_1);
    EXPECT_EQ(l.rows(), 100); // the first hundred of the 120 numbers with a 1
    EXPECT_TRUE(l.settlesAt(LongList::containing(QStringLiteral("1"))));
    EXPECT_EQ(l.totals(), QString::number(LongList::containing(QStringLiteral("1"))) +
                              QStringLiteral(" shown"));
    QTest::keyClick(search, Qt::Key_2);
    EXPECT_TRUE(l.settlesAt(LongList::containing(QStringLiteral("12"))));
    EXPECT_EQ(l.list->table()->cellText(0, 0), QStringLiteral("S-212"));
    EXPECT_EQ(l.totals(), QStringLiteral("13 shown"));

    // Letters typed faster than the tests finish: only the last one's rows land.
    search->clear();
    QTest::keyClicks(search, QStringLiteral("29"));
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClicks(search, QStringLiteral("30"));
    EXPECT_TRUE(l.settlesAt(LongList::containing(QStringLiteral("30"))));
    search->clear();
    EXPECT_TRUE(l.settlesAt(300));
    EXPECT_EQ(l.totals(), QStringLiteral("300 shown"));
}

// A bill saved while a search is on joins the rows that match, tested away like the others.
TEST(LongListSearch, ABillSavedDuringASearchJoinsItsMatches)
{
    LongList l;
    QTest::keyClicks(l.list->searchField(), QStringLiteral("25"));
    EXPECT_TRUE(l.settlesAt(LongList::containing(QStringLiteral("25"))));
    l.ui.run([](Connection &c) { LongList::sale(c, 1250); });
    EXPECT_TRUE(l.settlesAt(LongList::containing(QStringLiteral("25")) + 1));
    EXPECT_EQ(l.list->table()->cellText(0, 0), QStringLiteral("S-1250"));

    l.list->searchField()->clear();
    EXPECT_TRUE(l.settlesAt(301));
    QTest::keyClicks(l.list->searchField(), QStringLiteral("S-1250"));
    EXPECT_TRUE(l.settlesAt(1));
    QTest::keyClick(l.list->searchField(), Qt::Key_Backspace);
    EXPECT_TRUE(l.settlesAt(2)); // S-1250 and S-125
    EXPECT_EQ(l.list->table()->cellText(1, 0), QStringLiteral("S-125"));
}

// Letters that narrow the rows keep the order the table shows and drop the rest: the same order,
// ties too, as sorting the matches again, whatever the sort and however the search changed.
TEST(LongListSearch, ANarrowedSearchKeepsTheOrderOfAFullSort)
{
    LongList l;
    QLineEdit *search = l.list->searchField();
    struct Step
    {
        int clickHeader; // before the text; -1: none
        const char *text;
    };
    const Step steps[] = {
        {-1, "1"}, {-1, "12"}, {-1, "1"},  // narrows, then widens again
        {1, ""},   {-1, "2"},  {-1, "29"}, // the ties of the group column, ascending
        {-1, "2"}, {1, "29"},              // descending, ties reversed, narrowed after the click
        {0, "2"},  {-1, "23"}, {0, "230"}, {-1, ""},
    };
    for (const Step &step : steps) {
        if (step.clickHeader >= 0)
            l.list->table()->clickHeader(step.clickHeader);
        const QString text = QString::fromUtf8(step.text);
        if (search->text() != text)
            search->setText(text);
        const int count = text.isEmpty() ? 300 : LongList::containing(text);
        ASSERT_TRUE(l.settlesAt(count)) << step.text;
        const QStringList narrowed = l.shownNumbers();
        l.list->refilter(); // tests and sorts every row again
        ASSERT_TRUE(l.settlesAt(count)) << step.text;
        EXPECT_EQ(narrowed, l.shownNumbers()) << step.text;
    }
}
