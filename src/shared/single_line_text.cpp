#include "shared/single_line_text.h"

#include "shared/user_facing_error.h"

namespace tarsin {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: // line feed
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

} // namespace

QString toSingleLine(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isLineBreak(c)) {
            result.append(c);
            continue;
        }
        result.append(QLatin1Char(' '));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
    }
    return result;
}

QString storedName(const QString &name, const QString &what)
{
    QString line = toSingleLine(name).trimmed();
    if (line.size() > textLimits::name)
        throw InvalidDataException(what + QStringLiteral(" must be at most ") +
                                   QString::number(textLimits::name) +
                                   QStringLiteral(" characters."));
    return line;
}

} // namespace tarsin
