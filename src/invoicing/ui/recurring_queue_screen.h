#pragma once

#include "invoicing/recurring_repository.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <vector>

class QPushButton;
class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
template <class T> class ProviderWatch;

// "/recurring/queue", "Recurring Invoices Due": one card per due template, where each run is
// turned into an invoice or skipped, one by one or all in turn. The due list is read again
// after every action.
class RecurringQueueScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecurringQueueScreen)

public:
    explicit RecurringQueueScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~RecurringQueueScreen() override;

private:
    void render();
    void refreshDue();
    QCoro::Task<> createInvoice(RecurringDue due);
    QCoro::Task<> skip(RecurringDue due);
    QCoro::Task<> generateAll();

    ProviderContainer &m_container;
    ProviderWatch<std::vector<RecurringDue>> *m_due = nullptr;
    QVBoxLayout *m_body = nullptr;
    QPushButton *m_generateAll = nullptr;
    bool m_busy = false;
};

} // namespace tarsin
