#pragma once

#include "money/cheque_register_entry.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
template <class T> class ProviderWatch;

// "/cheques": every cheque received or issued, open ones first, with the clear and bounce
// transitions. It follows the register live.
class ChequeRegisterScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChequeRegisterScreen)

public:
    explicit ChequeRegisterScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~ChequeRegisterScreen() override;

private:
    void render();
    void onChequeMenuSelected(const ChequeRegisterEntry &entry, const QString &value);
    QCoro::Task<> bounceChequeWithConfirm(ChequeRegisterEntry entry);
    QCoro::Task<> clearChequeWithDeposit(ChequeRegisterEntry entry);

    ProviderContainer &m_container;
    QVBoxLayout *m_content;
    ProviderWatch<std::vector<ChequeRegisterEntry>> *m_register = nullptr;
};

} // namespace tarsin
