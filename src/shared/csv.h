#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tarsin {

// Rows of already formatted cells as CSV: cells quoted only when they hold a quote, comma or
// line break; rows joined by CR LF with no line end after the last; no byte-order mark.
QString toCsv(const QList<QStringList> &rows);

} // namespace tarsin
