#pragma once

#include "database/tables/party_tables.h"
#include "shared/ui/provider_watch.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;

namespace tarsin {

class ProviderContainer;

// The party editor's "Group (optional)" field: no group, one of the live groups, or a new
// group made on the spot. A uuid that names no live group shows as no group.
class PartyGroupPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartyGroupPicker)

public:
    using Changed = std::function<void(const std::optional<QString> &groupUuid)>;
    static inline const QString newGroupValue = QStringLiteral("__new_group__");

    PartyGroupPicker(ProviderContainer &container, std::optional<QString> selectedGroupUuid,
                     Changed changed, QWidget *parent = nullptr);
    ~PartyGroupPicker() override;

    void setSelectedGroupUuid(std::optional<QString> groupUuid);
    QComboBox *comboBox() const { return m_combo; }

private:
    void render();
    void picked(int index);
    QCoro::Task<> createGroup();

    ProviderContainer &m_container;
    std::optional<QString> m_selected;
    Changed m_changed;
    QComboBox *m_combo;
    ProviderWatch<std::vector<PartyGroup>> *m_groups = nullptr;
};

} // namespace tarsin
