#pragma once

#include <QString>

namespace tarsin {

// Text for a LIKE pattern written with ESCAPE '\': backslashes doubled first, then a backslash
// before each "%" and "_", so the user's text matches only itself.
QString escapeLike(const QString &text);

// A pattern (for LIKE ? ESCAPE '\') that matches any text holding `text` anywhere.
QString likeContaining(const QString &text);

} // namespace tarsin
