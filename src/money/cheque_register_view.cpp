/*
 * Turns register entries into the order, counts, texts and menu choices of a cheque list, working
 * only from the values passed in. The status string steers most of it: isOpen divides the rows for
 * both the ordering and the Summary, and the same string picks the label, the menu and the
 * confirmation wording. A Summary starts at zero, takes one add call per row and is then read by
 * the two subtitle functions. Nothing here changes a cheque or a balance.
 */
#include "money/cheque_register_view.h"

#include "shared/money_format.h"

#include <algorithm>

namespace tarsin::chequeRegisterView {

bool isOpen(const ChequeRegisterEntry &entry)
{
    return entry.status == QLatin1StringView("open");
}

void openFirst(std::vector<ChequeRegisterEntry> &entries)
{
    // The partition must be the stable one: std::partition may shuffle the rows inside each part
    // and lose their date order.
    std::stable_partition(entries.begin(), entries.end(), isOpen);
}

void add(Summary &summary, const ChequeRegisterEntry &entry)
{
    if (isOpen(entry)) {
        ++summary.open;
        // Amounts are summed for open rows only. Open cheques of 500 and 300 with a cleared one of
        // 900 give open 2, openSum 800 and closed 1.
        summary.openSum += entry.amount;
    } else {
        ++summary.closed;
    }
}

QString openSubtitle(const Summary &summary)
{
    if (summary.open == 0)
        return QStringLiteral("No uncleared cheques");
    return QString::number(summary.open) + QStringLiteral(" pending \u00b7 ") +
           formatMoney(summary.openSum) + QStringLiteral(" not yet in any account");
}

QString closedSubtitle(const Summary &summary)
{
    if (summary.closed == 0)
        return QStringLiteral("No cleared or bounced cheques yet");
    return QString::number(summary.closed) + QStringLiteral(" cleared / bounced");
}

QString chequeTitle(const ChequeRegisterEntry &entry)
{
    // An empty number is treated like an absent one, so the title does not end in a bare "#".
    if (entry.chequeNumber && !entry.chequeNumber->isEmpty())
        return QStringLiteral("Cheque #") + *entry.chequeNumber;
    return QStringLiteral("Cheque");
}

QString depositedTo(const ChequeRegisterEntry &entry)
{
    // The account name can also be set on a cheque that has not cleared, so the status has to be
    // tested too; the name alone would present a pending cheque as deposited.
    if (entry.status != QLatin1StringView("cleared") || !entry.depositAccountName)
        return {};
    return *entry.depositAccountName;
}

QString statusLabel(const QString &status)
{
    if (status == QLatin1StringView("cleared"))
        return QStringLiteral("Cleared");
    if (status == QLatin1StringView("bounced"))
        return QStringLiteral("Bounced");
    return QStringLiteral("Open");
}

QList<std::pair<QString, QString>> menuItems(const QString &status)
{
    const std::pair<QString, QString> bounce{QStringLiteral("bounce"),
                                             QStringLiteral("Mark bounced")};
    if (status == QLatin1StringView("open"))
        return {{QStringLiteral("clear"), QStringLiteral("Mark cleared")}, bounce};
    if (status == QLatin1StringView("cleared"))
        return {bounce};
    return {};
}

QString bounceConfirmText(const ChequeRegisterEntry &entry)
{
    QString text = QStringLiteral("This restores ") + formatMoney(entry.amount) +
                   QStringLiteral(" to the invoice as outstanding");
    // Only a cleared cheque has reached an account balance, so an open one gets the sentence
    // without this clause.
    if (entry.status == QLatin1StringView("cleared"))
        text += QStringLiteral(" and removes it from the deposit account balance");
    return text + QStringLiteral(". The cheque stays in the register as bounced. This cannot be "
                                 "undone.");
}

std::optional<QString> initialDepositAccount(const ChequeRegisterEntry &entry,
                                             const std::vector<MoneyAccount> &accounts)
{
    // front() below needs at least one element, so an empty list is answered here with no choice.
    if (accounts.empty())
        return std::nullopt;
    for (const MoneyAccount &account : accounts) {
        if (entry.depositAccountUuid == account.uuid)
            return account.uuid;
    }
    return accounts.front().uuid;
}

QString depositDialogText(std::int64_t amount)
{
    return formatMoney(amount) +
           QStringLiteral(" will be added to the selected account when this cheque clears.");
}

QString bouncedText()
{
    return QStringLiteral("Cheque marked bounced");
}

QString clearedText(std::int64_t amount)
{
    return QStringLiteral("Cheque cleared \u00b7 ") + formatMoney(amount);
}

QString unchangedText()
{
    return QStringLiteral("This cheque was already cleared or bounced.");
}

} // namespace tarsin::chequeRegisterView
