/*
 * Shows the cheque register as a searchable, sortable table and carries out the two transitions a
 * cheque can make, bounced or cleared. The constructor describes columns, row actions, filter,
 * totals and empty texts in one setup object and hands it to the shared list together with the
 * register's provider. A row action starts a coroutine that asks the user, writes through the
 * payment repository and reports the result in a snack bar. The coroutines do not touch the list
 * themselves, since it follows the provider.
 */
#include "money/ui/cheque_register_screen.h"

#include "money/cheque_register_view.h"
#include "money/money_providers.h"
#include "money/ui/cheque_deposit_dialog.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/list_screen.h"
#include "shared/ui/snack_bar.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QVBoxLayout>

#include <array>

namespace tarsin {

using namespace featureUi;

namespace {

// A status other than cleared or bounced gets the neutral tone, so a new status code needs a
// branch here only if it should stand out.
CellTone statusToneChequeRegisterScreen(const ChequeRegisterEntry &entry)
{
    if (entry.status == QLatin1StringView("cleared"))
        return CellTone::Success;
    if (entry.status == QLatin1StringView("bounced"))
        return CellTone::Error;
    return CellTone::Neutral;
}

// Lower-cased so that sorting ignores case; a missing text sorts as an empty string.
SortKey textKey(const std::optional<QString> &text)
{
    return SortKey(text.value_or(QString()).toLower());
}

// A missing text matches no query. inChip and the search test in the setup are both applied to
// each row, so this stays a plain substring test.
bool contains(const std::optional<QString> &text, const QString &query)
{
    return text && text->contains(query, Qt::CaseInsensitive);
}

// Open, Closed: the register's two parts.
bool inChip(const ChequeRegisterEntry &entry, int chip)
{
    // Chip 0 lets every cheque through. Otherwise the two sides must agree: for an open cheque,
    // chip 1 gives true == true and shows it, while chip 2 gives false == true and hides it. The
    // numbers are positions in setup.filters, so the order there must not change alone.
    return chip == 0 || (chip == 1) == chequeRegisterView::isOpen(entry);
}

} // namespace

ChequeRegisterScreen::ChequeRegisterScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_list(new ListScreen(this))
{
    setObjectName(QStringLiteral("chequeRegisterScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // The colours are read from the palette once, at construction. The lambdas below keep copies
    // of a colour or of finished icons, not this reference.
    const ColorScheme &scheme = appThemeOf(palette()).scheme;

    ListScreenSetup<ChequeRegisterEntry> setup;
    setup.title = QStringLiteral("Cheques");
    setup.searchHint = QStringLiteral("Search No., party or invoice\u2026");
    setup.filters = {QStringLiteral("All"), QStringLiteral("Open"), QStringLiteral("Closed")};

    TableColumnSpec<ChequeRegisterEntry> title;
    title.label = QStringLiteral("Cheque");
    title.cell = [](const ChequeRegisterEntry &e) { return chequeRegisterView::chequeTitle(e); };
    title.sortKey = [](const ChequeRegisterEntry &e) { return textKey(e.chequeNumber); };
    title.weight = 600;
    title.flex = 2;
    TableColumnSpec<ChequeRegisterEntry> status;
    status.label = QStringLiteral("Status");
    status.cell = [](const ChequeRegisterEntry &e) {
        return chequeRegisterView::statusLabel(e.status);
    };
    // Sorts by the stored status code, not by the label shown in the cell.
    status.sortKey = [](const ChequeRegisterEntry &e) { return SortKey(e.status); };
    status.tone = statusToneChequeRegisterScreen;
    status.width = 110;
    TableColumnSpec<ChequeRegisterEntry> date;
    date.label = QStringLiteral("Date");
    date.cell = [](const ChequeRegisterEntry &e) { return formatIstDate(e.chequeDate); };
    // Sorts by the stored date value, so the order does not depend on how formatIstDate writes a
    // day.
    date.sortKey = [](const ChequeRegisterEntry &e) { return SortKey(e.chequeDate); };
    date.width = 110;
    TableColumnSpec<ChequeRegisterEntry> party;
    party.label = QStringLiteral("Party");
    party.cell = [](const ChequeRegisterEntry &e) { return e.partyName.value_or(QString()); };
    party.sortKey = [](const ChequeRegisterEntry &e) { return textKey(e.partyName); };
    party.flex = 3;
    TableColumnSpec<ChequeRegisterEntry> invoice;
    invoice.label = QStringLiteral("Invoice");
    invoice.cell = [](const ChequeRegisterEntry &e) { return e.invoiceNumber.value_or(QString()); };
    invoice.sortKey = [](const ChequeRegisterEntry &e) { return textKey(e.invoiceNumber); };
    invoice.colour = [muted = scheme.onSurfaceVariant](const ChequeRegisterEntry &) {
        return std::optional<QColor>(muted);
    };
    // A number shows whole; the free texts narrow instead.
    invoice.width = 96;
    invoice.figures = true;
    invoice.dropOrder = 2;
    // The one column without a sort key. It borrows the invoice column's colour function, so
    // invoice has to be filled in first.
    TableColumnSpec<ChequeRegisterEntry> deposit;
    deposit.label = QStringLiteral("Deposited to");
    deposit.cell = [](const ChequeRegisterEntry &e) { return chequeRegisterView::depositedTo(e); };
    deposit.colour = invoice.colour;
    deposit.flex = 2;
    deposit.dropOrder = 1;
    TableColumnSpec<ChequeRegisterEntry> amount;
    amount.label = QStringLiteral("Amount");
    amount.cell = [](const ChequeRegisterEntry &e) { return formatMoney(e.amount); };
    amount.sortKey = [](const ChequeRegisterEntry &e) { return SortKey(e.amount); };
    amount.numeric = true;
    amount.figures = true;
    amount.weight = 700;
    amount.width = 130;
    setup.table.columns = {title, status, date, party, invoice, deposit, amount};

    // The two icons are made once and captured, rather than built again for each row that asks for
    // its actions.
    setup.table.rowActions = [this, icons = std::array<QIcon, 2>{
                                        appIcon(QStringLiteral("checkCircle"), scheme.onSurface),
                                        appIcon(QStringLiteral("error"),
                                                scheme.error)}](const ChequeRegisterEntry &entry) {
        QList<RowAction> actions;
        // The status decides which actions a row offers, through menuItems. Each handler takes its
        // own copy of the entry, so it works on the cheque as it was when the actions were built.
        for (const auto &[value, label] : chequeRegisterView::menuItems(entry.status)) {
            // Any value other than "clear" is handled as a bounce, so a third transition in
            // menuItems needs its own branch here.
            if (value == QLatin1StringView("clear"))
                actions.append({icons[0], label, [this, entry] { clearChequeWithDeposit(entry); }});
            else
                actions.append(
                    {icons[1], label, [this, entry] { bounceChequeWithConfirm(entry); }, true});
        }
        return actions;
    };
    setup.table.maxActions = 2;
    setup.table.actionsWidth = 96;
    setup.matches = [](const ChequeRegisterEntry &entry, int filter, const QString &query) {
        // The chip is tested before the text, so a query searches only within the chosen part. The
        // text may match the number, the party or the invoice; an empty query accepts every row of
        // the chip.
        if (!inChip(entry, filter))
            return false;
        return query.isEmpty() || contains(entry.chequeNumber, query) ||
               contains(entry.partyName, query) || contains(entry.invoiceNumber, query);
    };
    setup.totals = [](const ListSelection<ChequeRegisterEntry> &shown) {
        // Adds up only the rows being shown, so both subtitles follow the chip and the query.
        chequeRegisterView::Summary summary;
        for (std::size_t i = 0; i < shown.shown().size(); ++i)
            chequeRegisterView::add(summary, shown.shownRow(i));
        return ListTotals{chequeRegisterView::openSubtitle(summary),
                          {{chequeRegisterView::closedSubtitle(summary), QString()}}};
    };
    setup.empty = {QStringLiteral("No cheques match."),
                   QStringLiteral("payments"),
                   QStringLiteral("No cheques yet"),
                   QStringLiteral("Cheques you receive or issue appear here until they clear."),
                   QString(),
                   {}};
    // A register of tens of thousands of cheques tests, sorts and sums them away from the UI
    // thread: its test and totals read nothing but the rows, the chip and the query.
    setup.testAwayAbove = 20'000;
    // The register's head, read ahead of the whole of it, shows at once.
    setup.firstRows = [&container] { return readChequeRegisterHead(container, 100); };
    // The setup is moved away here, so every part of it has to be filled in above this call.
    m_list->configure(container, chequeRegisterProvider, std::move(setup));
}

ChequeRegisterScreen::~ChequeRegisterScreen() = default;

// Confirms, writes, then reports. The entry is taken by value because the coroutine outlives the
// click that started it, and a reference could dangle after the first co_await.
QCoro::Task<> ChequeRegisterScreen::bounceChequeWithConfirm(ChequeRegisterEntry entry)
{
    // Turns null if the screen is destroyed while the coroutine is suspended. It has to be tested
    // after each co_await, before anything of this object is used.
    QPointer<ChequeRegisterScreen> self(this);
    const ConfirmPrompt question{QStringLiteral("Mark this cheque bounced?"),
                                 chequeRegisterView::bounceConfirmText(entry),
                                 QStringLiteral("Cancel"), QStringLiteral("Mark bounced")};
    const bool confirmed = co_await confirmPrompt(this, question);
    if (!self || !confirmed)
        co_return;
    // A failure is kept in the outcome and thrown again by get(), so the check of self comes first
    // and the error is handled in the try block below.
    const auto bounced = co_await outcomeOf(
        m_container.read(paymentRepositoryProvider).markChequeBounced(entry.paymentId));
    if (!self)
        co_return;
    try {
        // False from the repository is not an error: the user is told with the unchanged text.
        showSnack(this, bounced.get() ? chequeRegisterView::bouncedText()
                                      : chequeRegisterView::unchangedText());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not bounce: "));
    }
}

// Loads the accounts, lets the user pick one, then marks the cheque cleared into it. The accounts
// are fetched on each run, so the dialog offers the ones that exist now.
QCoro::Task<> ChequeRegisterScreen::clearChequeWithDeposit(ChequeRegisterEntry entry)
{
    QPointer<ChequeRegisterScreen> self(this);
    PaymentRepository &repository = m_container.read(paymentRepositoryProvider);
    const auto loaded = co_await outcomeOf(repository.getMoneyAccounts());
    if (!self)
        co_return;
    std::vector<MoneyAccount> accounts;
    try {
        accounts = loaded.get();
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not clear: "));
        co_return;
    }
    // With no account to deposit to, it ends without opening the dialog or showing a message.
    if (accounts.empty())
        co_return;
    // The accounts are moved into the dialog's coroutine and must not be used after this line. An
    // empty result means the user cancelled, and nothing is written.
    const auto chosen = co_await showChequeDepositDialog(this, entry, std::move(accounts));
    if (!self || !chosen)
        co_return;
    const auto cleared = co_await outcomeOf(
        m_container.read(paymentRepositoryProvider).markChequeCleared(entry.paymentId, *chosen));
    if (!self)
        co_return;
    try {
        showSnack(this, cleared.get() ? chequeRegisterView::clearedText(entry.amount)
                                      : chequeRegisterView::unchangedText());
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not clear: "));
    }
}

} // namespace tarsin
