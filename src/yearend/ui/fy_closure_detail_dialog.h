#pragma once

#include "database/tables/document_tables.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tarsin {

class AppDialog;
class ProviderContainer;

// The read-only summary of one closed or reopened year; a closed one can be reopened from
// here, behind the passcode when one is set, else behind typing the year's label.
class FyClosureDetailDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FyClosureDetailDialog)

public:
    FyClosureDetailDialog(ProviderContainer &container, FyClosure closure, AppDialog *dialog);

private:
    QCoro::Task<> reopen();
    void setBusy(bool busy);

    ProviderContainer &m_container;
    FyClosure m_closure;
    AppDialog *m_dialog;
    bool m_busy = false;
    QLabel *m_error = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_reopen = nullptr;
};

// True after a completed reopen, false on Close or dismissal.
QCoro::Task<bool> showFyClosureDetailDialog(QWidget *parent, ProviderContainer &container,
                                            FyClosure closure);

// Asks for the year's label typed out; true only when confirmed.
QCoro::Task<bool> showReopenFinancialYearDialog(QWidget *parent, QString label);

} // namespace tarsin
