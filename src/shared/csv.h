#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tarsin {

// Rows of already formatted cells as CSV: cells quoted only when they hold a quote, comma or
// line break; rows joined by CR LF with no line end after the last; no byte-order mark.
// A cell a spreadsheet could run as a formula (one that begins with = + - @, tab or carriage
// return) gets a leading apostrophe, unless it is a plain number such as "-1234.50" or
// "-1,234.50" or "-12.5%", which keeps its sign.
QString toCsv(const QList<QStringList> &rows);

// The cell as toCsv writes it before quoting: guarded with an apostrophe when it could run.
QString csvSafeCell(const QString &cell);

} // namespace tarsin
