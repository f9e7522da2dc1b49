#pragma once

#include "invoicing/bill_detail.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
template <class T> class ProviderWatch;

// "/invoices/:id" and "/purchases/:id": one bill read-only, its header, lines, tax summary and
// payments, with Print, Delete (also the Delete key), Record payment while something is due,
// and Edit for purchase bills. Every action first checks that the bill still exists: one
// deleted elsewhere meanwhile is said to be gone and nothing is written.
class BillDetailScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BillDetailScreen)

public:
    BillDetailScreen(ProviderContainer &container, BillSide side, std::int64_t id,
                     QWidget *parent = nullptr);
    ~BillDetailScreen() override;

private:
    void render();
    void renderBill(const BillDetail &detail);
    void reload();
    void back();
    QCoro::Task<bool> stillExists();
    QCoro::Task<> deleteBill();
    QCoro::Task<> recordPayment();
    QCoro::Task<> editBill();
    QCoro::Task<> print();

    ProviderContainer &m_container;
    BillSide m_side;
    std::int64_t m_id;
    ProviderWatch<std::optional<BillDetail>> *m_detail = nullptr;
    QLabel *m_titleLabel = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_print = nullptr;
    bool m_busy = false;
};

} // namespace tarsin
