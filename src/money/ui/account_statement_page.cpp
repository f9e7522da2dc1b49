/*
 * Shows one account's statement for a period and exports it as CSV. Control runs in a loop: a
 * period chip sets m_period, loadAccountStatement clears the old result and reads the new one, and
 * render rebuilds the whole content widget from m_loaded, m_error and m_data. Nothing is patched
 * in place, so those three fields and m_period alone decide what is on screen. The header and the
 * table are built only once m_data holds a view. The export makes its own read of the repository
 * and leaves these fields as they are.
 */
#include "money/ui/account_statement_page.h"

#include "money/account_entry_text.h"
#include "money/money_providers.h"
#include "money/ui/money_ui_parts.h"
#include "parties/ui/statement_folder_picker.h"
#include "shared/clock.h"
#include "shared/csv.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/data_table_view.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/flow_layout.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/statement_block.h"
#include "shared/ui/statement_texts.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <numeric>

namespace tarsin {

namespace {

// The first width of each of the five columns (the dates and amounts widen to fit their values;
// Particulars takes the rest, this at least on a compact window).
constexpr int kCompactWidth[] = {92, 140, 92, 92, 108};

// Zero becomes an empty cell, not a written zero. The In and Out columns rely on this: each passes
// 0 for a movement that belongs to the other.
QString amountOrEmpty(std::int64_t paise)
{
    return paise == 0 ? QString() : formatMoney(paise);
}

} // namespace

// The preset ranges are worked out once, from the clock at construction, so a page that stays open
// keeps the ranges it started with.
AccountStatementPage::AccountStatementPage(ProviderContainer &container, QString uuid,
                                           std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_uuid(std::move(uuid))
    , m_presets(dateRangePresets(nowUtcMillis()))
{
    setObjectName(QStringLiteral("accountStatementPage"));
    const moneyUi::PageFrame frame = moneyUi::makePageFrame(this, std::move(back));
    frame.title->setText(QStringLiteral("Statement"));
    m_body = frame.body;
    // value(3) takes the fourth preset, or a default-made DateRange if the list is shorter, where
    // operator[] would need the index to exist. m_body must be set before the load starts, because
    // loadAccountStatement calls render, which adds to m_body, before its first suspension.
    m_period = m_presets.value(3);
    loadAccountStatement();
}

AccountStatementPage::~AccountStatementPage() = default;

void AccountStatementPage::setStatementPeriod(DateRange period)
{
    m_period = std::move(period);
    loadAccountStatement();
}

// Clears the last result and draws the loading view, then waits for the repository. The three
// result fields are reset together so that render can't show an old error or old figures under a
// new period. A reader that ends without an error but with no view leaves m_data empty, which
// render shows as "Account not found".
QCoro::Task<> AccountStatementPage::loadAccountStatement()
{
    // Each load remembers its own number. If load 1 is still running when another chip starts load
    // 2, m_loadNumber is 2 when load 1 resumes, so 1 != 2 and its result is dropped whichever ends
    // first. The self check has to come before that comparison, since m_loadNumber is a member of
    // a page that may be gone after the wait.
    const int number = ++m_loadNumber;
    m_loaded = false;
    m_data.reset();
    m_error.clear();
    render();
    QPointer<AccountStatementPage> self(this);
    const auto loaded = co_await featureUi::outcomeOf(
        m_container.read(cashBankRepositoryProvider)
            .loadAccountStatementView(m_uuid, m_period.fromMillis, m_period.toMillis,
                                      StatementTexts::kPage));
    // Only the latest load is shown; an earlier one that ends later is dropped.
    if (!self || number != m_loadNumber)
        co_return;
    m_loaded = true;
    if (loaded.error)
        m_error = failureMessage(loaded.error);
    else
        m_data = *loaded.value;
    render();
}

// Rebuilds everything below the page frame for one of four states, tested in this order: loading,
// failed, no such account, loaded. The order matters: an empty m_data means "not found" only after
// the first two are ruled out, and headerCard and statementTable read through m_data, so they may
// only be called past the last test.
void AccountStatementPage::render()
{
    if (m_content) {
        // Out of the tree at once (a chip of it may be handling its click), deleted later.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    m_body->addWidget(m_content, 1);
    auto *layout = new QVBoxLayout(m_content);
    if (!m_loaded) {
        layout->addWidget(asyncLoadingView(m_content));
        return;
    }
    if (!m_error.isEmpty()) {
        layout->addWidget(asyncErrorView(m_error, m_content));
        return;
    }
    if (!m_data) {
        layout->addStretch();
        layout->addWidget(makeMutedLabel(QStringLiteral("Account not found"), TextSlot::BodyLarge,
                                         m_content, QStringLiteral("statementNotFound")),
                          0, Qt::AlignHCenter);
        layout->addStretch();
        return;
    }
    layout->setContentsMargins(pagePadding(this));
    layout->setSpacing(12);
    layout->addWidget(headerCard(*m_data, m_content));
    layout->addWidget(periodChips(m_content));
    layout->addWidget(statementTable(m_data->statement, m_content), 1);
}

QWidget *AccountStatementPage::headerCard(const AccountStatementView &loaded, QWidget *parent)
{
    // The names and closing layouts start without a parent and pass to the card when a branch
    // below adds them. Each branch must therefore add both, as well as the button: stacked in a
    // compact window, in one row otherwise.
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("statementHeader"));
    card->setProperty("card", true);
    auto *names = new QVBoxLayout;
    names->addWidget(makeLabel(loaded.account.displayName, TextSlot::TitleMedium, card,
                               QStringLiteral("statementAccountName")));
    const QString subtitle = moneyAccountSubtitle(loaded.account, false);
    if (!subtitle.isEmpty())
        names->addWidget(makeMutedLabel(subtitle, TextSlot::BodySmall, card,
                                        QStringLiteral("statementAccountSubtitle")));
    auto *closing = new QVBoxLayout;
    closing->addWidget(
        makeMutedLabel(QStringLiteral("Closing balance"), TextSlot::LabelMedium, card));
    const std::int64_t amount = loaded.statement->closing;
    closing->addWidget(moneyUi::figuresLabel(
        formatMoney(amount), 20, 700, card, QStringLiteral("statementClosing"),
        amount < 0 ? std::optional<QColor>(appThemeOf(palette()).scheme.error) : std::nullopt));
    QPushButton *exportButton = makeButton(QStringLiteral("Export CSV"), ButtonVariant::Outlined,
                                           card, QStringLiteral("statementExport"));
    exportButton->setIcon(appIcon(QStringLiteral("share"), palette().color(QPalette::WindowText)));
    connect(exportButton, &QPushButton::clicked, this, [this] { exportAccountStatementCsv(); });
    if (isCompactWindow(this)) {
        auto *column = new QVBoxLayout(card);
        column->addLayout(names);
        auto *row = new QHBoxLayout;
        row->addLayout(closing, 1);
        row->addWidget(exportButton);
        column->addLayout(row);
    } else {
        auto *row = new QHBoxLayout(card);
        row->addLayout(names, 1);
        closing->setAlignment(Qt::AlignRight);
        row->addLayout(closing);
        row->addSpacing(16);
        row->addWidget(exportButton);
    }
    return card;
}

QWidget *AccountStatementPage::periodChips(QWidget *parent)
{
    auto *chips = new QWidget(parent);
    chips->setObjectName(QStringLiteral("statementPeriodChips"));
    // The chips wrap in a narrow window.
    auto *row = new FlowLayout(chips, 6);
    // The label alone marks a custom period. One labelled "Custom" checks the last chip and no
    // preset, even if its dates match those of a preset.
    const bool custom = m_period.label == QLatin1StringView("Custom");
    for (int i = 0; i < m_presets.size(); ++i) {
        const DateRange preset = m_presets[i];
        QPushButton *chip = makeButton(preset.label, ButtonVariant::Outlined, chips,
                                       QStringLiteral("statementPeriod_%1").arg(i));
        chip->setCheckable(true);
        chip->setChecked(!custom && preset == m_period);
        // The preset is captured by value because the chip outlives this loop. A checkable button
        // flips its own state when clicked, but the reload replaces all chips, so the checked one
        // again follows m_period. Clicking the current preset reads the statement again.
        connect(chip, &QPushButton::clicked, this, [this, preset] { setStatementPeriod(preset); });
        row->addWidget(chip);
    }
    QPushButton *last =
        makeButton(custom ? QStringLiteral("Custom") : QStringLiteral("Custom\u2026"),
                   ButtonVariant::Outlined, chips, QStringLiteral("statementPeriodCustom"));
    last->setIcon(appIcon(QStringLiteral("calendar"), palette().color(QPalette::WindowText)));
    last->setCheckable(true);
    last->setChecked(custom);
    connect(last, &QPushButton::clicked, this, [this] { pickCustomStatementPeriod(); });
    row->addWidget(last);
    return chips;
}

// Builds the scrolling rows and the fixed opening and closing lines around them. The lines aren't
// copied: the row source and the text reader both hold the shared pointer, so the vector stays
// alive for them even after m_data is reset by a new load.
QWidget *
AccountStatementPage::statementTable(const std::shared_ptr<const AccountStatementLines> &shared,
                                     QWidget *parent)
{
    const bool compact = isCompactWindow(this);
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("statementTable"));
    card->setProperty("card", true);

    const AccountStatementLines &statement = *shared;
    auto *rows = new DataTableView(card);
    rows->setObjectName(QStringLiteral("statementRows"));
    const std::vector<AccountStatementLine> &lines = shared->lines;
    auto *texts = new StatementTexts(
        rows, int(lines.size()), m_data->leading,
        [repository = &m_container.read(cashBankRepositoryProvider), shared](int first, int count) {
            const auto begin = shared->lines.begin() + first;
            return repository->accountLineDescriptions({begin, begin + count});
        });
    DataTableConfig<AccountStatementLine> config;
    // The index i picks the width from kCompactWidth, so it must match the column's place in
    // config.columns. Column 1, Particulars, gets no width of its own, only the compact one of
    // 140, which leaves it the remaining space.
    const auto column = [](const char *label, int i, bool numeric,
                           std::function<QString(const AccountStatementLine &)> cell) {
        TableColumnSpec<AccountStatementLine> spec;
        spec.label = QString::fromLatin1(label);
        spec.cell = std::move(cell);
        spec.compactWidth = kCompactWidth[i];
        spec.numeric = numeric;
        spec.figures = numeric;
        spec.weight = numeric ? 500 : 400;
        if (i != 1)
            spec.width = kCompactWidth[i];
        return spec;
    };
    // Particulars finds its row number by pointer distance: for the third line &r - base is 2.
    // This holds only while cells are given references into shared->lines itself, never copies. In
    // and Out split one signed amount: 2500 fills In and leaves Out empty, -2500 gives max(-2500,
    // 0) = 0 for In and 2500 for Out.
    config.columns = {
        column("Date", 0, false,
               [](const AccountStatementLine &r) { return formatIstDate(r.date); }),
        // Empty until the row's text is read.
        column("Particulars", 1, false,
               [texts, base = lines.data()](const AccountStatementLine &r) {
                   const QString *text = texts->text(int(&r - base));
                   if (!text)
                       return QString();
                   return accountEntryParticulars(accountLineKind(r.kind), *text);
               }),
        column("In", 2, true,
               [](const AccountStatementLine &r) {
                   return amountOrEmpty(std::max<std::int64_t>(r.amount, 0));
               }),
        column("Out", 3, true,
               [](const AccountStatementLine &r) {
                   return amountOrEmpty(r.amount < 0 ? -r.amount : 0);
               }),
        column("Balance", 4, true,
               [](const AccountStatementLine &r) { return formatMoney(r.balance); }),
    };
    config.maxActions = 0;
    rows->configure(std::move(config));
    rows->setEmptyWidget(makeMutedLabel(QStringLiteral("No entries in this period."),
                                        TextSlot::BodyMedium, rows,
                                        QStringLiteral("statementEmpty")));
    // The index list 0, 1, 2 and so on shows every line in its stored order, which the running
    // balances depend on.
    std::vector<int> every(statement.lines.size());
    std::iota(every.begin(), every.end(), 0);
    rows->setRows(ListRows<AccountStatementLine>(shared, &shared->lines), std::move(every));
    const StatementBlock block = makeStatementBlock(
        rows, QStringLiteral("statementOpening"), QStringLiteral("statementClosingRow"),
        [](const QString &line, int i) -> QString { return line + QStringLiteral("_%1").arg(i); },
        card);
    // The label indexes are the column indexes above: 2 is In, 3 is Out, 4 is Balance. Moving a
    // column means changing these too.
    block.opening[4]->setText(formatMoney(statement.opening));
    block.closing[2]->setText(formatMoney(statement.totalIn));
    block.closing[3]->setText(formatMoney(statement.totalOut));
    block.closing[4]->setText(formatMoney(statement.closing));
    rows->realignRows();

    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    if (compact) {
        // The five compact widths add up to 524, so 556 leaves 32 over. The fixed width keeps the
        // resizable scroll area from squeezing the block to the window, so a narrow window scrolls
        // sideways instead.
        block.widget->setFixedWidth(556);
        auto *scroll = new QScrollArea(card);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(block.widget);
        cardLayout->addWidget(scroll);
    } else {
        cardLayout->addWidget(block.widget);
    }
    return card;
}

// Not a coroutine itself: it hands back the picker's task. Without a pick, render draws the chips
// again from the unchanged m_period and the data already loaded, with no new read.
QCoro::Task<> AccountStatementPage::pickCustomStatementPeriod()
{
    // The chip was pressed but the period stays when nothing is picked.
    return pickStatementPeriod(
        this, m_period, [this](DateRange picked) { setStatementPeriod(std::move(picked)); },
        [this] { render(); });
}

// Does nothing until a statement is on screen, so a period that is loading, failed or has no
// account can't be exported.
QCoro::Task<> AccountStatementPage::exportAccountStatementCsv()
{
    if (!m_data)
        co_return;
    // Every row with its text, read for the file alone.
    const DateRange period = m_period;
    // The period was copied above because the user may choose another during the wait, and the
    // file name, the query and the CSV rows must all speak of the same one.
    QPointer<AccountStatementPage> self(this);
    const auto whole = co_await featureUi::outcomeOf(
        m_container.read(cashBankRepositoryProvider)
            .loadAccountStatement(m_uuid, period.fromMillis, period.toMillis));
    if (!self)
        co_return;
    // The error is tested first, as value is only read when there is none. An empty inner value
    // means the account wasn't found.
    if (whole.error || !*whole.value) {
        showSnack(this,
                  whole.error ? failureMessage(whole.error) : QStringLiteral("Account not found"));
        co_return;
    }
    // This refers into whole, which lives in the coroutine's frame until it ends. Name and text
    // are complete before the next wait, and no member is used after it, so no second self check
    // follows.
    const AccountStatementData &loaded = **whole.value;
    QString name = accountStatementFileName(loaded.account, period);
    QString text = toCsv(accountStatementCsvRows(loaded.account, loaded.statement, period));
    co_await saveStatementCsv(this, m_container.read(statementFolderPickerProvider),
                              std::move(name), std::move(text));
}

} // namespace tarsin
