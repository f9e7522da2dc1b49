#include "parties/ui/party_custom_fields_dialog.h"

#include "parties/party_custom_field_exceptions.h"
#include "parties/party_providers.h"
#include "shared/ui/dialog_helpers.h"
#include "parties/ui/name_list_panel.h"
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

    m_editor = new NameListPanel(
        {QStringLiteral("New field name"),
         QStringLiteral("No custom fields yet. Add one above to capture extra details on your "
                        "parties."),
         QStringLiteral("customFieldName"), QStringLiteral("customFieldNameError"),
         QStringLiteral("customFieldAdd"), QStringLiteral("customFieldsEmpty"),
         QStringLiteral("customField_"), QStringLiteral("renameField"),
         QStringLiteral("deleteField")},
        this);
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("customFieldType"));
    m_type->setAccessibleName(QStringLiteral("Type"));
    m_type->setFixedWidth(100);
    m_type->addItem(QStringLiteral("Text"), QStringLiteral("text"));
    m_type->addItem(QStringLiteral("Number"), QStringLiteral("number"));
    m_editor->addChoice(m_type);
    layout->addWidget(m_editor);

    connect(m_editor, &NameListPanel::addRequested, this, [this] { add(); });
    connect(m_editor, &NameListPanel::renameRequested, this, [this](std::int64_t id) {
        if (const auto def = NameListPanel::entryById(m_defs->latest(), id))
            rename(*def);
    });
    connect(m_editor, &NameListPanel::deleteRequested, this, [this](std::int64_t id) {
        if (const auto def = NameListPanel::entryById(m_defs->latest(), id))
            remove(*def);
    });

    m_defs = std::make_unique<LiveBinding<std::vector<PartyCustomFieldDef>>>(
        m_container, livePartyFieldDefsProvider, this, [this] { render(); });
    render();
}

PartyCustomFieldsDialog::~PartyCustomFieldsDialog() = default;

bool PartyCustomFieldsDialog::isBusy() const
{
    return m_editor->isBusy();
}

void PartyCustomFieldsDialog::render()
{
    const auto &live = m_defs->live();
    // Before the first load, or after a failed one, the count is 0 and the add row shows.
    const std::size_t count = live.value() && !live.hasError() ? live.value()->size() : 0;
    const bool full = count >= PartyCustomFieldsRepository::maxFields;
    m_limit->setVisible(full);
    m_editor->setAddRowVisible(!full);
    m_editor->showLive(live, [](const PartyCustomFieldDef &def) {
        return NameListPanel::Row{def.id, def.name,
                                  def.fieldType == QLatin1StringView("number")
                                      ? QStringLiteral("Number")
                                      : QStringLiteral("Text")};
    });
}

QCoro::Task<> PartyCustomFieldsDialog::add()
{
    const std::optional<QString> name = m_editor->startAdd();
    if (!name)
        co_return;
    QPointer<PartyCustomFieldsDialog> self(this);
    const QString type = m_type->currentData().toString();
    auto &repository = m_container.read(partyCustomFieldsRepositoryProvider);
    const auto added = co_await outcomeOf(repository.addField(type, *name));
    if (!self)
        co_return;
    try {
        added.get();
        m_editor->clearName();
        m_defs->reload();
    } catch (const PartyCustomFieldLimitException &e) {
        m_editor->setError(e.message());
    } catch (const EmptyPartyCustomFieldNameException &e) {
        m_editor->setError(e.message());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not add field: "));
    }
    m_editor->setBusy(false);
}

QCoro::Task<> PartyCustomFieldsDialog::rename(PartyCustomFieldDef def)
{
    QPointer<PartyCustomFieldsDialog> self(this);
    const TextPrompt asked{QStringLiteral("Rename field"), QStringLiteral("Field name"), def.name,
                           QStringLiteral("Save"), true};
    const auto name = co_await textPrompt(this, asked);
    if (!self || !name)
        co_return;
    auto &repository = m_container.read(partyCustomFieldsRepositoryProvider);
    const auto renamed = co_await outcomeOf(repository.renameField(def.id, *name));
    if (!self)
        co_return;
    try {
        renamed.get();
        m_defs->reload();
    } catch (const EmptyPartyCustomFieldNameException &e) {
        showSnack(this, e.message());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not rename: "));
    }
}

QCoro::Task<> PartyCustomFieldsDialog::remove(PartyCustomFieldDef def)
{
    QPointer<PartyCustomFieldsDialog> self(this);
    const ConfirmPrompt question{
        QStringLiteral("Delete \"") + def.name + QStringLiteral("\"?"),
        QStringLiteral("Its stored values are kept but no longer shown. A field added "
                       "later under the same name starts empty."),
        QStringLiteral("Keep"), QStringLiteral("Delete")};
    const bool confirmed = co_await confirmPrompt(this, question);
    if (!self || !confirmed)
        co_return;
    auto &repository = m_container.read(partyCustomFieldsRepositoryProvider);
    const auto deleted = co_await outcomeOf(repository.deleteField(def.id));
    if (!self)
        co_return;
    try {
        deleted.get();
        m_defs->reload();
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not delete: "));
    }
}

QCoro::Task<> showPartyCustomFieldsDialog(QWidget *parent, ProviderContainer &container)
{
    co_await showDoneDialog(
        parent, QStringLiteral("Custom fields"), QStringLiteral("customFieldsDone"),
        [&container](QWidget *dialog) { return new PartyCustomFieldsDialog(container, dialog); });
}

} // namespace tarsin
