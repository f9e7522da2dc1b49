/*
 * Lists the custom field definitions in a NameListEditor and lets the user add, rename, delete and
 * show or hide them on invoices. Changes are sent to the repository, and nothing here edits the
 * list itself: when m_defs reports a change, rebuild hands the new definitions to the editor,
 * whose decorator then adds the extra widgets to the rows. The two functions at the end wrap the
 * screen in a dialog.
 */
#include "items/ui/custom_fields_screen.h"

#include "items/item_custom_fields_repository.h"
#include "items/item_errors.h"
#include "items/item_providers.h"
#include "items/ui/item_prompts.h"
#include "items/ui/items_ui_pieces.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/list_changes.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

CustomFieldsScreen::CustomFieldsScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_defs(container.read(liveFieldDefsProvider))
{
    setObjectName(QStringLiteral("customFieldsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Its visibility is left to rebuild, which shows it in place of the add row.
    m_maximum = makeMutedLabel(
        QStringLiteral("Maximum 5 custom fields reached. Delete one to add another."),
        TextSlot::BodyMedium, this, QStringLiteral("customFieldsMaximum"));
    m_maximum->setWordWrap(true);
    layout->addWidget(m_maximum);

    NameListEditor::Setup setup =
        itemListSetup(QStringLiteral("New field name"), QStringLiteral("newFieldName"),
                      QStringLiteral("No custom fields yet. Add one above to capture extra "
                                     "details on your items."),
                      QStringLiteral("noCustomFieldsYet"));
    setup.addRowName = QStringLiteral("addCustomFieldBar");
    setup.addButton = QStringLiteral("addField");
    // Each entry shows a label and carries the repository's type constant as its data; the add
    // action passes on the data, so labels can be reworded without touching what is stored. The
    // box joins the add row through addChoice below.
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("newFieldType"));
    m_type->setAccessibleName(QStringLiteral("Type"));
    m_type->setFixedWidth(100);
    m_type->addItem(QStringLiteral("Text"), ItemCustomFieldsRepository::kText);
    m_type->addItem(QStringLiteral("Number"), ItemCustomFieldsRepository::kNumber);
    // The type is read when the user adds a field, not when the action is made, so it is the one
    // selected at that moment. The limit is handled here as well as in rebuild, because the
    // repository can still refuse an addition with its own exception.
    m_editor = new NameListEditor(
        std::move(setup),
        {[this](const QString &name) {
             return QFuture<void>(m_container.read(itemCustomFieldsRepositoryProvider)
                                      .addField(m_type->currentData().toString(), name));
         },
         QStringLiteral("Could not add field: "),
         shownAsIs<ItemCustomFieldLimitException, EmptyItemCustomFieldNameException>(),
         {}},
        this);
    m_editor->addChoice(m_type);
    layout->addWidget(m_editor, 1);

    // decltype(auto) hands on exactly what value() returns, including a reference, where a plain
    // lambda would return a copy. The row actions receive a definition from that list.
    m_editor->onRowActions(
        this, [this]() -> decltype(auto) { return m_defs.value(); },
        [this](const auto &entry) { renameField(entry); },
        [this](const auto &entry) { deleteField(entry); });
    // Set before the first rebuild, so that the first rows are decorated too. A row carries only
    // id and name, so its definition is looked up by id in the current list; if it is no longer
    // there, the row stays plain.
    m_editor->setDecorate(
        [this](const NameListEditor::Row &row, const NameListEditor::RowWidgets &names) {
            if (const auto def = NameListEditor::entryById(m_defs.value(), row.id))
                decorate(*def, names);
        });
    connect(&m_defs, &LiveValueBase::changed, this, &CustomFieldsScreen::rebuild);
    // The definitions may be loaded already, in which case no change signal would come to fill the
    // list.
    rebuild();
}

void CustomFieldsScreen::rebuild()
{
    // The value is read only once the state says there is one. While loading, full is false, so
    // the add row stays visible and the notice hidden.
    const bool loaded = m_defs.state() == LiveValueBase::State::Value && m_defs.value();
    // This 5 must agree with the number in the notice. At five fields the add row disappears;
    // deleting one leaves four and brings it back.
    const bool full = loaded && m_defs.value()->size() >= 5;
    m_maximum->setVisible(full);
    m_editor->setAddRowVisible(!full);
    m_editor->showLive(m_defs, [](const ItemCustomFieldDef &def) {
        return NameListEditor::Row{def.id, def.name, QString()};
    });
}

// Adds the type, the invoice hint and the toggle to a finished row. Index 1 counts from the front,
// while count() - 2 keeps the last two items at the end. A line of a, b, c becomes a, type, b, c,
// then a, type, hint, b, c, and finally a, type, hint, toggle, b, c. The order of the insertions
// therefore decides the order on screen.
void CustomFieldsScreen::decorate(const ItemCustomFieldDef &def,
                                  const NameListEditor::RowWidgets &row)
{
    // Anything other than "number" is labelled as text.
    row.line->insertWidget(1, makeMutedLabel(def.fieldType == u"number" ? QStringLiteral("Number")
                                                                        : QStringLiteral("Text"),
                                             TextSlot::BodySmall, row.row,
                                             QStringLiteral("fieldType")));
    row.line->insertWidget(row.line->count() - 2,
                           makeMutedLabel(def.showOnInvoice ? QStringLiteral("Shows on invoice")
                                                            : QStringLiteral("Hidden on invoice"),
                                          TextSlot::BodySmall, row.row,
                                          QStringLiteral("invoiceHint")));
    auto *toggle = new QToolButton(row.row);
    toggle->setObjectName(QStringLiteral("showOnInvoice"));
    toggle->setCheckable(true);
    // Checked state, icon, colour and tooltip all come from the same flag, so they agree until the
    // row is drawn again.
    toggle->setChecked(def.showOnInvoice);
    const AppTheme &theme = appThemeOf(palette());
    toggle->setIcon(appIcon(QStringLiteral("receipt"),
                            def.showOnInvoice ? theme.scheme.primary : theme.scheme.outline,
                            def.showOnInvoice));
    toggle->setToolTip(def.showOnInvoice ? QStringLiteral("Show on invoice (on)")
                                         : QStringLiteral("Show on invoice (off)"));
    row.line->insertWidget(row.line->count() - 2, toggle);
    // The definition is copied into the handler, because the list it came from may be replaced
    // before the click.
    connect(toggle, &QToolButton::clicked, this, [this, def] { toggleShowOnInvoice(def); });
}

// Takes the field by value: a coroutine keeps its parameters while suspended, whereas a reference
// into the live list could dangle once the list changes during the prompt. The same holds for the
// toggle and the deletion.
QCoro::Task<> CustomFieldsScreen::renameField(ItemCustomFieldDef field)
{
    featureUi::TextPrompt prompt{QStringLiteral("Rename field"), QStringLiteral("Field name"),
                                 field.name, QStringLiteral("Save"), false};
    // Only the id is kept for the write; the name comes from the prompt.
    std::function<QFuture<void>(const QString &)> change = [this,
                                                            id = field.id](const QString &name) {
        return m_container.read(itemCustomFieldsRepositoryProvider).renameField(id, name);
    };
    ShownAsIs refusals = shownAsIs<EmptyItemCustomFieldNameException>();
    co_await renameWithPrompt(this, std::move(prompt), std::move(change), std::move(refusals),
                              itemNamePromptNames());
}

QCoro::Task<> CustomFieldsScreen::toggleShowOnInvoice(ItemCustomFieldDef field)
{
    // Sends the wanted state and not a request to flip it, so a second click on a row that has not
    // been redrawn writes the same value again.
    ListChange change{
        [this, id = field.id, on = !field.showOnInvoice] {
            return m_container.read(itemCustomFieldsRepositoryProvider).setShowOnInvoice(id, on);
        },
        QStringLiteral("Could not update: "),
        {}};
    co_await runListChange(this, std::move(change));
}

QCoro::Task<> CustomFieldsScreen::deleteField(ItemCustomFieldDef field)
{
    featureUi::ConfirmPrompt prompt = itemDeleteQuestion(customFieldDeletePrompt(field.name));
    std::function<QFuture<void>()> change = [this, id = field.id] {
        return m_container.read(itemCustomFieldsRepositoryProvider).deleteField(id);
    };
    // Left empty: a deletion has no refusals to be shown in their own words.
    ShownAsIs refusals;
    co_await deleteWithPrompt(this, std::move(prompt), std::move(change), std::move(refusals),
                              itemDeletePromptNames());
}

AppDialog *makeCustomFieldsDialog(ProviderContainer &container, QWidget *window)
{
    // The dialog becomes the screen's parent, so Qt deletes the screen with it.
    return makeManagerDialog(
        QStringLiteral("Custom fields"), window,
        [&container](AppDialog *dialog) { return new CustomFieldsScreen(container, dialog); });
}

QCoro::Task<> showCustomFieldsDialog(QWidget *parent, ProviderContainer &container)
{
    // The container is held by reference and must outlive the dialog.
    DialogBuilder build = [&container](QWidget *window) {
        return makeCustomFieldsDialog(container, window);
    };
    co_await showResponsiveDialog(parent, std::move(build));
}

} // namespace tarsin
