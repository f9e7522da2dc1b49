#pragma once

#include <QStringList>

namespace tarsin {

// Registers the embedded fonts (":/assets/fonts/*.ttf") with the application once and gives
// the families that became available. A Noto face whose very file the system already has is
// used from there instead of being registered again.
QStringList registerAppFonts();

} // namespace tarsin
