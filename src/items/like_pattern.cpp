/*
 * Copies the text in one pass and puts a backslash before each special character, so an added
 * backslash is never escaped again: a_b becomes a\_b.
 */
#include "items/like_pattern.h"

namespace tarsin {

QString escapeLike(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

} // namespace tarsin
