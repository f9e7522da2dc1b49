/*
 * Sets up what the tests of list and detail screens need: a company profile is saved on
 * construction, parties and bills are added through database jobs that are waited for, and a
 * screen is then put in the window and driven by object name. Bills pass through the invoice
 * repository, not through plain inserts. Actions are followed by settling or by polling with a
 * time limit, because rows, dialogs and messages arrive through the event loop. The free functions
 * at the end read a list's table and run its row actions without the mouse.
 */
#pragma once

#include "database/app_database_provider.h"
#include "database/change_set_writer.h"
#include "database/connection.h"
#include "invoicing/invoice_repository.h"
#include "router/router_provider.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/list_screen.h"
#include "shared/ui/snack_bar.h"
#include "support/fixed_clock.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tarsin::test {

// A figure of one bill line: quantity in units, rate in rupees, 18 % GST on top.
struct BillLine
{
    // A line left at its defaults is 1 unit at 100 rupees with no cess, so 18 rupees of GST make
    // it 118.
    std::int64_t units = 1;
    std::int64_t rateRupees = 100;
    // In basis points: 100 is 1 %.
    std::int64_t cessBps = 0;
};

// A shown window over a real database in a temporary folder, with the clock at 10:00 IST on
// 1 June 2025, for driving one list or detail screen at a time.
class ListsUi
{
public:
    ListsUi()
        : m_clock(istMidnightMillis(2025, 6, 1) + 10 * 3'600'000)
        , m_container(std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
              appDatabaseProvider.overrideWith([path = m_folder.path()](ProviderContainer &) {
                  return std::make_unique<AppDatabase>([path] { return path; });
              })}))
    {
        window.resize(1400, 900);
        window.setLayout(new QVBoxLayout);
        window.show();
        // Waited for here, so the profile is in place before a test adds a bill or shows a screen.
        await(m_container->read(appDatabaseProvider).run([](Connection &c) {
            CompanyProfileCompanion profile;
            profile.name = QStringLiteral("Test Traders");
            profile.stateCode = QStringLiteral("29");
            profile.gstEnabled = true;
            insert(c, profile);
        }));
    }
    // The screen goes before the container, so that it cannot outlive the providers it may be
    // reading. Deleting is harmless when no screen was shown, as the pointer is then null.
    ~ListsUi()
    {
        delete screen;
        m_container->disposeAll();
    }
    ListsUi(const ListsUi &) = delete;
    ListsUi &operator=(const ListsUi &) = delete;

    AppDatabase &db() { return m_container->read(appDatabaseProvider); }
    ProviderContainer &container() { return *m_container; }
    FixedClock &clock() { return m_clock; }
    template <class F> auto run(F &&f) { return await(db().run(std::forward<F>(f))); }
    // The query must yield an integer, or std::get throws. The arguments can be captured by
    // reference because run waits for the job.
    std::int64_t count(const QString &sql, const SqlArgs &args = {})
    {
        return run([&](Connection &c) { return std::get<std::int64_t>(c.queryValue(sql, args)); });
    }

    // The party gets the same state code as the profile, and no GSTIN unless one is passed.
    std::int64_t addParty(const QString &name, std::optional<QString> gstin = std::nullopt)
    {
        return run([&](Connection &c) {
            PartiesCompanion party;
            party.name = name;
            party.stateCode = std::optional<QString>(QStringLiteral("29"));
            party.gstin = gstin;
            return insert(c, party);
        });
    }

    // A bill of the given type through the invoice store.
    Invoice bill(const QString &type, std::optional<std::int64_t> partyId,
                 std::vector<BillLine> lines, std::int64_t date = istMidnightMillis(2025, 6, 1),
                 std::optional<QString> supplierBill = std::nullopt)
    {
        InvoiceDocumentInput input;
        input.invoiceType = type;
        // Any type other than the first three becomes a purchase return, so a misspelt type raises
        // no error here.
        input.kind = type == QLatin1StringView("sales")          ? InvoiceKind::Sale
                     : type == QLatin1StringView("sales_return") ? InvoiceKind::SalesReturn
                     : type == QLatin1StringView("purchase")     ? InvoiceKind::Purchase
                                                                 : InvoiceKind::PurchaseReturn;
        // The default is the midnight that began the clock's day, ten hours before its time, so
        // such a bill is dated today.
        input.bill.date = date;
        input.bill.partyId = partyId;
        input.bill.partyStateCode = QStringLiteral("29");
        input.supplierBillNumber = supplierBill;
        for (const BillLine &line : lines) {
            InvoiceLineDraft draft;
            draft.description = QStringLiteral("Goods");
            // Units become thousandths and rupees become paise: 2 units at 150 rupees are stored
            // as 2000 and 15000. The base quantity equals the quantity, so no unit conversion is
            // involved.
            draft.quantityMilli = line.units * 1000;
            draft.baseQuantityMilli = draft.quantityMilli;
            draft.ratePaise = line.rateRupees * 100;
            draft.taxRateBps = 1800;
            draft.cessRateBps = line.cessBps;
            input.bill.lines.push_back(draft);
        }
        return run(
            [input](Connection &c) { return InvoiceRepository::createInvoiceDocument(c, input); });
    }

    // Takes a screen made with new and returns it with its own type. The destructor deletes only
    // the latest one, so show one screen per fixture.
    template <class W> W *show(W *shown)
    {
        screen = shown;
        window.layout()->addWidget(shown);
        shown->show();
        QApplication::setActiveWindow(&window);
        settle();
        return shown;
    }

    // The empty job makes the database take a turn first; the ten passes then deliver its results
    // and the updates that follow from them.
    void settle()
    {
        await(db().run([](Connection &) {}));
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    template <class W = QWidget> W *find(const QString &name)
    {
        return window.findChild<W *>(name);
    }
    // A missing button fails the test but returns only from this helper, so the caller's next
    // lines still run. It does not settle afterwards; the caller must do so, or poll, before
    // checking the outcome.
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The visible dialog with that object name (a confirmation is "confirmPrompt").
    AppDialog *dialog(const QString &name = QStringLiteral("confirmPrompt"), int timeoutMs = 3000)
    {
        // Stays null when no such dialog becomes visible in time. If several are visible, the last
        // one in the window's child order is returned.
        AppDialog *found = nullptr;
        spinUntil(
            [&] {
                for (AppDialog *d : window.findChildren<AppDialog *>(name))
                    if (d->isVisible())
                        found = d;
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }
    QString dialogTitle(AppDialog *d) const { return d->windowTitle(); }
    // Clicks "promptYes" or "promptNo" of the visible confirmation.
    void answer(bool yes)
    {
        // Waits for the prompt with the default name and time limit, so it can be called straight
        // after the click that raises it.
        AppDialog *d = dialog();
        ASSERT_NE(d, nullptr);
        auto *button = d->findChild<QPushButton *>(yes ? QStringLiteral("promptYes")
                                                       : QStringLiteral("promptNo"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    bool snackShows(const QString &text)
    {
        return spinUntil(
            [&] {
                SnackBar *bar = SnackBar::of(&window);
                if (bar->currentMessage() == text)
                    return true;
                // The bar's timer is made to fire on the next pass of the event loop, so a
                // different message does not hold up the wait for its full display time.
                if (bar->isShowing())
                    if (auto *timer = bar->findChild<QTimer *>())
                        timer->start(0);
                return false;
            },
            5000);
    }

    QString path() { return container().read(routerProvider).current().path; }

    QWidget window;
    QWidget *screen = nullptr;

private:
    // The folder and the clock come before the container, so both exist when it is built and
    // outlast it when members are destroyed in reverse.
    TempAppFolder m_folder;
    FixedClock m_clock;
    std::unique_ptr<ProviderContainer> m_container;
};

// The rows a list screen shows, by the text of one column, in view order.
inline QStringList columnTexts(ListScreen *list, int column)
{
    QStringList texts;
    // Goes by the table's row count, so a search or filter that leaves no rows gives an empty
    // list.
    for (int row = 0; row < list->table()->rowCount(); ++row)
        texts << list->table()->cellText(row, column);
    return texts;
}

// Runs the row action with that label on the row shown at viewRow; false when it has none.
inline bool runRowAction(ListScreen *list, int viewRow, const QString &label)
{
    // Calls the action's handler directly, with no menu opened. Only the first action with the
    // label runs, and a false result lets a test check that a row does not offer it.
    for (const RowAction &action : list->table()->actionsOf(viewRow)) {
        if (action.label == label) {
            action.onSelected();
            return true;
        }
    }
    return false;
}

// Keeps the order in which the table gives the actions, so a test can compare the whole list at
// once.
inline QStringList rowActionLabels(ListScreen *list, int viewRow)
{
    QStringList labels;
    for (const RowAction &action : list->table()->actionsOf(viewRow))
        labels << action.label;
    return labels;
}

} // namespace tarsin::test
