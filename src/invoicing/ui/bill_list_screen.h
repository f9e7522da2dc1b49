#pragma once

#include "invoicing/bill_list.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarsin {

class ListScreen;
class ProviderContainer;

// "/invoices" (sales invoices and credit notes) and "/purchases" (purchase bills and debit
// notes): the live bills of one side, searched, filtered by payment status, with totals and
// the row actions (record payment, open or edit, delete).
class BillListScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BillListScreen)

public:
    BillListScreen(ProviderContainer &container, BillSide side, QWidget *parent = nullptr);

    ListScreen *list() const { return m_list; }

private:
    void push(const QString &location);
    QCoro::Task<> deleteFromList(BillListRow row);
    QCoro::Task<> recordPaymentFromList(BillListRow row);

    ProviderContainer &m_container;
    BillSide m_side;
    ListScreen *m_list;
};

} // namespace tarsin
