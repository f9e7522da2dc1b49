/*
 * Drives the real reports screen in a shown window, over a temporary database with a fixed clock
 * and fake pickers, mostly through the clicks and choices a user would make. ReportsUi seeds the
 * data first, then open builds the screen and waits, since reports are read on other threads and
 * their rows appear only once the result is back. Tests therefore act, wait for the state to
 * settle, and then look at the widgets or the state behind them. ReadersHold blocks those reader
 * threads so that a test can look at the time in between.
 */
#include "database/app_database_provider.h"
#include "database/change_set_writer.h"
#include "database/read_connections.h"
#include "platform/fake_folder_picker.h"
#include "reports/reports_screen_state.h"
#include "reports/ui/report_table_model.h"
#include "reports/ui/reports_screen.h"
#include "reports/ui/reports_ui_providers.h"
#include "router/router_provider.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/snack_bar.h"
#include "support/click.h"
#include "support/fixed_clock.h"
#include "support/temp_app_folder.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ctime>

#include "../reports/report_fixture.h"

namespace tarsin {
namespace {

using namespace test;
using namespace test::reports;

// A range picker that a test answers in advance.
class FakeDateRangePicker final : public DateRangePicker
{
public:
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRange(QWidget *, QDate, QDate, QDate,
                                                                  QDate) override
    {
        std::optional<std::pair<QDate, QDate>> copy = answer; // co_return would move the member
        co_return copy;
    }
    // Must be set before the click that asks for it. Empty stands for a cancelled picker, and a
    // set answer serves later calls too until it is reset.
    std::optional<std::pair<QDate, QDate>> answer;
};

// Keeps every read connection busy until it goes, so the reports started meanwhile queue.
class ReadersHold
{
public:
    // Queues one blocking read per reader thread and returns only when all of them have begun. A
    // held thread cannot take a second job, so that many starts mean that no reader is free.
    // Waiting for another read on this database while the hold lives would never end.
    explicit ReadersHold(AppDatabase &db)
    {
        for (int i = 0; i < ReadConnections::kThreads; ++i)
            m_done.push_back(db.read([this](Connection &) {
                m_started.release();
                m_gate.acquire();
            }));
        m_started.acquire(ReadConnections::kThreads);
    }
    // The queued reads use both semaphores through this, so they have to finish before the members
    // go; opening the gate without waiting would leave them with dangling references.
    ~ReadersHold()
    {
        m_gate.release(ReadConnections::kThreads);
        for (QFuture<void> &done : m_done)
            done.waitForFinished();
    }
    ReadersHold(const ReadersHold &) = delete;
    ReadersHold &operator=(const ReadersHold &) = delete;

private:
    QSemaphore m_started;
    QSemaphore m_gate;
    std::vector<QFuture<void>> m_done;
};

// The reports screen in a shown window over a small shop, at 10:00 IST on 15 March 2025.
class ReportsUi
{
public:
    // The clock is set to ten hours past midnight, in milliseconds, before the container exists,
    // so what the providers build already sees 15 March. The database provider keeps a copy of the
    // folder path, which is ready by then because m_folder is declared earlier.
    ReportsUi()
        : m_clock(day(2025, 3, 15) + 10 * 3'600'000)
        , m_container(std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
              appDatabaseProvider.overrideWith([path = m_folder.path()](ProviderContainer &) {
                  return std::make_unique<AppDatabase>([path] { return path; });
              }),
              folderPickerProvider.overrideWith(
                  [](ProviderContainer &) { return std::make_unique<FakeFolderPicker>(); }),
              dateRangePickerProvider.overrideWith(
                  [](ProviderContainer &) { return std::make_unique<FakeDateRangePicker>(); }),
          }))
    {
        window.resize(1400, 900);
        window.setLayout(new QVBoxLayout);
        window.show();
        // The seed has to be in place before open, which waits for a first report. S-001 belongs
        // to Asha and is unpaid, S-002 belongs to Ravi and is paid, so either filter leaves a
        // single sale.
        await(m_container->read(appDatabaseProvider).run([this](Connection &c) {
            CompanyProfileCompanion profile;
            profile.name = QStringLiteral("Test Traders");
            profile.stateCode = QStringLiteral("29");
            insert(c, profile);
            asha = addParty(c, QStringLiteral("Asha"));
            ravi = addParty(c, QStringLiteral("Ravi"), QStringLiteral("vendor"));
            sale = addInvoice(c, {"sales", "S-001", day(2025, 3, 5), asha, 10000, 900, 900, 0, 0,
                                  11800, 0, "unpaid"});
            addInvoice(
                c, {"sales", "S-002", day(2025, 3, 6), ravi, 5000, 0, 0, 0, 0, 5000, 5000, "paid"});
            purchase = addInvoice(c, {"purchase", "P-1", day(2025, 3, 7), ravi, 20000, 0, 0, 0, 0,
                                      20000, 0, "unpaid"});
        }));
    }
    // The screen goes before the providers it uses. It is a child of window, which is destroyed
    // after the container, so left to Qt it would outlive them; deleting it here also takes it off
    // the window's child list.
    ~ReportsUi()
    {
        delete screen;
        m_container->disposeAll();
    }
    ReportsUi(const ReportsUi &) = delete;
    ReportsUi &operator=(const ReportsUi &) = delete;

    template <class F> auto run(F &&f)
    {
        return await(m_container->read(appDatabaseProvider).run(std::forward<F>(f)));
    }
    ProviderContainer &container() { return *m_container; }
    // The cast holds only because the constructor overrides this provider with the fake; ranges
    // below relies on the same.
    FakeFolderPicker &folders()
    {
        return static_cast<FakeFolderPicker &>(m_container->read(folderPickerProvider));
    }
    FakeDateRangePicker &ranges()
    {
        return static_cast<FakeDateRangePicker &>(m_container->read(dateRangePickerProvider));
    }

    // Call it once per fixture: screen keeps a single pointer, and the destructor deletes just
    // that one.
    ReportsScreen *open()
    {
        screen = new ReportsScreen(*m_container, &window);
        window.layout()->addWidget(screen);
        screen->show();
        EXPECT_TRUE(settled());
        return screen;
    }
    // Waits for both the report run and the party options; the seed has two parties, so an empty
    // list means they are still to come. Any phase other than running counts, so this alone
    // doesn't prove that a table is there. Called after an action that starts its run later, it
    // can return at once on the old state.
    bool settled()
    {
        return spinUntil([&] {
            return screen->state().phase() != ReportsScreenState::Phase::running &&
                   !screen->state().partyOptions().empty();
        });
    }
    // Searches below the screen at any depth, by type and object name, and gives null if nothing
    // matches.
    template <class W = QWidget> W *find(const QString &name)
    {
        return screen->findChild<W *>(name);
    }
    // The ASSERT checks in these helpers leave only the helper, so the calling test goes on after
    // a failure here.
    void chooseReport(const QString &title)
    {
        auto *list = find<QListWidget>(QStringLiteral("reportList"));
        const QList<QListWidgetItem *> items = list->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << title.toStdString();
        // A row scrolled out of sight has its rectangle outside the viewport, and a click there
        // would miss it.
        list->scrollToItem(items.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.front()).center());
        ASSERT_TRUE(settled());
    }
    void choose(const QString &pickerName, const QString &text)
    {
        auto *combo = find<QComboBox>(pickerName);
        ASSERT_TRUE(combo) << pickerName.toStdString();
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit combo->activated(index);
        ASSERT_TRUE(settled());
    }
    // A missing picker and a hidden one both give (none), so tests need not know which way the
    // screen drops a filter.
    QString pickerText(const QString &name)
    {
        auto *combo = find<QComboBox>(name);
        return combo && combo->isVisibleTo(screen) ? combo->currentText()
                                                   : QStringLiteral("(none)");
    }
    QString text(const QString &name) { return find<QLabel>(name)->text(); }
    void click(const QString &name)
    {
        ASSERT_TRUE(find<QPushButton>(name)) << name.toStdString();
        // The helper gets a lookup, not a pointer, so a button replaced in the meantime is found
        // anew.
        ASSERT_TRUE(clickWhenShown([&] { return find<QPushButton>(name); }))
            << name.toStdString() << " never laid out";
    }
    QString route() { return m_container->read(routerProvider).current().path; }

    std::int64_t asha = 0, ravi = 0, sale = 0, purchase = 0;
    QWidget window;
    ReportsScreen *screen = nullptr;

private:
    // The order matters: members are destroyed from the bottom up, so the container and its
    // database go before the folder they work in.
    TempAppFolder m_folder;
    FixedClock m_clock;
    std::unique_ptr<ProviderContainer> m_container;
};

TEST(ReportsScreen, OpensOnTheSaleReportForThisMonthWithEveryGroupListed)
{
    ReportsUi ui;
    ui.open();
    auto *list = ui.find<QListWidget>(QStringLiteral("reportList"));
    QStringList headings;
    for (int i = 0; i < list->count(); ++i) {
        // Group headings are the items without any flags, so they can be neither selected nor
        // enabled.
        if (list->item(i)->flags() == Qt::NoItemFlags)
            headings << list->item(i)->text();
    }
    EXPECT_EQ(headings, (QStringList{"TRANSACTION", "PROFITABILITY", "PARTY", "ITEM & STOCK", "GST",
                                     "EXPENSE"}));
    EXPECT_EQ(list->count(), 27 + 6);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(), QStringLiteral("Sale report"));
    EXPECT_TRUE(ui.find<QPushButton>(QStringLiteral("reportRangeChip-This month"))->isChecked());
    EXPECT_FALSE(ui.find<QPushButton>(QStringLiteral("reportRangeChip-Today"))->isChecked());
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("reportCustomRangeChip"))->text(),
              QStringLiteral("Custom…"));
    EXPECT_EQ(ui.text(QStringLiteral("reportPeriodLine")),
              QStringLiteral("01/03/2025 – 31/03/2025"));
    EXPECT_EQ(ui.pickerText(QStringLiteral("reportPartyPicker")), QStringLiteral("All parties"));
    EXPECT_EQ(ui.pickerText(QStringLiteral("reportStatusPicker")), QStringLiteral("All statuses"));
    EXPECT_EQ(ui.text(QStringLiteral("reportTitle")), QStringLiteral("Sale report"));
    EXPECT_EQ(ui.text(QStringLiteral("reportNote")), QStringLiteral("01/03/2025 to 31/03/2025"));
    auto *table = ui.find<QTableView>(QStringLiteral("reportTable"));
    ASSERT_TRUE(table->isVisibleTo(ui.screen));
    EXPECT_EQ(table->model()->rowCount(), 3); // two sales and the totals row
    EXPECT_EQ(table->model()->index(2, 0).data().toString(), QStringLiteral("Total"));
    // Column 5 is the total: 11800 is shown as ₹118.00, with the currency sign that the CSV export
    // leaves out.
    EXPECT_EQ(table->model()->index(0, 5).data().toString(), QStringLiteral("₹118.00"));
}

TEST(ReportsScreen, FiltersFollowTheReportAndShowInTheNote)
{
    ReportsUi ui;
    ui.open();
    ui.choose(QStringLiteral("reportPartyPicker"), QStringLiteral("Asha"));
    ui.choose(QStringLiteral("reportStatusPicker"), QStringLiteral("Unpaid"));
    EXPECT_EQ(ui.text(QStringLiteral("reportNote")),
              QStringLiteral("01/03/2025 to 31/03/2025 · Party: Asha · Status: Unpaid"));
    EXPECT_EQ(ui.screen->state().shownTable().rows.size(), 1u);

    // Stock detail offers neither filter, so the switch must clear both values; a party left
    // behind would have no picker to show it. Going back to the sale report doesn't restore them.
    ui.chooseReport(QStringLiteral("Stock detail"));
    EXPECT_FALSE(ui.screen->state().filters().partyId);
    EXPECT_FALSE(ui.screen->state().filters().status);
    EXPECT_EQ(ui.pickerText(QStringLiteral("reportItemPicker")), QStringLiteral("All items"));
    EXPECT_EQ(ui.pickerText(QStringLiteral("reportPartyPicker")), QStringLiteral("(none)"));

    ui.chooseReport(QStringLiteral("Sale report"));
    EXPECT_EQ(ui.pickerText(QStringLiteral("reportPartyPicker")), QStringLiteral("All parties"));
    EXPECT_EQ(ui.pickerText(QStringLiteral("reportStatusPicker")), QStringLiteral("All statuses"));

    ui.chooseReport(QStringLiteral("All transactions"));
    EXPECT_EQ(ui.pickerText(QStringLiteral("reportTypePicker")), QStringLiteral("All types"));
    EXPECT_EQ(ui.pickerText(QStringLiteral("reportPartyPicker")), QStringLiteral("(none)"));
    ui.choose(QStringLiteral("reportTypePicker"), QStringLiteral("Purchase"));
    EXPECT_EQ(ui.screen->state().shownTable().rows.size(), 1u);

    ui.chooseReport(QStringLiteral("Day book"));
    EXPECT_FALSE(ui.find(QStringLiteral("reportPickerRow"))->isVisibleTo(ui.screen));
}

TEST(ReportsScreen, ACustomPeriodRunsFromItsFirstToThePastItsLastDay)
{
    ReportsUi ui;
    ui.open();
    ui.ranges().answer = std::pair(QDate(2025, 3, 5), QDate(2025, 3, 9));
    ui.click(QStringLiteral("reportCustomRangeChip"));
    // The picker answers through a coroutine, so the choice may be applied after the click
    // returns. The new label is waited for first, because settled alone could still be looking at
    // the old finished run.
    ASSERT_TRUE(spinUntil(
        [&] { return ui.screen->state().selectedRange().label == QLatin1StringView("Custom"); }));
    ASSERT_TRUE(ui.settled());
    EXPECT_EQ(ui.screen->state().filters().range.fromMillis, day(2025, 3, 5));
    // The end is the midnight after the last day picked: 5 to 9 March runs up to, but not
    // including, the start of 10 March, while the period line still says 09/03/2025.
    EXPECT_EQ(ui.screen->state().filters().range.toMillis, day(2025, 3, 10));
    EXPECT_EQ(ui.text(QStringLiteral("reportPeriodLine")),
              QStringLiteral("05/03/2025 – 09/03/2025"));
    auto *custom = ui.find<QPushButton>(QStringLiteral("reportCustomRangeChip"));
    EXPECT_TRUE(custom->isChecked());
    // The label loses its dots while a custom range is in use and gets them back with a preset.
    EXPECT_EQ(custom->text(), QStringLiteral("Custom"));
    EXPECT_FALSE(ui.find<QPushButton>(QStringLiteral("reportRangeChip-This month"))->isChecked());

    ui.click(QStringLiteral("reportRangeChip-This month"));
    ASSERT_TRUE(ui.settled());
    EXPECT_TRUE(ui.find<QPushButton>(QStringLiteral("reportRangeChip-This month"))->isChecked());
    custom = ui.find<QPushButton>(QStringLiteral("reportCustomRangeChip"));
    EXPECT_FALSE(custom->isChecked());
    EXPECT_EQ(custom->text(), QStringLiteral("Custom…"));

    // A cancelled picker changes nothing.
    ui.ranges().answer.reset();
    ui.click(QStringLiteral("reportCustomRangeChip"));
    // A cancel gives nothing to wait for, so pending events are run once to give a wrong change
    // the chance to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.screen->state().selectedRange().label, QStringLiteral("This month"));
}

TEST(ReportsScreen, RowsOpenTheBillBehindThemAndEmptyPeriodsCannotBeExported)
{
    ReportsUi ui;
    ui.open();
    ui.chooseReport(QStringLiteral("Day book"));
    auto *table = ui.find<QTableView>(QStringLiteral("reportTable"));
    // Three bills in date order, S-001, S-002 and P-1, then the totals row. The seed has no
    // payments or expenses, so nothing else is listed.
    ASSERT_EQ(table->model()->rowCount(), 4);
    // A table view takes mouse events on its viewport, and visualRect gives viewport coordinates,
    // so the click is sent there.
    const auto clickRow = [&](int row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 1)).center());
    };
    clickRow(2); // the purchase bill
    EXPECT_EQ(ui.route(), QStringLiteral("/purchases/") + QString::number(ui.purchase));
    // Takes the bill off the route stack, so the next click starts from the reports again.
    ui.container().read(routerProvider).pop();
    clickRow(0);
    EXPECT_EQ(ui.route(), QStringLiteral("/invoices/") + QString::number(ui.sale));
    ui.container().read(routerProvider).pop();
    const QString before = ui.route();
    clickRow(3); // the totals row
    EXPECT_EQ(ui.route(), before);

    ui.chooseReport(QStringLiteral("Cash flow"));
    // Today is 15 March by the fixed clock and the last seeded bill is dated 7 March, so this
    // period has no rows.
    ui.click(QStringLiteral("reportRangeChip-Today"));
    ASSERT_TRUE(ui.settled());
    if (ui.screen->state().phase() == ReportsScreenState::Phase::done) {
        EXPECT_TRUE(ui.find(QStringLiteral("reportEmptyTitle"))->isVisibleTo(ui.screen));
        EXPECT_EQ(ui.text(QStringLiteral("reportEmptyPeriod")),
                  QStringLiteral("15/03/2025 – 15/03/2025"));
        for (const char *name : {"reportExportCsv", "reportExportPdf", "reportExportExcel"})
            EXPECT_FALSE(ui.find<QPushButton>(QString::fromLatin1(name))->isEnabled()) << name;
    }
}

TEST(ReportsScreen, ExportsTheShownTableToTheChosenFolder)
{
    // File names carry local calendar dates; on an IST computer they are the period's own.
    qputenv("TZ", "Asia/Kolkata");
    // Changing the variable is not enough: tzset makes the C library read it again. The setting
    // stays for the rest of the process, so tests that run later see it too.
    tzset();
    ReportsUi ui;
    ui.open();
    // Leaves S-001 alone, so the CSV checked at the end is its heading, one row and the totals.
    ui.choose(QStringLiteral("reportStatusPicker"), QStringLiteral("Unpaid"));
    QTemporaryDir dir;
    ui.folders().setAnswer(dir.path());
    // CSV must stay first, as the check after the loop opens exports[0]. The file names end with
    // the last day inside the period, 31 March, not with its exclusive end.
    const struct
    {
        const char *button;
        const char *file;
        const char *confirm;
    } exports[] = {
        {"reportExportCsv", "tarsin-sale-register-2025-03-01_to_2025-03-31.csv", "Save CSV here"},
        {"reportExportExcel", "tarsin-sale-register-2025-03-01_to_2025-03-31.xlsx",
         "Save Excel here"},
        {"reportExportPdf", "tarsin-sale-register-2025-03-01_to_2025-03-31.pdf", "Save PDF here"},
    };
    for (const auto &e : exports) {
        SCOPED_TRACE(e.button);
        ui.click(QString::fromLatin1(e.button));
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(e.file));
        // The export goes on after the click, so the saved message is the sign that the file can
        // be read. On a timeout the last message and the state of the export are printed.
        ASSERT_TRUE(spinUntil([&] {
            return SnackBar::of(ui.screen)->currentMessage() ==
                   QStringLiteral("Saved ") + QDir::toNativeSeparators(path);
        })) << SnackBar::of(ui.screen)->currentMessage().toStdString()
            << " exporting " << ui.screen->state().isExporting() << " asked "
            << ui.folders().confirmTexts().size() << " exists " << QFile::exists(path);
        EXPECT_EQ(ui.folders().confirmTexts().last(), QString::fromLatin1(e.confirm));
        // The flag is waited for separately from the message, so the next pass starts with no
        // export under way.
        ASSERT_TRUE(spinUntil([&] { return !ui.screen->state().isExporting(); }));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_GT(file.size(), 0);
    }
    QFile csv(QDir(dir.path()).filePath(QString::fromLatin1(exports[0].file)));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Compared byte for byte: CRLF parts the rows but doesn't follow the last one, and the empty
    // status of the totals row leaves a closing comma.
    EXPECT_EQ(csv.readAll(),
              QByteArray("No.,Date,Party,Taxable,Tax,Total,Received,Balance,Status\r\n"
                         "S-001,05/03/2025,Asha,100.00,18.00,118.00,0.00,118.00,"
                         "Unpaid\r\nTotal,,,100.00,18.00,118.00,0.00,118.00,"));
}

TEST(ReportsScreen, GstExtraExportsSaveTheirFileOrShowTheirRefusal)
{
    ReportsUi ui;
    ui.run([&](Connection &c) { addLine(c, ui.sale, {}, 1000, 10000); });
    ui.open();
    ui.chooseReport(QStringLiteral("GSTR-1"));
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("reportExtraExport0"))->text(),
              QStringLiteral("GSTR-1 JSON"));
    // The seeded profile has a name and a state code but no GSTIN, so this export must refuse, and
    // do so before it asks for a folder.
    ui.click(QStringLiteral("reportExtraExport0"));
    ASSERT_TRUE(spinUntil([&] {
        return SnackBar::of(ui.screen)->currentMessage() ==
               QStringLiteral("Cannot export GSTR-1 JSON: GSTIN not configured or GST is "
                              "disabled. Enable GST in your company profile.");
    })) << SnackBar::of(ui.screen)->currentMessage().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !ui.screen->state().isExporting(); }));
    EXPECT_TRUE(ui.folders().confirmTexts().isEmpty());

    QTemporaryDir dir;
    ui.folders().setAnswer(dir.path());
    ui.chooseReport(QStringLiteral("Summary"));
    EXPECT_EQ(ui.find<QPushButton>(QStringLiteral("reportExtraExport0"))->text(),
              QStringLiteral("Tally XML"));
    ui.click(QStringLiteral("reportExtraExport0"));
    // This name carries the exclusive end of the period, 1 April, unlike the table exports, which
    // end with 31 March.
    const QString path =
        QDir(dir.path()).filePath(QStringLiteral("Tarsin_Tally_20250301_to_20250401.xml"));
    ASSERT_TRUE(spinUntil([&] {
        return SnackBar::of(ui.screen)->currentMessage() ==
               QStringLiteral("Saved ") + QDir::toNativeSeparators(path);
    })) << SnackBar::of(ui.screen)->currentMessage().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<ENVELOPE>"));
}

// The rows on screen are the state's own table, not a copy of it, and they go as soon as
// another report starts: while it runs nothing holds the rows of the one before.
TEST(ReportsScreen, TheScreenHoldsOneTableAndLetsItGoWhenAnotherReportStarts)
{
    ReportsUi ui;
    ui.open();
    auto *view = ui.find<QTableView>(QStringLiteral("reportTable"));
    const auto *model = qobject_cast<const ReportTableModel *>(view->model());
    ASSERT_TRUE(model);
    // Addresses are compared, not contents: a second table with equal rows would fail.
    EXPECT_EQ(&model->table(), &ui.screen->state().shownTable());
    // A weak pointer watches the table without adding to the count, so the two owners below are
    // the real ones, and expired shows when the last of them lets go.
    std::weak_ptr<const ReportTable> sales = ui.screen->state().sharedShownTable();
    EXPECT_EQ(sales.use_count(), 2); // the state and the rows on screen
    {
        // With the readers held the new run cannot finish, so the running phase lasts long enough
        // to be checked. The inner scope has to close before settled is called, or that wait could
        // not succeed.
        ReadersHold hold(ui.container().read(appDatabaseProvider));
        // Goes straight to the state, because chooseReport would wait for a run that cannot end
        // yet.
        ui.screen->state().selectReport(QStringLiteral("purchase-register"));
        EXPECT_EQ(ui.screen->state().phase(), ReportsScreenState::Phase::running);
        EXPECT_TRUE(sales.expired());
        EXPECT_EQ(view->model()->rowCount(), 0);
    }
    ASSERT_TRUE(ui.settled());
    EXPECT_EQ(ui.text(QStringLiteral("reportTitle")), QStringLiteral("Purchase report"));
    EXPECT_EQ(&model->table(), &ui.screen->state().shownTable());
    EXPECT_EQ(view->model()->rowCount(), 2); // the purchase and the totals row
}

TEST(ReportsScreen, ARunThatFinishesLateNeverReplacesTheNewestRun)
{
    ReportsUi ui;
    ui.open();
    AppDatabase &db = ui.container().read(appDatabaseProvider);
    std::vector<QFuture<void>> runs;
    {
        // Holding the readers lets both runs queue up before either can start, so the older one is
        // still unfinished when the newer is asked for.
        ReadersHold hold(db);
        ui.screen->state().selectRange(ui.screen->state().presets().at(3)); // queued
        ui.screen->state().selectReport(QStringLiteral("gstr3b"));          // queued behind it
        // Both start together once the readers are free, the older one first.
    }
    ASSERT_TRUE(
        spinUntil([&] { return ui.screen->state().phase() == ReportsScreenState::Phase::done; }));
    // Whatever is still under way finishes before the screen is read.
    for (int i = 0; i < ReadConnections::kThreads; ++i)
        runs.push_back(db.read([](Connection &) {}));
    for (QFuture<void> &run : runs)
        await(run);
    // Results reach the screen through the event loop, so a late one still waiting there is
    // delivered now. If the screen accepted it, the title would no longer be that of GSTR-3B.
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.text(QStringLiteral("reportTitle")), QStringLiteral("GSTR-3B · Summary return"));
}

// A compact window trades the hub list for a Report picker of "Group · Title" entries; every
// column that is not the free-text one takes its widest value, so numbers, dates and amounts are
// never cut; widening brings the list back.
TEST(ReportsScreen, CompactWindowsPickTheReportFromADropDown)
{
    ReportsUi ui;
    ui.window.resize(500, 800);
    ui.window.show();
    ui.open();
    auto *picker = ui.find<QComboBox>(QStringLiteral("reportPicker"));
    auto *list = ui.find<QListWidget>(QStringLiteral("reportList"));
    ASSERT_TRUE(spinUntil([&] { return picker->isVisible(); }));
    EXPECT_FALSE(list->isVisible());
    // The same 27 reports as in the wide list, without its 6 headings, since each entry names its
    // group.
    EXPECT_EQ(picker->count(), 27);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Transaction · Sale report"));
    auto *table = ui.find<QTableView>(QStringLiteral("reportTable"));
    // Sale report: No., Date, Party, ...; the party's name is the column that narrows.
    for (const int column : {0, 1, 5}) {
        SCOPED_TRACE(column);
        // The section must be strictly wider than its text, in the totals row as well as in the
        // bills.
        for (int row = 0; row < table->model()->rowCount(); ++row)
            EXPECT_GT(table->horizontalHeader()->sectionSize(column),
                      table->fontMetrics().horizontalAdvance(
                          table->model()->index(row, column).data().toString()));
    }

    const int purchases = picker->findText(QStringLiteral("Transaction · Purchase report"));
    ASSERT_GE(purchases, 0);
    // The choose helper would wait for the run to end; here the selection is checked at once, and
    // the wait comes after.
    picker->setCurrentIndex(purchases);
    emit picker->activated(purchases);
    EXPECT_EQ(ui.screen->state().selectedReport().title, QStringLiteral("Purchase report"));
    EXPECT_TRUE(ui.settled());

    ui.window.resize(1200, 800);
    ASSERT_TRUE(spinUntil([&] { return list->isVisible(); }));
    EXPECT_FALSE(picker->isVisible());
    // The list was hidden when the choice was made in the drop-down, and must still have followed
    // it.
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(), QStringLiteral("Purchase report"));
}

} // namespace
} // namespace tarsin
