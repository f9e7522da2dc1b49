#pragma once

#include "database/tables/item_tables.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarsin {

class AppDialog;
class NameListEditor;
class ProviderContainer;
template <class T> class ProviderWatch;

// The category manager: add with the name rules shown under the field, rename and delete
// (items lose the category and stay), over the live category list.
class ManageCategoriesDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManageCategoriesDialog)

public:
    explicit ManageCategoriesDialog(ProviderContainer &container, QWidget *parent = nullptr);

    QCoro::Task<> add();
    QCoro::Task<> rename(ItemCategory category);
    QCoro::Task<> remove(ItemCategory category);

private:
    void rebuildList();

    ProviderContainer &m_container;
    ProviderWatch<std::vector<ItemCategory>> *m_categories;
    NameListEditor *m_editor;
};

// "Manage categories" with the one action "Done".
AppDialog *makeManageCategoriesDialog(ProviderContainer &container, QWidget *window);
QCoro::Task<> showManageCategoriesDialog(QWidget *parent, ProviderContainer &container);

} // namespace tarsin
