#pragma once

#include "shared/ui/provider_watch.h"
#include "sync/cloud_sync_dialog_state.h"
#include "sync/sync_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <map>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tarsin {

class ProviderContainer;
class SyncActions;

// The body of the "Cloud sync" dialog: the explanation, sign-in by e-mailed code, enabling,
// turning off and re-linking. The view follows the sync state and the dialog's step; while an
// operation runs its buttons are disabled and Enter in a field does nothing.
class CloudSyncDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudSyncDialog)

public:
    CloudSyncDialog(ProviderContainer &container, QWidget *parent);

    const CloudSyncDialogState &dialogState() const { return m_dialogState; }
    // The view shown; none while the controller loads or after its build failed.
    std::optional<CloudSyncView> shownView() const;

    QCoro::Task<> onSendCodePressed();
    QCoro::Task<> onVerifyCodePressed();
    QCoro::Task<> onSignOutPressed();
    QCoro::Task<> onTurnOffSyncPressed();
    // A snack bar with the text for 4 seconds.
    void showSnackMessage(const QString &text);

private:
    QWidget *buildExplainer();
    QWidget *buildEmail();
    QWidget *buildCode();
    QWidget *buildSignedIn();
    QWidget *buildSettingUp();
    QWidget *buildEnabled();
    QWidget *buildRelinkRequired();
    QWidget *addView(CloudSyncView view, const QString &objectName);
    QLabel *addMessage(CloudSyncView view, QWidget *page);
    void setStep(CloudSyncStep step);
    void clearFields();
    bool isBusy() const;
    SyncState shownState() const;
    void render();

    ProviderContainer &m_container;
    ProviderWatch<SyncState> *m_state;
    CloudSyncDialogState m_dialogState;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    QWidget *m_error;
    QLabel *m_errorText;
    std::map<CloudSyncView, QWidget *> m_views;
    std::map<CloudSyncView, QLabel *> m_messages;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_continue = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_verify = nullptr;
    QPushButton *m_differentEmail = nullptr;
    QPushButton *m_enable = nullptr;
    QPushButton *m_signOut = nullptr;
    QPushButton *m_unlink = nullptr;
    QPushButton *m_relinkSignOut = nullptr;
    QLabel *m_codeSentTo = nullptr;
    QLabel *m_signedInAs = nullptr;
    QLabel *m_enabledAs = nullptr;
    QLabel *m_series = nullptr;
    QLabel *m_relinkText = nullptr;
};

// Opens the Cloud sync dialog from `from` (the settings card): initialises the backend client,
// rebuilds the sync account and controller from what is stored, then shows the dialog until it
// is closed. Nothing is shown when `from` is gone by then.
QCoro::Task<> openCloudSyncDialog(QWidget *from, ProviderContainer &container);

} // namespace tarsin
