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
    bool inBreak = false;
    for (const QChar c : text) {
        if (isLineBreak(c) || c == QLatin1Char('\t')) {
            // A run of breaks and tabs is one gap between words, whatever spaces sit beside it.
            if (!inBreak) {
                while (result.endsWith(QLatin1Char(' ')))
                    result.chop(1);
                result.append(QLatin1Char(' '));
            }
            inBreak = true;
            continue;
        }
        if (c.category() == QChar::Other_Control)
            continue;
        if (inBreak && c == QLatin1Char(' '))
            continue;
        inBreak = false;
        result.append(c);
    }
    return result;
}

QString cleanedName(const QString &name)
{
    return toSingleLine(name).trimmed();
}

bool isNameColumn(QStringView column)
{
    return column == u"name" || column == u"display_name";
}

QString storedName(const QString &name, const QString &what)
{
    QString line = cleanedName(name);
    if (line.size() > textLimits::name)
        throw InvalidDataException(what + QStringLiteral(" must be at most ") +
                                   QString::number(textLimits::name) +
                                   QStringLiteral(" characters."));
    return line;
}

} // namespace tarsin
