/*
 * Lays out the reports page and keeps it in step with ReportsScreenState, which holds the chosen
 * report, period, filters and result. Clicks and picks only call the state; its changed signal
 * leads to render, which redraws the list, period, chips, pickers and results from what the state
 * says. Results pass through a stack of loading, error and finished pages, and the model shares
 * the finished table with the state. Column widths are computed separately by fitColumns, from the
 * ranks rankDroppableColumns sets, whenever the table, the arrangement or the width of the rows
 * changes.
 */
#include "reports/ui/reports_screen.h"

#include "database/app_database_provider.h"
#include "reports/reports_screen_state.h"
#include "reports/ui/report_table_model.h"
#include "reports/ui/reports_ui_providers.h"
#include "router/router_provider.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/async_views.h"
#include "shared/ui/flow_layout.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/ui/wrapping_row.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tarsin {

namespace {

// Holds the report id on a list entry. Group headings have none, which is how a click on one is
// told apart.
constexpr int kIdRole = Qt::UserRole + 1;

// The end of a range is exclusive, so one millisecond is taken off to name the last day inside it:
// from 1 April to the start of 1 May reads as 1 April to 30 April.
QString periodLine(const DateRange &range)
{
    return formatIstDate(range.fromMillis) + QStringLiteral(" – ") +
           formatIstDate(range.toMillis - 1);
}

// A Qt font is sized in points or in pixels, and the unit not in use reads as -1. Only the unit in
// use is scaled, so 10 points at 1.4 become 14.
void scaleFont(QWidget *widget, double factor, bool bold)
{
    QFont font = widget->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * factor));
    font.setBold(bold);
    widget->setFont(font);
}

// What the naming column narrows to before the rows scroll sideways.
constexpr int kNarrowedNameCharacters = 8;

// The width is capped so that one long party or item name cannot stretch the row of pickers.
QComboBox *picker(const QString &name, const QString &label, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setAccessibleName(label);
    combo->setMaximumWidth(220);
    return combo;
}

} // namespace

ReportsScreen::ReportsScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(new ReportsScreenState(container.read(appDatabaseProvider),
                                     container.read(folderPickerProvider), this))
{
    setObjectName(QStringLiteral("reportsScreen"));
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(24);

    m_side = new QWidget(this);
    auto *side = new QVBoxLayout(m_side);
    side->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(QStringLiteral("Reports"), this);
    heading->setObjectName(QStringLiteral("reportsHeading"));
    scaleFont(heading, 1.4, true);
    side->addWidget(heading);
    side->addSpacing(16);
    m_reportList = new QListWidget(this);
    m_reportList->setObjectName(QStringLiteral("reportList"));
    m_reportList->setFixedWidth(240);
    side->addWidget(m_reportList, 1);
    root->addWidget(m_side);

    auto *area = new QVBoxLayout;
    m_compactHeading = new QLabel(QStringLiteral("Reports"), this);
    m_compactHeading->setObjectName(QStringLiteral("reportsHeadingCompact"));
    scaleFont(m_compactHeading, 1.4, true);
    area->addWidget(m_compactHeading);
    m_reportPicker = new QComboBox(this);
    m_reportPicker->setObjectName(QStringLiteral("reportPicker"));
    m_reportPicker->setAccessibleName(QStringLiteral("Report"));
    m_reportPicker->setToolTip(QStringLiteral("Report"));
    area->addSpacing(12);
    area->addWidget(m_reportPicker);
    area->addSpacing(12);
    m_periodLine = new QLabel(this);
    m_periodLine->setObjectName(QStringLiteral("reportPeriodLine"));
    area->addWidget(m_periodLine);
    area->addSpacing(8);
    m_chipRow = new QWidget(this);
    // The chips and the pickers wrap rather than widen a narrow window.
    m_chipLayout = new FlowLayout(m_chipRow, 8);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    area->addWidget(m_chipRow);
    m_pickerRow = new QWidget(this);
    m_pickerRow->setObjectName(QStringLiteral("reportPickerRow"));
    m_pickerLayout = new FlowLayout(m_pickerRow, 12);
    m_pickerLayout->setContentsMargins(0, 12, 0, 0);
    area->addWidget(m_pickerRow);
    area->addSpacing(16);

    // The order of adding fixes the page numbers renderResults uses: 0 is loading, 1 the error and
    // 2 the finished report.
    m_results = new QStackedWidget(this);
    m_results->setObjectName(QStringLiteral("reportResults"));
    m_results->addWidget(asyncLoadingView(m_results));
    m_error = new QLabel(m_results);
    m_error->setObjectName(QStringLiteral("reportError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_results->addWidget(m_error);

    auto *done = new QWidget(m_results);
    auto *doneLayout = new QVBoxLayout(done);
    doneLayout->setContentsMargins(0, 0, 0, 0);
    auto *titlesPart = new QWidget(done);
    auto *titles = new QVBoxLayout(titlesPart);
    titles->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(titlesPart);
    m_title->setObjectName(QStringLiteral("reportTitle"));
    scaleFont(m_title, 1.2, true);
    m_note = new QLabel(titlesPart);
    m_note->setObjectName(QStringLiteral("reportNote"));
    m_note->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_note);
    // The export buttons go under the title when both do not fit one line.
    auto *buttonsPart = new QWidget(done);
    auto *header = new QHBoxLayout(buttonsPart);
    header->setContentsMargins(0, 0, 0, 0);
    m_exportProgress = new QProgressBar(buttonsPart);
    m_exportProgress->setObjectName(QStringLiteral("reportExportProgress"));
    m_exportProgress->setRange(0, 0); // the build reports no steps, only that it runs
    m_exportProgress->setMaximumWidth(160);
    m_exportProgress->hide();
    header->addWidget(m_exportProgress);
    // Adds a button to the header in call order. It captures the two pointers by value and is used
    // only while the page is being built.
    const auto exportButton = [buttonsPart, header](const char *name, const QString &label) {
        auto *button =
            new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), label, buttonsPart);
        button->setObjectName(QString::fromLatin1(name));
        header->addWidget(button);
        return button;
    };
    m_csv = exportButton("reportExportCsv", QStringLiteral("CSV"));
    m_pdf = exportButton("reportExportPdf", QStringLiteral("PDF"));
    m_excel = exportButton("reportExportExcel", QStringLiteral("Excel"));
    // Stays empty here; renderResults fills it with the buttons of the selected report.
    m_extraExports = new QWidget(buttonsPart);
    m_extraExports->setObjectName(QStringLiteral("reportExtraExports"));
    auto *extraLayout = new QHBoxLayout(m_extraExports);
    extraLayout->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_extraExports);
    auto *headerRow = new WrappingRow(titlesPart, buttonsPart, done);
    headerRow->setSpacing(12);
    headerRow->letFirstStretch();
    doneLayout->addWidget(headerRow);
    doneLayout->addSpacing(12);

    // Page 0 is the "No data" message and page 1 the table; renderResults picks between them by
    // number.
    m_body = new QStackedWidget(done);
    auto *empty = new QWidget(m_body);
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    auto *emptyTitle = new QLabel(QStringLiteral("No data in this period"), empty);
    emptyTitle->setObjectName(QStringLiteral("reportEmptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyPeriod = new QLabel(empty);
    m_emptyPeriod->setObjectName(QStringLiteral("reportEmptyPeriod"));
    m_emptyPeriod->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addSpacing(6);
    emptyLayout->addWidget(m_emptyPeriod);
    emptyLayout->addStretch();
    m_body->addWidget(empty);
    m_table = new QTableView(m_body);
    m_table->setObjectName(QStringLiteral("reportTable"));
    m_model = new ReportTableModel(m_table);
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    // Only a starting value: fitColumns sets each section to a fixed width as soon as there are
    // columns.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    // The viewport is watched, not the table, because its width is what remains for columns after
    // the scroll bar and frame.
    m_table->viewport()->installEventFilter(this);
    m_body->addWidget(m_table);
    doneLayout->addWidget(m_body, 1);
    m_results->addWidget(done);
    area->addWidget(m_results, 1);
    root->addLayout(area, 1);

    // Fills both the list and the picker, so it comes after both have been created.
    buildReportList();
    // The activated signal is sent for a choice made by the user, not for setCurrentIndex, so
    // render can move the picker without selecting the report again.
    connect(m_reportPicker, &QComboBox::activated, this, [this](int index) {
        const QString id = m_reportPicker->itemData(index).toString();
        if (!id.isEmpty())
            m_state->selectReport(id);
    });
    connect(m_reportList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // A group heading has no id and gives an empty text, so nothing is selected for it.
        const QString id = item->data(kIdRole).toString();
        if (!id.isEmpty())
            m_state->selectReport(id);
    });
    connect(m_table, &QTableView::clicked, this,
            [this](const QModelIndex &index) { openRow(index.row()); });
    connect(m_table, &QTableView::activated, this,
            [this](const QModelIndex &index) { openRow(index.row()); });
    connect(m_csv, &QPushButton::clicked, this, [this] { m_state->exportCsv(); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { m_state->exportPdf(); });
    connect(m_excel, &QPushButton::clicked, this, [this] { m_state->exportXlsx(); });
    connect(m_state, &ReportsScreenState::exportFinished, this,
            [this](const QString &message) { showSnack(this, message); });
    // Starting or ending an export changes which buttons are enabled and whether the progress bar
    // shows, both of which render works out.
    connect(m_state, &ReportsScreenState::exportBusyChanged, this, [this](bool) { render(); });
    connect(m_state, &ReportsScreenState::changed, this, &ReportsScreen::render);
    // The arrangement is settled first and the content drawn after. The explicit render is needed
    // because no changed signal has yet reached this screen.
    applyLayout();
    render();
}

void ReportsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The page is rearranged only when the width crosses the limit between the two arrangements;
    // other changes of width reach the columns through the event filter.
    if (wantsCompact() != m_compact)
        applyLayout();
}

// The rows' width follows the table's own: a scroll bar coming or the page laid out anew
// changes it without the page changing size.
bool ReportsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Fitting waits for the next turn of the event loop, since changing sections in the middle of
    // the viewport's resize could bring on another one. With the screen as context, the timer's
    // call is dropped if the screen is deleted first. The event itself is passed on.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { fitColumns(); });
    return QWidget::eventFilter(watched, event);
}

// A page too narrow for the hub list beside a report's rows (an 800 px window, whose sidebar
// hides) takes the compact arrangement too.
bool ReportsScreen::wantsCompact() const
{
    // Measured on the page itself, so a wide window whose page has been left narrow also counts as
    // compact.
    constexpr int kSideBySide = 900;
    return isCompactWindow(this) || width() < kSideBySide;
}

// Compact: the heading, the report picker and the report area in one column, and the rows at
// fixed widths by type, scrolling sideways; else the hub list beside the area.
void ReportsScreen::applyLayout()
{
    // Stored first, because resizeEvent compares against it to decide whether a new arrangement is
    // due.
    m_compact = wantsCompact();
    m_side->setVisible(!m_compact);
    // The top bar names the page; a narrow screen in a wide window keeps its height for rows.
    m_compactHeading->setVisible(m_compact && isCompactWindow(this));
    m_reportPicker->setVisible(m_compact);
    layout()->setContentsMargins(pagePadding(this));
    // Margins and the side list both change the room for the rows, so the columns are fitted after
    // them.
    fitColumns();
}

void ReportsScreen::fitColumns()
{
    // Every column takes the width of its widest value (amounts, dates, numbers, codes are never
    // cut) except the report's widest text column, which names the rows: it takes what is left,
    // and where too little is left it narrows to a few characters and elides (whole in its
    // tooltip). Then the columns of least use are left out in their rank's order; only past
    // that do the rows scroll sideways.
    QHeaderView *header = m_table->horizontalHeader();
    // Switches off the wrapping set when the table was built: widths are measured for one line of
    // text, and what does not fit is cut with an ellipsis.
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    // Takes off the upper limit on section width, so a naming column may take all the room that is
    // left.
    header->setMaximumSectionSize(-1);
    header->setStretchLastSection(false);
    const std::vector<ReportColumn> &columns = m_model->table().columns;
    // Keeps m_dropRank as long as the columns, since it is indexed by column below. Only the count
    // is compared, so a new table with the same number of columns needs its ranks set by the
    // caller, as renderResults does.
    if (m_dropRank.size() != columns.size())
        rankDroppableColumns();
    std::vector<int> widths(columns.size(), 0);
    // Measured over the rows themselves (the view's own hint reads only the rows on screen,
    // none while the page is hidden); the totals row is bold.
    QFont bold = m_table->font();
    bold.setBold(true);
    const QFontMetrics plain(m_table->font());
    const QFontMetrics strong(bold);
    // At most 2,000 rows are measured, which bounds the work on a long register. A wider value
    // further down does not widen its column.
    const int rows = std::min(m_model->rowCount(), 2000);
    // Is -1 for a table without rows or totals; the loop and the check after it then do nothing,
    // and the headers alone set the widths.
    const int last = m_model->rowCount() - 1;
    int naming = -1;
    int used = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int section = int(i);
        // Fixed sections keep the widths given at the end; in stretch mode the header would
        // override them.
        header->setSectionResizeMode(section, QHeaderView::Fixed);
        // A left-out column's header measures nothing until it shows again.
        if (m_table->isColumnHidden(section))
            m_table->setColumnHidden(section, false);
        // Starts from the header's own need, so a column of short values is still wide enough for
        // its label.
        int widest = header->sectionSizeHint(section);
        for (int row = 0; row < rows; ++row) {
            const QString text = m_model->index(row, section).data().toString();
            const QFontMetrics &metrics = row == last && m_model->table().totals ? strong : plain;
            // The 20 pixels leave room around the text inside the cell.
            widest = std::max(widest, metrics.horizontalAdvance(text) + 20);
        }
        // Measures the last row when it lies past the limit, because totals are usually the widest
        // figures. With 5,000 rows and totals, rows 0 to 1999 are measured and then row 5000, in
        // bold.
        if (last >= rows) {
            const QString text = m_model->index(last, section).data().toString();
            widest = std::max(widest, strong.horizontalAdvance(text) + 20);
        }
        widths[i] = widest;
        // The comparison is strict, so of two equally wide text columns the left one becomes the
        // naming column. A report without text columns has none and keeps -1.
        if (columns[i].type == ReportColumnType::text &&
            (naming < 0 || widths[i] > widths[std::size_t(naming)]))
            naming = section;
        used += widths[i];
    }
    // Room for a vertical scroll bar that long rows bring, and a few pixels for the grid's
    // lines, so that neither pushes the last column out sideways.
    const QScrollBar *bar = m_table->verticalScrollBar();
    // A visible scroll bar has already been taken off the viewport's width, so its size is
    // subtracted only while it is hidden. A 900 pixel viewport with a hidden bar of 16 leaves 880.
    const int available =
        m_table->viewport()->width() - (bar->isVisible() ? 0 : bar->sizeHint().width()) - 4;
    // The naming column narrows first, then a free note beside it.
    std::vector<int> narrowing;
    if (naming >= 0)
        narrowing.push_back(naming);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (int(i) != naming && columns[i].type == ReportColumnType::text &&
            columns[i].label == QLatin1String("Notes"))
            narrowing.push_back(int(i));
    // Each column gives up only what is still lacking, so the second is touched only if the first
    // could not give enough.
    for (const int i : narrowing) {
        if (used <= available)
            break;
        int &name = widths[std::size_t(i)];
        // The narrowest this column may become: its header, or eight average characters with
        // padding, whichever is wider.
        const int floor = std::max(header->sectionSizeHint(i),
                                   kNarrowedNameCharacters * fontMetrics().averageCharWidth() + 16);
        // Gives up the excess but stops at the floor. At 300 wide with 1000 used of 900, a floor
        // of 80 gives 200 and the row fits; a floor of 250 stops at 250 and leaves 50 over. The
        // inner min keeps a column already below the floor from growing.
        const int narrowed = std::max(std::min(name, floor), name - (used - available));
        used -= name - narrowed;
        name = narrowed;
    }
    std::vector<bool> dropped(columns.size(), false);
    std::vector<std::size_t> order;
    // Rank 0 means the column is not to be left out. The naming column is skipped whatever its
    // rank, because the rows would lose what identifies them.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (m_dropRank[i] > 0 && int(i) != naming)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return m_dropRank[a] < m_dropRank[b];
    });
    // Whole columns go, lowest rank first, until the rest fits. With 50 pixels too many, leaving
    // out one of 90 is enough and frees 40 more, which the naming column gets below.
    for (const std::size_t i : order) {
        if (used <= available)
            break;
        dropped[i] = true;
        used -= widths[i];
    }
    // The naming column takes up all the slack, so the rows reach the right edge; without one the
    // space stays blank.
    if (naming >= 0 && used < available)
        widths[std::size_t(naming)] += available - used;
    // Applies the result in one pass. Every column was shown for measuring, so those left out are
    // hidden again here, and only shown ones are resized.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (m_table->isColumnHidden(int(i)) != dropped[i])
            m_table->setColumnHidden(int(i), dropped[i]);
        if (!dropped[i])
            header->resizeSection(int(i), widths[i]);
    }
}

// The order in which a narrow page leaves columns out (the exports keep every one): first the
// figures no row holds (a Cess or IGST column of an intra-state shop), from the right; then, as
// the bill lists do, a register's Taxable and Tax, which its Total holds; then Received, which
// Total and Balance tell; then a profit report's Margin and Cost, which Revenue and Profit tell;
// then the Type, Unit and Cancelled columns. The first column, which
// names or dates the row, always stays.
void ReportsScreen::rankDroppableColumns()
{
    const ReportTable &table = m_model->table();
    const std::vector<ReportColumn> &columns = table.columns;
    // Clears the ranks of the table before, which may have had other columns in the same places.
    m_dropRank.assign(columns.size(), 0);
    const auto has = [&columns](QStringView label) {
        return std::any_of(columns.begin(), columns.end(),
                           [label](const ReportColumn &c) { return c.label == label; });
    };
    // A zero, an empty cell and a cell missing from a short row all count as no figure, while text
    // does not. The totals must be empty as well, so a column with a figure only there is kept.
    const auto holdsNoFigure = [&table](std::size_t column) {
        const auto empty = [column](const ReportRow &row) {
            if (column >= row.cells.size())
                return true;
            const ReportCell &cell = row.cells[column];
            if (const auto *number = std::get_if<std::int64_t>(&cell))
                return *number == 0;
            return std::holds_alternative<std::monostate>(cell);
        };
        return std::all_of(table.rows.begin(), table.rows.end(), empty) &&
               (!table.totals || empty(*table.totals));
    };
    int rank = 0;
    // Runs from the last column down to 1 and never reaches 0, which keeps the first column out of
    // the ranking: four columns are visited as 3, 2, 1.
    for (std::size_t i = columns.size(); i-- > 1;) {
        // The check for rows is needed because a test over no rows is true, and would mark every
        // numeric column of an empty report as having no figures.
        if (columns[i].isNumeric() && !table.rows.empty() && holdsNoFigure(i))
            m_dropRank[i] = ++rank;
    }
    const bool totalled = has(u"Total");
    // Each label is paired with the condition that makes it dispensable. Cost, for instance, may
    // go only if both Revenue and Profit are there to work it out from. The labels are the column
    // titles the reports set, so renaming a column there takes it off this list.
    const std::pair<QStringView, bool> stated[] = {
        {u"Taxable", totalled},
        {u"Tax", totalled},
        {u"Received", totalled && has(u"Balance")},
        {u"Margin", has(u"Profit")},
        {u"Cost", has(u"Revenue") && has(u"Profit")},
        {u"Type", true},
        {u"Unit", true},
        {u"Cancelled", true},
    };
    for (const auto &[label, applies] : stated) {
        // The rank rises even for a label that does not apply, as only the order matters. After
        // two empty columns with ranks 1 and 2, Taxable gets 3, Tax 4 and Received 5.
        ++rank;
        // A column already ranked for holding no figures keeps that lower rank and so still goes
        // first.
        for (std::size_t i = 1; i < columns.size(); ++i)
            if (applies && m_dropRank[i] == 0 && columns[i].label == label)
                m_dropRank[i] = rank;
    }
}

ReportsScreen::~ReportsScreen() = default;

// Fills the list and the picker from one pass over the registry, so both offer the same reports in
// the same order. The list has a heading for each group; the picker puts the group's name before
// each title instead.
void ReportsScreen::buildReportList()
{
    for (const auto &[group, entries] : m_state->registry()) {
        auto *heading = new QListWidgetItem(reportGroupLabel(group).toUpper(), m_reportList);
        // Without flags the heading can be neither selected nor clicked into, and render uses the
        // same mark to leave its font alone.
        heading->setFlags(Qt::NoItemFlags);
        QFont font = m_reportList->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        font.setBold(true);
        heading->setFont(font);
        heading->setForeground(palette().color(QPalette::PlaceholderText));
        for (const ReportDefinition &definition : entries) {
            auto *item = new QListWidgetItem(definition.title, m_reportList);
            item->setData(kIdRole, definition.id);
            m_reportPicker->addItem(
                reportGroupLabel(group) + QStringLiteral(" · ") + definition.title, definition.id);
        }
    }
}

// Redraws the whole screen from the state and may be called at any time; the costlier parts check
// for themselves whether anything they show has changed.
void ReportsScreen::render()
{
    const QString selectedId = m_state->selectedReport().id;
    for (int i = 0; i < m_reportList->count(); ++i) {
        QListWidgetItem *item = m_reportList->item(i);
        const bool selected = item->data(kIdRole).toString() == selectedId;
        item->setSelected(selected);
        QFont font = item->font();
        // Headings are bold from the start and stay so; for reports, bold marks the selected one.
        if (item->flags() != Qt::NoItemFlags) {
            font.setBold(selected);
            item->setFont(font);
        }
    }
    // Moves the picker by id, not by row, because the list's rows include headings and the
    // picker's do not.
    m_reportPicker->setCurrentIndex(m_reportPicker->findData(selectedId));
    m_periodLine->setText(periodLine(m_state->selectedRange()));
    renderChips();
    renderPickers();
    renderResults();
}

void ReportsScreen::renderChips()
{
    // The chips are thrown away and made again on each render, so their checked state follows the
    // state and not the last click.
    clearLayout(m_chipLayout);
    const DateRange &range = m_state->selectedRange();
    const bool custom = range.label == QLatin1StringView("Custom");
    for (const DateRange &preset : m_state->presets()) {
        auto *chip = new QPushButton(preset.label, m_chipRow);
        chip->setObjectName(QStringLiteral("reportRangeChip-") + preset.label);
        chip->setCheckable(true);
        // A custom range leaves the presets unchecked even if its dates are the same as one of
        // theirs, so only one chip is lit.
        chip->setChecked(!custom && range == preset);
        // The preset is captured by value, since the click comes long after the loop's reference
        // is gone.
        connect(chip, &QPushButton::clicked, this,
                [this, preset] { m_state->selectRange(preset); });
        m_chipLayout->addWidget(chip);
        // A child added to a parent that is already on screen stays hidden until it is shown.
        chip->show();
    }
    auto *customChip = new QPushButton(custom ? range.label : QStringLiteral("Custom…"), m_chipRow);
    customChip->setObjectName(QStringLiteral("reportCustomRangeChip"));
    customChip->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar")));
    customChip->setCheckable(true);
    customChip->setChecked(custom);
    connect(customChip, &QPushButton::clicked, this, [this] { pickCustomRange(); });
    m_chipLayout->addWidget(customChip);
    customChip->show();
}

void ReportsScreen::renderPickers()
{
    const ReportDefinition &report = m_state->selectedReport();
    const ReportFilters &filters = m_state->filters();
    // Turns an optional filter into text for the key below, with "null" for one that is not set.
    const auto orNull = [](const auto &value) {
        if (!value)
            return QStringLiteral("null");
        // The branch is chosen at compile time because both kinds of value pass through here and
        // QString::number does not take a QString.
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, QString>)
            return *value;
        else
            return QString::number(*value);
    };
    // The pickers are rebuilt only when what they show changed, so an open drop-down is not
    // torn down under the user's hand by an unrelated re-render.
    const QString key = report.id + QLatin1Char('|') + orNull(filters.partyId) + QLatin1Char('|') +
                        orNull(filters.itemId) + QLatin1Char('|') + orNull(filters.status) +
                        QLatin1Char('|') + orNull(filters.invoiceType) + QLatin1Char('|') +
                        QString::number(m_state->partyOptions().size()) + QLatin1Char('|') +
                        QString::number(m_state->itemOptions().size());
    // For the sale register with party 7, status paid, 120 parties and 45 items the key reads
    // "sale-register|7|null|paid|null|120|45". The option counts are part of it so that the
    // pickers are filled again when the lists arrive after the first render.
    if (key == m_pickersFor)
        return;
    m_pickersFor = key;
    clearLayout(m_pickerLayout);
    m_pickerRow->setVisible(report.offersAnyFilter());
    if (report.offersPartyFilter) {
        QComboBox *combo =
            picker(QStringLiteral("reportPartyPicker"), QStringLiteral("Party"), m_pickerRow);
        // The first entry carries no data; that missing value is what the handler below reads as
        // no filter.
        combo->addItem(QStringLiteral("All parties"));
        for (const ReportFilterOption &option : m_state->partyOptions())
            combo->addItem(option.name, QVariant::fromValue<qint64>(option.id));
        // The id is looked up in the same type it was stored in, so the two variants compare as
        // equal numbers.
        const int at =
            filters.partyId ? combo->findData(QVariant::fromValue<qint64>(*filters.partyId)) : 0;
        // findData gives -1 for an id that is not in the list, and max turns that into the first
        // entry.
        combo->setCurrentIndex(std::max(0, at));
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            const QVariant chosen = combo->itemData(index);
            m_state->setPartyFilter(chosen.isValid() ? std::optional(chosen.toLongLong())
                                                     : std::nullopt);
        });
        m_pickerLayout->addWidget(combo);
        combo->show();
    }
    if (report.offersItemFilter) {
        QComboBox *combo =
            picker(QStringLiteral("reportItemPicker"), QStringLiteral("Item"), m_pickerRow);
        // Works like the party picker: the entry without data clears the filter, and the others
        // carry an item id.
        combo->addItem(QStringLiteral("All items"));
        for (const ReportFilterOption &option : m_state->itemOptions())
            combo->addItem(option.name, QVariant::fromValue<qint64>(option.id));
        const int at =
            filters.itemId ? combo->findData(QVariant::fromValue<qint64>(*filters.itemId)) : 0;
        combo->setCurrentIndex(std::max(0, at));
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            const QVariant chosen = combo->itemData(index);
            m_state->setItemFilter(chosen.isValid() ? std::optional(chosen.toLongLong())
                                                    : std::nullopt);
        });
        m_pickerLayout->addWidget(combo);
        combo->show();
    }
    // Shared by the status and type pickers, whose values are stored codes shown under a label.
    // The setter comes in as a member pointer, so each picker reports to its own filter.
    const auto textPicker = [&](const char *name, const QString &label, const QString &all,
                                const QStringList &values, const std::optional<QString> &current,
                                const auto &labelOf, auto setter) {
        QComboBox *combo = picker(QString::fromLatin1(name), label, m_pickerRow);
        combo->addItem(all);
        for (const QString &value : values)
            combo->addItem(labelOf(value), value);
        // The lookup goes by code and not by label, so a change of wording cannot lose the
        // selection.
        combo->setCurrentIndex(current ? std::max(0, combo->findData(*current)) : 0);
        // The state is named before the member call: GCC 12's undefined-behaviour checks read
        // `m_state` through the wrong object in a member-pointer call inside a lambda.
        connect(combo, &QComboBox::activated, this, [state = m_state, combo, setter](int index) {
            const QVariant chosen = combo->itemData(index);
            (state->*setter)(chosen.isValid() ? std::optional(chosen.toString()) : std::nullopt);
        });
        m_pickerLayout->addWidget(combo);
        combo->show();
    };
    // The codes are those compared with the bill's status in the register query; the labels are
    // for display only.
    if (report.offersStatusFilter)
        textPicker("reportStatusPicker", QStringLiteral("Status"), QStringLiteral("All statuses"),
                   {QStringLiteral("draft"), QStringLiteral("unpaid"), QStringLiteral("partial"),
                    QStringLiteral("paid")},
                   filters.status, reportStatusLabel, &ReportsScreenState::setStatusFilter);
    // A chosen code becomes the only type the all-transactions report reads, and "All types"
    // brings back all four.
    if (report.offersTypeFilter)
        textPicker("reportTypePicker", QStringLiteral("Type"), QStringLiteral("All types"),
                   {QStringLiteral("sales"), QStringLiteral("purchase"),
                    QStringLiteral("sales_return"), QStringLiteral("purchase_return")},
                   filters.invoiceType, reportTypeFilterLabel, &ReportsScreenState::setTypeFilter);
}

void ReportsScreen::renderResults()
{
    // The running and failed phases return early, so everything below may count on a finished
    // table.
    switch (m_state->phase()) {
    case ReportsScreenState::Phase::running:
        // The rows of the report before go with it: only one table is ever held.
        m_model->setTable(nullptr);
        m_results->setCurrentIndex(0);
        return;
    case ReportsScreenState::Phase::failed:
        // A failed run drops its rows too, so the rows of an earlier report are not kept behind
        // the message.
        m_model->setTable(nullptr);
        m_error->setText(QStringLiteral("Error: ") + m_state->failure());
        m_results->setCurrentIndex(1);
        return;
    case ReportsScreenState::Phase::done:
        break;
    }
    const ReportTable &table = m_state->shownTable();
    m_title->setText(table.title);
    m_note->setText(table.note);
    // Exports need rows to write, and a new one cannot be started from here while another is
    // running.
    const bool canExport = !table.isEmpty() && !m_state->isExporting();
    for (QPushButton *button : {m_csv, m_pdf, m_excel})
        button->setEnabled(canExport);
    const ReportDefinition &report = m_state->selectedReport();
    // The extra buttons belong to the report, not to its result, so they are replaced only when
    // another report is selected.
    if (m_extrasFor != report.id) {
        m_extrasFor = report.id;
        // findChildren returns a list of its own, so deleting the buttons does not disturb the
        // loop; a deleted widget also leaves its layout by itself.
        for (QPushButton *old : m_extraExports->findChildren<QPushButton *>())
            delete old;
        for (std::size_t i = 0; i < report.extraExports.size(); ++i) {
            auto *button = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")),
                                           report.extraExports[i].label, m_extraExports);
            button->setObjectName(QStringLiteral("reportExtraExport%1").arg(i));
            // The button remembers its position in the report's list of extra exports. That
            // position keeps its meaning because the buttons are made anew when the report
            // changes.
            connect(button, &QPushButton::clicked, this, [this, i] { m_state->runExtraExport(i); });
            m_extraExports->layout()->addWidget(button);
        }
    }
    for (QPushButton *button : m_extraExports->findChildren<QPushButton *>())
        button->setEnabled(canExport);
    m_exportProgress->setVisible(m_state->isExporting());
    // Measuring the rows is the costly part, so it is done only for another table or when coming
    // from the loading or error page. A render caused by an export starting or ending skips it.
    if (m_model->sharedTable() != m_state->sharedShownTable() || m_results->currentIndex() != 2) {
        m_model->setTable(m_state->sharedShownTable());
        // Ranks come before fitting, which reads them and would itself notice only a changed
        // number of columns, not other columns in the same number.
        rankDroppableColumns();
        fitColumns();
    }
    m_emptyPeriod->setText(periodLine(m_state->selectedRange()));
    m_body->setCurrentIndex(table.isEmpty() ? 0 : 1);
    // The hand shows only for reports whose rows have an action to open something.
    m_table->setCursor(m_state->selectedReport().rowAction ? Qt::PointingHandCursor
                                                           : Qt::ArrowCursor);
    // Switched last, so the page is filled before it is seen, and the check of the current page
    // above still reads the page shown before.
    m_results->setCurrentIndex(2);
}

QCoro::Task<> ReportsScreen::pickCustomRange()
{
    // The screen may be deleted while the dialog is open. This pointer then becomes null, whereas
    // the plain one would be left dangling.
    QPointer<ReportsScreen> self(this);
    // A copy, because the state's range may change while the coroutine is suspended.
    const DateRange range = m_state->selectedRange();
    const QDate first = istDateTimeFromMillis(range.fromMillis).date();
    // The exclusive end is stepped back by a millisecond, so the dialog opens on the last day
    // inside the range and not on the day after.
    const QDate last = istDateTimeFromMillis(range.toMillis - 1).date();
    const QDate today = istDateTimeFromMillis(QDateTime::currentMSecsSinceEpoch()).date();
    const auto picked =
        co_await m_container.read(dateRangePickerProvider)
            .pickRange(this, first, last, QDate(2015, 1, 1), QDate(today.year() + 1, 12, 31));
    // Has to come before any use of a member after the wait, as both branches below read the state
    // or the widgets.
    if (!self)
        co_return;
    if (picked)
        m_state->selectRange(customDateRange(picked->first, picked->second));
    else
        render(); // the chip's check state follows the range, not the click
}

void ReportsScreen::openRow(int viewRow)
{
    // The totals row has no table row behind it and gives null, so opening it does nothing.
    const ReportRow *row = m_model->rowAt(viewRow);
    if (!row)
        return;
    // The state decides whether a row leads anywhere; a row without a route is ignored.
    if (const std::optional<QString> route = m_state->routeForRow(*row))
        m_container.read(routerProvider).push(*route);
}

} // namespace tarsin
