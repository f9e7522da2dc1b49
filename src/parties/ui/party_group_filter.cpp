/*
 * Offers the party groups in a combo box and reports the chosen uuid, or nullopt for all groups,
 * through a callback. The provider watch triggers render(), which rebuilds the entries around
 * m_selected; that member holds the choice between rebuilds.
 */
#include "parties/ui/party_group_filter.h"

#include "parties/party_providers.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarsin {

PartyGroupFilter::PartyGroupFilter(ProviderContainer &container,
                                   std::optional<QString> selectedGroupUuid, Changed changed,
                                   QWidget *parent)
    : QWidget(parent)
    , m_selected(std::move(selectedGroupUuid))
    , m_changed(std::move(changed))
{
    setObjectName(QStringLiteral("partyGroupFilter"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("partyGroupFilterCombo"));
    m_combo->setAccessibleName(QStringLiteral("Group"));
    m_combo->setMinimumWidth(160);
    m_combo->setMaximumWidth(220);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    layout->addWidget(m_combo, 0, Qt::AlignLeft);
    // Only a user's choice gets here, so the callback is not called for the initial selection or
    // for a rebuild.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_combo->itemData(index);
        m_selected = value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
        m_changed(m_selected);
    });
    m_groups = new ProviderWatch<std::vector<PartyGroup>>(container, livePartyGroupsProvider, this);
    connect(m_groups, &ProviderWatchBase::changed, this, [this] { render(); });
    render();
}

PartyGroupFilter::~PartyGroupFilter() = default;

void PartyGroupFilter::render()
{
    const auto &groups = m_groups->value();
    const bool any = groups && !groups->empty();
    setVisible(any);
    // Clearing and refilling would otherwise send index changes to anyone connected through
    // comboBox().
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    m_combo->addItem(QStringLiteral("All groups"), QVariant());
    if (!any)
        return;
    // Index 0, "All groups", also stands in when the selected group is not in the list; m_selected
    // is kept, so the group is selected again if it returns. With groups A and B and B selected,
    // the count is 3 after adding B, which gives index 2.
    int current = 0;
    for (const PartyGroup &group : *groups) {
        m_combo->addItem(group.name, group.uuid);
        if (m_selected == group.uuid)
            current = m_combo->count() - 1;
    }
    m_combo->setCurrentIndex(current);
}

} // namespace tarsin
