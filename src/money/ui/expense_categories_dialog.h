#pragma once

#include "database/tables/money_tables.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <vector>

namespace tarsin {

class ExpenseRepository;
class NameListEditor;
class ProviderContainer;
template <class T> class ProviderWatch;

// "Manage categories" of one kind (expense or other income): add, rename and delete, with
// the list following the table live.
class ExpenseCategoriesDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpenseCategoriesDialog)

public:
    ExpenseCategoriesDialog(ProviderContainer &container, QString kind, QWidget *parent = nullptr);
    ~ExpenseCategoriesDialog() override;

    bool isSaving() const;

private:
    ExpenseRepository &repository() const;
    void render();
    QCoro::Task<> rename(ExpenseCategory category);
    QCoro::Task<> remove(ExpenseCategory category);

    ProviderContainer &m_container;
    QString m_kind;
    NameListEditor *m_editor;
    ProviderWatch<std::vector<ExpenseCategory>> *m_categories = nullptr;
};

QCoro::Task<> showExpenseCategoriesDialog(QWidget *parent, ProviderContainer &container,
                                          QString kind);

} // namespace tarsin
