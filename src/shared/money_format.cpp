#include "shared/money_format.h"

#include <QList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace tarsin {

namespace {

// Largest texts: "-₹" + 17 grouped rupee digits with 7 commas + ".07".
constexpr int kBufferSize = 40;

std::uint64_t magnitudeOf(std::int64_t value)
{
    // Unsigned negation keeps INT64_MIN exact.
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// A direct copy: QString::fromUtf16 would also look for a byte-order mark.
QString fromBuffer(const char16_t *begin, const char16_t *end)
{
    return QString(reinterpret_cast<const QChar *>(begin), end - begin);
}

// Writes the rupees leftwards ending at p with Indian grouping (three digits next to the
// point, then groups of two) and returns the new start.
char16_t *groupedRupees(char16_t *p, std::uint64_t rupees)
{
    int written = 0;
    do {
        if (written == 3 || (written > 3 && (written - 3) % 2 == 0))
            *--p = u',';
        *--p = static_cast<char16_t>(u'0' + rupees % 10);
        rupees /= 10;
        ++written;
    } while (rupees != 0);
    return p;
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Whether the digit groups of a whole part ("1", "00", "000") sit where digits group: the
// last of three digits, the ones before it all of two (Indian) or all of three (Western),
// the first of one up to that many.
bool groupsAtDigitPlaces(const QList<QStringView> &groups)
{
    if (groups.size() < 2 || groups.last().size() != 3)
        return false;
    for (const qsizetype width : {qsizetype(2), qsizetype(3)}) {
        bool fits = groups.first().size() >= 1 && groups.first().size() <= width;
        for (qsizetype i = 1; fits && i + 1 < groups.size(); ++i)
            fits = groups[i].size() == width;
        if (fits)
            return true;
    }
    return false;
}

// Typed figures carry grouping commas ("1,00,000", "12,000.50", "100,000"): commas in the
// whole part go when they sit where digits group; any other comma ("1,5", "12,34,5") is left
// for the grammar to refuse, so it is never read as if it were absent.
QString withoutGrouping(const QString &text)
{
    qsizetype start = 0;
    if (start < text.size() && (text[start] == QLatin1Char('+') || text[start] == QLatin1Char('-')))
        ++start;
    qsizetype end = start;
    while (end < text.size() && (isAsciiDigit(text[end]) || text[end] == QLatin1Char(',')))
        ++end;
    const QStringView whole = QStringView(text).mid(start, end - start);
    if (!whole.contains(QLatin1Char(',')))
        return text;
    const QList<QStringView> groups = whole.split(QLatin1Char(','));
    for (const QStringView &group : groups) {
        if (!std::all_of(group.begin(), group.end(), [](QChar c) { return isAsciiDigit(c); }))
            return text;
    }
    if (!groupsAtDigitPlaces(groups))
        return text;
    QString plain = text.left(start);
    for (const QStringView &group : groups)
        plain += group;
    plain += QStringView(text).mid(end);
    return plain;
}

// The strict decimal grammar: [+-] digits [. digits] [(e|E) [+-] digits], with at least one
// digit in the mantissa. Anything else, including "NaN" and "Infinity", is no number.
std::optional<double> parseDecimal(const QString &text)
{
    const QByteArray bytes = withoutGrouping(text.trimmed()).toUtf8();
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    const char *p = begin;
    if (p != end && (*p == '+' || *p == '-'))
        ++p;
    const char *const mantissa = p;
    int mantissaDigits = 0;
    while (p != end && isAsciiDigit(*p)) {
        ++p;
        ++mantissaDigits;
    }
    if (p != end && *p == '.') {
        ++p;
        while (p != end && isAsciiDigit(*p)) {
            ++p;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        int exponentDigits = 0;
        while (p != end && isAsciiDigit(*p)) {
            ++p;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (p != end)
        return std::nullopt;

    double value = 0;
    const auto [last, error] = std::from_chars(mantissa, end, value);
    if (error != std::errc() || last != end)
        return std::nullopt; // out of range: overflow or underflow; both count as no value
    return *begin == '-' ? -value : value;
}

std::optional<std::int64_t> scaleRounded(const QString &text, double factor)
{
    const auto value = parseDecimal(text);
    if (!value)
        return std::nullopt;
    // Binary multiplication on purpose: "1.005" lands just below the half and gives 100.
    const double scaled = std::round(*value * factor);
    // Past 2^53 a double no longer holds every whole number, so such a figure is not what was
    // typed; refusing it beats saving a clamped or rounded sum.
    constexpr double limit = 9007199254740992.0; // 2^53
    if (!(std::abs(scaled) < limit))
        return std::nullopt;
    return static_cast<std::int64_t>(scaled);
}

} // namespace

QString formatMoney(std::int64_t paise)
{
    char16_t buffer[kBufferSize];
    char16_t *const end = buffer + kBufferSize;
    char16_t *p = end;

    const std::uint64_t magnitude = magnitudeOf(paise);
    const auto fraction = static_cast<unsigned>(magnitude % 100);
    const std::uint64_t rupees = magnitude / 100;
    *--p = static_cast<char16_t>(u'0' + fraction % 10);
    *--p = static_cast<char16_t>(u'0' + fraction / 10);
    *--p = u'.';
    p = groupedRupees(p, rupees);
    *--p = u'\u20B9';
    if (paise < 0)
        *--p = u'-';
    return fromBuffer(p, end);
}

QString formatPrintedMoney(std::int64_t paise)
{
    char16_t buffer[kBufferSize];
    char16_t *const end = buffer + kBufferSize;
    char16_t *p = end;

    const std::uint64_t magnitude = magnitudeOf(paise);
    const auto fraction = static_cast<unsigned>(magnitude % 100);
    const std::uint64_t rupees = magnitude / 100;
    if (fraction != 0) {
        if (fraction % 10 != 0)
            *--p = static_cast<char16_t>(u'0' + fraction % 10);
        *--p = static_cast<char16_t>(u'0' + fraction / 10);
        *--p = u'.';
    }
    p = groupedRupees(p, rupees);
    if (paise < 0)
        *--p = u'-';
    return fromBuffer(p, end);
}

QString formatQuantity(std::int64_t milli)
{
    char16_t buffer[kBufferSize];
    char16_t *const end = buffer + kBufferSize;
    char16_t *p = end;

    const std::uint64_t magnitude = magnitudeOf(milli);
    auto fraction = static_cast<unsigned>(magnitude % 1000);
    std::uint64_t units = magnitude / 1000;
    if (fraction != 0) {
        int digits = 3;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            *--p = static_cast<char16_t>(u'0' + fraction % 10);
            fraction /= 10;
        }
        *--p = u'.';
    }
    do {
        *--p = static_cast<char16_t>(u'0' + units % 10);
        units /= 10;
    } while (units != 0);
    if (milli < 0)
        *--p = u'-';
    return fromBuffer(p, end);
}

std::optional<std::int64_t> readAmountToPaise(const QString &text)
{
    return scaleRounded(text, 100.0);
}

std::optional<std::int64_t> readQuantityToMilli(const QString &text)
{
    return scaleRounded(text, 1000.0);
}

std::optional<std::int64_t> readAmountOrBlank(const QString &text)
{
    return text.trimmed().isEmpty() ? std::optional<std::int64_t>(0) : readAmountToPaise(text);
}

std::optional<std::int64_t> readQuantityOrBlank(const QString &text)
{
    return text.trimmed().isEmpty() ? std::optional<std::int64_t>(0) : readQuantityToMilli(text);
}

QString unreadableFigureMessage(const QString &field, const QString &text)
{
    return field + QStringLiteral(" \u201c") + text.trimmed() +
           QStringLiteral("\u201d is not a number.");
}

} // namespace tarsin
