/*
 * Builds the home page once in the constructor and refills it whenever one of six watched
 * providers reports a change. Those changes end in render, which picks one of three stacked pages:
 * loading, error or the page itself. The company profile and the summary are required, in that
 * order; expenses, cash and bank totals and expiry batches are used only once they have a value.
 * Header and cards are refilled on each full pass, while the two lists wait for m_listsStale,
 * which a new summary or palette raises. Clicks and Ctrl+N leave through the router.
 */
#include "app/ui/dashboard_screen.h"

#include "app/ui/dashboard_cards.h"
#include "company/company_providers.h"
#include "items/item_providers.h"
#include "router/route_table.h"
#include "router/router_provider.h"
#include "safety/ui/auto_backup_reminder_card.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/numeric_text_style.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
#include "shared/ui/clickable_frame.h"
#include "shared/ui/responsive.h"
#include "shared/ui/ui_helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>

namespace tarsin {

namespace {

constexpr int kGapDashboardScreen = 16;
// Measured inside the page's padding, in pixels: at 880 the two lists stand side by side, at 879
// one is above the other.
constexpr int kSideBySideWidth = 880;

// A row of a section card that opens something when clicked.
ClickableFrame *dashboardRow(const QString &objectName, std::function<void()> onClick,
                             QWidget *parent)
{
    auto *row = new ClickableFrame(std::move(onClick), parent);
    row->setObjectName(objectName);
    return row;
}

QLabel *figureLabel(const QString &text, QWidget *parent, const QString &objectName, int weight,
                    int size, TextTone tone = TextTone::Plain)
{
    // Built as an ordinary label first, because the numeric style is derived from that label's own
    // font and palette. Only the font is taken from the style; the colour comes from the tone.
    QLabel *label = makeLabel(text, TextSlot::BodyMedium, parent, objectName);
    const NumericTextStyle style =
        numericTextStyle(label->font(), label->palette(), std::nullopt, weight, size);
    label->setFont(style.font);
    setTextTone(label, tone);
    return label;
}

// "Walk-in" without a party; the live party's name; else "Party #" and the id.
QString recentPartyText(const BillListRow &row)
{
    if (!row.partyId)
        return QStringLiteral("Walk-in");
    if (!row.partyName.isEmpty())
        return row.partyName;
    // The first test has already returned for a missing id, so there is a value to read here. Id
    // 12 with an empty name gives "Party #12".
    return QStringLiteral("Party #") + QString::number(*row.partyId);
}

TextTone accentTone(KpiAccent accent)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when an accent is added. None, and a value outside the list, end in Plain.
    switch (accent) {
    case KpiAccent::None:
        break;
    case KpiAccent::Success:
        return TextTone::Success;
    case KpiAccent::Warning:
        return TextTone::Warning;
    case KpiAccent::Error:
        return TextTone::Error;
    }
    return TextTone::Plain;
}

} // namespace

// The watches are children of the screen and end with it. The router is held by reference, so it
// has to outlive the screen. The widgets that start as null are made further down, in the order
// they stand on the page.
DashboardScreen::DashboardScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_router(container.read(routerProvider))
    , m_profile(new ProviderWatch<std::optional<CompanyProfileData>>(container,
                                                                     companyProfileProvider, this))
    , m_summary(new ProviderWatch<DashboardSummary>(container, dashboardSummaryProvider, this))
    , m_expenses(new ProviderWatch<std::int64_t>(container, thisMonthExpensesPaiseProvider, this))
    , m_cashBank(new ProviderWatch<CashBankTotals>(container, cashBankTotalsProvider, this))
    , m_expiring(
          new ProviderWatch<std::vector<ItemBatch>>(container, expiringBatchesProvider, this))
    , m_expired(new ProviderWatch<std::vector<ItemBatch>>(container, expiredBatchesProvider, this))
    , m_states(new QStackedWidget(this))
    , m_errorHolder(new QWidget(m_states))
    , m_name(nullptr)
    , m_gstin(nullptr)
    , m_newInvoice(nullptr)
    , m_page(nullptr)
    , m_grid(nullptr)
    , m_sections(nullptr)
    , m_recent(nullptr)
    , m_lowStock(nullptr)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_states);
    // The order of the addWidget calls on m_states fixes the indices used elsewhere: 0 is loading,
    // 1 the error holder, 2 the scrolled page. A page inserted between them would make render,
    // showError and resizeEvent pick the wrong one.
    m_states->addWidget(asyncLoadingView(m_states));
    m_errorHolder->setObjectName(QStringLiteral("dashboardError"));
    // The layout installs itself on the holder, which then owns it; showError gets it back through
    // layout().
    new QVBoxLayout(m_errorHolder);
    m_states->addWidget(m_errorHolder);

    auto *scroll = new QScrollArea(m_states);
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    // The page follows the width of the viewport, which placeSections relies on to choose the
    // direction of the lists. With the horizontal bar off, content wider than the viewport could
    // not be reached by a bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(scroll);
    m_page = page;
    // The page's own width decides how the lists are placed, and it can change without the screen
    // being resized, for instance when a vertical scroll bar takes some of it.
    page->installEventFilter(this);
    page->setObjectName(QStringLiteral("dashboardPage"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(pagePadding(this));
    column->setSpacing(kGapDashboardScreen);

    column->addWidget(new AutoBackupReminderCard(container, page));
    auto *header = new QHBoxLayout;
    header->setSpacing(kGapDashboardScreen);
    auto *who = new QVBoxLayout;
    who->setSpacing(4);
    m_name = makeOneLineLabel(QString(), TextSlot::HeadlineMedium, page,
                              QStringLiteral("dashboardName"));
    who->addWidget(m_name);
    m_gstin =
        makeMutedLabel(QString(), TextSlot::BodySmall, page, QStringLiteral("dashboardGstin"));
    m_gstin->setFont(numericTextStyle(m_gstin->font(), m_gstin->palette()).font);
    who->addWidget(m_gstin);
    header->addLayout(who, 1);
    m_newInvoice =
        makeButton(QString(), ButtonVariant::Filled, page, QStringLiteral("dashboardNewInvoice"));
    connect(m_newInvoice, &QPushButton::clicked, this, &DashboardScreen::newInvoice);
    header->addWidget(m_newInvoice, 0, Qt::AlignTop);
    column->addLayout(header);

    m_grid = new KpiGrid(page);
    // The order matters: fillCards gives the figure at position i to the card at position i,
    // whatever its key. A key moved here needs the same move in the result of dashboardKpis.
    for (const QString &key : {QStringLiteral("todaySales"), QStringLiteral("monthSales"),
                               QStringLiteral("monthExpenses"), QStringLiteral("receivables"),
                               QStringLiteral("lowStock"), QStringLiteral("cashInHand"),
                               QStringLiteral("expiring"), QStringLiteral("bankBalance")}) {
        auto *card = new KpiCard(key, m_grid);
        m_cards.push_back(card);
    }
    m_grid->setCards(m_cards);
    column->addWidget(m_grid);

    m_sections = new QBoxLayout(QBoxLayout::TopToBottom);
    m_sections->setSpacing(kGapDashboardScreen);
    m_recent = new DashboardSectionCard(QStringLiteral("recentInvoices"),
                                        QStringLiteral("Recent invoices"), page);
    connect(m_recent->viewAll(), &QPushButton::clicked, this,
            [this] { m_router.push(QStringLiteral("/invoices")); });
    m_lowStock =
        new DashboardSectionCard(QStringLiteral("lowStockList"), QStringLiteral("Low stock"), page);
    connect(m_lowStock->viewAll(), &QPushButton::clicked, this,
            [this] { m_router.push(QStringLiteral("/items")); });
    m_sections->addWidget(m_recent, 1);
    m_sections->addWidget(m_lowStock, 1);
    column->addLayout(m_sections);
    // Takes up the spare height, so that on a tall window the content stays at the top.
    column->addStretch(1);
    scroll->setWidget(page);
    m_states->addWidget(scroll);

    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    // The whole window while the page shows: the sidebar's buttons may hold the focus.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &DashboardScreen::newInvoice);

    // Connected before the loop below on purpose: Qt calls directly connected slots in the order
    // of connection, so the flag is up by the time render runs for the same change. The other way
    // round, a new summary would leave the old lists standing until some later change.
    connect(m_summary, &ProviderWatchBase::changed, this, [this] { m_listsStale = true; });
    for (ProviderWatchBase *watch : std::initializer_list<ProviderWatchBase *>{
             m_profile, m_summary, m_expenses, m_cashBank, m_expiring, m_expired})
        connect(watch, &ProviderWatchBase::changed, this, &DashboardScreen::render);
    // The first pass chooses a page without waiting for a change signal.
    render();
}

KpiCard *DashboardScreen::card(const QString &key) const
{
    // Found by object name, so "todaySales" looks for "todaySalesCard" anywhere below the screen.
    // The result is null for an unknown key.
    return findChild<KpiCard *>(key + QStringLiteral("Card"));
}

// Runs in full on every change of any watch. An early return leaves m_listsStale as it is, so
// lists that became stale during loading or an error are still made on the next full pass.
void DashboardScreen::render()
{
    if (m_profile->hasError())
        return showError(m_profile->errorText());
    // There are two levels of absence: a null pointer means that no value has arrived, an empty
    // optional that the value holds no company. Both show the loading page, and past this test
    // both dereferences have something to read.
    const std::optional<CompanyProfileData> *profile = m_profile->value();
    // No company yet: onboarding is on its way.
    if (!profile || !*profile) {
        m_states->setCurrentIndex(0);
        return;
    }
    if (m_summary->hasError())
        return showError(m_summary->errorText());
    const DashboardSummary *summary = m_summary->value();
    if (!summary) {
        m_states->setCurrentIndex(0);
        return;
    }
    fillHeader(**profile);
    fillCards(*summary);
    if (m_listsStale) {
        m_listsStale = false;
        fillRecent(*summary);
        fillLowStock(*summary);
    }
    // Placed before the page is brought up, so it appears with the lists already in the right
    // direction.
    placeSections();
    m_states->setCurrentIndex(2);
}

void DashboardScreen::showError(const QString &text)
{
    QLayout *layout = m_errorHolder->layout();
    // The last error view goes first; otherwise repeated errors would pile up in the holder.
    clearLayout(layout);
    layout->addWidget(asyncErrorView(text, m_errorHolder));
    m_states->setCurrentIndex(1);
}

void DashboardScreen::fillHeader(const CompanyProfileData &profile)
{
    m_name->setText(profile.name);
    m_gstin->setText(QStringLiteral("GSTIN  ") + profile.gstin);
    // With an empty number the label would show its bare prefix, so it is hidden and comes back
    // once a number is there.
    m_gstin->setVisible(!profile.gstin.isEmpty());
    m_newInvoice->setIcon(appIcon(QStringLiteral("plus"), appThemeOf(palette()).scheme.onPrimary));
    m_newInvoice->setText(isCompactWindow(this) ? QStringLiteral("New")
                                                : QStringLiteral("New Invoice  (Ctrl+N)"));
}

void DashboardScreen::fillCards(const DashboardSummary &summary)
{
    // Inputs without a value yet keep what DashboardInputs starts with, and errors of these
    // watches are not looked at. One slow or failed figure therefore does not hold back the page.
    DashboardInputs inputs;
    if (const std::int64_t *expenses = m_expenses->value())
        inputs.monthExpensesPaise = *expenses;
    if (const CashBankTotals *totals = m_cashBank->value()) {
        inputs.cashPaise = totals->cash;
        inputs.bankPaise = totals->bank;
    }
    if (const auto *expiring = m_expiring->value())
        inputs.expiringBatches = std::int64_t(expiring->size());
    if (const auto *expired = m_expired->value())
        inputs.expiredBatches = std::int64_t(expired->size());
    const std::vector<KpiFigure> figures = dashboardKpis(summary, inputs);
    // Bounded by both lists: surplus figures are dropped, and cards without a figure keep what
    // they last showed.
    for (std::size_t i = 0; i < figures.size() && i < m_cards.size(); ++i) {
        const KpiFigure &figure = figures[i];
        KpiCard *card = m_cards[i];
        card->setFigure(figure.label, figure.value, figure.caption, figure.icon,
                        accentTone(figure.accent), !figure.route.isEmpty());
        // This runs again on every render, so the old connection has to go first. Without it, a
        // card filled three times would push its route three times on one click. It also removes a
        // route the figure no longer has.
        card->disconnect(this);
        if (!figure.route.isEmpty()) {
            connect(card, &KpiCard::clicked, this,
                    [this, route = figure.route, extra = figure.extra] {
                        m_router.push(route, extra.isEmpty() ? QVariant() : QVariant(extra));
                    });
        }
    }
}

void DashboardScreen::fillRecent(const DashboardSummary &summary)
{
    QVBoxLayout *body = m_recent->body();
    clearLayout(body);
    if (summary.recentInvoices.empty()) {
        body->addWidget(makeDashboardEmptyState(
            QStringLiteral("receipt"),
            QStringLiteral("No invoices yet \u2014 click \u201cNew Invoice\u201d or press Ctrl+N."),
            m_recent, QStringLiteral("recentInvoicesEmpty")));
        return;
    }
    int index = 0;
    for (const BillListRow &bill : summary.recentInvoices) {
        auto *row = dashboardRow(
            QStringLiteral("recentInvoice%1").arg(index++),
            [this, id = bill.id] {
                m_router.push(QStringLiteral("/invoices/") + QString::number(id));
            },
            m_recent);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        auto *left = new QVBoxLayout;
        left->setSpacing(2);
        left->addWidget(
            figureLabel(bill.invoiceNumber, row, QStringLiteral("recentNumber"), 500, 13));
        left->addWidget(makeOneLineLabel(recentPartyText(bill), TextSlot::BodySmall, row,
                                         QStringLiteral("recentParty"), true));
        line->addLayout(left, 1);
        auto *right = new QVBoxLayout;
        right->setSpacing(2);
        QLabel *total =
            figureLabel(formatMoney(bill.totalPaise), row, QStringLiteral("recentTotal"), 600, 13);
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->addWidget(total);
        QLabel *date = makeMutedLabel(formatIstDate(bill.invoiceDate), TextSlot::BodySmall, row,
                                      QStringLiteral("recentDate"));
        date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->addWidget(date);
        line->addLayout(right);
        body->addWidget(row);
    }
}

void DashboardScreen::fillLowStock(const DashboardSummary &summary)
{
    QVBoxLayout *body = m_lowStock->body();
    clearLayout(body);
    // Set before the empty case returns, so that the count also drops to 0 when the last item is
    // restocked.
    m_lowStock->setCount(int(summary.lowStockItems.size()));
    if (summary.lowStockItems.empty()) {
        body->addWidget(makeDashboardEmptyState(QStringLiteral("checkCircle"),
                                                QStringLiteral("You\u2019re all stocked up."),
                                                m_lowStock, QStringLiteral("lowStockEmpty")));
        return;
    }
    int index = 0;
    for (const Item &item : summary.lowStockItems) {
        auto *row = dashboardRow(
            QStringLiteral("lowStockItem%1").arg(index++),
            [this] { m_router.push(QStringLiteral("/items")); }, m_lowStock);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->addWidget(
            makeOneLineLabel(item.name, TextSlot::BodyMedium, row, QStringLiteral("lowStockName")),
            1);
        line->addWidget(figureLabel(formatQuantity(item.currentStockMilli) + QStringLiteral(" ") +
                                        item.unit + QStringLiteral(" left"),
                                    row, QStringLiteral("lowStockLeft"), 500, 12,
                                    TextTone::Warning));
        body->addWidget(row);
    }
}

void DashboardScreen::placeSections()
{
    // The padding is taken off first: with 24 px on either side, a page 928 px wide leaves exactly
    // 880 and puts the lists side by side.
    const QMargins padding = m_page->layout()->contentsMargins();
    const int width = m_page->width() - padding.left() - padding.right();
    m_sections->setDirection(width >= kSideBySideWidth ? QBoxLayout::LeftToRight
                                                       : QBoxLayout::TopToBottom);
}

void DashboardScreen::newInvoice()
{
    m_router.push(QStringLiteral("/invoices/new"));
}

void DashboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Ctrl+N works at once, before anything is clicked.
    if (!focusWidget() || !isAncestorOf(focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void DashboardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only marks the lists; the rows are made again by the next render that gets as far as the
    // page.
    if (event->type() == QEvent::PaletteChange)
        m_listsStale = true;
}

bool DashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and still reaches the page.
    if (watched == m_page && event->type() == QEvent::Resize)
        placeSections();
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // On the loading and error pages the text can wait, because fillHeader sets it before page 2
    // comes up.
    if (m_newInvoice && m_states->currentIndex() == 2)
        m_newInvoice->setText(isCompactWindow(this) ? QStringLiteral("New")
                                                    : QStringLiteral("New Invoice  (Ctrl+N)"));
}

QWidget *buildHomePage(const RouteMatch &match, ProviderContainer &container, QWidget *parent)
{
    // The route pointer is tested before its pattern is read. A null result tells the caller that
    // this builder has no page for the match.
    if (!match.route || match.route->pattern != QLatin1String("/home"))
        return nullptr;
    return new DashboardScreen(container, parent);
}

} // namespace tarsin
