/*
 * Lets the user put a party in a group, in none, or in a new one created on the spot. m_selected
 * holds the choice, render() rebuilds the combo from it whenever the watched list changes, and the
 * callback tells the owner about choices made here. The last entry is an action, not a value: it
 * starts createGroup(), which asks for a name, stores the group and selects it.
 */
#include "parties/ui/party_group_picker.h"

#include "parties/party_group_exceptions.h"
#include "parties/party_providers.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarsin {

using namespace featureUi;

PartyGroupPicker::PartyGroupPicker(ProviderContainer &container,
                                   std::optional<QString> selectedGroupUuid, Changed changed,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_selected(std::move(selectedGroupUuid))
    , m_changed(std::move(changed))
{
    setObjectName(QStringLiteral("partyGroupPicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(makeLabel(QStringLiteral("Group (optional)"), TextSlot::LabelLarge, this));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("partyGroupCombo"));
    m_combo->setAccessibleName(QStringLiteral("Group (optional)"));
    layout->addWidget(m_combo);
    connect(m_combo, &QComboBox::activated, this, &PartyGroupPicker::picked);
    m_groups =
        new ProviderWatch<std::vector<PartyGroup>>(m_container, livePartyGroupsProvider, this);
    connect(m_groups, &ProviderWatchBase::changed, this, [this] { render(); });
    render();
}

PartyGroupPicker::~PartyGroupPicker() = default;

// Changes the display only; the callback is not called, since the caller already knows the value.
void PartyGroupPicker::setSelectedGroupUuid(std::optional<QString> groupUuid)
{
    m_selected = std::move(groupUuid);
    render();
}

void PartyGroupPicker::render()
{
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    m_combo->addItem(QStringLiteral("\u2014 none \u2014"), QVariant());
    // Entry 0 is "none" and remains the choice if the list has not loaded or lacks the selected
    // group.
    int current = 0;
    if (const auto &groups = m_groups->value()) {
        for (const PartyGroup &group : *groups) {
            m_combo->addItem(group.name, group.uuid);
            if (m_selected == group.uuid)
                current = m_combo->count() - 1;
        }
    }
    // newGroupValue marks this entry for picked(), so it must differ from every group's uuid.
    m_combo->addItem(QStringLiteral("+ New group\u2026"), newGroupValue);
    m_combo->setCurrentIndex(current);
}

void PartyGroupPicker::picked(int index)
{
    const QVariant value = m_combo->itemData(index);
    if (value.toString() == newGroupValue) {
        render(); // the shown value stays what it was until a group exists
        createGroup();
        return;
    }
    m_selected = value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
    m_changed(m_selected);
}

// Cancelling or entering only spaces ends without a message. As the picker may be destroyed during
// either wait, self is tested after each one before members are used.
QCoro::Task<> PartyGroupPicker::createGroup()
{
    QPointer<PartyGroupPicker> self(this);
    const TextPrompt asked{QStringLiteral("New group"), QStringLiteral("Group name"), QString(),
                           QStringLiteral("Create"), false};
    const auto typed = co_await textPrompt(this, asked);
    if (!self || !typed || typed->trimmed().isEmpty())
        co_return;
    const auto added =
        co_await outcomeOf(m_container.read(partyGroupRepositoryProvider).addGroup(*typed));
    if (!self)
        co_return;
    try {
        const PartyGroup group = added.get();
        // There is no render() here: with m_selected set, the next rebuild whose list contains the
        // group selects it.
        m_selected = group.uuid;
        m_changed(m_selected);
    } catch (const DuplicatePartyGroupException &e) {
        // The name is taken: select that group when it is among the loaded ones.
        const QString wanted = typed->trimmed();
        // The search ignores case and outer spaces: typing " retail " selects an existing
        // "Retail". This path renders at once, since nothing was added that would change the list.
        // If the group is not among the loaded ones, the exception's message is shown instead.
        if (const auto &groups = m_groups->value()) {
            for (const PartyGroup &group : *groups) {
                if (group.name.compare(wanted, Qt::CaseInsensitive) == 0) {
                    m_selected = group.uuid;
                    render();
                    m_changed(m_selected);
                    co_return;
                }
            }
        }
        showSnack(this, e.message());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not add group: "));
    }
}

} // namespace tarsin
