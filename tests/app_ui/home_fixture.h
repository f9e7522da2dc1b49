/*
 * Gives a screen test a shop to work with: a fixed clock, an application fixture with its
 * database, and a window to put the screen in. A test adds its rows with the add methods, which go
 * through run() and wait for the database, then calls show() with one screen and looks up widgets
 * with find(). After changing data under a shown screen it calls settle() so the screen can catch
 * up. Members depend on one another, so their order and the destructor matter.
 */
#pragma once

#include "database/change_set_writer.h"
#include "shared/ist_date.h"
#include "support/fixed_clock.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include "app_fixture.h"

namespace tarsin::test {

// A shop on a real database with the clock at 10:00 IST on 15 June 2025, and a shown window
// that a test puts one screen into.
class HomeUi
{
public:
    // One hour in milliseconds, 60 x 60 x 1000, the unit of the clock and of the dates stored
    // here.
    static constexpr std::int64_t kHour = 3'600'000;

    explicit HomeUi(std::vector<ProviderOverride> overrides = {})
        : m_clock(istMidnightMillis(2025, 6, 15) + 10 * kHour)
        , m_app(std::move(overrides))
    {
        window.setLayout(new QVBoxLayout);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(1400, 900);
    }
    // The screen goes before anything else. Members are destroyed in reverse order, so m_app would
    // be gone before the window, and a screen left to the window would outlive the container it
    // may use.
    ~HomeUi() { delete screen; }
    HomeUi(const HomeUi &) = delete;
    HomeUi &operator=(const HomeUi &) = delete;

    ProviderContainer &container() { return m_app.container(); }
    AppRouter &router() { return m_app.router(); }
    AppFixture &app() { return m_app; }
    // Waits for the database and returns the plain result, so a row is in place when the call
    // comes back.
    template <class F> auto run(F &&f)
    {
        return await(container().read(appDatabaseProvider).run(std::forward<F>(f)));
    }

    void addProfile(const QString &name, const QString &gstin = {})
    {
        run([name, gstin](Connection &c) {
            CompanyProfileCompanion profile;
            profile.name = name;
            profile.gstin = gstin;
            profile.stateCode = QStringLiteral("33");
            insert(c, profile);
        });
    }
    std::int64_t addParty(const QString &name)
    {
        return run([name](Connection &c) {
            PartiesCompanion party;
            party.name = name;
            return insert(c, party);
        });
    }
    // Amounts are in paise, so 12'500 is 125 rupees. By default nothing is paid and no party is
    // set.
    std::int64_t addBill(const QString &type, const QString &number, std::int64_t date,
                         std::int64_t totalPaise, std::optional<std::int64_t> partyId = {},
                         std::int64_t paidPaise = 0)
    {
        return run([=](Connection &c) {
            InvoicesCompanion bill;
            bill.invoiceType = type;
            bill.invoiceNumber = number;
            bill.invoiceDate = date;
            bill.totalPaise = totalPaise;
            bill.paidPaise = paidPaise;
            bill.partyId = partyId;
            return insert(c, bill);
        });
    }
    // Quantities are in thousandths: 2'500 is a stock of 2.5 units.
    std::int64_t addItem(const QString &name, std::int64_t stockMilli, std::int64_t thresholdMilli,
                         const QString &unit = QStringLiteral("pcs"))
    {
        return run([=](Connection &c) {
            ItemsCompanion item;
            item.name = name;
            item.unit = unit;
            item.currentStockMilli = stockMilli;
            item.lowStockThresholdMilli = thresholdMilli;
            return insert(c, item);
        });
    }
    void addBatch(std::int64_t itemId, const QString &number, std::int64_t expiry)
    {
        run([=](Connection &c) {
            ItemBatchesCompanion batch;
            batch.itemId = itemId;
            batch.batchNo = number;
            batch.expDateUtcMillis = std::optional<std::int64_t>(expiry);
            batch.qtyMilli = 1'000;
            insert(c, batch);
        });
    }

    template <class W> W *show(W *shown)
    {
        screen = shown;
        window.layout()->addWidget(shown);
        window.show();
        QApplication::setActiveWindow(&window);
        settle();
        return shown;
    }
    // The empty run waits for one trip through the database; the rounds of events after it let
    // results reach the widgets, and what those set off in turn.
    void settle()
    {
        run([](Connection &) {});
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    template <class W = QWidget> W *find(const QString &name)
    {
        return window.findChild<W *>(name);
    }
    // Midnight of the fixed day, ten hours before the clock's time; tests can add or take off days
    // from it.
    std::int64_t today() const { return istMidnightMillis(2025, 6, 15); }

    QWidget window;
    QWidget *screen = nullptr;

private:
    // Declared before m_app, so the clock is fixed before the application is built and stays so
    // until it is gone.
    FixedClock m_clock;
    AppFixture m_app;
};

} // namespace tarsin::test
