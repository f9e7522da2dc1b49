#pragma once

#include "reports/report_model.h"

#include <QAbstractTableModel>

#include <memory>

namespace tarsin {

// The rows of one report table, with its totals row last in bold. The table is the one the
// screen's state holds, shared and never copied: a year's register is a hundred thousand rows.
class ReportTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportTableModel)

public:
    explicit ReportTableModel(QObject *parent = nullptr);

    // Null shows no rows and lets the last table go.
    void setTable(std::shared_ptr<const ReportTable> table);
    const ReportTable &table() const { return *m_table; }
    const std::shared_ptr<const ReportTable> &sharedTable() const { return m_table; }
    // The table row behind a view row; nullptr for the totals row.
    const ReportRow *rowAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const ReportTable> m_table; // never null
};

} // namespace tarsin
