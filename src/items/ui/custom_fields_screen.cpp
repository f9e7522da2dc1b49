#include "items/ui/custom_fields_screen.h"

#include "shared/providers/provider_container.h"
#include "items/item_custom_fields_repository.h"
#include "items/item_errors.h"
#include "items/item_providers.h"
#include "items/ui/items_ui_pieces.h"
#include "items/ui/named_list_editor.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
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
    , m_layout(new QVBoxLayout(this))
    , m_type(ItemCustomFieldsRepository::kText)
{
    setObjectName(QStringLiteral("customFieldsScreen"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_defs, &LiveValueBase::changed, this, &CustomFieldsScreen::rebuild);
    rebuild();
}

void CustomFieldsScreen::setError(const QString &error)
{
    m_error = error;
    if (m_errorLabel) {
        m_errorLabel->setText(error);
        m_errorLabel->setVisible(!error.isEmpty());
    }
}

void CustomFieldsScreen::rebuild()
{
    clearLayout(m_layout);
    m_field = nullptr;
    m_errorLabel = nullptr;
    m_add = nullptr;
    const std::vector<ItemCustomFieldDef> *defs =
        m_defs.state() == LiveValueBase::State::Value && m_defs.value() ? &*m_defs.value()
                                                                        : nullptr;

    if (defs && defs->size() >= 5) {
        m_layout->addWidget(makeMutedLabel(
            QStringLiteral("Maximum 5 custom fields reached. Delete one to add another."),
            TextSlot::BodyMedium, this, QStringLiteral("customFieldsMaximum")));
    } else {
        auto *bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("addCustomFieldBar"));
        auto *grid = new QGridLayout(bar);
        grid->setContentsMargins(0, 0, 0, 0);
        auto *nameColumn = new QVBoxLayout;
        nameColumn->addWidget(
            makeLabel(QStringLiteral("New field name"), TextSlot::LabelMedium, bar));
        m_field = new QLineEdit(m_name, bar);
        m_field->setObjectName(QStringLiteral("newFieldName"));
        m_field->setAccessibleName(QStringLiteral("New field name"));
        nameColumn->addWidget(m_field);
        m_errorLabel =
            makeLabel(QString(), TextSlot::BodySmall, bar, QStringLiteral("newFieldNameError"));
        m_errorLabel->setStyleSheet(QStringLiteral("color: ") +
                                    cssColor(appThemeOf(palette()).scheme.error));
        nameColumn->addWidget(m_errorLabel);
        auto *type = new QComboBox(bar);
        type->setObjectName(QStringLiteral("newFieldType"));
        type->setAccessibleName(QStringLiteral("Type"));
        type->addItem(QStringLiteral("Text"), ItemCustomFieldsRepository::kText);
        type->addItem(QStringLiteral("Number"), ItemCustomFieldsRepository::kNumber);
        type->setCurrentIndex(type->findData(m_type));
        m_add = makeButton(QStringLiteral("Add"), ButtonVariant::Filled, bar,
                           QStringLiteral("addField"));
        m_add->setAutoDefault(false);
        m_add->setEnabled(!m_busy);
        if (isCompactWindow(this)) {
            grid->addLayout(nameColumn, 0, 0, 1, 2);
            grid->addWidget(type, 1, 0);
            grid->addWidget(m_add, 1, 1);
        } else {
            type->setFixedWidth(100);
            grid->addLayout(nameColumn, 0, 0);
            grid->addWidget(type, 0, 1, Qt::AlignTop);
            grid->addWidget(m_add, 0, 2, Qt::AlignTop);
            grid->setColumnStretch(0, 1);
        }
        connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
            m_name = text;
            setError({});
        });
        connect(m_field, &QLineEdit::returnPressed, this, [this] { add(); });
        connect(type, &QComboBox::activated, this,
                [this, type](int index) { m_type = type->itemData(index).toString(); });
        connect(m_add, &QPushButton::clicked, this, [this] { add(); });
        m_layout->addWidget(bar);
        setError(m_error);
    }

    if (m_defs.isLoading()) {
        m_layout->addWidget(asyncLoadingView(this));
    } else if (m_defs.hasError()) {
        m_layout->addWidget(asyncErrorView(m_defs.errorText(), this));
    } else if (defs->empty()) {
        m_layout->addWidget(
            centredMutedText(QStringLiteral("No custom fields yet. Add one above to "
                                            "capture extra details on your items."),
                             this, QStringLiteral("noCustomFieldsYet")));
    } else {
        NamedRows rows(this);
        for (const ItemCustomFieldDef &def : *defs) {
            NamedRow row = rows.add(def.name);
            row.line->insertWidget(
                1, makeMutedLabel(def.fieldType == u"number" ? QStringLiteral("Number")
                                                             : QStringLiteral("Text"),
                                  TextSlot::BodySmall, row.row, QStringLiteral("fieldType")));
            row.line->insertWidget(
                row.line->count() - 2,
                makeMutedLabel(def.showOnInvoice ? QStringLiteral("Shows on invoice")
                                                 : QStringLiteral("Hidden on invoice"),
                               TextSlot::BodySmall, row.row, QStringLiteral("invoiceHint")));
            auto *toggle = new QToolButton(row.row);
            toggle->setObjectName(QStringLiteral("showOnInvoice"));
            toggle->setCheckable(true);
            toggle->setChecked(def.showOnInvoice);
            const AppTheme &theme = appThemeOf(palette());
            toggle->setIcon(appIcon(QStringLiteral("receipt"),
                                    def.showOnInvoice ? theme.scheme.primary : theme.scheme.outline,
                                    def.showOnInvoice));
            toggle->setToolTip(def.showOnInvoice ? QStringLiteral("Show on invoice (on)")
                                                 : QStringLiteral("Show on invoice (off)"));
            row.line->insertWidget(row.line->count() - 2, toggle);
            connect(toggle, &QToolButton::clicked, this, [this, def] { toggleShowOnInvoice(def); });
            connect(row.rename, &QToolButton::clicked, this, [this, def] { renameField(def); });
            connect(row.remove, &QToolButton::clicked, this, [this, def] { deleteField(def); });
        }
        m_layout->addWidget(rows.widget());
    }
    m_layout->addStretch();
}

QCoro::Task<> CustomFieldsScreen::add()
{
    const QString name = m_name.trimmed();
    if (name.isEmpty() || m_busy) {
        setError(name.isEmpty() ? QStringLiteral("Enter a name.") : QString());
        co_return;
    }
    QPointer<CustomFieldsScreen> self(this);
    m_busy = true;
    if (m_add)
        m_add->setEnabled(false);
    setError({});
    try {
        co_await m_container.read(itemCustomFieldsRepositoryProvider).addField(m_type, name);
        if (self) {
            m_name.clear();
            if (m_field)
                m_field->clear();
        }
    } catch (const ItemCustomFieldLimitException &error) {
        if (self)
            setError(error.message());
    } catch (const EmptyItemCustomFieldNameException &error) {
        if (self)
            setError(error.message());
    } catch (const std::exception &error) {
        if (self)
            showSnack(this, QStringLiteral("Could not add field: ") + failureMessage(error));
    }
    if (self) {
        m_busy = false;
        if (m_add)
            m_add->setEnabled(true);
    }
}

QCoro::Task<> CustomFieldsScreen::renameField(ItemCustomFieldDef field)
{
    NamePrompt prompt{QStringLiteral("Rename field"), QStringLiteral("Field name"), field.name,
                      QStringLiteral("Save")};
    std::function<QFuture<void>(const QString &)> change = [this,
                                                            id = field.id](const QString &name) {
        return m_container.read(itemCustomFieldsRepositoryProvider).renameField(id, name);
    };
    ShownAsIs refusals = shownAsIs<EmptyItemCustomFieldNameException>();
    co_await renameWithPrompt(this, std::move(prompt), std::move(change), std::move(refusals));
}

QCoro::Task<> CustomFieldsScreen::toggleShowOnInvoice(ItemCustomFieldDef field)
{
    ListChange change{
        [this, id = field.id, on = !field.showOnInvoice] {
            return m_container.read(itemCustomFieldsRepositoryProvider).setShowOnInvoice(id, on);
        },
        QStringLiteral("Could not update: "),
        {},
        {}};
    co_await runListChange(this, std::move(change));
}

QCoro::Task<> CustomFieldsScreen::deleteField(ItemCustomFieldDef field)
{
    DeletePrompt prompt = customFieldDeletePrompt(field.name);
    std::function<QFuture<void>()> change = [this, id = field.id] {
        return m_container.read(itemCustomFieldsRepositoryProvider).deleteField(id);
    };
    co_await deleteWithPrompt(this, std::move(prompt), std::move(change));
}

AppDialog *makeCustomFieldsDialog(ProviderContainer &container, QWidget *window)
{
    return makeManagerDialog(
        QStringLiteral("Custom fields"), window,
        [&container](AppDialog *dialog) { return new CustomFieldsScreen(container, dialog); });
}

QCoro::Task<> showCustomFieldsDialog(QWidget *parent, ProviderContainer &container)
{
    DialogBuilder build = [&container](QWidget *window) {
        return makeCustomFieldsDialog(container, window);
    };
    co_await showResponsiveDialog(parent, std::move(build));
}

} // namespace tarsin
