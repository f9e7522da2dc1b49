#pragma once

#include "yearend/fy_closure_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace tarsin {

class AppDialog;
class ProviderContainer;

// The steps of closing a year, in order.
enum class FyCloseStep { preview, confirm, running, done };

// The body of the close dialog: the figures that will be saved, the typed label that confirms,
// the close itself and what it saved. The dialog's actions follow the step.
class CloseFinancialYearDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseFinancialYearDialog)

public:
    CloseFinancialYearDialog(ProviderContainer &container, QString label, AppDialog *dialog);

    FyCloseStep step() const { return m_step; }

private:
    void setStep(FyCloseStep step);
    QWidget *buildPreview();
    QWidget *buildConfirm();
    QCoro::Task<> runClose();

    ProviderContainer &m_container;
    QString m_label;
    AppDialog *m_dialog;
    FyCloseStep m_step = FyCloseStep::preview;
    std::optional<FinancialYearCloseResult> m_result;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_donePage = nullptr;
    QLineEdit *m_confirmField = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_continue = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_done = nullptr;
};

// True after a completed close, false on Cancel or dismissal.
QCoro::Task<bool> showCloseFinancialYearDialog(QWidget *parent, ProviderContainer &container,
                                               QString label);

} // namespace tarsin
