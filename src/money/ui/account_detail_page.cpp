/*
 * Shows one money account: its balance with the statement, adjust and edit actions, and below them
 * the table of its transactions. Two provider watches drive it: a change in the accounts rebuilds
 * the whole page through render, a change in the entries goes to renderLedger alone. render ends
 * by calling renderLedger, because a new page starts with an empty ledger box. A null m_ledgerBox
 * means the page has no place for the ledger, and a null m_ledger that the table has to be built.
 */
#include "money/ui/account_detail_page.h"

#include "money/account_entry_text.h"
#include "money/money_providers.h"
#include "money/ui/money_account_dialogs.h"
#include "money/ui/money_ui_parts.h"
#include "router/router_provider.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/responsive.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// "+" for 0 or more, the minus sign for less, then the amount without its own sign.
QString signedAmount(std::int64_t amount)
{
    // The sign is taken off before formatting so that it shows once: -5000 becomes the minus sign
    // followed by formatMoney(5000). Zero gets the plus.
    return (amount >= 0 ? QStringLiteral("+ ") : QStringLiteral("\u2212 ")) +
           formatMoney(amount >= 0 ? amount : -amount);
}

QWidget *ledgerEmptyView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("accountLedgerEmpty"));
    auto *layout = new QVBoxLayout(view);
    auto *icon = new QLabel(view);
    icon->setPixmap(
        appIcon(QStringLiteral("receipt"), parent->palette().color(QPalette::Mid)).pixmap(40, 40));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(makeMutedLabel(QStringLiteral("No transactions yet."), TextSlot::BodyMedium,
                                     view, QStringLiteral("accountLedgerEmptyText")),
                      0, Qt::AlignHCenter);
    return view;
}

} // namespace

AccountDetailPage::AccountDetailPage(ProviderContainer &container, QString uuid,
                                     std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_uuid(std::move(uuid))
    , m_back(std::move(back))
{
    setObjectName(QStringLiteral("accountDetailPage"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_accounts = new ProviderWatch<std::vector<AccountWithBalance>>(
        m_container, accountsWithBalancesProvider, this);
    m_entries = new ProviderWatch<std::vector<AccountLedgerEntry>>(
        m_container, accountLedgerProvider(m_uuid), this);
    // Both watches exist before the first render, which reads m_accounts and, once the account is
    // found, m_entries through renderLedger.
    connect(m_accounts, &ProviderWatchBase::changed, this, [this] { render(); });
    connect(m_entries, &ProviderWatchBase::changed, this, [this] { renderLedger(); });
    // Called once by hand so that the page has content, if only the loading view, before any
    // change is signalled.
    render();
}

AccountDetailPage::~AccountDetailPage() = default;

void AccountDetailPage::render()
{
    if (m_page) {
        // Out of the tree at once (a button of it may be handling its click), deleted later.
        m_page->hide();
        m_page->setParent(nullptr);
        m_page->deleteLater();
    }
    m_page = new QWidget(this);
    // The old box and table belong to the page just discarded. Clearing both pointers here also
    // covers the early returns below: while the page shows loading, an error or "Account not
    // found.", entries that arrive find no box and are ignored.
    m_ledgerBox = nullptr;
    m_ledger = nullptr;
    m_outer->addWidget(m_page);
    const auto &live = *m_accounts;
    // An error comes before a value, so a failed load shows its message even if the watch still
    // holds earlier accounts.
    if (live.hasError() || !live.value()) {
        auto *layout = new QVBoxLayout(m_page);
        layout->addWidget(live.hasError() ? asyncErrorView(live.errorText(), m_page)
                                          : asyncLoadingView(m_page));
        return;
    }
    // Points into the watch's list, so it is good for this call only and must not be captured by a
    // button's handler.
    const AccountWithBalance *found = nullptr;
    for (const AccountWithBalance &entry : *live.value()) {
        if (entry.account.uuid == m_uuid)
            found = &entry;
    }
    const moneyUi::PageFrame frame = moneyUi::makePageFrame(m_page, m_back);
    if (!found) {
        frame.title->setText(QStringLiteral("Account"));
        frame.body->addStretch();
        frame.body->addWidget(makeMutedLabel(QStringLiteral("Account not found."),
                                             TextSlot::BodyLarge, m_page,
                                             QStringLiteral("accountNotFound")),
                              0, Qt::AlignHCenter);
        frame.body->addStretch();
        return;
    }
    // A copy, because the click handlers below keep the account after this call has ended, when
    // the list it came from may have been replaced. A change in the accounts renders again and so
    // gives the handlers a fresh copy.
    const MoneyAccount account = found->account;
    frame.title->setText(account.displayName);
    QPushButton *statement =
        moneyUi::makeBarAction(QStringLiteral("Statement"), QStringLiteral("document"), m_page,
                               QStringLiteral("accountStatementAction"));
    connect(statement, &QPushButton::clicked, this, [this] {
        m_container.read(routerProvider)
            .push(QStringLiteral("/cash-bank/") + m_uuid + QStringLiteral("/statement"));
    });
    QPushButton *adjustButton =
        moneyUi::makeBarAction(QStringLiteral("Adjust balance"), QStringLiteral("tune"), m_page,
                               QStringLiteral("accountAdjustAction"));
    connect(adjustButton, &QPushButton::clicked, this, [this, account] { adjust(account); });
    QPushButton *editButton = moneyUi::makeBarAction(QStringLiteral("Edit"), QStringLiteral("edit"),
                                                     m_page, QStringLiteral("accountEditAction"));
    connect(editButton, &QPushButton::clicked, this, [this, account] { edit(account); });
    frame.actions->addWidget(statement);
    frame.actions->addWidget(adjustButton);
    frame.actions->addWidget(editButton);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(pagePadding(this));
    body->setSpacing(12);
    frame.body->addLayout(body, 1);
    auto *card = new QFrame(m_page);
    card->setObjectName(QStringLiteral("accountBalanceCard"));
    card->setProperty("card", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 12, 16, 12);
    cardLayout->addWidget(
        makeMutedLabel(QStringLiteral("Current balance"), TextSlot::LabelLarge, card));
    cardLayout->addWidget(moneyUi::figuresLabel(formatMoney(found->balance), 30, 700, card,
                                                QStringLiteral("accountCurrentBalance")));
    body->addWidget(card);
    body->addWidget(makeLabel(QStringLiteral("Transactions"), TextSlot::TitleMedium, m_page));
    m_ledgerBox = new QVBoxLayout;
    body->addLayout(m_ledgerBox, 1);
    // The entries may have arrived before this page was built, and their change signal will not
    // come again for it, so the ledger is filled now.
    renderLedger();
}

// Moves the box between the loading or error view and the table. The table is built on the first
// entries and then kept, so a later change only replaces its rows instead of making a new widget.
void AccountDetailPage::renderLedger()
{
    if (!m_ledgerBox)
        return;
    const auto &live = *m_entries;
    if (live.hasError() || !live.value()) {
        // Clearing the box takes the table out with it, so the pointer is dropped first; the next
        // entries then build a new table rather than write to the old one.
        m_ledger = nullptr;
        clearLayout(m_ledgerBox);
        m_ledgerBox->addWidget(live.hasError() ? asyncErrorView(live.errorText(), m_page)
                                               : asyncLoadingView(m_page));
        return;
    }
    if (!m_ledger) {
        // Removes the loading or error view left by an earlier call, which would otherwise stay
        // above the table.
        clearLayout(m_ledgerBox);
        m_ledger = new DataTableView(m_page);
        m_ledger->setObjectName(QStringLiteral("accountLedger"));
        // Looked up here and captured by value below, since the colour function is kept by the
        // table and runs after these locals are gone.
        const QColor success = appStatusColorsOf(palette()).success;
        const QColor error = appThemeOf(palette()).scheme.error;
        DataTableConfig<AccountLedgerEntry> config;
        TableColumnSpec<AccountLedgerEntry> date;
        date.label = QStringLiteral("Date");
        date.cell = [](const AccountLedgerEntry &e) { return formatIstDate(e.date); };
        date.width = 110;
        TableColumnSpec<AccountLedgerEntry> particulars;
        particulars.label = QStringLiteral("Transaction");
        particulars.cell = [](const AccountLedgerEntry &e) {
            return accountEntryParticulars(e.kind, e.description);
        };
        particulars.flex = 3;
        TableColumnSpec<AccountLedgerEntry> amount;
        amount.label = QStringLiteral("Amount");
        amount.cell = [](const AccountLedgerEntry &e) { return signedAmount(e.amount); };
        amount.numeric = true;
        amount.figures = true;
        amount.weight = 700;
        // Splits at the same point as signedAmount, so zero has both the plus and the success
        // colour.
        amount.colour = [success, error](const AccountLedgerEntry &e) -> std::optional<QColor> {
            return e.amount >= 0 ? success : error;
        };
        config.columns = {date, particulars, amount};
        config.maxActions = 0;
        m_ledger->configure(std::move(config));
        m_ledger->setEmptyWidget(ledgerEmptyView(m_ledger));
        m_ledgerBox->addWidget(m_ledger, 1);
    }
    // Runs for a new and a kept table alike. An empty list is passed on too, which is the case the
    // empty view set above is for.
    m_ledger->setRows(*live.value());
}

// Takes the account by value so that the coroutine holds its own copy: while the dialog is
// awaited, a render may delete the button and the handler that started it. The page calls no
// refresh afterwards; new figures reach it through the watches.
QCoro::Task<> AccountDetailPage::adjust(MoneyAccount account)
{
    co_await showAdjustBalanceDialog(this, m_container, std::move(account));
}

// By value for the same reason as in adjust. A new name shows up in the title when the accounts
// watch signals and render runs.
QCoro::Task<> AccountDetailPage::edit(MoneyAccount account)
{
    co_await showMoneyAccountEditor(this, m_container, std::move(account));
}

} // namespace tarsin
