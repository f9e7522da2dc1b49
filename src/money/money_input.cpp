#include "money/money_input.h"

#include <QRegularExpression>

#include <cmath>

namespace tarsin {

std::int64_t parseRupeesOrZero(const QString &text)
{
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char(','));
    bool ok = false;
    const double rupees = cleaned.toDouble(&ok);
    if (!ok || !std::isfinite(rupees))
        return 0;
    const double paise = std::round(rupees * 100.0); // std::round: halves away from zero
    // Out-of-range amounts cannot become paise; like any other unreadable text they give 0.
    if (std::fabs(paise) >= 9.2e18)
        return 0;
    return static_cast<std::int64_t>(paise);
}

QString plainRupees(std::int64_t paise)
{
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
