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

bool isValidIfsc(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{4}0[A-Za-z0-9]{6}$"));
    return pattern.match(text).hasMatch();
}

} // namespace tarsin
