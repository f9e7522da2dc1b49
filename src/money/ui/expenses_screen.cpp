/*
 * Draws a month of expense or other-income entries and starts the dialogs that change them. Two
 * watches feed it, one on the kind's categories and one on the entries of the shown month; a
 * change in either runs render(), which rebuilds the page from their current values. Moving to
 * another month swaps the entries watch and renders again. The add, edit, delete and category
 * actions are coroutines that write no result back into the page, because a saved change comes
 * round through the watches. Both watches must exist before the first render, which reads them
 * without a null check.
 */
#include "money/ui/expenses_screen.h"

#include "money/money_providers.h"
#include "money/ui/expense_categories_dialog.h"
#include "money/ui/expense_editor_dialog.h"
#include "money/ui/money_ui_parts.h"
#include "safety/closed_financial_year_exception.h"
#include "safety/ui/fy_lock_check.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/flow_layout.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/ui/wrapping_row.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tarsin {

using namespace featureUi;

namespace {

// The button carries no text, so the tip doubles as the accessible name; without it a screen
// reader would have nothing to say. The colour is the caller's choice because a filled button
// needs a different ink from a plain one.
QPushButton *iconButton(const QString &icon, const QString &tip, ButtonVariant variant,
                        QWidget *parent, const QString &name, const QColor &colour)
{
    QPushButton *button = makeButton(QString(), variant, parent, name);
    button->setIcon(appIcon(icon, colour));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

} // namespace

// Opens on the month that holds the present moment. The config is moved into m_config, so the body
// reads the kind from the member and not from the emptied parameter.
ExpensesScreen::ExpensesScreen(ProviderContainer &container, ExpenseKindConfig config,
                               QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_config(std::move(config))
    , m_month(shownMonthAt(nowUtcMillis()))
{
    setObjectName(QStringLiteral("expensesScreen"));
    setFocusPolicy(Qt::StrongFocus);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(pagePadding(this));
    m_body->setSpacing(12);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    // The whole window while the page shows: the sidebar's buttons may hold the focus.
    shortcut->setContext(Qt::WindowShortcut);
    // The task that newEntry() returns is dropped here and in the button handlers below. A QCoro
    // task starts at once and runs on without its handle, so nothing is cancelled by that.
    connect(shortcut, &QShortcut::activated, this, [this] { newEntry(); });
    m_categories = new ProviderWatch<std::vector<ExpenseCategory>>(
        m_container, categoriesByKindProvider(m_config.kind), this);
    connect(m_categories, &ProviderWatchBase::changed, this, [this] { render(); });
    watchMonth();
    // The first draw does not wait for a change signal: it shows whatever the watches hold
    // already, or the loading view.
    render();
    setFocus();
}

ExpensesScreen::~ExpensesScreen() = default;

// Picks the store by kind: other income has its own, and any other kind falls to the expense one.
// It reads m_container, so a coroutine must know the screen is still alive before calling it.
ExpenseRepository &ExpensesScreen::repository() const
{
    return m_container.read(m_config.kind == ExpenseRepository::otherIncomeKind
                                ? otherIncomeRepositoryProvider
                                : expenseRepositoryProvider);
}

// Replaces the entries watch with one for m_month, so m_month must be set first. Deleting the old
// watch also ends its connection, and a late change in the month just left can no longer cause a
// render. On the first call m_entries is null and the delete does nothing.
void ExpensesScreen::watchMonth()
{
    delete m_entries;
    // The kind is part of the key along with the month's bounds, so expenses and other income of
    // the same month are watched apart.
    const ExpenseMonthKey key{m_config.kind, m_month.fromMillis(), m_month.toMillis()};
    m_entries = new ProviderWatch<std::vector<Expense>>(m_container,
                                                        expensesByKindInMonthProvider(key), this);
    connect(m_entries, &ProviderWatchBase::changed, this, [this] { render(); });
}

// Gives a copy, which a dialog can keep while the live list changes. It is empty both when the
// kind has no category and when the watch has no value yet.
std::vector<ExpenseCategory> ExpensesScreen::categories() const
{
    const auto *value = m_categories->value();
    return value ? *value : std::vector<ExpenseCategory>();
}

// Falls back to a fixed word when the id is not in the live list, which covers an entry whose
// category has left that list as well as a list that has not arrived.
QString ExpensesScreen::categoryName(std::int64_t id) const
{
    if (const auto *value = m_categories->value()) {
        for (const ExpenseCategory &category : *value) {
            if (category.id == id)
                return category.name;
        }
    }
    return QStringLiteral("Uncategorised");
}

// The order matters: watchMonth() builds its key from m_month, and render() must see the new
// watch. Without the render here the old month's label and rows would stay up until the new watch
// reported a change.
void ExpensesScreen::showMonth(ShownMonth month)
{
    m_month = month;
    watchMonth();
    render();
}

// Empties the column and builds it again from the watches' present state. The checks run from
// worst to best: an error in either list takes the whole page, then a month without a value shows
// loading, and only then are entries drawn. Categories still on their way do not hold the page
// back; names fall back until they arrive and trigger another render.
void ExpensesScreen::render()
{
    clearLayout(m_body);
    if (m_categories->hasError()) {
        m_body->addWidget(asyncErrorView(m_categories->errorText(), this));
        return;
    }
    if (m_entries->hasError()) {
        m_body->addWidget(asyncErrorView(m_entries->errorText(), this));
        return;
    }
    // A month watched afresh has no value yet; the previous month's rows never stand in.
    const std::vector<Expense> *entries = m_entries->value();
    if (!entries) {
        m_body->addWidget(asyncLoadingView(this));
        return;
    }
    // The toolbar and card come before the test for an empty month, so the month arrows stay in
    // reach when there is nothing to list.
    m_body->addWidget(toolbar(this));
    m_body->addWidget(monthCard(*entries, this));
    if (entries->empty()) {
        const bool income = m_config.kind == ExpenseRepository::otherIncomeKind;
        auto *empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("expensesEmpty"));
        auto *layout = new QVBoxLayout(empty);
        // This stretch and the one at the end share the spare height, which keeps the block in the
        // middle of the space the widget is given.
        layout->addStretch();
        auto *icon = new QLabel(empty);
        icon->setPixmap(
            appIcon(QStringLiteral("receipt"), palette().color(QPalette::Mid)).pixmap(48, 48));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        layout->addWidget(makeLabel(income ? QStringLiteral("No income this month")
                                           : QStringLiteral("No expenses this month"),
                                    TextSlot::TitleMedium, empty,
                                    QStringLiteral("expensesEmptyTitle")),
                          0, Qt::AlignHCenter);
        QLabel *subtitle = makeMutedLabel(m_config.subtitle, TextSlot::BodyMedium, empty);
        subtitle->setWordWrap(true);
        subtitle->setAlignment(Qt::AlignHCenter);
        // Added without an alignment, unlike its neighbours, so the label gets the full width to
        // wrap in; its own alignment centres the text.
        layout->addWidget(subtitle);
        QPushButton *add =
            makeButton(income ? QStringLiteral("Add income") : QStringLiteral("Add expense"),
                       ButtonVariant::Filled, empty, QStringLiteral("expensesEmptyAdd"));
        connect(add, &QPushButton::clicked, this, [this] { newEntry(); });
        layout->addWidget(add, 0, Qt::AlignHCenter);
        layout->addStretch();
        m_body->addWidget(empty, 1);
        return;
    }
    auto *table = new DataTableView(this);
    table->setObjectName(QStringLiteral("expensesTable"));
    // Fetched once and captured by value below, since the table calls the column functions after
    // render() has returned.
    const QColor muted = appThemeOf(palette()).scheme.onSurfaceVariant;
    DataTableConfig<Expense> config;
    TableColumnSpec<Expense> category;
    category.label = QStringLiteral("Category");
    // The name is looked up when the cell is asked for, from the live categories, and is not
    // stored with the entry.
    category.cell = [this](const Expense &e) { return categoryName(e.categoryId); };
    category.flex = 2;
    TableColumnSpec<Expense> itc;
    itc.label = QStringLiteral("ITC");
    itc.cell = [](const Expense &e) { return e.itcClaimed ? QStringLiteral("ITC") : QString(); };
    itc.width = 60;
    itc.tone = [](const Expense &e) { return e.itcClaimed ? CellTone::Info : CellTone::None; };
    TableColumnSpec<Expense> details;
    details.label = QStringLiteral("Details");
    details.cell = [](const Expense &e) {
        QString text = formatIstDate(e.expenseDate) + QStringLiteral(" · ") +
                       expenseMethodLabel(e.paymentMethod);
        // Notes that are absent or empty add nothing, so the line does not end in a loose
        // separator.
        if (e.notes && !e.notes->isEmpty())
            text += QStringLiteral(" · ") + *e.notes;
        return text;
    };
    details.flex = 3;
    details.colour = [muted](const Expense &) -> std::optional<QColor> { return muted; };
    TableColumnSpec<Expense> amount;
    amount.label = QStringLiteral("Amount");
    amount.cell = [](const Expense &e) { return formatMoney(e.amountPaise); };
    amount.width = 110;
    amount.numeric = true;
    amount.figures = true;
    amount.weight = 600;
    config.columns = {category, itc, details, amount};
    // The row is handed over by reference, but editEntry() takes its own copy: the list behind the
    // reference can be replaced while the editor is open.
    config.onRowOpen = [this](const Expense &e) { editEntry(e); };
    config.rowActions = [this](const Expense &e) {
        // The action holds a copy of the entry for the same reason, as it runs later than the call
        // that built it.
        return QList<RowAction>{{appIcon(QStringLiteral("delete"), palette().color(QPalette::Mid)),
                                 QStringLiteral("Delete"), [this, e] { deleteEntry(e); }, true}};
    };
    config.maxActions = 1;
    table->configure(std::move(config));
    table->setRows(*entries);
    m_body->addWidget(table, 1);
}

// Builds the title, month switcher and two buttons in one of two layouts, chosen when the toolbar
// is built. Both use the same object names for the same controls, so a lookup by name works in
// either.
QWidget *ExpensesScreen::toolbar(QWidget *page)
{
    const bool income = m_config.kind == ExpenseRepository::otherIncomeKind;
    const QColor ink = page->palette().color(QPalette::WindowText);
    auto *bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("expensesToolbar"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; whichever branch below adds it to a layout takes ownership.
    auto *switcher = new QHBoxLayout;
    QPushButton *previous =
        iconButton(QStringLiteral("chevronLeft"), QStringLiteral("Previous month"),
                   ButtonVariant::Plain, bar, QStringLiteral("expensesPreviousMonth"), ink);
    connect(previous, &QPushButton::clicked, this, [this] { showMonth(m_month.previous()); });
    QPushButton *next =
        iconButton(QStringLiteral("chevronRight"), QStringLiteral("Next month"),
                   ButtonVariant::Plain, bar, QStringLiteral("expensesNextMonth"), ink);
    connect(next, &QPushButton::clicked, this, [this] { showMonth(m_month.next()); });
    switcher->addWidget(previous);
    switcher->addWidget(
        makeLabel(m_month.label(), TextSlot::TitleSmall, bar, QStringLiteral("expensesMonth")));
    switcher->addWidget(next);
    QLabel *title =
        makeLabel(m_config.title, TextSlot::HeadlineMedium, bar, QStringLiteral("expensesTitle"));
    const QColor onPrimary = page->palette().color(QPalette::HighlightedText);
    // A narrow window gets two rows, title with icon-only buttons above and the month switcher
    // centred below. The wide form has room for labels and the shortcut hint.
    if (isCompactWindow(this)) {
        auto *first = new QHBoxLayout;
        first->addWidget(title, 1);
        QPushButton *manage =
            iconButton(QStringLiteral("assignment"), QStringLiteral("Manage categories"),
                       ButtonVariant::Plain, bar, QStringLiteral("expensesCategories"), ink);
        connect(manage, &QPushButton::clicked, this, [this] { manageCategories(); });
        QPushButton *add =
            iconButton(QStringLiteral("plus"), QStringLiteral("New"), ButtonVariant::Filled, bar,
                       QStringLiteral("expensesNew"), onPrimary);
        connect(add, &QPushButton::clicked, this, [this] { newEntry(); });
        first->addWidget(manage);
        first->addWidget(add);
        column->addLayout(first);
        auto *centred = new QHBoxLayout;
        centred->addStretch();
        centred->addLayout(switcher);
        centred->addStretch();
        column->addLayout(centred);
        return bar;
    }
    // The title and month, then the buttons: under them when the two do not fit one line.
    auto *heading = new QWidget(bar);
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    // The title and month buttons were created under bar. Adding them to this layout moves them
    // under heading, so WrappingRow can place heading and buttons as two whole pieces.
    headingRow->addWidget(title);
    headingRow->addSpacing(16);
    headingRow->addLayout(switcher);
    auto *buttons = new QWidget(bar);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    QPushButton *manage = makeButton(QStringLiteral("Categories"), ButtonVariant::Outlined, bar,
                                     QStringLiteral("expensesCategories"));
    manage->setIcon(appIcon(QStringLiteral("assignment"), ink));
    connect(manage, &QPushButton::clicked, this, [this] { manageCategories(); });
    QPushButton *add =
        makeButton((income ? QStringLiteral("New income") : QStringLiteral("New expense")) +
                       QStringLiteral("  (Ctrl+N)"),
                   ButtonVariant::Filled, bar, QStringLiteral("expensesNew"));
    add->setIcon(appIcon(QStringLiteral("plus"), onPrimary));
    connect(add, &QPushButton::clicked, this, [this] { newEntry(); });
    row->addWidget(manage);
    row->addWidget(add);
    auto *line = new WrappingRow(heading, buttons, bar);
    line->setSpacing(16);
    column->addWidget(line);
    return bar;
}

// Sums the month in whole paise, so no rounding creeps in: entries of 12500 and 7550 make 20050,
// which is 200.50 rupees. An empty month gives a card with a zero total and no chips.
QWidget *ExpensesScreen::monthCard(const std::vector<Expense> &entries, QWidget *page)
{
    auto *card = new QFrame(page);
    card->setObjectName(QStringLiteral("expensesMonthCard"));
    card->setProperty("card", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    std::int64_t total = 0;
    for (const Expense &entry : entries)
        total += entry.amountPaise;
    auto *top = new QHBoxLayout;
    top->addWidget(makeLabel(QStringLiteral("Total this month"), TextSlot::TitleSmall, card));
    top->addStretch();
    top->addWidget(
        moneyUi::figuresLabel(formatMoney(total), 22, 700, card, QStringLiteral("expensesTotal")));
    layout->addLayout(top);
    if (!entries.empty()) {
        // categoryTotals() gets the names as a map from id; the map stays empty until the
        // categories have loaded.
        QMap<std::int64_t, QString> names;
        if (const auto *value = m_categories->value()) {
            for (const ExpenseCategory &category : *value)
                names.insert(category.id, category.name);
        }
        // Needs no parent of its own, because addLayout() below attaches it to the card's layout.
        auto *chips = new FlowLayout(nullptr, 6);
        int index = 0;
        for (const CategoryTotal &chip : categoryTotals(entries, names)) {
            // The chips are numbered from 0 in the order categoryTotals() returns them, so a
            // chip's object name tells its place and not its category.
            QLabel *label = makeLabel(
                chip.name + QStringLiteral(" · ") + formatMoney(chip.totalPaise),
                TextSlot::LabelMedium, card, QStringLiteral("expensesChip_%1").arg(index++));
            label->setProperty("chip", true);
            chips->addWidget(label);
        }
        layout->addLayout(chips);
    }
    return card;
}

// Opens the editor with no existing entry. With no category to choose from it only shows a hint.
// The dialog's result is ignored, since the entries watch brings in what was saved.
QCoro::Task<> ExpensesScreen::newEntry()
{
    std::vector<ExpenseCategory> list = categories();
    if (list.empty()) {
        showSnack(this, QStringLiteral("Add a ") + expenseKindWord(m_config.kind) +
                            QStringLiteral(" category first."));
        co_return;
    }
    ExpenseEditorSetup setup{std::nullopt, std::move(list), std::nullopt, m_config.kind};
    co_await showExpenseEditorDialog(this, m_container, std::move(setup));
}

// Opens the editor on a copy of the entry. If its category is not in the live list, that one row
// is fetched so the editor can still show it: with live ids 1, 2 and 4 and an entry under 3, known
// is false and category 3 is read.
QCoro::Task<> ExpensesScreen::editEntry(Expense entry)
{
    std::vector<ExpenseCategory> list = categories();
    std::optional<ExpenseCategory> missing;
    const bool known = std::any_of(list.begin(), list.end(), [&](const ExpenseCategory &c) {
        return c.id == entry.categoryId;
    });
    if (!known) {
        // The screen can be destroyed during the read, so the pointer is tested before any member
        // is used again.
        QPointer<ExpensesScreen> self(this);
        const auto read = co_await outcomeOf(repository().getCategoryById(entry.categoryId));
        if (!self)
            co_return;
        // A failed read is not reported; the editor then opens without a missing category.
        if (!read.error)
            missing = *read.value;
    }
    ExpenseEditorSetup setup{std::move(entry), std::move(list), std::move(missing), m_config.kind};
    co_await showExpenseEditorDialog(this, m_container, std::move(setup));
}

// Checks the date, asks, then deletes, in that order, so nobody is asked to confirm a delete in a
// closed year. After every wait self is tested before a member or this is touched.
QCoro::Task<> ExpensesScreen::deleteEntry(Expense entry)
{
    QPointer<ExpensesScreen> self(this);
    const bool income = m_config.kind == ExpenseRepository::otherIncomeKind;
    if (!co_await dateIsOpenOrSay(this, m_container, entry.expenseDate) || !self)
        co_return;
    const ConfirmPrompt question{
        income ? QStringLiteral("Delete income?") : QStringLiteral("Delete expense?"),
        formatMoney(entry.amountPaise) + QStringLiteral(" on ") + formatIstDate(entry.expenseDate) +
            QStringLiteral(" will be removed."),
        QStringLiteral("Keep"), QStringLiteral("Delete")};
    const bool confirmed = co_await confirmPrompt(this, question);
    if (!self || !confirmed)
        co_return;
    const auto deleted = co_await outcomeOf(repository().deleteExpense(entry.id));
    if (!self)
        co_return;
    // The outcome is opened only here, so that an error is sorted by type. A closed year can still
    // surface at this point despite the earlier check, and gets its own message. Success shows
    // nothing: the row leaves when the watched month changes.
    try {
        deleted.get();
    } catch (const ClosedFinancialYearException &closed) {
        showFyClosedSnack(this, closed);
    } catch (...) {
        showFailureSnack(this, QStringLiteral("Could not delete: "));
    }
}

// Nothing is reloaded afterwards; edits to the categories reach the page through m_categories.
QCoro::Task<> ExpensesScreen::manageCategories()
{
    co_await showExpenseCategoriesDialog(this, m_container, m_config.kind);
}

} // namespace tarsin
