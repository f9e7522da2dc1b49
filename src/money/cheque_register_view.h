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

struct Sections
{
    std::vector<ChequeRegisterEntry> open;   // status "open"
    std::vector<ChequeRegisterEntry> closed; // every other status
};
// Each section keeps the register's order.
Sections split(const std::vector<ChequeRegisterEntry> &entries);

QString openSubtitle(const std::vector<ChequeRegisterEntry> &open);
QString closedSubtitle(const std::vector<ChequeRegisterEntry> &closed);
QString tileTitle(const ChequeRegisterEntry &entry);
QString tileSubtitle(const ChequeRegisterEntry &entry);
QString statusLabel(const QString &status);

// The menu of a tile as (value, label) pairs: none for a bounced cheque.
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
