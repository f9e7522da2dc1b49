#pragma once

#include "money/account_statement.h"
#include "money/money_account_balances.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
template <class T> class ProviderWatch;

// "/cash-bank": the cash in hand and bank totals and one tile per money account, with the
// transfer, add, adjust, edit and delete actions. It follows the balances live.
class CashBankScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CashBankScreen)

public:
    explicit CashBankScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~CashBankScreen() override;

    void onMoneyAccountMenuSelected(const AccountWithBalance &entry, const QString &value);

private:
    void render();
    std::vector<MoneyAccount> accounts() const;
    QCoro::Task<> transfer(std::optional<MoneyAccount> from);
    QCoro::Task<> addBank();
    QCoro::Task<> adjust(MoneyAccount account);
    QCoro::Task<> edit(MoneyAccount account);
    QCoro::Task<> deleteAccount(AccountWithBalance entry);

    ProviderContainer &m_container;
    QVBoxLayout *m_content;
    ProviderWatch<std::vector<AccountWithBalance>> *m_accounts = nullptr;
};

} // namespace tarsin
