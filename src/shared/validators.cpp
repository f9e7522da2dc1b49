/*
 * Checks and tidies texts typed into forms, by whole-text patterns or character by character. The
 * validity checks trim a copy, so a text that passes may still carry outer blanks; trimToNull()
 * yields the trimmed form. The patterns are static and thus built once, on first use.
 */
#include "shared/validators.h"

#include <QRegularExpression>

#include <algorithm>

namespace tarsin {

namespace {
// The pattern must be anchored by the caller, since hasMatch() is also true for a match inside a
// longer text.
bool matchesWhole(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text.trimmed()).hasMatch();
}
} // namespace

bool isValidEmail(const QString &text)
{
    // Unicode properties so that \s refuses every kind of blank, not only ASCII ones.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+")),
        QRegularExpression::UseUnicodePropertiesOption);
    return matchesWhole(pattern, text);
}

bool isValidMobile10(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{10}")));
    return matchesWhole(pattern, text);
}

bool isValidUpiId(const QString &text)
{
    // The provider part takes no dot or digit: "shop.1@bank" passes, "shop@bank1" does not.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9.\\-_]+@[a-zA-Z]+")));
    return matchesWhole(pattern, text);
}

std::optional<QString> trimToNull(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool isValidHsnCode(const QString &text)
{
    const QString code = text.trimmed();
    // Length is tested first, so "12345" fails though it is all digits.
    if (code.size() != 4 && code.size() != 6 && code.size() != 8)
        return false;
    return std::all_of(code.begin(), code.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

bool hasOnlyDocumentNumberCharacters(const QString &text)
{
    // Compared by range because QChar::isLetterOrNumber() would also accept other scripts' letters
    // and digits.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('/') ||
               c == QLatin1Char('-');
    });
}

} // namespace tarsin
