#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace tarsin {

// The program's own line icons (24 × 24 design grid) drawn in one colour; `filled` gives
// the solid form used for the selected sidebar item. Unknown names give an empty icon.
QIcon appIcon(const QString &name, const QColor &colour, bool filled = false);

} // namespace tarsin
