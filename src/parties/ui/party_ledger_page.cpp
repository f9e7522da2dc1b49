/*
 * Shows one party's statement for a period and offers its export and payment actions. Choosing a
 * period stores it, syncs the chips and starts a load, which reads the ledger and then the
 * advances, commits both together and renders. Each load takes a serial number, so an answer
 * overtaken by a newer load is dropped. The rendered rows, their lazily read references and the
 * totals share one statement object. The coroutines can outlive the widget, so those that use it
 * after a wait check a QPointer first.
 */
#include "parties/ui/party_ledger_page.h"

#include "parties/party_providers.h"
#include "parties/ui/statement_folder_picker.h"
#include "router/app_router.h"
#include "router/router_provider.h"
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
#include "shared/ui/responsive.h"
#include "shared/ui/segmented_control.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/statement_block.h"
#include "shared/ui/statement_texts.h"
#include "shared/ui/ui_helpers.h"
#include "shared/ui/wrapping_row.h"
#include "shared/user_facing_error.h"

#include <QCoro/QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace tarsin {

namespace {

// Preset chips use their index in m_presets as id, so this value must stay outside that index
// range. A fifth preset would get id 4 and be taken for the custom chip.
constexpr int kCustomChip = 4;
// Date and the amounts fit their values (the table widens them as needed); Particulars takes
// the rest.
constexpr int kWidths[] = {100, 0, 110, 110, 130};

using ColumnPartyLedgerPage = TableColumnSpec<PartyStatementLine>;

// `refOf` gives a row's reference once it is read, null before (the Particulars cell is empty
// until then).
QString partyLineRoute(const PartyStatementLine &line)
{
    const QLatin1StringView kind = partyLineKind(line.kind);
    // Just the line with part 1 leads to a page; any other part gets an empty route, which the row
    // handler treats as nothing to open.
    if (line.part != 1)
        return {};
    // Credit notes open under the invoice route and debit notes under the purchase route. An
    // invoice with seq 42 gives "/invoices/42".
    if (kind == QLatin1String("invoice") || kind == QLatin1String("credit_note"))
        return QStringLiteral("/invoices/") + QString::number(line.seq);
    if (kind == QLatin1String("purchase") || kind == QLatin1String("debit_note"))
        return QStringLiteral("/purchases/") + QString::number(line.seq);
    return {};
}

// Builds the five columns in the order of the labels and kWidths, which are matched by index. The
// constructor picks the opening and closing cells by the same positions, so a reordering must be
// made there too.
QList<ColumnPartyLedgerPage>
statementColumns(std::function<const QString *(const PartyStatementLine &)> refOf)
{
    QList<ColumnPartyLedgerPage> columns;
    const char *labels[] = {"Date", "Particulars", "Debit", "Credit", "Balance"};
    for (int i = 0; i < 5; ++i) {
        ColumnPartyLedgerPage c;
        c.label = QString::fromLatin1(labels[i]);
        // A width of 0 leaves the column's width unset, which is how Particulars gets the
        // remaining space.
        if (kWidths[i] > 0)
            c.width = kWidths[i];
        // Columns 2 to 4 are Debit, Credit and Balance.
        c.numeric = i >= 2;
        c.figures = i >= 2;
        columns.append(c);
    }
    columns[0].cell = [](const PartyStatementLine &r) { return formatIstDate(r.date); };
    columns[1].cell = [refOf = std::move(refOf)](const PartyStatementLine &r) {
        const QString *ref = refOf(r);
        if (!ref)
            return QString();
        return statementParticulars(partyLineKind(r.kind), *ref);
    };
    // The sign of the amount picks the column: positive is a debit, negative a credit shown
    // without its sign. An amount of -2500 leaves Debit empty and puts formatMoney(2500) under
    // Credit; zero leaves both empty.
    columns[2].cell = [](const PartyStatementLine &r) {
        return r.amount > 0 ? formatMoney(r.amount) : QString();
    };
    columns[3].cell = [](const PartyStatementLine &r) {
        return r.amount < 0 ? formatMoney(-r.amount) : QString();
    };
    columns[4].cell = [](const PartyStatementLine &r) { return formatBalanceDrCr(r.balance); };
    return columns;
}

} // namespace

// The presets must be initialised before the period, which is taken from them; the member order in
// the header ensures that. at(3) needs at least four presets.
PartyLedgerPage::PartyLedgerPage(ProviderContainer &container, std::int64_t partyId,
                                 std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_partyId(partyId)
    , m_presets(dateRangePresets(nowUtcMillis()))
    , m_period(m_presets.at(3))
{
    setObjectName(QStringLiteral("partyLedgerPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QHBoxLayout *barRow = nullptr;
    QWidget *bar = makeTopBar(this, 8, &barRow);
    auto *backButton = new QToolButton(bar);
    backButton->setObjectName(QStringLiteral("ledgerBack"));
    backButton->setToolTip(QStringLiteral("Back"));
    backButton->setAutoRaise(true);
    backButton->setIcon(
        appIcon(QStringLiteral("chevronLeft"), appThemeOf(palette()).scheme.onSurface));
    backButton->setIconSize(QSize(22, 22));
    // The callback may be empty, and calling an empty std::function throws, hence the test.
    connect(backButton, &QToolButton::clicked, this, [back = std::move(back)] {
        if (back)
            back();
    });
    barRow->addWidget(backButton);
    barRow->addWidget(makeLabel(QStringLiteral("Statement"), TextSlot::TitleLarge, bar,
                                QStringLiteral("ledgerTitle")),
                      1);
    outer->addWidget(bar);
    outer->addWidget(makeDivider(Qt::Horizontal, this));

    auto *body = new QWidget(this);
    // The order of the pages matters: loading is 0, the message 1 and the content 2, and
    // showMessage switches by index.
    m_pages = new QStackedLayout(body);
    m_loading = asyncLoadingView(body);
    m_pages->addWidget(m_loading);
    auto *messagePage = new QWidget(body);
    auto *messageLayout = new QVBoxLayout(messagePage);
    m_message =
        makeLabel(QString(), TextSlot::BodyMedium, messagePage, QStringLiteral("ledgerMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    messageLayout->addWidget(m_message);
    m_pages->addWidget(messagePage);

    m_content = new QWidget(body);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(pagePadding(this));
    column->setSpacing(12);
    auto *headerCard = new QFrame(m_content);
    headerCard->setObjectName(QStringLiteral("ledgerHeader"));
    headerCard->setProperty("card", true);
    m_header = new QVBoxLayout(headerCard);
    column->addWidget(headerCard);

    m_chips = new SegmentedControl(m_content, QStringLiteral("ledgerPeriods"));
    // The chip id is the preset's index, which the picked handler passes straight to
    // m_presets.at().
    for (int i = 0; i < m_presets.size(); ++i)
        m_chips->addSegment(m_presets[i].label, i,
                            QStringLiteral("ledgerPeriod") + QString::number(i));
    QPushButton *custom = m_chips->addSegment(QStringLiteral("Custom…"), kCustomChip,
                                              QStringLiteral("ledgerPeriodCustom"));
    custom->setIcon(appIcon(QStringLiteral("calendar"), appThemeOf(palette()).scheme.onSurface));
    connect(m_chips, &SegmentedControl::picked, this, [this](int id) {
        if (id == kCustomChip)
            pickCustomPeriod();
        else
            setPeriod(m_presets.at(id));
    });
    column->addWidget(m_chips, 0, Qt::AlignLeft);

    m_advancesCard = new QFrame(m_content);
    m_advancesCard->setObjectName(QStringLiteral("ledgerAdvances"));
    m_advancesCard->setProperty("card", true);
    m_advancesLayout = new QVBoxLayout(m_advancesCard);
    // Stays hidden until renderAdvances finds an advance with something left to settle.
    m_advancesCard->hide();
    column->addWidget(m_advancesCard);

    auto *tableCard = new QFrame(m_content);
    tableCard->setProperty("card", true);
    auto *tableLayout = new QVBoxLayout(tableCard);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    m_table = new DataTableView(tableCard);
    m_table->setObjectName(QStringLiteral("ledgerTable"));
    DataTableConfig<PartyStatementLine> config;
    // The row's index comes from its address, so the table must pass elements of
    // m_data->statement->lines themselves; a copied line would give a meaningless index. render()
    // hands the table that same vector for this reason.
    config.columns = statementColumns([this](const PartyStatementLine &r) -> const QString * {
        return m_texts && m_data ? m_texts->text(int(&r - m_data->statement->lines.data()))
                                 : nullptr;
    });
    // A bill's row opens the bill (a payment has no page of its own).
    config.onRowOpen = [this](const PartyStatementLine &line) {
        if (const QString route = partyLineRoute(line); !route.isEmpty())
            m_container.read(routerProvider).push(route);
    };
    m_table->configure(std::move(config));
    QLabel *empty = makeMutedLabel(QStringLiteral("No entries in this period."),
                                   TextSlot::BodyMedium, nullptr, QStringLiteral("ledgerEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_table->setEmptyWidget(empty);
    const StatementBlock block = makeStatementBlock(
        m_table, QStringLiteral("ledgerOpening"), QStringLiteral("ledgerClosingRow"),
        [](const QString &line, int i) -> QString {
            return line + QStringLiteral("Cell") + QString::number(i);
        },
        tableCard);
    // The cells are indexed like the columns. The opening row fills in just the balance (4), while
    // the closing row also has total debit (2) and total credit (3).
    m_openingBalance = block.opening[4];
    m_totalDebit = block.closing[2];
    m_totalCredit = block.closing[3];
    m_closingBalance = block.closing[4];
    tableLayout->addWidget(block.widget, 1);
    column->addWidget(tableCard, 1);
    m_pages->addWidget(m_content);
    outer->addWidget(body, 1);

    syncChips();
    // A QCoro task starts running when it is called and carries on after the returned object is
    // dropped, so the result can be ignored here.
    load();
}

// The period must be stored before the other two calls, since both read m_period. Choosing the
// current period again still reads the ledger anew.
void PartyLedgerPage::setPeriod(const DateRange &period)
{
    m_period = period;
    syncChips();
    load();
}

// Makes the chips follow m_period rather than the last click. This also puts the selection back
// when the custom chip was pressed and the picker was then dismissed.
void PartyLedgerPage::syncChips()
{
    // A custom range is recognised by its label alone, so ranges from the picker have to carry
    // exactly this text.
    const bool isCustom = m_period.label == QLatin1String("Custom");
    m_chips->segment(kCustomChip)
        ->setText(isCustom ? QStringLiteral("Custom") : QStringLiteral("Custom…"));
    // Stays -1 when the period is neither custom nor equal to a preset. The loop is skipped for a
    // custom period, so custom dates that match a preset still mark the custom chip.
    int on = isCustom ? kCustomChip : -1;
    for (int i = 0; !isCustom && i < m_presets.size(); ++i) {
        if (m_presets[i] == m_period)
            on = i;
    }
    m_chips->setCurrentId(on);
}

// The objectName argument is not set as the widget's object name; it goes into the "state"
// property, which tells "notFound" from "error".
void PartyLedgerPage::showMessage(const QString &text, const QString &objectName)
{
    m_message->setText(text);
    m_message->setProperty("state", objectName);
    m_pages->setCurrentIndex(1);
}

// Reads the ledger view for the current period, then the advances if a hook provides them, and
// renders once both are in. A failure in either read shows the message page instead.
QCoro::Task<> PartyLedgerPage::load()
{
    // Marks this load as the newest. If one period starts load 5 and a quick second choice starts
    // load 6, the answer to 5 finds 6 in m_loadSerial and is dropped, so late data cannot replace
    // newer data.
    const int serial = ++m_loadSerial;
    const DateRange period = m_period;
    m_pages->setCurrentWidget(m_loading);
    QPointer<PartyLedgerPage> self(this);
    const auto source = co_await featureUi::outcomeOf(
        m_container.read(partyRepositoryProvider)
            .getPartyLedgerView(m_partyId, period.fromMillis, period.toMillis,
                                StatementTexts::kPage));
    // The self test must come first, because m_loadSerial is a member and cannot be read once the
    // page is gone.
    if (!self || serial != m_loadSerial)
        co_return;
    std::vector<PartyAdvance> advances;
    try {
        // get() throws the stored error if the read failed; an empty result means that there is no
        // such party.
        if (!source.get()) {
            // With m_data empty, the export, payment and reminder handlers return at once.
            m_data.reset();
            showMessage(QStringLiteral("Party not found"), QStringLiteral("notFound"));
            co_return;
        }
    } catch (...) {
        showMessage(QStringLiteral("Error: ") + failureMessage(std::current_exception()),
                    QStringLiteral("error"));
        co_return;
    }
    const PartyScreenHooks &hooks = m_container.read(partyScreenHooksProvider);
    if (hooks.loadAdvances) {
        const auto loaded = co_await featureUi::outcomeOf(hooks.loadAdvances(m_partyId));
        // The second wait gives the page another chance to close or start a newer load, so both
        // conditions are tested again.
        if (!self || serial != m_loadSerial)
            co_return;
        try {
            advances = loaded.get();
        } catch (...) {
            showMessage(QStringLiteral("Error: ") + failureMessage(std::current_exception()),
                        QStringLiteral("error"));
            co_return;
        }
    }
    // The outer dereference takes the outcome's value, the inner one the view, which was found
    // present above. Assigning after both reads keeps the statement and the advances from the same
    // load.
    m_data = **source.value;
    m_advances = std::move(advances);
    render();
}

// Needs m_data to be set; load() calls it right after storing the view.
void PartyLedgerPage::render()
{
    renderHeader();
    renderAdvances();
    // The statement is held by shared pointer. The reference reader and the table rows below each
    // keep a share, so the lines stay alive for them even after a later load replaces m_data.
    const std::shared_ptr<const PartyStatementLines> &shared = m_data->statement;
    const PartyStatementLines &statement = *shared;
    m_openingBalance->setText(formatBalanceDrCr(statement.opening));
    // The previous reader is dropped before a new one is made, since its row numbers belong to the
    // old statement. deleteLater leaves it in place until control returns to the event loop.
    if (m_texts)
        m_texts->deleteLater();
    m_texts = new StatementTexts(
        m_table, int(statement.lines.size()), m_data->leading,
        [repository = &m_container.read(partyRepositoryProvider), shared](int first, int count) {
            const auto begin = shared->lines.begin() + first;
            return repository->partyLineRefs({begin, begin + count});
        });
    // The table takes a list of row indices to show. Filling it with 0, 1, 2 and so on shows every
    // line in statement order.
    std::vector<int> every(statement.lines.size());
    std::iota(every.begin(), every.end(), 0);
    m_table->setRows(ListRows<PartyStatementLine>(shared, &shared->lines), std::move(every));
    m_totalDebit->setText(formatMoney(statement.totalDebit));
    m_totalCredit->setText(formatMoney(statement.totalCredit));
    m_closingBalance->setText(formatBalanceDrCr(statement.closing));
    m_table->realignRows();
    m_pages->setCurrentWidget(m_content);
}

// Rebuilds the card from nothing on each render, so the old widgets are cleared first and the
// buttons reflect the hooks and the outstanding amount at that moment.
void PartyLedgerPage::renderHeader()
{
    clearLayout(m_header);
    const Party &party = m_data->party;
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    const AppStatusColors &status = appStatusColorsOf(palette());
    QWidget *card = m_header->parentWidget();

    auto *nameBlock = new QVBoxLayout;
    QLabel *name = makeLabel(party.name, TextSlot::TitleMedium, card, QStringLiteral("ledgerName"));
    name->setWordWrap(true); // a long name takes two lines rather than widening the page
    nameBlock->addWidget(name);
    QStringList details;
    // Both details are optional, and an empty string counts as missing. With one present there is
    // no separator, and with neither the label is left out.
    for (const auto &part : {party.gstin, party.phone}) {
        if (part && !part->isEmpty())
            details.append(*part);
    }
    if (!details.isEmpty())
        nameBlock->addWidget(makeMutedLabel(details.join(QStringLiteral("  ·  ")),
                                            TextSlot::BodyMedium, card,
                                            QStringLiteral("ledgerDetails")));

    const std::int64_t closing = m_data->statement->closing;
    auto *balanceBlock = new QVBoxLayout;
    QLabel *caption = makeMutedLabel(QStringLiteral("Closing balance"), TextSlot::BodySmall, card);
    caption->setAlignment(Qt::AlignRight);
    balanceBlock->addWidget(caption);
    QLabel *balance = makeLabel(formatBalanceDrCr(closing), TextSlot::TitleMedium, card,
                                QStringLiteral("ledgerClosing"));
    QFont bold = balance->font();
    bold.setWeight(QFont::Bold);
    balance->setFont(bold);
    balance->setAlignment(Qt::AlignRight);
    // A positive closing balance takes the success colour, a negative one the error colour, and
    // zero keeps the normal text colour.
    if (closing != 0) {
        QPalette colours = balance->palette();
        colours.setColor(QPalette::WindowText, closing > 0 ? status.success : scheme.error);
        balance->setPalette(colours);
    }
    balanceBlock->addWidget(balance);
    // Against what the party owes today, not the period's closing figure.
    if (const auto limit = creditLimitLine(party, m_data->outstandingPaise)) {
        QLabel *line =
            makeLabel(limit->text, TextSlot::BodySmall, card, QStringLiteral("ledgerLimit"));
        line->setAlignment(Qt::AlignRight);
        QPalette colours = line->palette();
        colours.setColor(QPalette::WindowText,
                         limit->exceeded ? status.warning : scheme.onSurfaceVariant);
        line->setPalette(colours);
        // The property exposes the same state that the colour shows.
        line->setProperty("exceeded", limit->exceeded);
        balanceBlock->addWidget(line);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const PartyScreenHooks &hooks = m_container.read(partyScreenHooksProvider);
    // The button depends on what the party owes today, not on the period's closing balance, so
    // changing the period alone does not decide whether it appears.
    if (hooks.sendReminder && offersReminder(m_data->outstandingPaise)) {
        QPushButton *reminder = makeButton(QStringLiteral("Reminder"), ButtonVariant::Outlined,
                                           card, QStringLiteral("ledgerReminder"));
        connect(reminder, &QPushButton::clicked, this, [this] { remind(); });
        buttons->addWidget(reminder);
    }
    // remind(), recordOnAccount() and settle() call their hooks without testing them. They rely on
    // their buttons being made just when the hook is set.
    if (hooks.recordOnAccount) {
        QPushButton *onAccount = makeButton(QStringLiteral("On-account"), ButtonVariant::Outlined,
                                            card, QStringLiteral("ledgerOnAccount"));
        connect(onAccount, &QPushButton::clicked, this, [this] { recordOnAccount(); });
        buttons->addWidget(onAccount);
    }
    QPushButton *exportButton = makeButton(QStringLiteral("Export CSV"), ButtonVariant::Outlined,
                                           card, QStringLiteral("ledgerExport"));
    exportButton->setIcon(appIcon(QStringLiteral("share"), scheme.primary));
    connect(exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    buttons->addWidget(exportButton);

    // The window size is looked at while rendering, so the choice between the stacked and the wide
    // layout holds until the next render.
    if (isCompactWindow(this)) {
        m_header->addLayout(nameBlock);
        m_header->addLayout(balanceBlock);
        m_header->addLayout(buttons);
    } else {
        // The buttons go under the name and balance when the three do not fit one line.
        auto *info = new QWidget(card);
        auto *row = new QHBoxLayout(info);
        row->setContentsMargins(0, 0, 0, 0);
        row->addLayout(nameBlock, 1);
        row->addLayout(balanceBlock);
        auto *actions = new QWidget(card);
        buttons->setContentsMargins(0, 0, 0, 0);
        // The stretch goes in before the buttons and pushes them to the right edge.
        buttons->insertStretch(0, 1);
        actions->setLayout(buttons);
        auto *line = new WrappingRow(info, actions, card);
        line->setSpacing(16);
        line->letFirstStretch();
        m_header->addWidget(line);
    }
}

// Lists the advances that are not yet fully allocated, with their total, and hides the card when
// there are none.
void PartyLedgerPage::renderAdvances()
{
    clearLayout(m_advancesLayout);
    std::int64_t unsettled = 0;
    std::vector<const PartyAdvance *> open;
    for (const PartyAdvance &advance : m_advances) {
        // An advance of 10000 with 4000 allocated adds 6000 to the total; one that is fully
        // allocated is skipped.
        if (advance.amountPaise > advance.allocatedPaise) {
            // These pointers lead into m_advances and are good just within this call, as the next
            // load replaces that vector.
            open.push_back(&advance);
            unsettled += advance.amountPaise - advance.allocatedPaise;
        }
    }
    m_advancesCard->setVisible(!open.empty());
    if (open.empty())
        return;
    auto *title = new QHBoxLayout;
    title->addWidget(
        makeLabel(QStringLiteral("Unsettled advances"), TextSlot::TitleSmall, m_advancesCard), 1);
    QLabel *sum = makeLabel(formatMoney(unsettled), TextSlot::TitleSmall, m_advancesCard,
                            QStringLiteral("ledgerAdvancesTotal"));
    QFont bold = sum->font();
    bold.setWeight(QFont::Bold);
    sum->setFont(bold);
    title->addWidget(sum);
    m_advancesLayout->addLayout(title);
    // Without a settle hook the advances are still listed, but have no button.
    const bool canSettle = bool(m_container.read(partyScreenHooksProvider).settleAdvance);
    for (const PartyAdvance *advance : open) {
        auto *line = new QHBoxLayout;
        const QString what = advance->direction == QLatin1String("out")
                                 ? QStringLiteral("Paid on account")
                                 : QStringLiteral("Advance received");
        line->addWidget(
            makeLabel(what + QStringLiteral(" · ") + formatIstDate(advance->paymentDate),
                      TextSlot::BodyMedium, m_advancesCard),
            1);
        line->addWidget(makeLabel(formatMoney(advance->amountPaise - advance->allocatedPaise),
                                  TextSlot::BodyMedium, m_advancesCard,
                                  QStringLiteral("ledgerAdvanceRemainder")));
        if (canSettle) {
            QPushButton *settleButton = makeButton(QStringLiteral("Settle"), ButtonVariant::Plain,
                                                   m_advancesCard, QStringLiteral("ledgerSettle"));
            // The button outlives this call, so its handler keeps a copy of the advance instead of
            // the pointer.
            connect(settleButton, &QPushButton::clicked, this,
                    [this, copy = *advance] { settle(copy); });
            line->addWidget(settleButton);
        }
        m_advancesLayout->addLayout(line);
    }
}

// Not a coroutine itself: it passes on the picker's task. A picked range goes through setPeriod,
// the same path as a preset.
QCoro::Task<> PartyLedgerPage::pickCustomPeriod()
{
    // The custom chip was pressed but nothing changed when nothing is picked.
    return pickStatementPeriod(
        this, m_period, [this](DateRange picked) { setPeriod(picked); }, [this] { syncChips(); });
}

// Reads the party's full ledger anew instead of using m_data, whose references are fetched a page
// at a time and may not be there yet. The period is copied before the wait, so the file keeps the
// range shown when the button was pressed even if another is chosen meanwhile.
QCoro::Task<> PartyLedgerPage::exportCsv()
{
    if (!m_data)
        co_return;
    // Every entry with its reference, read for the file alone.
    const DateRange period = m_period;
    QPointer<PartyLedgerPage> self(this);
    const auto source = co_await featureUi::outcomeOf(
        m_container.read(partyRepositoryProvider).getPartyLedgerSource(m_partyId));
    if (!self)
        co_return;
    // The error is tested first because the value can be dereferenced just when the read
    // succeeded. An empty inner value means that the party no longer exists.
    if (source.error || !*source.value) {
        showSnack(this,
                  source.error ? failureMessage(source.error) : QStringLiteral("Party not found"));
        co_return;
    }
    // Cuts the full ledger down to the copied period. The file name and the rows are both made
    // from this result, so they agree.
    const PartyStatementData whole = partyStatementData(**source.value, period);
    QString name = partyStatementFileName(whole.party.name, period);
    QString text = toCsv(partyStatementCsvRows(period, whole));
    co_await saveStatementCsv(this, m_container.read(statementFolderPickerProvider),
                              std::move(name), std::move(text));
}

// Runs the payment hook and reloads when it reports that something was saved; a dismissed dialog
// leaves the page as it is. The page is checked first, as it may close while the hook runs.
QCoro::Task<> PartyLedgerPage::recordOnAccount()
{
    if (!m_data)
        co_return;
    QPointer<PartyLedgerPage> self(this);
    const PartyScreenHooks &hooks = m_container.read(partyScreenHooksProvider);
    const bool saved = co_await hooks.recordOnAccount(this, m_data->party);
    if (self && saved)
        load();
}

// The advance is taken by value and lives in the coroutine, so a reload during the wait cannot
// invalidate it. A successful settlement reloads the page, which brings the remaining amounts up
// to date.
QCoro::Task<> PartyLedgerPage::settle(PartyAdvance advance)
{
    if (!m_data)
        co_return;
    QPointer<PartyLedgerPage> self(this);
    const PartyScreenHooks &hooks = m_container.read(partyScreenHooksProvider);
    const bool settled = co_await hooks.settleAdvance(this, m_data->party, advance);
    if (self && settled)
        load();
}

// Nothing on the page is used after the wait and no reload follows, so no QPointer is needed here.
QCoro::Task<> PartyLedgerPage::remind()
{
    if (!m_data)
        co_return;
    const PartyScreenHooks &hooks = m_container.read(partyScreenHooksProvider);
    co_await hooks.sendReminder(this, m_data->party);
}

} // namespace tarsin
