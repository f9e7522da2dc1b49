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

std::optional<QString> storedLine(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString line = cleanedName(*text);
    if (line.isEmpty())
        return std::nullopt;
    return line;
}

std::optional<QString> storedNote(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString note;
    note.reserve(text->size());
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        if (c == QLatin1Char('\r') && i + 1 < text->size() && text->at(i + 1) == QLatin1Char('\n'))
            continue; // the LF that follows is the break
        if (isLineBreak(c))
            note.append(QLatin1Char('\n'));
        else if (c == QLatin1Char('\t'))
            note.append(QLatin1Char(' '));
        else if (c.category() != QChar::Other_Control)
            note.append(c);
    }
    note = note.trimmed();
    if (note.isEmpty())
        return std::nullopt;
    return note;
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
