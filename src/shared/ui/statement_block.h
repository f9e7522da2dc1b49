#pragma once

#include "shared/date_range.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <array>
#include <functional>

class QLabel;
class QWidget;

namespace tarsin {

class DataTableView;
class FolderPicker;

// The body of a statement page: a bold opening line, the table's rows and a bold closing line,
// the two lines keeping their five cells (date, particulars, two amounts, balance) under the
// table's columns. A line's cell i is named by `cellName(lineName, i)`.
struct StatementBlock
{
    QWidget *widget = nullptr;
    std::array<QLabel *, 5> opening{};
    std::array<QLabel *, 5> closing{};
};

StatementBlock makeStatementBlock(DataTableView *table, const QString &openingName,
                                  const QString &closingName,
                                  const std::function<QString(const QString &, int)> &cellName,
                                  QWidget *parent);

// Asks for a custom period; `unchanged` runs when the picker is closed without one (the chip
// that was pressed shows the period again).
QCoro::Task<> pickStatementPeriod(QWidget *page, DateRange current,
                                  std::function<void(DateRange)> picked,
                                  std::function<void()> unchanged);

// Saves a statement's CSV in the folder the user picks and says where (or why not).
QCoro::Task<> saveStatementCsv(QWidget *page, FolderPicker &picker, QString fileName, QString text);

} // namespace tarsin
