#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace tarsin {

// The program's own line icons (24 × 24 design grid) drawn in one colour; `filled` gives
// the form of a selected item, its shapes tinted under the same strokes. Unknown names give an
// empty icon.
QIcon appIcon(const QString &name, const QColor &colour, bool filled = false);

} // namespace tarsin
