/*
 * Lists the documents of one pre-sale kind by describing them to a generic ListScreen. The
 * constructor fills one setup with columns, filters, row actions, totals and empty texts, then
 * hands it over together with the provider of the rows; from there the list calls back into the
 * lambdas. These outlive the constructor, so they capture routes, icons and the kind by value.
 * Opening, editing and creating go through push(), while deletion and conversion run as coroutines
 * on a copy of the row.
 */
#include "invoicing/ui/documents_screen.h"

#include "invoicing/list_providers.h"
#include "invoicing/ui/document_actions.h"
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

using ColumnDocumentsScreen = TableColumnSpec<DocumentListRow>;

// Decides whether a row offers conversion and Edit; only the exact word "open" counts.
bool isOpen(const DocumentListRow &row)
{
    return row.status == QLatin1StringView("open");
}

// The position of a column is part of the contract: the constructor sorts by index 1, the date, so
// a column put in before it would change the initial sort. The colour is copied into the lambda
// that needs it.
QList<ColumnDocumentsScreen> documentColumns(PreSaleDocType type, const QColor &muted)
{
    QList<ColumnDocumentsScreen> columns;
    ColumnDocumentsScreen number;
    number.label = QStringLiteral("No.");
    number.width = 150;
    number.figures = true;
    number.cell = [](const DocumentListRow &r) { return r.docNumber; };
    number.sortKey = [](const DocumentListRow &r) { return SortKey(r.docNumber); };
    columns.append(number);
    ColumnDocumentsScreen date;
    date.label = QStringLiteral("Date");
    date.width = 108;
    date.cell = [](const DocumentListRow &r) { return formatIstDate(r.docDate); };
    // The key is made from the date and the id together, as several documents can share one day.
    date.sortKey = [](const DocumentListRow &r) { return datedSortKey(r.docDate, r.id); };
    columns.append(date);
    ColumnDocumentsScreen party;
    party.label = documentPartyHeader(type);
    party.cell = [type](const DocumentListRow &r) { return documentPartyLabel(r, type); };
    // Lower case makes the order ignore capitals: "acme" and "Acme" get the same key. The key uses
    // the same label as the cell, so the order follows what is shown.
    party.sortKey = [type](const DocumentListRow &r) {
        return SortKey(documentPartyLabel(r, type).toLower());
    };
    columns.append(party);
    // The kind decides whether there is a second date, so the table has six columns with it and
    // five without.
    const ExtraDateColumn extra = preSaleDocTab(type).extraDate;
    if (extra != ExtraDateColumn::None) {
        ColumnDocumentsScreen when;
        when.label = extra == ExtraDateColumn::ValidUntil ? QStringLiteral("Valid till")
                                                          : QStringLiteral("Due date");
        when.width = 108;
        when.cell = [](const DocumentListRow &r) {
            return r.extraDate ? formatIstDate(*r.extraDate) : QStringLiteral("—");
        };
        // A missing date sorts as 0, which is below any positive date, so these rows gather at one
        // end.
        when.sortKey = [](const DocumentListRow &r) { return SortKey(r.extraDate.value_or(0)); };
        // The return type is spelled out because the two returns have different types. Rows with a
        // date give nullopt and so name no colour of their own; only the dash is muted.
        when.colour = [muted](const DocumentListRow &r) -> std::optional<QColor> {
            if (r.extraDate)
                return std::nullopt;
            return muted;
        };
        columns.append(when);
    }
    ColumnDocumentsScreen total;
    total.label = QStringLiteral("Total");
    total.width = 110;
    total.numeric = true;
    total.figures = true;
    total.weight = 600;
    total.cell = [](const DocumentListRow &r) { return formatMoney(r.totalPaise); };
    // Sorts by the number of paise and not by the formatted text, in which "1,000" would come
    // before "200".
    total.sortKey = [](const DocumentListRow &r) { return SortKey(r.totalPaise); };
    columns.append(total);
    ColumnDocumentsScreen status;
    status.label = QStringLiteral("Status");
    status.width = 100;
    // A status that is neither converted nor closed falls through to Open. The tone below has the
    // same fallback, so word and colour agree.
    status.cell = [](const DocumentListRow &r) {
        if (r.status == QLatin1StringView("converted"))
            return QStringLiteral("Converted");
        if (r.status == QLatin1StringView("closed"))
            return QStringLiteral("Closed");
        return QStringLiteral("Open");
    };
    // The stored word is the key, so by the alphabet the order is closed, converted, open.
    status.sortKey = [](const DocumentListRow &r) { return SortKey(r.status); };
    status.tone = [](const DocumentListRow &r) {
        if (r.status == QLatin1StringView("converted"))
            return CellTone::Success;
        if (r.status == QLatin1StringView("closed"))
            return CellTone::Neutral;
        return CellTone::Info;
    };
    columns.append(status);
    return columns;
}

} // namespace

// ListScreen is a child of this widget and is deleted with it. The setup is complete before
// configure() is called, because it is moved away there.
DocumentsScreen::DocumentsScreen(ProviderContainer &container, PreSaleDocType type, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_type(type)
    , m_list(new ListScreen(this))
{
    setObjectName(QStringLiteral("documentsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    const PreSaleDocTab &tab = preSaleDocTab(type);
    const QString wire = preSaleDocTypeWire(type);
    const QString label = preSaleDocTypeLabel(type);
    // Common start of the routes: "new" is appended for a new document, and the id, with or
    // without "/edit", for an existing one.
    const QString base = QStringLiteral("/documents/") + wire + QLatin1Char('/');
    const QString newRoute = base + QStringLiteral("new");
    const ColorScheme &scheme = appThemeOf(palette()).scheme;

    ListScreenSetup<DocumentListRow> setup;
    setup.title = tab.title;
    setup.searchHint = documentSearchHint(type);
    // The index of the chosen entry is cast to DocumentStatusFilter in matches, so the order here
    // must follow that enum. Choosing Converted passes 2.
    setup.filters = {QStringLiteral("All"), QStringLiteral("Open"), QStringLiteral("Converted"),
                     QStringLiteral("Closed")};
    setup.buttons = {{QStringLiteral("New ") + label + QStringLiteral("  (Ctrl+N)"),
                      QStringLiteral("plus"), true, QStringLiteral("newDocument"),
                      [this, newRoute] { push(newRoute); }}};
    setup.compactKeepsTitle = true;
    setup.errorPrefix = QStringLiteral("Could not load: ");
    setup.table.columns = documentColumns(type, scheme.onSurfaceVariant);
    setup.table.onRowOpen = [this, base](const DocumentListRow &row) {
        push(base + QString::number(row.id));
    };
    const QColor ink = scheme.onSurface;
    // The icons are made once and kept in the lambda instead of being built again for every row.
    // Their indices are fixed: 0 convert, 1 edit, 2 open, 3 delete. Each action copies the row,
    // since it runs later, when the reference may no longer hold.
    setup.table.rowActions =
        [this, type, base,
         icons = std::array<QIcon, 4>{
             appIcon(QStringLiteral("receipt"), ink), appIcon(QStringLiteral("edit"), ink),
             appIcon(QStringLiteral("openInNew"), ink),
             appIcon(QStringLiteral("delete"), ink)}](const DocumentListRow &row) {
            QList<RowAction> actions;
            if (isOpen(row)) {
                actions.append(
                    {icons[0], documentConvertLabel(type), [this, row] { convertFromList(row); }});
                actions.append({icons[1], QStringLiteral("Edit"), [this, row, base] {
                                    push(base + QString::number(row.id) + QStringLiteral("/edit"));
                                }});
            }
            actions.append({icons[2], QStringLiteral("Open"),
                            [this, row, base] { push(base + QString::number(row.id)); }});
            actions.append(
                {icons[3], QStringLiteral("Delete"), [this, row] { deleteFromList(row); }, true});
            return actions;
        };
    // Matches the longest case: an open row has convert, edit, open and delete, any other row only
    // the last two.
    setup.table.maxActions = 4;
    // Column 1 is the date; descending puts the newest documents first.
    setup.table.initialSortColumn = 1;
    setup.table.initialSortAscending = false;
    setup.matches = [](const DocumentListRow &row, int filter, const QString &query) {
        return documentMatchesFilter(row, DocumentStatusFilter(filter), query);
    };
    // Adds up only the rows left after search and filter, in whole paise, so no fractions are
    // lost. Rows of 10000 + 1800 = 11800 and 5000 + 900 = 5900 give 15000, 2700 and 17700. The
    // total is summed from the rows' own totals and not worked out from the other two sums.
    setup.totals = [type](const ListSelection<DocumentListRow> &selection) {
        std::int64_t taxable = 0;
        std::int64_t tax = 0;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < selection.shown().size(); ++i) {
            const DocumentListRow &row = selection.shownRow(i);
            taxable += row.subtotalPaise;
            tax += row.taxPaise;
            total += row.totalPaise;
        }
        const auto count = std::int64_t(selection.shown().size());
        return ListTotals{QString::number(count) + QLatin1Char(' ') + documentNoun(type, count),
                          {{QStringLiteral("Taxable"), formatMoney(taxable)},
                           {QStringLiteral("Tax"), formatMoney(tax)},
                           {QStringLiteral("Total"), formatMoney(total)}}};
    };
    // Holds two cases: the first text is for a search or filter that leaves nothing, the rest for
    // a kind without documents, with a button to create one. The 2 asks documentNoun for the
    // plural.
    setup.empty = {QStringLiteral("No ") + documentNoun(type, 2) +
                       QStringLiteral(" match your search or filter."),
                   tab.icon,
                   QStringLiteral("No ") + documentNoun(type, 2) + QStringLiteral(" yet"),
                   tab.emptyText,
                   QStringLiteral("New ") + label,
                   [this, newRoute] { push(newRoute); }};
    setup.onNew = [this, newRoute] { push(newRoute); };
    m_list->configure(container, liveDocumentRowsProvider(type), std::move(setup));
}

void DocumentsScreen::push(const QString &location)
{
    m_container.read(routerProvider).push(location);
}

// The row is taken by value because the coroutine is suspended while the dialog is open, and a
// reference could be dangling by then. No member is used after the wait, so no QPointer is needed
// here.
QCoro::Task<> DocumentsScreen::deleteFromList(DocumentListRow row)
{
    QString title = QStringLiteral("Delete ") + row.docNumber + QStringLiteral("?");
    co_await deleteDocumentWithConfirm(this, m_container, row.id, std::move(title), row.docDate);
}

// Takes a copy of the row for the same reason. The kind comes from m_type, since this list holds a
// single kind.
QCoro::Task<> DocumentsScreen::convertFromList(DocumentListRow row)
{
    co_await convertDocumentFlow(this, m_container, m_type, row.id, row.docNumber, true);
}

} // namespace tarsin
