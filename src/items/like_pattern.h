#pragma once

#include <QString>

namespace tarsin {

// Text for a LIKE pattern written with ESCAPE '\': backslashes doubled first, then a backslash
// before each "%" and "_", so the user's text matches only itself.
QString escapeLike(const QString &text);

} // namespace tarsin
