/*
 * Lists the cash and bank accounts as clickable tiles under two totals. A provider watch supplies
 * the accounts with their balances, and each change it reports makes render clear the page and
 * build it again. The buttons and tile menus start coroutines that open a dialog or delete an
 * account. These never touch the tiles themselves: what they change comes back through the watch.
 * Since a redraw can happen while a dialog is open, the actions work on copies of the account, not
 * on references into the watched list.
 */
#include "money/ui/cash_bank_screen.h"

#include "money/account_entry_text.h"
#include "money/money_providers.h"
#include "money/ui/money_account_dialogs.h"
#include "money/ui/money_ui_parts.h"
#include "router/router_provider.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/clickable_frame.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace tarsin {

using namespace featureUi;

namespace {

// An account's tile: a click anywhere but on its buttons opens the account.
ClickableFrame *clickableCard(std::function<void()> onClick, QWidget *parent)
{
    auto *card = new ClickableFrame(std::move(onClick), parent);
    card->setProperty("card", true);
    return card;
}

// Only the kind "cash" gets the payments icon. Any other value, an unknown one included, falls
// back to the bank icon.
QIcon accountIcon(const QString &kind, const QColor &colour)
{
    return appIcon(kind == QLatin1StringView("cash") ? QStringLiteral("payments")
                                                     : QStringLiteral("bank"),
                   colour);
}

QLabel *iconLabel(const QIcon &icon, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(icon.pixmap(24, 24));
    return label;
}

// The name serves twice: "cashInHand" names the card and "cashInHandAmount" the figure in it, so
// renaming one renames both.
QFrame *totalCard(const QString &label, const QString &icon, std::int64_t amount,
                  const QString &name, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("card", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    auto *top = new QHBoxLayout;
    top->addWidget(iconLabel(appIcon(icon, card->palette().color(QPalette::WindowText)), card));
    QLabel *text = makeMutedLabel(label, TextSlot::LabelLarge, card);
    text->setMinimumWidth(0);
    // With the Ignored policy the label's text width no longer counts as a minimum. In a narrow
    // window the label is cut short instead of pushing its card wider than the other.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(text, 1);
    layout->addLayout(top);
    layout->addWidget(
        moneyUi::figuresLabel(formatMoney(amount), 24, 700, card, name + QStringLiteral("Amount")));
    return card;
}

// The colours are written into the style sheet as text when the badge is made, taken from the
// parent's palette at that moment. A badge picks up other colours only when render makes a new
// one.
QLabel *defaultBadge(QWidget *parent)
{
    const ColorScheme &scheme = appThemeOf(parent->palette()).scheme;
    QLabel *badge = makeLabel(QStringLiteral("Default"), TextSlot::LabelSmall, parent,
                              QStringLiteral("defaultAccountBadge"));
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; "
                       "padding: 1px 8px; }")
            .arg(cssColor(scheme.secondaryContainer), cssColor(scheme.onSecondaryContainer)));
    return badge;
}

} // namespace

CashBankScreen::CashBankScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("cashBankScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    // m_content is the layout inside the scrolled page, not the screen's own outer layout. render
    // empties and refills it, while the scroll area around it stays.
    m_content = new QVBoxLayout(page);
    m_content->setContentsMargins(pagePadding(this));
    m_content->setSpacing(8);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    // The watch must exist before render, which dereferences m_accounts without a check. The first
    // render is called directly, so the page shows a loading view, an error or the accounts
    // without waiting for a change signal.
    m_accounts = new ProviderWatch<std::vector<AccountWithBalance>>(
        m_container, accountsWithBalancesProvider, this);
    connect(m_accounts, &ProviderWatchBase::changed, this, [this] { render(); });
    render();
}

CashBankScreen::~CashBankScreen() = default;

// Gives a copy of the accounts as they are now, without their balances. It is empty while nothing
// has loaded, so callers need no check of their own.
std::vector<MoneyAccount> CashBankScreen::accounts() const
{
    std::vector<MoneyAccount> list;
    if (const auto *value = m_accounts->value()) {
        for (const AccountWithBalance &entry : *value)
            list.push_back(entry.account);
    }
    return list;
}

// Throws away all widgets and builds them again from the watch's present state, so no widget made
// here may be kept in a member.
void CashBankScreen::render()
{
    clearLayout(m_content);
    QWidget *page = m_content->parentWidget();
    const auto &live = *m_accounts;
    // The error is tested before the value, so a failure takes over the whole page even if the
    // watch still has accounts. Past both tests live.value() is non-null and can be dereferenced.
    if (live.hasError()) {
        m_content->addWidget(asyncErrorView(live.errorText(), page));
        return;
    }
    if (!live.value()) {
        m_content->addWidget(asyncLoadingView(page));
        return;
    }
    // A reference into the watch's value, good for this call only. Handlers that run later must
    // capture copies of what they need.
    const std::vector<AccountWithBalance> &list = *live.value();
    const bool compact = isCompactWindow(this);
    const QColor ink = page->palette().color(QPalette::WindowText);

    auto *heading = new QHBoxLayout;
    heading->addWidget(makeLabel(QStringLiteral("Cash & Bank"), TextSlot::HeadlineMedium, page,
                                 QStringLiteral("cashBankTitle")));
    heading->addStretch();
    QPushButton *transferButton =
        makeButton(compact ? QString() : QStringLiteral("Transfer"), ButtonVariant::Outlined, page,
                   QStringLiteral("cashBankTransfer"));
    transferButton->setIcon(appIcon(QStringLiteral("repeat"), ink));
    transferButton->setToolTip(QStringLiteral("Transfer"));
    // A transfer needs two accounts. With none or one the button stays visible but disabled, and
    // the tile menu below leaves its Transfer entry out by the same test.
    transferButton->setEnabled(list.size() >= 2);
    connect(transferButton, &QPushButton::clicked, this, [this] { transfer(std::nullopt); });
    heading->addWidget(transferButton);
    QPushButton *add = makeButton(compact ? QString() : QStringLiteral("Add bank"),
                                  ButtonVariant::Filled, page, QStringLiteral("cashBankAddBank"));
    add->setIcon(appIcon(QStringLiteral("plus"), page->palette().color(QPalette::HighlightedText)));
    add->setToolTip(QStringLiteral("Add bank"));
    connect(add, &QPushButton::clicked, this, [this] { addBank(); });
    heading->addWidget(add);
    m_content->addLayout(heading);
    m_content->addSpacing(8);

    // Worked out from the same list as the tiles, so the totals and the balances beneath them come
    // from one reading.
    const CashBankTotals totals = cashBankTotalsOf(list);
    auto *totalsRow = new QHBoxLayout;
    totalsRow->setSpacing(12);
    totalsRow->addWidget(totalCard(QStringLiteral("Cash in hand"), QStringLiteral("payments"),
                                   totals.cash, QStringLiteral("cashInHand"), page),
                         1);
    totalsRow->addWidget(totalCard(QStringLiteral("Total bank balance"), QStringLiteral("bank"),
                                   totals.bank, QStringLiteral("totalBank"), page),
                         1);
    m_content->addLayout(totalsRow);
    m_content->addSpacing(8);

    for (const AccountWithBalance &entry : list) {
        const MoneyAccount &account = entry.account;
        // The uuid is copied into the handler because the click comes after render has returned,
        // when the list behind account may have been replaced. The route is built from the uuid,
        // while deletion uses the account's id.
        auto *tile = clickableCard(
            [this, uuid = account.uuid] {
                m_container.read(routerProvider).push(QStringLiteral("/cash-bank/") + uuid);
            },
            page);
        tile->setObjectName(QStringLiteral("moneyAccountTile_") + account.uuid);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(16, 12, 8, 12);
        row->addWidget(iconLabel(accountIcon(account.kind, ink), tile));
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        QLabel *name = makeLabel(account.displayName, TextSlot::TitleSmall, tile,
                                 QStringLiteral("accountName"));
        name->setMinimumWidth(0);
        nameRow->addWidget(name);
        if (account.isDefault)
            nameRow->addWidget(defaultBadge(tile));
        nameRow->addStretch();
        text->addLayout(nameRow);
        const QString subtitle = moneyAccountSubtitle(account, true);
        if (!subtitle.isEmpty())
            text->addWidget(makeMutedLabel(subtitle, TextSlot::BodySmall, tile,
                                           QStringLiteral("accountSubtitle")));
        row->addLayout(text, 1);
        row->addWidget(moneyUi::figuresLabel(formatMoney(entry.balance), 14, 700, tile,
                                             QStringLiteral("accountBalance")));
        auto *menuButton = new QToolButton(tile);
        menuButton->setObjectName(QStringLiteral("accountMenu"));
        menuButton->setToolTip(QStringLiteral("Actions"));
        menuButton->setIcon(appIcon(QStringLiteral("more"), ink));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        // setMenu doesn't take ownership, so the button is made the menu's parent. Clearing the
        // tile then removes the button, the menu and its actions together.
        auto *menu = new QMenu(menuButton);
        // The outer lambda may capture by reference as it is only called within this pass of the
        // loop. The inner one runs on a later click, so it holds its own copy of entry and of the
        // value string. That string is also the action's object name and must match a branch in
        // onMoneyAccountMenuSelected.
        const auto addItem = [&](const char *value, const char *label) {
            QAction *action = menu->addAction(QString::fromLatin1(label));
            action->setObjectName(QString::fromLatin1(value));
            connect(action, &QAction::triggered, this,
                    [this, entry, value = QString::fromLatin1(value)] {
                        onMoneyAccountMenuSelected(entry, value);
                    });
        };
        addItem("adjust", "Adjust balance");
        if (list.size() >= 2)
            addItem("transfer", "Transfer");
        addItem("edit", "Edit");
        // The default account gets no Delete entry. deleteAccount doesn't test for this itself, so
        // the rule rests on the menu.
        if (!account.isDefault)
            addItem("delete", "Delete");
        menuButton->setMenu(menu);
        row->addWidget(menuButton);
        m_content->addWidget(tile);
    }
    m_content->addStretch();
}

// Starts the coroutine that belongs to the menu value; a value without a branch does nothing. The
// returned task is dropped, which doesn't stop it: a QCoro task starts at once and runs on by
// itself. The accounts go by value, because entry belongs to the menu's handler, which a redraw
// can destroy while the dialog is still open.
void CashBankScreen::onMoneyAccountMenuSelected(const AccountWithBalance &entry,
                                                const QString &value)
{
    if (value == QLatin1StringView("adjust"))
        adjust(entry.account);
    else if (value == QLatin1StringView("transfer"))
        transfer(entry.account);
    else if (value == QLatin1StringView("edit"))
        edit(entry.account);
    else if (value == QLatin1StringView("delete"))
        deleteAccount(entry);
}

// The heading button passes nullopt and a tile's menu passes its own account. The list of accounts
// is the one at the moment of the call.
QCoro::Task<> CashBankScreen::transfer(std::optional<MoneyAccount> from)
{
    co_await showTransferMoneyDialog(this, m_container, accounts(), std::move(from));
}

// Opens the same editor as edit. The nullopt in place of an account is what makes it a new one.
QCoro::Task<> CashBankScreen::addBank()
{
    co_await showMoneyAccountEditor(this, m_container, std::nullopt);
}

QCoro::Task<> CashBankScreen::adjust(MoneyAccount account)
{
    co_await showAdjustBalanceDialog(this, m_container, std::move(account));
}

QCoro::Task<> CashBankScreen::edit(MoneyAccount account)
{
    co_await showMoneyAccountEditor(this, m_container, std::move(account));
}

// Asks first only if the account holds something. A balance of 0 goes straight to the deletion,
// while 500 or -500 brings up the question with the amount. The balance is the one in the tile
// when its menu was built.
QCoro::Task<> CashBankScreen::deleteAccount(AccountWithBalance entry)
{
    QPointer<CashBankScreen> self(this);
    if (entry.balance != 0) {
        const ConfirmPrompt question{
            QStringLiteral("Delete this account?"),
            entry.account.displayName + QStringLiteral(" still holds a balance of ") +
                formatMoney(entry.balance) +
                QStringLiteral(". Deleting it removes that from your cash/bank totals. Its past "
                               "transactions are kept."),
            QStringLiteral("Cancel"), QStringLiteral("Delete anyway")};
        const bool confirmed = co_await confirmPrompt(this, question);
        // The self check comes first: the screen may have been closed while the question was open,
        // and m_container below is read through it.
        if (!self || !confirmed)
            co_return;
    }
    // The outcome keeps a failure instead of throwing it here, so the screen can be checked before
    // anything is shown on it.
    const auto deleted = co_await outcomeOf(
        m_container.read(cashBankRepositoryProvider).deleteMoneyAccount(entry.account.id));
    if (!self)
        co_return;
    try {
        // get() throws the kept failure again, which makes it the current exception while
        // showFailureSnack runs; the call itself passes only the leading text. On success nothing
        // is shown, and the tile goes when the watch reports the change.
        deleted.get();
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not delete: "));
    }
}

} // namespace tarsin
