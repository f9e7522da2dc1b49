/*
 * Builds the widget that lists the party groups and lets the user add, rename and delete them. A
 * name editor shows the rows and hands a row's rename or delete action back here, while a provider
 * watch supplies the groups. The handlers write through the repository and leave the rows alone:
 * the list is redrawn when the watch reports a change. Rename and delete are coroutines that wait
 * on prompts, so the widget can be destroyed while they are suspended.
 */
#include "parties/ui/party_groups_dialog.h"

#include "parties/party_group_exceptions.h"
#include "parties/party_group_prompts.h"
#include "parties/party_providers.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/list_changes.h"
#include "shared/ui/name_list_editor.h"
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
    NameListEditor::Setup setup;
    setup.nameLabel = QStringLiteral("New group");
    setup.emptyText = QStringLiteral("No groups yet. Add one above to group your parties.");
    setup.nameBox = QStringLiteral("groupName");
    setup.nameError = QStringLiteral("groupNameError");
    setup.addButton = QStringLiteral("groupAdd");
    setup.emptyLabel = QStringLiteral("groupsEmpty");
    setup.rowName = QStringLiteral("group_");
    setup.renameButton = QStringLiteral("renameGroup");
    setup.deleteButton = QStringLiteral("deleteGroup");
    // The editor runs the add itself through this callback; this class supplies the repository
    // call and the wording for failures.
    m_editor = new NameListEditor(
        std::move(setup),
        {[this](const QString &name) {
             return QFuture<void>(m_container.read(partyGroupRepositoryProvider).addGroup(name));
         },
         QStringLiteral("Could not add group: "),
         shownAsIs<DuplicatePartyGroupException>(),
         {}},
        this);
    layout->addWidget(m_editor);

    // The first callback reads m_groups when it is called, not here, so it must not run before the
    // watch is created below. decltype(auto) keeps a reference returned by value() a reference,
    // where plain auto would copy the vector.
    m_editor->onRowActions(
        this, [this]() -> decltype(auto) { return m_groups->value(); },
        [this](const auto &entry) { rename(entry); }, [this](const auto &entry) { remove(entry); });

    m_groups =
        new ProviderWatch<std::vector<PartyGroup>>(m_container, livePartyGroupsProvider, this);
    connect(m_groups, &ProviderWatchBase::changed, this, [this] { render(); });
    // The connection covers later changes; this call draws the state the watch already has.
    render();
}

PartyGroupsDialog::~PartyGroupsDialog() = default;

bool PartyGroupsDialog::isBusy() const
{
    return m_editor->isBusy();
}

void PartyGroupsDialog::render()
{
    m_editor->showLive(*m_groups, [](const PartyGroup &group) {
        return NameListEditor::Row{group.id, group.name, QString()};
    });
}

// The group is taken by value so that the coroutine holds its own copy. A reference into the
// watched list could dangle once the list is reloaded while the prompt is open.
QCoro::Task<> PartyGroupsDialog::rename(PartyGroup group)
{
    TextPrompt prompt{QStringLiteral("Rename group"), QStringLiteral("Group name"), group.name,
                      QStringLiteral("Save"), false};
    std::function<QFuture<void>(const QString &)> change = [this,
                                                            id = group.id](const QString &name) {
        return QFuture<void>(m_container.read(partyGroupRepositoryProvider).renameGroup(id, name));
    };
    co_await renameWithPrompt(
        this, std::move(prompt), std::move(change),
        shownAsIs<DuplicatePartyGroupException, EmptyPartyGroupNameException>());
}

// Counts the parties in the group first, because the confirmation text depends on that number, and
// deletes after the prompt. The count looks the group up by uuid, the deletion by id.
QCoro::Task<> PartyGroupsDialog::remove(PartyGroup group)
{
    QPointer<PartyGroupsDialog> self(this);
    const auto counted = co_await outcomeOf(
        m_container.read(partyGroupRepositoryProvider).countPartiesInGroup(group.uuid));
    // The dialog may have been closed during the count, so this check comes before any use of
    // this.
    if (!self)
        co_return;
    std::int64_t count = 0;
    try {
        // outcomeOf keeps a failed read as a stored error, and get() throws it here, after the
        // check that the dialog still exists.
        count = counted.get();
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not delete: "));
        co_return;
    }
    const DeletePrompt texts = partyGroupDeletePrompt(group.name, count);
    ConfirmPrompt prompt{texts.title, texts.text, QStringLiteral("Keep"), texts.confirmLabel};
    std::function<QFuture<void>()> change = [this, id = group.id] {
        return QFuture<void>(
            m_container.read(partyGroupRepositoryProvider).deleteGroupAndUnassign(id));
    };
    co_await deleteWithPrompt(this, std::move(prompt), std::move(change));
}

// The container is captured by reference and must outlive the dialog.
QCoro::Task<> showPartyGroupsDialog(QWidget *parent, ProviderContainer &container)
{
    co_await showDoneDialog(
        parent, QStringLiteral("Manage groups"), QStringLiteral("groupsDone"),
        [&container](QWidget *dialog) { return new PartyGroupsDialog(container, dialog); });
}

} // namespace tarsin
