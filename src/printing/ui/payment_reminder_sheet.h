#pragma once

#include "database/tables/party_tables.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tarsin {

class AppDialog;
class ProviderContainer;
class ProviderWatchBase;

// The reminder for one party: the template filled with its balance and oldest due date,
// sent by WhatsApp or SMS or copied; the template is edited from here.
class PaymentReminderSheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentReminderSheet)

public:
    PaymentReminderSheet(ProviderContainer &container, Party party, AppDialog *sheet,
                         QWidget *host);

    // The message as it stands, empty while loading.
    const QString &message() const { return m_message; }

private:
    void render();
    void closeWith(const std::optional<QString> &snack);
    QCoro::Task<> editTemplate();

    ProviderContainer &m_container;
    Party m_party;
    QPointer<AppDialog> m_sheet;
    QPointer<QWidget> m_host;
    QVBoxLayout *m_layout;
    ProviderWatchBase *m_template;
    ProviderWatchBase *m_company;
    ProviderWatchBase *m_balance;
    ProviderWatchBase *m_oldest;
    QString m_message;
    QString m_templateText;
};

// Shows the sheet over `parent`'s window; completes when it is closed. Snack bars of its
// actions show on `parent`.
QCoro::Task<> showPaymentReminderSheet(QWidget *parent, ProviderContainer &container, Party party);

// The template editor: placeholders help, the text, "Reset to Default", "Cancel" and "Save".
// A save waits for the file; a failed write keeps the editor open with the text and says why.
QCoro::Task<> showReminderTemplateEditor(QWidget *parent, ProviderContainer &container,
                                         QString text);

} // namespace tarsin
