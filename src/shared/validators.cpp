#include "shared/validators.h"

#include <QRegularExpression>

namespace tarsin {

namespace {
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

} // namespace tarsin
