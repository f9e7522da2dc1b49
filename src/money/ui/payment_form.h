#pragma once

#include "database/tables/invoice_tables.h"
#include "database/tables/money_tables.h"
#include "database/tables/party_tables.h"
#include "shared/ui/dialog_actions.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarsin {

class AppDialog;
class ProviderContainer;
class SegmentedControl;

// The body of both payment dialogs: against one invoice (direction fixed, outstanding strip
// and remaining line) or on account for a party (direction chosen). It records through the
// payment repository and closes its dialog with true once something was recorded; the
// recorded payment or the refreshed invoice is left in the result it was given.
class PaymentForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentForm)

public:
    struct Results
    {
        std::optional<Invoice> invoice;
        std::optional<Payment> payment;
    };

    // Against an invoice.
    PaymentForm(ProviderContainer &container, Invoice invoice, QString direction,
                std::shared_ptr<Results> results, AppDialog *dialog);
    // On account.
    PaymentForm(ProviderContainer &container, Party party, QString direction,
                std::shared_ptr<Results> results, AppDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PaymentForm(ProviderContainer &container, std::optional<Invoice> invoice,
                std::optional<Party> party, QString direction, std::shared_ptr<Results> results,
                AppDialog *dialog);

    bool isForInvoice() const { return m_invoice.has_value(); }
    std::int64_t outstanding() const;
    QString method() const;
    void build();
    void relabelAccount();
    void refresh();
    QCoro::Task<> loadAccounts();
    QCoro::Task<> preselect();
    QCoro::Task<> pickDate(bool cheque);
    QCoro::Task<> save();

    ProviderContainer &m_container;
    std::optional<Invoice> m_invoice;
    std::optional<Party> m_party;
    QString m_direction;
    std::shared_ptr<Results> m_results;
    AppDialog *m_dialog;
    CancelConfirmActions m_record;
    std::vector<MoneyAccount> m_accounts;
    std::int64_t m_date = 0;
    std::optional<std::int64_t> m_chequeDate;
    bool m_busy = false;
    bool m_pickedByHand = false;

    SegmentedControl *m_directionChoice = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_remaining = nullptr;
    QLabel *m_amountError = nullptr;
    QComboBox *m_method = nullptr;
    QPushButton *m_dateButton = nullptr;
    QWidget *m_accountBox = nullptr;
    QLabel *m_accountLabel = nullptr;
    QComboBox *m_account = nullptr;
    QLabel *m_chequeNote = nullptr;
    QWidget *m_chequeBox = nullptr;
    QLineEdit *m_chequeNumber = nullptr;
    QPushButton *m_chequeDateButton = nullptr;
    QLineEdit *m_reference = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};

} // namespace tarsin
