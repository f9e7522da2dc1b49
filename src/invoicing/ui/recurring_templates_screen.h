#pragma once

#include "database/tables/invoice_tables.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarsin {

class ListScreen;
class ProviderContainer;

// "/recurring": the live templates with their schedules; new, edit, pause or resume, delete,
// and the way to the due queue.
class RecurringTemplatesScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecurringTemplatesScreen)

public:
    explicit RecurringTemplatesScreen(ProviderContainer &container, QWidget *parent = nullptr);

    ListScreen *list() const { return m_list; }

private:
    void push(const QString &location);
    QCoro::Task<> setPaused(InvoiceTemplate templ, bool paused);
    QCoro::Task<> remove(InvoiceTemplate templ);

    ProviderContainer &m_container;
    ListScreen *m_list;
};

} // namespace tarsin
