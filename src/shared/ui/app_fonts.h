#pragma once

#include <QStringList>

namespace tarsin {

// Registers the embedded fonts (":/assets/fonts/*.ttf") with the application once and gives
// the families that became available.
QStringList registerAppFonts();

} // namespace tarsin
