#pragma once

#include "database/tables/party_tables.h"
#include "shared/ui/provider_watch.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;

namespace tarsin {

class ProviderContainer;

// The parties list's "Group" filter: all groups or one; takes no space while no group exists.
class PartyGroupFilter final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartyGroupFilter)

public:
    using Changed = std::function<void(const std::optional<QString> &groupUuid)>;

    PartyGroupFilter(ProviderContainer &container, std::optional<QString> selectedGroupUuid,
                     Changed changed, QWidget *parent = nullptr);
    ~PartyGroupFilter() override;

    QComboBox *comboBox() const { return m_combo; }

private:
    void render();

    std::optional<QString> m_selected;
    Changed m_changed;
    QComboBox *m_combo;
    ProviderWatch<std::vector<PartyGroup>> *m_groups = nullptr;
};

} // namespace tarsin
