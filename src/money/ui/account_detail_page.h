#pragma once

#include "money/account_statement.h"
#include "money/money_account_balances.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tarsin {

class DataTableView;
class ProviderContainer;
template <class T> class ProviderWatch;
namespace moneyUi {
struct PageFrame;
}

// "/cash-bank/:uuid": one account's current balance and its movements, newest first, with
// the way to its statement, the adjust dialog and the editor. It follows the balances and the
// ledger live.
class AccountDetailPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountDetailPage)

public:
    AccountDetailPage(ProviderContainer &container, QString uuid, std::function<void()> back,
                      QWidget *parent = nullptr);
    ~AccountDetailPage() override;

private:
    void render();
    void renderLedger();
    QCoro::Task<> adjust(MoneyAccount account);
    QCoro::Task<> edit(MoneyAccount account);

    ProviderContainer &m_container;
    QString m_uuid;
    std::function<void()> m_back;
    QVBoxLayout *m_outer = nullptr;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_ledgerBox = nullptr;
    DataTableView *m_ledger = nullptr;
    ProviderWatch<std::vector<AccountWithBalance>> *m_accounts = nullptr;
    ProviderWatch<std::vector<AccountLedgerEntry>> *m_entries = nullptr;
};

} // namespace tarsin
