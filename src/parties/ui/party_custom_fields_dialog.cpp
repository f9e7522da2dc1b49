/*
 * Shows the party field definitions in a name list editor and passes adds, renames and deletes to
 * the repository. A provider watch holds the current list, and its changed signal drives render(),
 * which refills the rows and swaps the add row for the limit notice once the list is full. The
 * write paths here leave the rows alone: what is shown comes from the watch. Renaming and deleting
 * are coroutines that build a prompt and a write callback, then hand both to a shared helper.
 */
#include "parties/ui/party_custom_fields_dialog.h"

#include "parties/party_custom_field_exceptions.h"
#include "parties/party_providers.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/list_changes.h"
#include "shared/ui/name_list_editor.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tarsin {

using namespace featureUi;

PartyCustomFieldsDialog::PartyCustomFieldsDialog(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("partyCustomFieldsDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_limit = makeMutedLabel(QStringLiteral("Maximum 5 custom fields reached. Delete one to add "
                                            "another."),
                             TextSlot::BodyMedium, this, QStringLiteral("customFieldsLimit"));
    m_limit->setWordWrap(true);
    layout->addWidget(m_limit);

    NameListEditor::Setup setup;
    setup.nameLabel = QStringLiteral("New field name");
    setup.emptyText = QStringLiteral("No custom fields yet. Add one above to capture extra "
                                     "details on your parties.");
    setup.nameBox = QStringLiteral("customFieldName");
    setup.nameError = QStringLiteral("customFieldNameError");
    setup.addButton = QStringLiteral("customFieldAdd");
    setup.emptyLabel = QStringLiteral("customFieldsEmpty");
    setup.rowName = QStringLiteral("customField_");
    setup.renameButton = QStringLiteral("renameField");
    setup.deleteButton = QStringLiteral("deleteField");
    // The add callback reads m_type and the row getter further down reads m_defs, and both are
    // assigned later in this constructor. Neither callback may therefore run until the constructor
    // has finished.
    m_editor = new NameListEditor(
        std::move(setup),
        {[this](const QString &name) {
             return QFuture<void>(m_container.read(partyCustomFieldsRepositoryProvider)
                                      .addField(m_type->currentData().toString(), name));
         },
         QStringLiteral("Could not add field: "),
         shownAsIs<PartyCustomFieldLimitException, EmptyPartyCustomFieldNameException>(),
         {}},
        this);
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("customFieldType"));
    m_type->setAccessibleName(QStringLiteral("Type"));
    m_type->setFixedWidth(100);
    // The label is for display and the second string is the stored type: choosing "Number" makes
    // currentData() give "number", which goes to addField() and is what render() compares with.
    m_type->addItem(QStringLiteral("Text"), QStringLiteral("text"));
    m_type->addItem(QStringLiteral("Number"), QStringLiteral("number"));
    m_editor->addChoice(m_type);
    layout->addWidget(m_editor);

    // decltype(auto) passes on a reference from value() as a reference, where plain auto would
    // copy the list.
    m_editor->onRowActions(
        this, [this]() -> decltype(auto) { return m_defs->value(); },
        [this](const auto &entry) { rename(entry); }, [this](const auto &entry) { remove(entry); });

    m_defs = new ProviderWatch<std::vector<PartyCustomFieldDef>>(m_container,
                                                                 livePartyFieldDefsProvider, this);
    // The first render() is called by hand, as the initial state must be drawn even if no change
    // is ever signalled.
    connect(m_defs, &ProviderWatchBase::changed, this, [this] { render(); });
    render();
}

PartyCustomFieldsDialog::~PartyCustomFieldsDialog() = default;

// Reports the editor's state alone; this class keeps no busy flag of its own.
bool PartyCustomFieldsDialog::isBusy() const
{
    return m_editor->isBusy();
}

void PartyCustomFieldsDialog::render()
{
    const auto &live = *m_defs;
    // Before the first load, or after a failed one, the count is 0 and the add row shows.
    const std::size_t count = live.value() && !live.hasError() ? live.value()->size() : 0;
    // With five definitions and a limit of five the notice shows and the add row goes; with four
    // it is the other way round. The number in the notice is fixed text, so it has to be changed
    // together with maxFields.
    const bool full = count >= PartyCustomFieldsRepository::maxFields;
    m_limit->setVisible(full);
    m_editor->setAddRowVisible(!full);
    // Any stored type other than "number" is labelled "Text".
    m_editor->showLive(live, [](const PartyCustomFieldDef &def) {
        return NameListEditor::Row{def.id, def.name,
                                   def.fieldType == QLatin1StringView("number")
                                       ? QStringLiteral("Number")
                                       : QStringLiteral("Text")};
    });
}

// Takes the definition by value, so the coroutine frame owns a copy that survives the list being
// reloaded while the prompt is open. The row action drops the returned task; a QCoro task starts
// at once and runs on without it.
QCoro::Task<> PartyCustomFieldsDialog::rename(PartyCustomFieldDef def)
{
    TextPrompt prompt{QStringLiteral("Rename field"), QStringLiteral("Field name"), def.name,
                      QStringLiteral("Save"), true};
    std::function<QFuture<void>(const QString &)> change = [this,
                                                            id = def.id](const QString &name) {
        return m_container.read(partyCustomFieldsRepositoryProvider).renameField(id, name);
    };
    co_await renameWithPrompt(this, std::move(prompt), std::move(change),
                              shownAsIs<EmptyPartyCustomFieldNameException>());
}

QCoro::Task<> PartyCustomFieldsDialog::remove(PartyCustomFieldDef def)
{
    ConfirmPrompt prompt{QStringLiteral("Delete \"") + def.name + QStringLiteral("\"?"),
                         QStringLiteral("Its stored values are kept but no longer shown. A field "
                                        "added later under the same name starts empty."),
                         QStringLiteral("Keep"), QStringLiteral("Delete")};
    // The write needs just the id, copied into the callback so that it does not depend on def.
    // Unlike adding and renaming, no exception type is singled out for its own message.
    std::function<QFuture<void>()> change = [this, id = def.id] {
        return m_container.read(partyCustomFieldsRepositoryProvider).deleteField(id);
    };
    co_await deleteWithPrompt(this, std::move(prompt), std::move(change));
}

// The container is held by reference across the wait, so it has to outlive the open dialog.
QCoro::Task<> showPartyCustomFieldsDialog(QWidget *parent, ProviderContainer &container)
{
    co_await showDoneDialog(
        parent, QStringLiteral("Custom fields"), QStringLiteral("customFieldsDone"),
        [&container](QWidget *dialog) { return new PartyCustomFieldsDialog(container, dialog); });
}

} // namespace tarsin
