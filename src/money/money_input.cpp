/*
 * Turns typed rupee amounts into paise and back, and checks the shape of an IFSC, keeping no
 * amounts between calls.
 */
#include "money/money_input.h"

#include "shared/money_format.h"

#include <QRegularExpression>

namespace tarsin {

std::int64_t parseRupeesOrZero(const QString &text)
{
    return readAmountToPaise(text).value_or(0);
}

QString plainRupees(std::int64_t paise)
{
    // Negated as unsigned, so that even the smallest int64 has a magnitude; -2505 gives 2505 and
    // then "-25.05".
    const std::uint64_t magnitude =
        paise < 0 ? std::uint64_t(0) - std::uint64_t(paise) : std::uint64_t(paise);
    return (paise < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

bool isValidIfsc(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{4}0[A-Za-z0-9]{6}$"));
    return pattern.match(text).hasMatch();
}

} // namespace tarsin
