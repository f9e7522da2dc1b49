/*
 * Converts between instants, start years and "YYYY-YY" labels of financial years. The start year
 * is the common form: instants are reduced to it through the IST calendar, and labels are written
 * from it or parsed back to it. Parsing has one strict core, which the validity test and the
 * throwing functions share.
 */
#include "shared/financial_year.h"

#include "shared/invalid_argument_error.h"
#include "shared/ist_date.h"

namespace tarsin {

namespace {
bool isAsciiDigitFinancialYear(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

int fyStartYearForMillis(std::int64_t utcMillis)
{
    // The IST fields decide, not the UTC ones: 31 March 2025 20:00 UTC is already 1 April 01:30 in
    // India and gives 2025.
    const IstDateTime t = istDateTimeFromMillis(utcMillis);
    return static_cast<int>(t.month >= 4 ? t.year : t.year - 1);
}

QString fyLabelForMillis(std::int64_t utcMillis)
{
    return fyLabelForStartYear(fyStartYearForMillis(utcMillis));
}

QString fyLabelForStartYear(int startYear)
{
    // The second remainder keeps the result in 0..99 for negative years too; 1999 gives 0, padded
    // to "1999-00".
    const int end = ((startYear + 1) % 100 + 100) % 100;
    return QString::number(startYear) + QLatin1Char('-') +
           QString::number(end).rightJustified(2, QLatin1Char('0'));
}

std::optional<int> tryParseFyLabel(const QString &label)
{
    if (label.size() != 7 || label[4] != QLatin1Char('-'))
        return std::nullopt;
    // Checked before toInt(), which would let a sign or spaces through.
    for (int i : {0, 1, 2, 3, 5, 6}) {
        if (!isAsciiDigitFinancialYear(label[i]))
            return std::nullopt;
    }
    const int start = label.left(4).toInt();
    const int end = label.mid(5).toInt();
    if (end != (start + 1) % 100)
        return std::nullopt;
    return start;
}

bool isValidFyLabel(const QString &label)
{
    return tryParseFyLabel(label).has_value();
}

int parseFyLabel(const QString &label)
{
    if (const auto start = tryParseFyLabel(label))
        return *start;
    throw InvalidArgumentError(QStringLiteral("label"), label,
                               QStringLiteral("not a valid FY label (YYYY-YY)"));
}

QString nextFyLabel(const QString &label)
{
    return fyLabelForStartYear(parseFyLabel(label) + 1);
}

std::int64_t fyStartMillis(const QString &label)
{
    return istMidnightMillis(parseFyLabel(label), 4, 1);
}

std::int64_t fyEndMillis(const QString &label)
{
    return istMidnightMillis(parseFyLabel(label) + 1, 4, 1);
}

} // namespace tarsin
