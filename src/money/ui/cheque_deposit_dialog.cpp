/*
 * Asks which money account receives a cheque that is being cleared and hands the chosen uuid back
 * to the awaiting caller. The form widget fills a combo box whose item data is the account uuid,
 * and the dialog function wraps that form in an AppDialog with a confirm button that follows the
 * choice. Nothing is stored here; the caller acts on the returned uuid.
 */
#include "money/ui/cheque_deposit_dialog.h"

#include "money/cheque_register_view.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

ChequeDepositDialog::ChequeDepositDialog(const ChequeRegisterEntry &entry,
                                         const std::vector<MoneyAccount> &accounts, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chequeDepositDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *text = makeLabel(chequeRegisterView::depositDialogText(entry.amount),
                             TextSlot::BodyMedium, this, QStringLiteral("chequeDepositText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(12);
    layout->addWidget(makeLabel(QStringLiteral("Deposit to"), TextSlot::LabelLarge, this));
    m_accounts = new QComboBox(this);
    m_accounts->setObjectName(QStringLiteral("chequeDepositAccount"));
    m_accounts->setAccessibleName(QStringLiteral("Deposit to"));
    for (const MoneyAccount &account : accounts)
        m_accounts->addItem(account.displayName, account.uuid);
    const auto initial = chequeRegisterView::initialDepositAccount(entry, accounts);
    // findData gives -1 when the suggested uuid is not among the offered accounts, so the box then
    // starts with no choice, just as it does without a suggestion.
    m_accounts->setCurrentIndex(initial ? m_accounts->findData(*initial) : -1);
    layout->addWidget(m_accounts);
    // Connected after the initial index is set, so that first choice emits no choiceChanged; read
    // it through chosenAccountUuid().
    connect(m_accounts, &QComboBox::currentIndexChanged, this, &ChequeDepositDialog::choiceChanged);
}

std::optional<QString> ChequeDepositDialog::chosenAccountUuid() const
{
    if (m_accounts->currentIndex() < 0)
        return std::nullopt;
    return m_accounts->currentData().toString();
}

QCoro::Task<std::optional<QString>> showChequeDepositDialog(QWidget *parent,
                                                            ChequeRegisterEntry entry,
                                                            std::vector<MoneyAccount> accounts)
{
    // The lambda captures by reference: entry and accounts are by-value parameters kept in this
    // coroutine's frame, which lives on while the dialog is awaited.
    const auto answer = co_await showResponsiveDialog(parent, [&](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Clear cheque"), window);
        auto *body = new ChequeDepositDialog(entry, accounts, dialog);
        dialog->setContent(body);
        QPushButton *clear = addCancelConfirmActions(dialog, QStringLiteral("chequeDepositCancel"),
                                                     QStringLiteral("Clear cheque"),
                                                     QStringLiteral("chequeDepositConfirm"))
                                 .confirm;
        const auto update = [clear, body] {
            clear->setEnabled(body->chosenAccountUuid().has_value());
        };
        // Run once by hand, because the initial choice was made before any signal was connected to
        // the button.
        update();
        QObject::connect(body, &ChequeDepositDialog::choiceChanged, clear, update);
        QObject::connect(clear, &QPushButton::clicked, dialog, [dialog, body] {
            if (const auto uuid = body->chosenAccountUuid())
                dialog->finishWith(*uuid);
        });
        return dialog;
    });
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace tarsin
