#pragma once

#include "database/tables/money_tables.h"
#include "money/cheque_register_entry.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tarsin {

// What the cheque register screen shows, worked out without a widget.
namespace chequeRegisterView {

bool isOpen(const ChequeRegisterEntry &entry);
// Open cheques first, each part in the register's order (newest cheque date first).
void openFirst(std::vector<ChequeRegisterEntry> &entries);

// The open cheques' count and sum and the others' count, of the rows a screen shows.
struct Summary
{
    std::size_t open = 0;
    std::int64_t openSum = 0;
    std::size_t closed = 0;
};
void add(Summary &summary, const ChequeRegisterEntry &entry);
QString openSubtitle(const Summary &summary);
QString closedSubtitle(const Summary &summary);

QString chequeTitle(const ChequeRegisterEntry &entry);
// Where a cleared cheque went, while that account is live; empty otherwise.
QString depositedTo(const ChequeRegisterEntry &entry);
QString statusLabel(const QString &status);

// A cheque's transitions as (value, label) pairs: none for a bounced cheque.
QList<std::pair<QString, QString>> menuItems(const QString &status);

QString bounceConfirmText(const ChequeRegisterEntry &entry);
// The cheque's own account when it is among the offered ones, else the first of them.
std::optional<QString> initialDepositAccount(const ChequeRegisterEntry &entry,
                                             const std::vector<MoneyAccount> &accounts);
QString depositDialogText(std::int64_t amount);

QString bouncedText();
QString clearedText(std::int64_t amount);
// A transition that changed nothing: the cheque had moved on meanwhile.
QString unchangedText();

} // namespace chequeRegisterView
} // namespace tarsin
