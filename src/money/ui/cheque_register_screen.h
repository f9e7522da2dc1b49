#pragma once

#include "money/cheque_register_entry.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarsin {

class ListScreen;
class ProviderContainer;

// "/cheques": every cheque received or issued, open ones first, with the clear and bounce
// transitions. It follows the register live, through the shared list: rows are painted as
// they scroll, so a register of tens of thousands of cheques opens as fast as a short one.
class ChequeRegisterScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChequeRegisterScreen)

public:
    explicit ChequeRegisterScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~ChequeRegisterScreen() override;

    ListScreen *list() const { return m_list; }

private:
    QCoro::Task<> bounceChequeWithConfirm(ChequeRegisterEntry entry);
    QCoro::Task<> clearChequeWithDeposit(ChequeRegisterEntry entry);

    ProviderContainer &m_container;
    ListScreen *m_list;
};

} // namespace tarsin
