/*
 * Shows the custom field definitions as an editable list, either as a widget or inside a dialog.
 * The screen keeps references to the container and to the live list read from it, so both must
 * outlive the screen.
 */
#pragma once

#include "database/tables/item_tables.h"
#include "shared/ui/name_list_editor.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QComboBox;
class QLabel;

namespace tarsin {

class AppDialog;
class ProviderContainer;
template <class T> class LiveValue;

// The item custom fields: up to five, each text or number, each printed on invoices or not.
class CustomFieldsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomFieldsScreen)

public:
    explicit CustomFieldsScreen(ProviderContainer &container, QWidget *parent = nullptr);

    QCoro::Task<> add();
    QCoro::Task<> renameField(ItemCustomFieldDef field);
    QCoro::Task<> toggleShowOnInvoice(ItemCustomFieldDef field);
    QCoro::Task<> deleteField(ItemCustomFieldDef field);

private:
    void rebuild();
    void decorate(const ItemCustomFieldDef &def, const NameListEditor::RowWidgets &row);

    ProviderContainer &m_container;
    LiveValue<std::vector<ItemCustomFieldDef>> &m_defs;
    QLabel *m_maximum;
    // The data of its current entry is the type given to the next field added.
    QComboBox *m_type;
    // Holds the add row and the list; rebuild feeds it from m_defs.
    NameListEditor *m_editor;
};

AppDialog *makeCustomFieldsDialog(ProviderContainer &container, QWidget *window);
QCoro::Task<> showCustomFieldsDialog(QWidget *parent, ProviderContainer &container);

} // namespace tarsin
