#pragma once

#include "database/tables/item_tables.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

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
    void setError(const QString &error);

    ProviderContainer &m_container;
    LiveValue<std::vector<ItemCustomFieldDef>> &m_defs;
    QVBoxLayout *m_layout;
    QString m_name;
    QString m_type;
    QString m_error;
    bool m_busy = false;
    QLineEdit *m_field = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_add = nullptr;
};

AppDialog *makeCustomFieldsDialog(ProviderContainer &container, QWidget *window);
QCoro::Task<> showCustomFieldsDialog(QWidget *parent, ProviderContainer &container);

} // namespace tarsin
