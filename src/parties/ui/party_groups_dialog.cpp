#include "parties/ui/party_groups_dialog.h"

#include "parties/party_group_exceptions.h"
#include "parties/party_group_prompts.h"
#include "parties/party_providers.h"
#include "shared/ui/dialog_helpers.h"
#include "parties/ui/name_list_panel.h"
#include "shared/ui/snack_bar.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QVBoxLayout>

namespace tarsin {

using namespace featureUi;

PartyGroupsDialog::PartyGroupsDialog(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("partyGroupsDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new NameListPanel(
        {QStringLiteral("New group"),
         QStringLiteral("No groups yet. Add one above to group your parties."),
         QStringLiteral("groupName"), QStringLiteral("groupNameError"), QStringLiteral("groupAdd"),
         QStringLiteral("groupsEmpty"), QStringLiteral("group_"), QStringLiteral("renameGroup"),
         QStringLiteral("deleteGroup")},
        this);
    layout->addWidget(m_editor);

    connect(m_editor, &NameListPanel::addRequested, this, [this] { add(); });
    connect(m_editor, &NameListPanel::renameRequested, this, [this](std::int64_t id) {
        if (const auto group = NameListPanel::entryById(m_groups->latest(), id))
            rename(*group);
    });
    connect(m_editor, &NameListPanel::deleteRequested, this, [this](std::int64_t id) {
        if (const auto group = NameListPanel::entryById(m_groups->latest(), id))
            remove(*group);
    });

    m_groups = std::make_unique<LiveBinding<std::vector<PartyGroup>>>(
        m_container, livePartyGroupsProvider, this, [this] { render(); });
    render();
}

PartyGroupsDialog::~PartyGroupsDialog() = default;

bool PartyGroupsDialog::isBusy() const
{
    return m_editor->isBusy();
}

void PartyGroupsDialog::render()
{
    m_editor->showLive(m_groups->live(), [](const PartyGroup &group) {
        return NameListPanel::Row{group.id, group.name, QString()};
    });
}

QCoro::Task<> PartyGroupsDialog::add()
{
    const std::optional<QString> name = m_editor->startAdd();
    if (!name)
        co_return;
    QPointer<PartyGroupsDialog> self(this);
    auto &repository = m_container.read(partyGroupRepositoryProvider);
    const auto added = co_await outcomeOf(repository.addGroup(*name));
    if (!self)
        co_return;
    try {
        added.get();
        m_editor->clearName();
    } catch (const DuplicatePartyGroupException &e) {
        m_editor->setError(e.message());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not add group: "));
    }
    m_editor->setBusy(false);
}

QCoro::Task<> PartyGroupsDialog::rename(PartyGroup group)
{
    QPointer<PartyGroupsDialog> self(this);
    const TextPrompt asked{QStringLiteral("Rename group"), QStringLiteral("Group name"), group.name,
                           QStringLiteral("Save"), false};
    const auto name = co_await textPrompt(this, asked);
    if (!self || !name)
        co_return;
    auto &repository = m_container.read(partyGroupRepositoryProvider);
    const auto renamed = co_await outcomeOf(repository.renameGroup(group.id, *name));
    if (!self)
        co_return;
    try {
        renamed.get();
    } catch (const DuplicatePartyGroupException &e) {
        showSnack(this, e.message());
    } catch (const EmptyPartyGroupNameException &e) {
        showSnack(this, e.message());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not rename: "));
    }
}

QCoro::Task<> PartyGroupsDialog::remove(PartyGroup group)
{
    QPointer<PartyGroupsDialog> self(this);
    auto &repository = m_container.read(partyGroupRepositoryProvider);
    const auto counted = co_await outcomeOf(repository.countPartiesInGroup(group.uuid));
    if (!self)
        co_return;
    std::int64_t count = 0;
    try {
        count = counted.get();
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not delete: "));
        co_return;
    }
    const PartyGroupDeletePrompt prompt = PartyGroupDeletePrompt::forGroup(group.name, count);
    const ConfirmPrompt question{prompt.title, prompt.message, QStringLiteral("Keep"),
                                 prompt.confirmLabel};
    const bool confirmed = co_await confirmPrompt(this, question);
    if (!self || !confirmed)
        co_return;
    const auto deleted = co_await outcomeOf(
        m_container.read(partyGroupRepositoryProvider).deleteGroupAndUnassign(group.id));
    if (!self)
        co_return;
    try {
        deleted.get();
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not delete: "));
    }
}

QCoro::Task<> showPartyGroupsDialog(QWidget *parent, ProviderContainer &container)
{
    co_await showDoneDialog(
        parent, QStringLiteral("Manage groups"), QStringLiteral("groupsDone"),
        [&container](QWidget *dialog) { return new PartyGroupsDialog(container, dialog); });
}

} // namespace tarsin
