#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tarsin {

class FlowLayout;

class ProviderContainer;
class ReportsScreenState;
class ReportTableModel;

// "/reports": the hub of every report by group, the period and filter bar, the rows and
// totals of the selected report, and its exports.
class ReportsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportsScreen)

public:
    explicit ReportsScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~ReportsScreen() override;

    ReportsScreenState &state() { return *m_state; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLayout();
    bool wantsCompact() const;
    void fitColumns();
    // Called when the table changes: which columns the page leaves out first where it is narrow.
    void rankDroppableColumns();
    void buildReportList();
    void render();
    void renderChips();
    void renderPickers();
    void renderResults();
    QCoro::Task<> pickCustomRange();
    void openRow(int viewRow);

    ProviderContainer &m_container;
    ReportsScreenState *m_state;
    QWidget *m_side;
    QListWidget *m_reportList;
    QLabel *m_compactHeading;
    QComboBox *m_reportPicker; // the hub's place on a compact window
    bool m_compact = false;
    QLabel *m_periodLine;
    QWidget *m_chipRow;
    FlowLayout *m_chipLayout;
    QWidget *m_pickerRow;
    FlowLayout *m_pickerLayout;
    QString m_pickersFor; // the report and options the pickers were built for
    QStackedWidget *m_results;
    QLabel *m_error;
    QLabel *m_emptyPeriod;
    QLabel *m_title;
    QLabel *m_note;
    QPushButton *m_csv;
    QPushButton *m_pdf;
    QPushButton *m_excel;
    QWidget *m_extraExports;
    QString m_extrasFor; // the report whose extra export buttons are shown
    QProgressBar *m_exportProgress;
    QStackedWidget *m_body;
    QTableView *m_table;
    ReportTableModel *m_model;
    // Per column: 0 never left out, else left out lowest first before the rows scroll sideways.
    std::vector<int> m_dropRank;
};

} // namespace tarsin
