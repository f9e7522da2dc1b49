#pragma once

#include "database/tables/party_tables.h"
#include "shared/ui/provider_watch.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;

namespace tarsin {

class NameListEditor;
class ProviderContainer;

// The "Custom fields" dialog's body: adds, renames and deletes the party field definitions
// (at most five), writing each change at once and reloading the list after it.
class PartyCustomFieldsDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartyCustomFieldsDialog)

public:
    explicit PartyCustomFieldsDialog(ProviderContainer &container, QWidget *parent = nullptr);
    ~PartyCustomFieldsDialog() override;

    bool isBusy() const;

private:
    void render();
    QCoro::Task<> rename(PartyCustomFieldDef def);
    QCoro::Task<> remove(PartyCustomFieldDef def);

    ProviderContainer &m_container;
    QLabel *m_limit;
    NameListEditor *m_editor;
    QComboBox *m_type;
    ProviderWatch<std::vector<PartyCustomFieldDef>> *m_defs = nullptr;
};

// Opens the dialog in the AppDialog frame ("Done" closes it).
QCoro::Task<> showPartyCustomFieldsDialog(QWidget *parent, ProviderContainer &container);

} // namespace tarsin
