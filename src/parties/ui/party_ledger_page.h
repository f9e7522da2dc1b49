#pragma once

#include "parties/party_ledger_data.h"
#include "parties/ui/party_screen_hooks.h"
#include "shared/date_range.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace tarsin {

class DataTableView;
class ProviderContainer;
class SegmentedControl;
class StatementTexts;

// "/parties/:id/ledger": one party's statement for a chosen period (This FY first), with its
// opening, rows, totals and closing, its unsettled advances, an on-account payment, a
// reminder and the statement as a CSV file. It reads once per period and after its own
// payments, never live: the period's rows narrow with their balances, their references a page
// at a time as they are scrolled to.
class PartyLedgerPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartyLedgerPage)

public:
    PartyLedgerPage(ProviderContainer &container, std::int64_t partyId, std::function<void()> back,
                    QWidget *parent = nullptr);

    const DateRange &period() const { return m_period; }
    const QList<DateRange> &presets() const { return m_presets; }
    void setPeriod(const DateRange &period);
    DataTableView *table() const { return m_table; }

private:
    QCoro::Task<> load();
    QCoro::Task<> pickCustomPeriod();
    QCoro::Task<> exportCsv();
    QCoro::Task<> recordOnAccount();
    QCoro::Task<> settle(PartyAdvance advance);
    QCoro::Task<> remind();
    void showMessage(const QString &text, const QString &objectName);
    void render();
    void renderHeader();
    void renderAdvances();
    void syncChips();

    ProviderContainer &m_container;
    std::int64_t m_partyId;
    QList<DateRange> m_presets;
    DateRange m_period;
    int m_loadSerial = 0;
    std::optional<PartyLedgerView> m_data;
    std::vector<PartyAdvance> m_advances;

    QStackedLayout *m_pages = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_header = nullptr;
    SegmentedControl *m_chips = nullptr;
    QWidget *m_advancesCard = nullptr;
    QVBoxLayout *m_advancesLayout = nullptr;
    QLabel *m_openingBalance = nullptr;
    DataTableView *m_table = nullptr;
    QPointer<StatementTexts> m_texts;
    QLabel *m_totalDebit = nullptr;
    QLabel *m_totalCredit = nullptr;
    QLabel *m_closingBalance = nullptr;
};

} // namespace tarsin
