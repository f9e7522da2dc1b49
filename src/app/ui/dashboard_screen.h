#pragma once

#include "app/dashboard_summary.h"
#include "database/tables/item_tables.h"
#include "database/tables/party_tables.h"
#include "money/money_providers.h"
#include "shared/ui/provider_watch.h"

#include <QWidget>

#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tarsin {

class AppRouter;
class DashboardSectionCard;
class KpiCard;
class KpiGrid;
struct RouteMatch;

// The home page: who the business is, eight figures of its trade, money, stock and expiry, the
// newest sales documents and the lowest-stocked items. Everything follows live queries, so a
// saved bill, payment or stock change shows without any action. Ctrl+N starts a new invoice.
class DashboardScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardScreen)

public:
    explicit DashboardScreen(ProviderContainer &container, QWidget *parent = nullptr);

    KpiCard *card(const QString &key) const;
    KpiGrid *grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void showError(const QString &text);
    void fillHeader(const CompanyProfileData &profile);
    void fillCards(const DashboardSummary &summary);
    void fillRecent(const DashboardSummary &summary);
    void fillLowStock(const DashboardSummary &summary);
    void placeSections();
    void newInvoice();

    AppRouter &m_router;
    ProviderWatch<std::optional<CompanyProfileData>> *m_profile;
    ProviderWatch<DashboardSummary> *m_summary;
    ProviderWatch<std::int64_t> *m_expenses;
    ProviderWatch<CashBankTotals> *m_cashBank;
    ProviderWatch<std::vector<ItemBatch>> *m_expiring;
    ProviderWatch<std::vector<ItemBatch>> *m_expired;
    QStackedWidget *m_states;
    QWidget *m_errorHolder;
    QLabel *m_name;
    QLabel *m_gstin;
    QPushButton *m_newInvoice;
    QWidget *m_page;
    KpiGrid *m_grid;
    std::vector<KpiCard *> m_cards;
    QBoxLayout *m_sections;
    DashboardSectionCard *m_recent;
    DashboardSectionCard *m_lowStock;
    // The two lists are made again only from a new summary or a new palette, not on every
    // figure that arrives: at start-up the figures come one by one.
    bool m_listsStale = true;
};

// The home page for "/home"; nothing for any other route.
QWidget *buildHomePage(const RouteMatch &match, ProviderContainer &container, QWidget *parent);

} // namespace tarsin
