#pragma once

#include "money/cheque_register_entry.h"

#include <QFrame>

class QLabel;
class QToolButton;

namespace tarsin {

class ProviderContainer;

// One cheque of the register: title with its status badge, date, party and invoice, where a
// cleared cheque went, the amount, and the menu of the transitions its status allows.
class ChequeTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChequeTile)

public:
    ChequeTile(ProviderContainer &container, const ChequeRegisterEntry &entry,
               QWidget *parent = nullptr);

    const ChequeRegisterEntry &entry() const { return m_entry; }
    // Null for a cheque with no transition left.
    QToolButton *menuButton() const { return m_menu; }

signals:
    // "clear" or "bounce"
    void menuSelected(const QString &value);

private:
    ChequeRegisterEntry m_entry;
    QToolButton *m_menu = nullptr;
};

} // namespace tarsin
