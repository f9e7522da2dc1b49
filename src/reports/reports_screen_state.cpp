/*
 * Keeps a reports screen's choices and result, and saves the result to files. Each accepted change
 * of report, period or filter goes through run(), which empties the shown table, starts the
 * report's builder and takes its result when it finishes, unless a newer run has begun. The picker
 * lists load once, beside the first run. The exports are coroutines: they refuse to start while
 * another is busy, share the finished table with the worker instead of copying it, and look at a
 * QPointer after waiting, since the screen may have been closed meanwhile.
 */
#include "reports/reports_screen_state.h"

#include "database/app_database.h"
#include "invoicing/bill_list.h"
#include "platform/folder_picker.h"
#include "printing/invoice_fonts.h"
#include "printing/pdf_build_job.h"
#include "reports/report_export.h"
#include "shared/app_log.h"
#include "shared/clock.h"
#include "shared/user_facing_error.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarsin {

namespace {

// Both lists travel in one result, so the pickers get both or neither.
struct FilterOptions
{
    std::vector<ReportFilterOption> parties;
    std::vector<ReportFilterOption> items;
};

// The query must give an integer id first and a text name second; std::get throws on any other
// type.
std::vector<ReportFilterOption> options(Connection &c, const QString &sql)
{
    std::vector<ReportFilterOption> out;
    for (const SqlRow &row : c.query(sql))
        out.push_back({std::get<std::int64_t>(row.at(0)), std::get<QString>(row.at(1))});
    return out;
}

// Nothing comes back both when no filter is set and when the id is not in the list, as before the
// lists have loaded.
std::optional<QString> optionName(const std::vector<ReportFilterOption> &options,
                                  std::optional<std::int64_t> id)
{
    if (!id)
        return std::nullopt;
    for (const ReportFilterOption &option : options) {
        if (option.id == *id)
            return option.name;
    }
    return std::nullopt;
}

// Takes the profile with the lowest id; without one the header keeps its default fields and the
// PDF is still built.
ReportPdfHeader readPdfHeader(Connection &c)
{
    ReportPdfHeader header;
    const std::optional<SqlRow> row = c.queryOne(
        QStringLiteral("SELECT name, gstin, address FROM company_profile ORDER BY id LIMIT 1"));
    if (row) {
        header.shopName = row->text("name");
        header.gstin = row->text("gstin");
        header.address = row->text("address");
    }
    return header;
}

// Written beside the target and renamed over it, as every saved file is; a failure leaves
// nothing under the chosen name.
FileSaveResult streamFileToPath(Connection &c,
                                const std::function<void(Connection &, QIODevice &)> &stream,
                                const QString &path)
{
    // Only for the message; the file is opened by the path as given.
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {QStringLiteral("Could not save: ") + shown + QStringLiteral(": ") +
                out.errorString()};
    try {
        // The writer reports failure by throwing, and the message of the exception is what the
        // user reads.
        stream(c, out);
    } catch (const std::exception &error) {
        // Drops what was written so far and leaves a file already at the target as it was.
        out.cancelWriting();
        return {failureMessage(error)};
    }
    // Errors the system reports late, such as a full disk, can still turn up here.
    if (!out.commit())
        return {QStringLiteral("Could not save: ") + shown + QStringLiteral(": ") +
                out.errorString()};
    // runExtraExport knows a success by this opening word, so the two must change together.
    return {QStringLiteral("Saved ") + shown};
}

// A table this long is let go on a pool thread, not where its last holder dropped it.
constexpr std::size_t kRowsFreedAside = 10'000;

// The shown table, owned by whoever holds it last. A year's rows take a while to free, so a
// long table goes on a pool thread; and the heap they leave is handed back to the system:
// glibc keeps it otherwise in the arena of the reader thread that built them, where the next
// report, built on the other reader, cannot use it, and every report shown grows the program.
std::shared_ptr<ReportTable> shareTable(ReportTable table)
{
    // The custom deleter runs in whichever thread drops the last reference. It first wraps the
    // pointer in a new shared_ptr, so a table of 9,999 rows is freed on return, while one of
    // 10,000 is also handed to the pool task.
    return {std::make_unique<ReportTable>(std::move(table)).release(), [](ReportTable *gone) {
                std::shared_ptr<ReportTable> last(gone);
                if (last->rows.size() < kRowsFreedAside)
                    return;
                QThreadPool::globalInstance()->start([last]() mutable {
                    // Let go before the trim, which can give back only memory that is already
                    // free.
                    last.reset();
#if defined(__GLIBC__)
                    malloc_trim(0);
#endif
                });
            }};
}

} // namespace

QString reportStatusLabel(const QString &status)
{
    return billStatusTextLabel(status.toUtf8());
}

QString reportTypeFilterLabel(const QString &type)
{
    if (type == QLatin1StringView("sales"))
        return QStringLiteral("Sales");
    if (type == QLatin1StringView("purchase"))
        return QStringLiteral("Purchase");
    if (type == QLatin1StringView("sales_return"))
        return QStringLiteral("Sales return");
    if (type == QLatin1StringView("purchase_return"))
        return QStringLiteral("Purchase return");
    // A type not known here is shown as it is stored.
    return type;
}

ReportsScreenState::ReportsScreenState(AppDatabase &db, FolderPicker &folderPicker, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_folderPicker(folderPicker)
    , m_registry(reportsByGroup())
    , m_presets(dateRangePresets(nowUtcMillis()))
    , m_shown(shareTable({}))
{
    // Relies on a registry with at least one report; reportsByGroup leaves out empty groups, so
    // the first group has an entry.
    m_selected = m_registry.front().second.front();
    // The second preset is the period shown first, so the list needs at least two.
    m_filters.range = m_presets.at(1);
    // Either of the two may finish first: a run that ends early has its note completed when the
    // lists arrive.
    run();
    loadFilterOptions();
}

// An unknown id changes nothing. Filters the new report does not offer are cleared, as they would
// otherwise still reach its builder with no picker to show them; the period and the filters it
// does offer are kept.
void ReportsScreenState::selectReport(const QString &id)
{
    for (const auto &[group, entries] : m_registry) {
        for (const ReportDefinition &definition : entries) {
            if (definition.id != id)
                continue;
            m_selected = definition;
            if (!definition.offersPartyFilter)
                m_filters.partyId.reset();
            if (!definition.offersItemFilter)
                m_filters.itemId.reset();
            if (!definition.offersStatusFilter)
                m_filters.status.reset();
            if (!definition.offersTypeFilter)
                m_filters.invoiceType.reset();
            run();
            return;
        }
    }
}

// Not compared with the period in force, so choosing the same one again runs the report afresh.
void ReportsScreenState::selectRange(const DateRange &range)
{
    m_filters.range = range;
    run();
}

// No id lifts the filter; the same holds for the setters below.
void ReportsScreenState::setPartyFilter(std::optional<std::int64_t> id)
{
    m_filters.partyId = id;
    run();
}

void ReportsScreenState::setItemFilter(std::optional<std::int64_t> id)
{
    m_filters.itemId = id;
    run();
}

void ReportsScreenState::setStatusFilter(std::optional<QString> status)
{
    m_filters.status = std::move(status);
    run();
}

void ReportsScreenState::setTypeFilter(std::optional<QString> type)
{
    m_filters.invoiceType = std::move(type);
    run();
}

void ReportsScreenState::run()
{
    // The finished handler keeps its own copy: if run 3 ends after run 4 has started, 3 differs
    // from 4 and its result is dropped.
    const std::uint64_t number = ++m_runNumber;
    m_phase = Phase::running;
    m_failure.clear();
    // The rows of the run before go now, not when the next ones are in.
    m_shown = shareTable({});
    QFuture<ReportTable> future = m_selected.builder(m_db, m_filters);
    // A child of this object, so it goes with the screen and its handler is not called afterwards.
    auto *watcher = new QFutureWatcher<ReportTable>(this);
    connect(watcher, &QFutureWatcher<ReportTable>::finished, this, [this, watcher, number] {
        // Deleted later, because this runs inside the watcher's own signal.
        watcher->deleteLater();
        if (number != m_runNumber)
            return; // a newer run owns the screen
        // Taking the result rethrows what the builder threw; the screen then shows the message
        // over an empty table.
        try {
            // Taken, not copied: a year's register is a hundred thousand rows.
            std::shared_ptr<ReportTable> shown = shareTable(watcher->future().takeResult());
            // The filters still match this result, because the code that changes them starts a new
            // run and that would have raised the number.
            shown->note = noteWithFilterSummary(shown->note);
            m_shown = std::move(shown);
            m_phase = Phase::done;
        } catch (const std::exception &error) {
            m_failure = failureMessage(error);
            m_phase = Phase::failed;
        }
        emit changed();
    });
    // Set after the connection, so a future that has finished already still reaches the handler.
    watcher->setFuture(future);
    // Announces the running phase and the emptied table; the handler announces the outcome.
    emit changed();
}

void ReportsScreenState::loadFilterOptions()
{
    QFuture<FilterOptions> future = m_db.run([](Connection &c) {
        return FilterOptions{
            options(c, QStringLiteral("SELECT id, name FROM parties WHERE deleted_at IS NULL "
                                      "ORDER BY name")),
            options(c, QStringLiteral("SELECT id, name FROM items WHERE deleted_at IS NULL "
                                      "ORDER BY name"))};
    });
    auto *watcher = new QFutureWatcher<FilterOptions>(this);
    connect(watcher, &QFutureWatcher<FilterOptions>::finished, this, [this, watcher] {
        watcher->deleteLater();
        try {
            FilterOptions loaded = watcher->future().result();
            m_partyOptions = std::move(loaded.parties);
            m_itemOptions = std::move(loaded.items);
        } catch (const std::exception &error) {
            // The pickers keep their first entry; the report itself still runs.
            appLog(QStringLiteral("report filter options"), error);
            return;
        }
        // A run still under way needs nothing here, as its handler will find the lists loaded.
        if (m_phase == Phase::done) {
            // An export reading the table on another thread keeps the one it was given.
            if (m_exporting)
                m_shown = shareTable(*m_shown);
            m_shown->note = noteWithFilterSummary(m_shown->note);
        }
        emit changed();
    });
    watcher->setFuture(future);
}

// Names the filters in a fixed order, as in "Item: Soap · Type: Sales". A party or item whose name
// is not known is left out rather than shown by its id.
std::optional<QString> ReportsScreenState::filterSummary() const
{
    QStringList parts;
    if (m_selected.offersPartyFilter) {
        if (const auto name = optionName(m_partyOptions, m_filters.partyId))
            parts << QStringLiteral("Party: ") + *name;
    }
    if (m_selected.offersItemFilter) {
        if (const auto name = optionName(m_itemOptions, m_filters.itemId))
            parts << QStringLiteral("Item: ") + *name;
    }
    if (m_selected.offersStatusFilter && m_filters.status)
        parts << QStringLiteral("Status: ") + reportStatusLabel(*m_filters.status);
    if (m_selected.offersTypeFilter && m_filters.invoiceType)
        parts << QStringLiteral("Type: ") + reportTypeFilterLabel(*m_filters.invoiceType);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

QString ReportsScreenState::noteWithFilterSummary(const QString &note) const
{
    const std::optional<QString> summary = filterSummary();
    if (!summary)
        return note;
    return note.isEmpty() ? *summary : note + QStringLiteral(" · ") + *summary;
}

std::optional<QString> ReportsScreenState::routeForRow(const ReportRow &row) const
{
    if (!m_selected.rowAction)
        return std::nullopt;
    return m_selected.rowAction(row);
}

// The flag and its signal change together here; each way out of an export that still has its
// screen must pass false.
void ReportsScreenState::setExporting(bool exporting)
{
    m_exporting = exporting;
    emit exportBusyChanged(exporting);
}

// Takes its arguments by value: the coroutine outlives the call, and references could dangle once
// it is suspended.
QCoro::Task<> ReportsScreenState::exportBytes(QByteArray bytes, QString confirm, QString extension)
{
    QPointer<ReportsScreenState> self(this);
    const QString name = exportFileName(m_selected.id, m_filters.range, extension);
    QCoro::Task<FileSaveResult> save =
        saveBytesToChosenFolder(m_folderPicker, std::move(bytes), confirm, name);
    const FileSaveResult result = co_await std::move(save);
    if (!self)
        co_return;
    setExporting(false);
    // A result without a message ends the export without telling the user anything.
    if (result.message)
        emit exportFinished(*result.message);
}

// Needs a finished table with rows and no other export running. The flag is set before the first
// wait, so a second tap finds it set and returns.
QCoro::Task<> ReportsScreenState::exportCsv()
{
    if (m_phase != Phase::done || m_shown->isEmpty() || m_exporting)
        co_return;
    QPointer<ReportsScreenState> self(this);
    setExporting(true);
    // Named before the co_await: GCC 12 can destroy a temporary inside co_await twice.
    QFuture<QByteArray> build =
        runPdfBuild([table = sharedShownTable()] { return reportTableToCsv(*table).toUtf8(); });
    QByteArray bytes = co_await build;
    if (!self)
        co_return;
    QCoro::Task<> saving =
        exportBytes(std::move(bytes), QStringLiteral("Save CSV here"), QStringLiteral(".csv"));
    co_await std::move(saving);
}

QCoro::Task<> ReportsScreenState::exportXlsx()
{
    if (m_phase != Phase::done || m_shown->isEmpty() || m_exporting)
        co_return;
    QPointer<ReportsScreenState> self(this);
    setExporting(true);
    // The worker holds its own reference to the table, so a run started meanwhile can replace
    // m_shown without disturbing it.
    QFuture<QByteArray> build =
        runPdfBuild([table = sharedShownTable()] { return reportTableToXlsx(*table); });
    QByteArray bytes;
    try {
        bytes = co_await build;
    } catch (const std::exception &error) {
        // The object may be gone by the time the build fails, so it is checked before it is
        // touched.
        if (self) {
            setExporting(false);
            emit exportFinished(QStringLiteral("Could not save: ") +
                                QString::fromUtf8(error.what()));
        }
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<> saving =
        exportBytes(std::move(bytes), QStringLiteral("Save Excel here"), QStringLiteral(".xlsx"));
    co_await std::move(saving);
}

QCoro::Task<> ReportsScreenState::exportPdf()
{
    if (m_phase != Phase::done || m_shown->isEmpty() || m_exporting)
        co_return;
    QPointer<ReportsScreenState> self(this);
    setExporting(true);
    // Taken before the header is read: a run started during that wait puts an empty table in
    // m_shown, and the PDF would be built from that.
    std::shared_ptr<const ReportTable> table = sharedShownTable();
    QByteArray bytes;
    try {
        // Passed on to the worker by reference, so the fonts must stay alive until the build ends.
        const InvoiceFonts &fonts = loadInvoiceFonts();
        QFuture<ReportPdfHeader> read = m_db.run(readPdfHeader);
        const ReportPdfHeader header = co_await read;
        QFuture<QByteArray> build = runPdfBuild([table = std::move(table), header, &fonts] {
            return buildReportPdf(*table, header, fonts);
        });
        bytes = co_await build;
    } catch (const std::exception &error) {
        // Fonts, profile or layout failing ends the export quietly; the log keeps why.
        appLog(QStringLiteral("report PDF export"), error);
        if (self)
            setExporting(false);
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<> saving =
        exportBytes(std::move(bytes), QStringLiteral("Save PDF here"), QStringLiteral(".pdf"));
    co_await std::move(saving);
}

QCoro::Task<> ReportsScreenState::runExtraExport(std::size_t index)
{
    if (m_phase != Phase::done || m_shown->isEmpty() || m_exporting ||
        index >= m_selected.extraExports.size())
        co_return;
    QPointer<ReportsScreenState> self(this);
    setExporting(true);
    // Copied, because choosing another report during the wait replaces m_selected and its exports.
    const ReportExport extra = m_selected.extraExports[index];
    std::optional<ReportFile> file;
    try {
        QFuture<std::optional<ReportFile>> making = extra.action(m_db, *m_shown, m_filters);
        file = co_await making;
    } catch (const std::exception &error) {
        if (self) {
            setExporting(false);
            emit exportFinished(failureMessage(error));
        }
        co_return;
    }
    if (!self)
        co_return;
    // The export had no file to give, as exportTallyXml does for a table without a period; only
    // the busy flag is lifted.
    if (!file) {
        setExporting(false);
        co_return;
    }
    FileSaveResult result;
    // A streamed file is written straight to disk on a database connection and never held whole;
    // other files arrive as finished bytes.
    if (file->stream) {
        QCoro::Task<std::optional<QString>> picking =
            m_folderPicker.pickFolder(QStringLiteral("Save here"));
        const std::optional<QString> folder = co_await std::move(picking);
        if (!self)
            co_return;
        // With no folder picked the result stays without a message and the export ends quietly.
        if (folder) {
            // The path and the writer are copied into the task, which therefore does not touch
            // this object.
            QFuture<FileSaveResult> writing =
                m_db.run([path = QDir(*folder).filePath(file->fileName), stream = file->stream](
                             Connection &c) { return streamFileToPath(c, stream, path); });
            result = co_await writing;
        }
    } else {
        QCoro::Task<FileSaveResult> save = saveBytesToChosenFolder(
            m_folderPicker, std::move(file->bytes), QStringLiteral("Save here"), file->fileName);
        result = co_await std::move(save);
    }
    if (!self)
        co_return;
    setExporting(false);
    if (result.message) {
        // The file's note is added to a success alone; a failure is shown by itself.
        const bool saved = result.message->startsWith(QStringLiteral("Saved "));
        emit exportFinished(saved && !file->note.isEmpty()
                                ? *result.message + QStringLiteral(" · ") + file->note
                                : *result.message);
    }
}

} // namespace tarsin
