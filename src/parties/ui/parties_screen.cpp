/*
 * Wires the parties table to live data and runs the actions on its rows. The rows reach the list
 * through livePartyRowsProvider, while balances come by a separate watch and are copied into a
 * locked store that the cells and the sort key read. The scope and group choices live in members;
 * each change there calls refilter(), and matchesNow copies them into a fresh row test. Row
 * actions are coroutines that go to the repository by party id, and after a wait they check that
 * the screen still exists before using it.
 */
#include "parties/ui/parties_screen.h"

#include "parties/party_providers.h"
#include "parties/ui/party_custom_fields_dialog.h"
#include "parties/ui/party_editor_dialog.h"
#include "parties/ui/party_group_filter.h"
#include "parties/ui/party_groups_dialog.h"
#include "parties/ui/party_screen_hooks.h"
#include "router/router_provider.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/list_screen.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/segmented_control.h"
#include "shared/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <cstdlib>
#include <mutex>

namespace tarsin {

namespace {

using ColumnPartiesScreen = TableColumnSpec<PartyListRow>;

QString orDash(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("—");
}

// Any value other than "vendor" or "both" reads as "Customer", also one that is not known here.
QString typeLabel(const QString &type)
{
    if (type == QLatin1String("vendor"))
        return QStringLiteral("Vendor");
    if (type == QLatin1String("both"))
        return QStringLiteral("Both");
    return QStringLiteral("Customer");
}

QString quoted(const QString &name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

} // namespace

// Replaces the whole copy under the lock, so a reader sees the old balances or the new ones, never
// a mix. Null means not loaded yet and is kept apart from a loaded but empty map.
void PartiesScreen::Balances::set(const PartyOutstandingMap *map)
{
    const std::lock_guard guard(m_lock);
    m_known = map != nullptr;
    m_map = map ? *map : PartyOutstandingMap();
}

// Gives nothing both before the map has arrived and when the map lacks this party; callers can't
// tell the two apart. The balance is returned by value, so nothing points into the map once the
// lock is released.
std::optional<std::int64_t> PartiesScreen::Balances::of(std::int64_t partyId) const
{
    const std::lock_guard guard(m_lock);
    if (!m_known)
        return std::nullopt;
    const auto found = m_map.constFind(partyId);
    if (found == m_map.constEnd())
        return std::nullopt;
    return *found;
}

PartiesScreen::PartiesScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_list(new ListScreen(this))
    , m_balances(std::make_shared<Balances>())
{
    setObjectName(QStringLiteral("partiesScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    m_outstanding =
        new ProviderWatch<PartyOutstandingMap>(container, livePartyOutstandingProvider, this);
    // Must exist before the list is configured, because the filter functions reach m_groups
    // through groupExists().
    m_groups = new ProviderWatch<std::vector<PartyGroup>>(container, livePartyGroupsProvider, this);
    // Takes a value that is already there; the changed signal is connected only at the end of the
    // constructor and would not report it.
    m_balances->set(m_outstanding->value());

    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    // The colours are copied into the cell functions, which live on after this constructor
    // returns.
    const QColor success = appStatusColorsOf(palette()).success;
    const QColor error = scheme.error;

    QList<ColumnPartiesScreen> columns;
    ColumnPartiesScreen name;
    name.label = QStringLiteral("Name");
    name.cell = [](const PartyListRow &r) { return r.name; };
    // Lower case makes the order ignore capitals, so "apex" and "Apex" sort side by side.
    name.sortKey = [](const PartyListRow &r) { return SortKey(r.name.toLower()); };
    columns.append(name);
    ColumnPartiesScreen type;
    type.label = QStringLiteral("Type");
    type.width = 88;
    type.cell = [](const PartyListRow &r) { return typeLabel(r.type); };
    type.sortKey = [](const PartyListRow &r) { return SortKey(r.type); };
    type.tone = [](const PartyListRow &r) {
        if (r.type == QLatin1String("vendor"))
            return CellTone::Warning;
        if (r.type == QLatin1String("both"))
            return CellTone::Info;
        return CellTone::Neutral;
    };
    columns.append(type);
    ColumnPartiesScreen gstin;
    gstin.label = QStringLiteral("GSTIN");
    gstin.width = 150;
    gstin.figures = true;
    gstin.cell = [](const PartyListRow &r) { return orDash(r.gstin); };
    columns.append(gstin);
    ColumnPartiesScreen state;
    state.label = QStringLiteral("State");
    state.width = 150;
    state.cell = [](const PartyListRow &r) { return orDash(partyStateLabel(r)); };
    columns.append(state);
    ColumnPartiesScreen phone;
    phone.label = QStringLiteral("Phone");
    phone.width = 130;
    phone.figures = true;
    phone.cell = [](const PartyListRow &r) { return orDash(r.phone); };
    columns.append(phone);
    // The map arrives apart from the rows; until it does every cell reads "…". The sort key
    // reads it on a pool thread too, so the screen keeps its own copy behind a lock.
    const auto balanceOf = [balances = m_balances](const PartyListRow &r) {
        return balances->of(r.id);
    };
    ColumnPartiesScreen outstanding;
    outstanding.label = QStringLiteral("Outstanding");
    outstanding.width = 150;
    outstanding.numeric = true;
    outstanding.figures = true;
    outstanding.cell = [balanceOf](const PartyListRow &r) {
        const auto balance = balanceOf(r);
        // Not known is tested before zero, so a balance that hasn't loaded never looks like a
        // settled account.
        if (!balance)
            return QStringLiteral("…");
        if (*balance == 0)
            return QStringLiteral("—");
        // The minus sign is dropped because the colour carries the direction: 5000 and -5000 show
        // the same amount, the first in the success colour, the second in the error colour.
        return formatMoney(*balance).remove(QLatin1Char('-'));
    };
    outstanding.sortKey = [balanceOf](const PartyListRow &r) {
        // Unknown balances sort as zero, between the parties that owe and those that are owed.
        return SortKey(qint64(balanceOf(r).value_or(0)));
    };
    outstanding.colour = [balanceOf, success,
                          error](const PartyListRow &r) -> std::optional<QColor> {
        const auto balance = balanceOf(r);
        // No colour of its own for the "…" and "—" cells.
        if (!balance || *balance == 0)
            return std::nullopt;
        return *balance > 0 ? success : error;
    };
    columns.append(outstanding);

    ListScreenSetup<PartyListRow> setup;
    setup.title = QStringLiteral("Parties");
    setup.searchHint = QStringLiteral("Search name, GSTIN or phone…");
    setup.compactKeepsTitle = true;
    setup.buttons = {
        {QStringLiteral("Groups"), QStringLiteral("people"), false, QStringLiteral("partiesGroups"),
         [this] { showPartyGroupsDialog(this, m_container); }},
        {QStringLiteral("Fields"), QStringLiteral("tune"), false, QStringLiteral("partiesFields"),
         [this] { showPartyCustomFieldsDialog(this, m_container); }},
        {QStringLiteral("Import"), QStringLiteral("openInNew"), false,
         QStringLiteral("partiesImport"), [this] { push(QStringLiteral("/import/parties")); }},
        {QStringLiteral("New party (Ctrl+N)"), QStringLiteral("plus"), true,
         QStringLiteral("newParty"), [this] { newParty(); }},
    };
    setup.table.columns = std::move(columns);
    setup.table.onRowOpen = [this](const PartyListRow &row) { editParty(row.id); };
    const QColor ink = scheme.onSurface;
    // The icons are built once and captured, so asking for a row's actions doesn't build them
    // again. The indexes used below follow the order of this array.
    setup.table.rowActions = [this,
                              icons = std::array<QIcon, 5>{appIcon(QStringLiteral("mail"), ink),
                                                           appIcon(QStringLiteral("chat"), ink),
                                                           appIcon(QStringLiteral("receipt"), ink),
                                                           appIcon(QStringLiteral("edit"), ink),
                                                           appIcon(QStringLiteral("delete"), ink)}](
                                 const PartyListRow &row) {
        // Read anew for each row, so the actions follow the hooks as they are at that moment. A
        // hook may be unset, and its action is then left out.
        const PartyScreenHooks &hooks = m_container.read(partyScreenHooksProvider);
        QList<RowAction> actions;
        // This looks at the opening balance stored in the row, with its sign taken from
        // balanceType, and not at the live figure in the "Outstanding" column.
        if (hooks.sendReminder &&
            signedOpeningBalance(row.openingBalancePaise, row.balanceType) > 0)
            actions.append({icons[0], QStringLiteral("Send reminder"),
                            [this, id = row.id] { sendReminder(id); }});
        if (hooks.sendWhatsApp && hooks.canWhatsApp && hooks.canWhatsApp(row.phone))
            actions.append(
                {icons[1], QStringLiteral("WhatsApp"), [this, id = row.id] { sendWhatsApp(id); }});
        // The id is copied because the row reference may not last until the click. Id 7 gives
        // "/parties/7/ledger", which buildPartiesPage() matches as "/parties/:id/ledger".
        actions.append({icons[2], QStringLiteral("Statement"), [this, id = row.id] {
                            push(QStringLiteral("/parties/") + QString::number(id) +
                                 QStringLiteral("/ledger"));
                        }});
        actions.append({icons[3], QStringLiteral("Edit"), [this, id = row.id] { editParty(id); }});
        // Keeps the whole row, not just the id, as the prompts need the name.
        actions.append(
            {icons[4], QStringLiteral("Delete"), [this, row] { deleteParty(row); }, true});
        return actions;
    };
    // Matches the five actions that can be added above; raise it together with them.
    setup.table.maxActions = 5;
    setup.table.initialSortColumn = 0;
    // Called for a new test when the filters may have changed. The returned function holds copies
    // of the scope and group and touches no member, so it can run off the UI thread while the user
    // picks something else.
    setup.matchesNow = [this]() -> ListScreenSetup<PartyListRow>::Matches {
        // A chosen group that has since been deleted counts as no group; otherwise the list would
        // stay empty for a filter that can't match. m_group itself is kept as it was.
        const std::optional<QString> group =
            m_group && groupExists(*m_group) ? m_group : std::nullopt;
        return [scope = m_scopeValue, group](const PartyListRow &row, int, const QString &query) {
            return partyMatchesFilter(row, scope, group, query);
        };
    };
    // Has to judge the group the same way as matchesNow, so that a deleted group isn't reported as
    // narrowing the list.
    setup.ownFiltersNarrow = [this] {
        return m_scopeValue != PartyScope::Both || (m_group && groupExists(*m_group));
    };
    setup.empty = {QStringLiteral("No parties match your search or filter."),
                   QStringLiteral("people"),
                   QStringLiteral("Add a customer or vendor"),
                   QStringLiteral("Save who you bill and who you buy from — reused on every "
                                  "invoice."),
                   QStringLiteral("New party"),
                   [this] { newParty(); }};
    setup.onNew = [this] { newParty(); };
    // A shop of tens of thousands of parties tests and sorts them away from the UI thread.
    setup.testAwayAbove = 10'000;
    m_list->configure(container, livePartyRowsProvider, std::move(setup));
    m_list->addFilterWidget(buildFilters());
    // The first text is the object name given in setup.buttons; the two must stay the same for the
    // button to be found.
    m_list->moveToCompactMenu(QStringLiteral("partiesFields"), QStringLiteral("Custom fields"));
    m_list->moveToCompactMenu(QStringLiteral("partiesImport"), QStringLiteral("Import"));

    connect(m_outstanding, &ProviderWatchBase::changed, m_list, [this] {
        // The copy is updated before refilter(), since the cells and the sort key read the copy
        // and not the watch.
        m_balances->set(m_outstanding->value());
        m_list->refilter();
    });
    // A change of groups can make the chosen one vanish or come back, which changes what
    // matchesNow returns.
    connect(m_groups, &ProviderWatchBase::changed, m_list, &ListScreen::refilter);
}

QWidget *PartiesScreen::buildFilters()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("partiesFilters"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 12, 0, 0);
    row->setSpacing(12);
    m_scope = new SegmentedControl(bar, QStringLiteral("partiesScope"));
    m_scope->addSegment(QStringLiteral("Customers"), int(PartyScope::Customers),
                        QStringLiteral("partiesScopeCustomers"));
    m_scope->addSegment(QStringLiteral("Vendors"), int(PartyScope::Vendors),
                        QStringLiteral("partiesScopeVendors"));
    m_scope->addSegment(QStringLiteral("Both"), int(PartyScope::Both),
                        QStringLiteral("partiesScopeBoth"));
    // Agrees with the starting value of m_scopeValue, so the control and the filter begin in the
    // same state.
    m_scope->setCurrentId(int(PartyScope::Both));
    connect(m_scope, &SegmentedControl::picked, this, [this](int id) {
        // The segments were added with PartyScope values as their ids, so the cast back is exact.
        // The member must be set before refilter(), which builds its test from it.
        m_scopeValue = PartyScope(id);
        m_list->refilter();
    });
    row->addWidget(m_scope);
    row->addWidget(new PartyGroupFilter(
        m_container, std::nullopt,
        [this](const std::optional<QString> &uuid) {
            m_group = uuid;
            m_list->refilter();
        },
        bar));
    row->addStretch();
    return bar;
}

bool PartiesScreen::groupExists(const QString &uuid) const
{
    const std::vector<PartyGroup> *groups = m_groups->value();
    if (!groups)
        return true; // not known yet: the choice was made from the groups shown
    for (const PartyGroup &group : *groups) {
        if (group.uuid == uuid)
            return true;
    }
    return false;
}

void PartiesScreen::push(const QString &location)
{
    m_container.read(routerProvider).push(location);
}

// The click handlers drop the returned task and the coroutine runs on by itself. It needs no check
// of the screen, as nothing uses it after the wait.
QCoro::Task<> PartiesScreen::newParty()
{
    co_await showPartyEditorDialog(this, m_container);
}

// Loads the party by id when the editor is asked for, since the list row is a different type from
// the full record the dialog takes.
QCoro::Task<> PartiesScreen::editParty(std::int64_t id)
{
    // Turns null if the screen is destroyed during a wait. A plain this would dangle there, so it
    // is tested after the wait and before any member is used.
    QPointer<PartiesScreen> self(this);
    const auto found =
        co_await featureUi::outcomeOf(m_container.read(partyRepositoryProvider).getPartyById(id));
    if (!self)
        co_return;
    // The error is tested first because the value is only read when there is none. The value is
    // itself optional, and an empty one means no party has this id; hence the double star below.
    if (found.error || !*found.value) {
        showSnack(this, QStringLiteral("This party was deleted or does not exist."));
        co_return;
    }
    co_await showEditPartyDialog(this, m_container, **found.value);
}

QCoro::Task<> PartiesScreen::sendReminder(std::int64_t id)
{
    QPointer<PartiesScreen> self(this);
    const auto found =
        co_await featureUi::outcomeOf(m_container.read(partyRepositoryProvider).getPartyById(id));
    // Ends without a message when the screen is gone, the read failed or the party no longer
    // exists, unlike editParty().
    if (!self || found.error || !*found.value)
        co_return;
    // Fetched again after the wait, so the call doesn't rely on what was true when the menu was
    // built.
    const PartyScreenHooks &hooks = m_container.read(partyScreenHooksProvider);
    if (hooks.sendReminder)
        co_await hooks.sendReminder(this, **found.value);
}

QCoro::Task<> PartiesScreen::sendWhatsApp(std::int64_t id)
{
    QPointer<PartiesScreen> self(this);
    const auto found =
        co_await featureUi::outcomeOf(m_container.read(partyRepositoryProvider).getPartyById(id));
    if (!self || found.error || !*found.value)
        co_return;
    const PartyScreenHooks &hooks = m_container.read(partyScreenHooksProvider);
    // A plain call that isn't awaited, unlike the reminder hook.
    if (hooks.sendWhatsApp)
        hooks.sendWhatsApp(this, **found.value);
}

// The row is taken by value so that it lives in the coroutine's own frame; a reference could
// dangle after the first wait. With no invoices one prompt leads to the deletion. With invoices
// the user is offered hiding instead, and a balance other than zero adds one more prompt. Both
// ways end in the same deleteParty() call on the repository.
QCoro::Task<> PartiesScreen::deleteParty(PartyListRow row)
{
    QPointer<PartiesScreen> self(this);
    PartyRepository &parties = m_container.read(partyRepositoryProvider);
    const auto counted = co_await featureUi::outcomeOf(parties.countPartyInvoices(row.id));
    if (!self)
        co_return;
    std::int64_t count = 0;
    // A failed count surfaces as an exception from get(). The wait is already over by then, so the
    // screen was checked before the handler uses it to show the message.
    try {
        count = counted.get();
    } catch (...) {
        featureUi::showFailureSnack(this, QStringLiteral("Could not delete: "));
        co_return;
    }
    if (count == 0) {
        const featureUi::ConfirmPrompt prompt{
            QStringLiteral("Delete ") + quoted(row.name) + QStringLiteral("?"),
            QStringLiteral("They will be removed from your parties."), QStringLiteral("Keep"),
            QStringLiteral("Delete")};
        // Declining and a destroyed screen are treated alike: nothing is changed.
        const bool yes = co_await featureUi::confirmPrompt(this, prompt);
        if (!self || !yes)
            co_return;
    } else {
        // The third text is the declining button and the fourth the confirming one, so "OK" here
        // leaves the party alone. The count picks the word: 1 gives "invoice", 3 gives "invoices".
        const featureUi::ConfirmPrompt prompt{
            QStringLiteral("Can’t delete ") + quoted(row.name),
            QStringLiteral("They’re used on ") + QString::number(count) + QLatin1Char(' ') +
                (count == 1 ? QStringLiteral("invoice") : QStringLiteral("invoices")) +
                QStringLiteral(", so deleting them would break those records. You can hide them "
                               "from your list instead — past invoices keep their details."),
            QStringLiteral("OK"), QStringLiteral("Hide from list")};
        const bool hide = co_await featureUi::confirmPrompt(this, prompt);
        if (!self || !hide)
            co_return;
        // Asks the repository instead of the copy behind the table, which may not have loaded or
        // may lack this party.
        const auto owed = co_await featureUi::outcomeOf(parties.partyOutstandingPaise(row.id));
        if (!self)
            co_return;
        std::int64_t balance = 0;
        try {
            balance = owed.get();
        } catch (...) {
            featureUi::showFailureSnack(this, QStringLiteral("Could not delete: "));
            co_return;
        }
        // Only an open balance needs the extra prompt. A balance of -125000 paise gives "You owe
        // this party" with the amount shown without its minus, as the wording already tells the
        // direction.
        if (balance != 0) {
            const QString amount = formatMoney(balance).remove(QLatin1Char('-'));
            const featureUi::ConfirmPrompt open{
                QStringLiteral("“") + row.name + QStringLiteral("” has an open balance"),
                balance > 0 ? QStringLiteral("This party owes ") + amount +
                                  QStringLiteral(". Hiding them removes this from your "
                                                 "receivables view.")
                            : QStringLiteral("You owe this party ") + amount +
                                  QStringLiteral(". Hiding them removes this from your payables "
                                                 "view."),
                QStringLiteral("Keep"), QStringLiteral("Hide anyway")};
            const bool anyway = co_await featureUi::confirmPrompt(this, open);
            if (!self || !anyway)
                co_return;
        }
    }
    // The first step that changes data; every way of declining above has returned before it.
    const auto deleted = co_await featureUi::outcomeOf(parties.deleteParty(row.id));
    if (!self)
        co_return;
    // Only a failure is reported. After a success there is no message and no refilter() here, as
    // the list takes its rows from the live provider.
    try {
        deleted.get();
    } catch (...) {
        featureUi::showFailureSnack(this, QStringLiteral("Could not delete: "));
    }
}

} // namespace tarsin
