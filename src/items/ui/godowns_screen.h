#pragma once

#include "database/tables/item_tables.h"
#include "shared/ui/name_list_editor.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarsin {

class AppDialog;
class ProviderContainer;
template <class T> class ProviderWatch;

// The storage-locations manager: add, rename, make default and delete, over the one-time
// list of live locations, which it reads afresh after every change it makes.
class GodownsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GodownsScreen)

public:
    explicit GodownsScreen(ProviderContainer &container, QWidget *parent = nullptr);

    QCoro::Task<> add();
    QCoro::Task<> rename(Godown godown);
    QCoro::Task<> makeDefault(Godown godown);
    QCoro::Task<> remove(Godown godown);

private:
    void rebuildList();
    void decorate(const Godown &godown, const NameListEditor::RowWidgets &row);

    ProviderContainer &m_container;
    ProviderWatch<std::vector<Godown>> *m_godowns;
    NameListEditor *m_editor;
};

AppDialog *makeGodownsDialog(ProviderContainer &container, QWidget *window);
QCoro::Task<> showGodownsDialog(QWidget *parent, ProviderContainer &container);

} // namespace tarsin
