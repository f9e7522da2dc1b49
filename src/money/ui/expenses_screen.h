#pragma once

#include "database/tables/money_tables.h"
#include "money/expense_screen_view.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace tarsin {

class DataTableView;
class ExpenseRepository;
class ProviderContainer;
template <class T> class ProviderWatch;

// "/expenses" and "/other-income": one month of the kind's entries with the month's total by
// category, and the editor for new and tapped entries. Both lists are live.
class ExpensesScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpensesScreen)

public:
    ExpensesScreen(ProviderContainer &container, ExpenseKindConfig config,
                   QWidget *parent = nullptr);
    ~ExpensesScreen() override;

    const ShownMonth &shownMonth() const { return m_month; }

private:
    ExpenseRepository &repository() const;
    void watchMonth();
    void render();
    QWidget *toolbar(QWidget *page);
    QWidget *monthCard(const std::vector<Expense> &entries, QWidget *page);
    std::vector<ExpenseCategory> categories() const;
    QString categoryName(std::int64_t id) const;
    void showMonth(ShownMonth month);
    QCoro::Task<> newEntry();
    QCoro::Task<> editEntry(Expense entry);
    QCoro::Task<> deleteEntry(Expense entry);
    QCoro::Task<> manageCategories();

    ProviderContainer &m_container;
    ExpenseKindConfig m_config;
    ShownMonth m_month;
    QVBoxLayout *m_body;
    ProviderWatch<std::vector<ExpenseCategory>> *m_categories = nullptr;
    ProviderWatch<std::vector<Expense>> *m_entries = nullptr;
};

} // namespace tarsin
