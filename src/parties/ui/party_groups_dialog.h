#pragma once

#include "database/tables/party_tables.h"
#include "shared/ui/provider_watch.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace tarsin {

class NameListEditor;
class ProviderContainer;

// The "Manage groups" dialog's body: adds, renames and deletes party groups, reloading the
// group list after each change.
class PartyGroupsDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartyGroupsDialog)

public:
    explicit PartyGroupsDialog(ProviderContainer &container, QWidget *parent = nullptr);
    ~PartyGroupsDialog() override;

    bool isBusy() const;

private:
    void render();
    QCoro::Task<> rename(PartyGroup group);
    QCoro::Task<> remove(PartyGroup group);

    ProviderContainer &m_container;
    NameListEditor *m_editor;
    ProviderWatch<std::vector<PartyGroup>> *m_groups = nullptr;
};

// Opens the dialog in the AppDialog frame ("Done" closes it).
QCoro::Task<> showPartyGroupsDialog(QWidget *parent, ProviderContainer &container);

} // namespace tarsin
