#include "money/cheque_register_view.h"

#include "shared/ist_date.h"
#include "shared/money_format.h"

#include <QStringList>

namespace tarsin::chequeRegisterView {

namespace {

bool isOpen(const ChequeRegisterEntry &entry)
{
    return entry.status == QLatin1StringView("open");
}

} // namespace

Sections split(const std::vector<ChequeRegisterEntry> &entries)
{
    Sections sections;
    for (const ChequeRegisterEntry &entry : entries)
        (isOpen(entry) ? sections.open : sections.closed).push_back(entry);
    return sections;
}

QString openSubtitle(const std::vector<ChequeRegisterEntry> &open)
{
    if (open.empty())
        return QStringLiteral("No uncleared cheques");
    std::int64_t sum = 0;
    for (const ChequeRegisterEntry &entry : open)
        sum += entry.amount;
    return QString::number(open.size()) + QStringLiteral(" pending \u00b7 ") + formatMoney(sum) +
           QStringLiteral(" not yet in any account");
}

QString closedSubtitle(const std::vector<ChequeRegisterEntry> &closed)
{
    if (closed.empty())
        return QStringLiteral("No cleared or bounced cheques yet");
    return QString::number(closed.size()) + QStringLiteral(" cleared / bounced");
}

QString tileTitle(const ChequeRegisterEntry &entry)
{
    if (entry.chequeNumber && !entry.chequeNumber->isEmpty())
        return QStringLiteral("Cheque #") + *entry.chequeNumber;
    return QStringLiteral("Cheque");
}

QString tileSubtitle(const ChequeRegisterEntry &entry)
{
    QStringList parts{formatIstDate(entry.chequeDate)};
    for (const auto &part : {entry.partyName, entry.invoiceNumber}) {
        if (part && !part->isEmpty())
            parts << *part;
    }
    return parts.join(QStringLiteral("  \u00b7  "));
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
    if (entry.status == QLatin1StringView("cleared"))
        text += QStringLiteral(" and removes it from the deposit account balance");
    return text + QStringLiteral(". The cheque stays in the register as bounced. This cannot be "
                                 "undone.");
}

std::optional<QString> initialDepositAccount(const ChequeRegisterEntry &entry,
                                             const std::vector<MoneyAccount> &accounts)
{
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
