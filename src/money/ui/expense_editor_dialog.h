#pragma once

#include "database/tables/money_tables.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace tarsin {

class ProviderContainer;

// What the editor is opened with: the entry to change (none to add one), the kind's live
// categories as the screen had them, and the row of the entry's category when that is no
// longer among them.
struct ExpenseEditorSetup
{
    std::optional<Expense> existing;
    std::vector<ExpenseCategory> categories;
    std::optional<ExpenseCategory> missingCategory;
    QString kind;
};

// Adds or changes one expense or other-income entry; an expense can claim input tax credit on
// its GST-inclusive amount. Gives the saved entry, or nothing when closed without saving.
QCoro::Task<std::optional<Expense>>
showExpenseEditorDialog(QWidget *context, ProviderContainer &container, ExpenseEditorSetup setup);

} // namespace tarsin
