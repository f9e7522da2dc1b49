/*
 * Escapes in a single pass, so added backslashes are not escaped again: "5%" becomes "5\%", and
 * the containing pattern is "%5\%%".
 */
#include "database/like_pattern.h"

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

QString likeContaining(const QString &text)
{
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}

} // namespace tarsin
