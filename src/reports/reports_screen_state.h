#pragma once

#include "reports/report_registry.h"
#include "shared/file_save.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;
class FolderPicker;

// One choice of a party or item picker.
struct ReportFilterOption
{
    std::int64_t id = 0;
    QString name;
};

// The state of the reports screen: the registry, the period and filters in force, and the
// newest run's result. A run that finishes after a newer one started is dropped, so what is
// shown always belongs to the choices on screen.
class ReportsScreenState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportsScreenState)

public:
    enum class Phase { running, failed, done };

    ReportsScreenState(AppDatabase &db, FolderPicker &folderPicker, QObject *parent = nullptr);

    const std::vector<ReportGroupEntries> &registry() const { return m_registry; }
    const QList<DateRange> &presets() const { return m_presets; }
    const DateRange &selectedRange() const { return m_filters.range; }
    const ReportDefinition &selectedReport() const { return m_selected; }
    const ReportFilters &filters() const { return m_filters; }
    const std::vector<ReportFilterOption> &partyOptions() const { return m_partyOptions; }
    const std::vector<ReportFilterOption> &itemOptions() const { return m_itemOptions; }

    Phase phase() const { return m_phase; }
    const QString &failure() const { return m_failure; }
    // The table of the newest run with the filter summary added to its note; the one copy of
    // its rows, which the screen's rows and the exports share.
    const ReportTable &shownTable() const { return *m_shown; }
    std::shared_ptr<const ReportTable> sharedShownTable() const { return m_shown; }
    bool isExporting() const { return m_exporting; }

    void selectReport(const QString &id);
    void selectRange(const DateRange &range);
    void setPartyFilter(std::optional<std::int64_t> id);
    void setItemFilter(std::optional<std::int64_t> id);
    void setStatusFilter(std::optional<QString> status);
    void setTypeFilter(std::optional<QString> type);

    // The active filters in words ("Party: …", "Status: …"), or nothing.
    std::optional<QString> filterSummary() const;
    // A report's note with that summary after it.
    QString noteWithFilterSummary(const QString &note) const;
    // The route a tapped row opens, when the report has a row action.
    std::optional<QString> routeForRow(const ReportRow &row) const;

    // Each asks for a folder and writes the shown table; exportFinished carries the message.
    QCoro::Task<> exportCsv();
    QCoro::Task<> exportXlsx();
    QCoro::Task<> exportPdf();
    // Runs the selected report's extra export (the GST files) on the shown table and saves
    // its file; a refusal comes back through exportFinished as its message alone.
    QCoro::Task<> runExtraExport(std::size_t index);

signals:
    void changed();
    void exportFinished(const QString &message);
    void exportBusyChanged(bool busy);

private:
    void run();
    void loadFilterOptions();
    QCoro::Task<> exportBytes(QByteArray bytes, QString confirm, QString extension);
    void setExporting(bool exporting);

    AppDatabase &m_db;
    FolderPicker &m_folderPicker;
    std::vector<ReportGroupEntries> m_registry;
    QList<DateRange> m_presets;
    ReportDefinition m_selected;
    ReportFilters m_filters;
    std::vector<ReportFilterOption> m_partyOptions;
    std::vector<ReportFilterOption> m_itemOptions;
    Phase m_phase = Phase::running;
    QString m_failure;
    std::shared_ptr<ReportTable> m_shown; // never null; empty while a run is under way
    std::uint64_t m_runNumber = 0;
    bool m_exporting = false;
};

QString reportStatusLabel(const QString &status);
QString reportTypeFilterLabel(const QString &type);

} // namespace tarsin
