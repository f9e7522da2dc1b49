/*
 * Sets up a shared list screen for one side of the book, sales or purchases, and adds what differs
 * between them: columns, row actions, filter, totals, empty texts and routes. The constructor
 * gathers all this in one setup object and hands it over with the live provider of that side, so
 * the list itself does the loading, sorting and filtering through the callbacks given here.
 * Opening a row or starting a new bill goes through the router, while deleting and recording a
 * payment run as coroutines shared with other callers through the bill actions.
 */
#include "invoicing/ui/bill_list_screen.h"

#include "invoicing/list_providers.h"
#include "invoicing/ui/bill_actions.h"
#include "router/router_provider.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/list_screen.h"

#include <QVBoxLayout>

#include <array>

namespace tarsin {

namespace {

using Column = TableColumnSpec<BillListRow>;

// Builds one column from its text and its sort key, which are separate functions so that the order
// does not depend on how a value is formatted. A width of nullopt leaves the column without a
// fixed width. A numeric column gets figures as well; a text column that wants them sets the flag
// itself afterwards.
Column column(const char *label, std::optional<int> width,
              std::function<QString(const BillListRow &)> cell,
              std::function<SortKey(const BillListRow &)> key, bool numeric = false)
{
    Column c;
    c.label = QString::fromUtf8(label);
    c.width = width;
    c.cell = std::move(cell);
    c.sortKey = std::move(key);
    c.numeric = numeric;
    c.figures = numeric;
    return c;
}

// Unpaid leaves the switch and takes the tone after it, which also serves as the answer for a
// value outside the enum. Returns are sorted out by the caller before it gets here, because their
// label is not a payment status.
CellTone statusTone(const BillListRow &row)
{
    switch (row.status) {
    case BillStatus::Paid:
        return CellTone::Success;
    case BillStatus::Partial:
        return CellTone::Warning;
    case BillStatus::Draft:
        return CellTone::Neutral;
    case BillStatus::Unpaid:
        break;
    }
    return CellTone::Info;
}

// The order in which columns are appended is their index in the table, and the initial sort column
// set in the constructor counts on it. Purchases have one column more, in second place, so each
// later column sits one index higher there than for sales.
QList<Column> billColumns(BillSide side, const QColor &muted)
{
    const bool sales = side == BillSide::Sales;
    QList<Column> columns;
    Column number = column(
        sales ? "No." : "Doc No.", 150, [](const BillListRow &r) { return r.invoiceNumber; },
        [](const BillListRow &r) { return SortKey(r.invoiceNumber); });
    // The number is text and sorts as text, but it is shown with the figures setting that money
    // columns get.
    number.figures = true;
    columns.append(number);
    if (!sales) {
        Column bill = column(
            "Supplier bill", 140,
            [](const BillListRow &r) {
                // The dash is only for the eye: the sort key below stays the empty string, so
                // bills without a supplier number sort together.
                return r.supplierBillNumber.isEmpty() ? QStringLiteral("—") : r.supplierBillNumber;
            },
            [](const BillListRow &r) { return SortKey(r.supplierBillNumber); });
        bill.dropOrder = 3;
        columns.append(bill);
    }
    // The key takes the row's id beside its date, so that bills of the same day still have
    // something to tell them apart in the order.
    columns.append(column(
        "Date", 108, [](const BillListRow &r) { return formatIstDate(r.invoiceDate); },
        [](const BillListRow &r) { return datedSortKey(r.invoiceDate, r.id); }));
    // This is the one column without a fixed width. Lowercasing the key makes the order ignore
    // case: "anand" comes before "Bharat", where plain string comparison would put the capital
    // first.
    columns.append(column(
        sales ? "Party" : "Vendor", std::nullopt,
        [side](const BillListRow &r) { return billPartyLabel(r, side); },
        [side](const BillListRow &r) { return SortKey(billPartyLabel(r, side).toLower()); }));
    // Where the window is too narrow for every column, Taxable goes first, then Tax, then the
    // supplier's bill number: the total, status and balance always show.
    Column taxable = column(
        "Taxable", 104, [](const BillListRow &r) { return formatMoney(r.subtotalPaise); },
        [](const BillListRow &r) { return SortKey(r.subtotalPaise); }, true);
    taxable.dropOrder = 1;
    columns.append(taxable);
    Column tax = column(
        "Tax", 96, [](const BillListRow &r) { return formatMoney(r.taxPaise); },
        [](const BillListRow &r) { return SortKey(r.taxPaise); }, true);
    tax.dropOrder = 2;
    columns.append(tax);
    Column total = column(
        "Total", 110, [](const BillListRow &r) { return formatMoney(r.totalPaise); },
        [](const BillListRow &r) { return SortKey(r.totalPaise); }, true);
    total.weight = 600;
    columns.append(total);
    Column status = column(
        "Status", 100,
        [sales](const BillListRow &r) {
            // A return shows what kind of note it is in place of a payment status, and the tone
            // below tests the same flag first, so text and colour have to be changed together.
            if (r.isReturn)
                return sales ? QStringLiteral("Credit note") : QStringLiteral("Debit note");
            return billStatusLabel(r.status);
        },
        [](const BillListRow &r) { return SortKey(billStatusSortKey(r)); });
    status.tone = [sales](const BillListRow &r) {
        if (r.isReturn)
            return sales ? CellTone::Info : CellTone::Warning;
        return statusTone(r);
    };
    columns.append(status);
    // The key is the amount in paise, not the text, so 900 sorts below 10000, which as strings
    // would come out the other way round.
    Column balance = column(
        "Balance", 104, [](const BillListRow &r) { return billBalanceText(r); },
        [](const BillListRow &r) { return SortKey(r.balancePaise()); }, true);
    // Muted means nothing is left to follow up: a return, or a bill paid exactly. With a total of
    // 50000 paise and 50000 paid the figure is muted; with 20000 paid, nullopt leaves the table's
    // own colour.
    balance.colour = [muted](const BillListRow &r) -> std::optional<QColor> {
        if (r.isReturn || r.totalPaise == r.paidPaise)
            return muted;
        return std::nullopt;
    };
    columns.append(balance);
    return columns;
}

} // namespace

// The container is kept by reference and also captured in the callbacks, so it must outlive the
// screen. The side is fixed here for the screen's lifetime; the other side needs another instance.
BillListScreen::BillListScreen(ProviderContainer &container, BillSide side, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_side(side)
    , m_list(new ListScreen(this))
{
    const bool sales = side == BillSide::Sales;
    setObjectName(sales ? QStringLiteral("invoicesScreen") : QStringLiteral("purchasesScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    const QString newRoute =
        sales ? QStringLiteral("/invoices/new") : QStringLiteral("/purchases/new");
    const QString rowRoute = sales ? QStringLiteral("/invoices/") : QStringLiteral("/purchases/");

    ListScreenSetup<BillListRow> setup;
    setup.title = sales ? QStringLiteral("Invoices") : QStringLiteral("Purchases");
    setup.searchHint = sales ? QStringLiteral("Search No. or party…")
                             : QStringLiteral("Search PB / bill no. / vendor…");
    setup.searchMaxWidth = sales ? 280 : 300;
    // The position of a label is the filter number that comes back to the matches callback, where
    // it is cast to the enum. Reordering or inserting a label therefore needs the same change in
    // BillStatusFilter.
    setup.filters = {QStringLiteral("All"), QStringLiteral("Unpaid"), QStringLiteral("Partial"),
                     QStringLiteral("Paid")};
    setup.buttons = {
        {sales ? QStringLiteral("Credit note") : QStringLiteral("Debit note"),
         sales ? QStringLiteral("return") : QStringLiteral("assignmentReturn"), false,
         sales ? QStringLiteral("newCreditNote") : QStringLiteral("newDebitNote"),
         [this, sales] {
             push(sales ? QStringLiteral("/credit-notes/new") : QStringLiteral("/debit-notes/new"));
         }},
        {(sales ? QStringLiteral("New invoice") : QStringLiteral("New purchase")) +
             QStringLiteral("  (Ctrl+N)"),
         QStringLiteral("plus"), true,
         sales ? QStringLiteral("newInvoice") : QStringLiteral("newPurchase"),
         [this, newRoute] { push(newRoute); }},
    };
    setup.table.columns = billColumns(side, scheme.onSurfaceVariant);
    setup.table.onRowOpen = [this, rowRoute](const BillListRow &row) {
        push(rowRoute + QString::number(row.id));
    };
    const QColor ink = scheme.onSurface;
    // The icons are made once and captured, since this callback builds the actions anew for a row.
    // They are picked by position: 0 payments, 1 open, 2 delete, 3 edit. Each action keeps its own
    // copy of the row, so it does not depend on the reference passed in here.
    setup.table.rowActions = [this, sales, rowRoute,
                              icons = std::array<QIcon, 4>{
                                  appIcon(QStringLiteral("payments"), ink),
                                  appIcon(QStringLiteral("openInNew"), ink),
                                  appIcon(QStringLiteral("delete"), ink),
                                  appIcon(QStringLiteral("edit"), ink)}](const BillListRow &row) {
        QList<RowAction> actions;
        if (sales) {
            // A bill with a zero or negative balance has nothing to collect, so its menu holds
            // just Open and Delete.
            if (row.balancePaise() > 0)
                actions.append({icons[0], QStringLiteral("Record payment"),
                                [this, row] { recordPaymentFromList(row); }});
            actions.append({icons[1], QStringLiteral("Open"),
                            [this, row, rowRoute] { push(rowRoute + QString::number(row.id)); }});
        } else {
            // A debit note has no editor of its own: its Edit does nothing.
            actions.append({icons[3], QStringLiteral("Edit"), [this, row] {
                                if (!row.isReturn)
                                    push(QStringLiteral("/purchases/") + QString::number(row.id) +
                                         QStringLiteral("/edit"));
                            }});
        }
        actions.append(
            {icons[2], QStringLiteral("Delete"), [this, row] { deleteFromList(row); }, true});
        return actions;
    };
    // Must cover the longest list built above: payment, Open and Delete for sales, Edit and Delete
    // for purchases.
    setup.table.maxActions = sales ? 3 : 2;
    // Points at the Date column, newest first. For sales that is index 1, after the number; for
    // purchases index 2, as the supplier's bill number stands between. A column added before Date
    // has to move these numbers.
    setup.table.initialSortColumn = sales ? 1 : 2;
    setup.table.initialSortAscending = false;
    setup.matches = [side](const BillListRow &row, int filter, const QString &query) {
        return billMatchesFilter(row, side, BillStatusFilter(filter), query);
    };
    // The sums are taken over the selection the list passes in, so they go with the search and
    // filter instead of standing for the whole book.
    setup.totals = [side](const ListSelection<BillListRow> &selection) {
        const BillTotals totals = billTotals(*selection.rows(), selection.shown());
        return ListTotals{billCountText(totals.count, side),
                          {{QStringLiteral("Taxable"), formatMoney(totals.subtotalPaise)},
                           {QStringLiteral("Tax"), formatMoney(totals.taxPaise)},
                           {QStringLiteral("Total"), formatMoney(totals.totalPaise)}}};
    };
    if (sales) {
        setup.empty = {QStringLiteral("No invoices match your search or filter."),
                       QStringLiteral("receipt"),
                       QStringLiteral("No invoices yet"),
                       QStringLiteral("Bill your first customer — it takes just a few keystrokes."),
                       QStringLiteral("New Invoice"),
                       [this, newRoute] { push(newRoute); }};
    } else {
        setup.empty = {QStringLiteral("No purchases match your search or filter."),
                       QStringLiteral("cart"),
                       QStringLiteral("No purchases yet"),
                       QStringLiteral("Record a bill from a supplier to track stock and payables."),
                       QStringLiteral("New Purchase"),
                       [this, newRoute] { push(newRoute); }};
    }
    setup.onNew = [this, newRoute] { push(newRoute); };
    // Supplies a first batch of at most 100 bills through a separate read, besides the live
    // provider given below.
    setup.firstRows = [&container, side] { return readFirstBills(container, side, 100); };
    setup.testAwayAbove = 20'000;
    // The setup is moved away here, so anything added to it has to be set before this call.
    m_list->configure(container, sales ? liveInvoicesProvider : livePurchasesProvider,
                      std::move(setup));
}

void BillListScreen::push(const QString &location)
{
    m_container.read(routerProvider).push(location);
}

// The row is taken by value because the coroutine outlives the click: its frame must hold the data
// while it waits, even if the list reloads meanwhile. The menu drops the returned task, and the
// coroutine still runs on to its end.
QCoro::Task<> BillListScreen::deleteFromList(BillListRow row)
{
    co_await deleteBillWithConfirm(this, m_container, m_side, row.id, row.invoiceNumber,
                                   row.invoiceDate);
}

// Just the id is passed on, not the balance in the row, which may be out of date by the time the
// user answers.
QCoro::Task<> BillListScreen::recordPaymentFromList(BillListRow row)
{
    co_await recordBillPayment(this, m_container, m_side, row.id);
}

} // namespace tarsin
