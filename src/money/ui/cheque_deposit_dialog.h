#pragma once

#include "database/tables/money_tables.h"
#include "money/cheque_register_entry.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;

namespace tarsin {

// The body of "Clear cheque": which of the offered accounts receives the cheque's amount.
class ChequeDepositDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChequeDepositDialog)

public:
    ChequeDepositDialog(const ChequeRegisterEntry &entry, const std::vector<MoneyAccount> &accounts,
                        QWidget *parent = nullptr);

    std::optional<QString> chosenAccountUuid() const;

signals:
    void choiceChanged();

private:
    QComboBox *m_accounts;
};

// Completes with the chosen account's uuid, or nothing when cancelled.
QCoro::Task<std::optional<QString>> showChequeDepositDialog(QWidget *parent,
                                                            ChequeRegisterEntry entry,
                                                            std::vector<MoneyAccount> accounts);

} // namespace tarsin
