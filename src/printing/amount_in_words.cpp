/*
 * Spells amounts in English words with Indian grouping. amountInWordsIndian splits paise into
 * rupees and a remainder and adds the fixed words; integerInWordsIndian cuts the rupees into
 * crores, lakhs and thousands, calling itself for larger parts, down to the helpers for three and
 * two digits. Zero is spelled only when it is the whole number, so callers skip a remainder of
 * zero.
 */
#include "printing/amount_in_words.h"

#include <array>

namespace tarsin {

namespace {

constexpr std::array<const char *, 20> kUnits = {
    "Zero",     "One",     "Two",     "Three",     "Four",     "Five",     "Six",
    "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",   "Thirteen",
    "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen",
};

constexpr std::array<const char *, 10> kTens = {
    "", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety",
};

// Needs n below 100, or the lookup in kTens runs past its end. 42 gives "Forty-Two", 40 just
// "Forty".
QString twoDigitsInWords(unsigned n)
{
    if (n < 20)
        return QString::fromLatin1(kUnits[n]);
    QString words = QString::fromLatin1(kTens[n / 10]);
    if (n % 10 != 0)
        words += QLatin1Char('-') + QString::fromLatin1(kUnits[n % 10]);
    return words;
}

// Needs n below 1000: 305 gives "Three Hundred Five".
QString hundredsInWords(unsigned n)
{
    const unsigned hundreds = n / 100;
    const unsigned rest = n % 100;
    if (hundreds == 0)
        return twoDigitsInWords(rest);
    QString words = QString::fromLatin1(kUnits[hundreds]) + QStringLiteral(" Hundred");
    if (rest != 0)
        words += QLatin1Char(' ') + twoDigitsInWords(rest);
    return words;
}

} // namespace

QString integerInWordsIndian(std::uint64_t n)
{
    if (n < 1000)
        return hundredsInWords(static_cast<unsigned>(n));
    QString words;
    std::uint64_t rest = 0;
    if (n < 100'000) {
        words = twoDigitsInWords(static_cast<unsigned>(n / 1000)) + QStringLiteral(" Thousand");
        if (n % 1000 != 0)
            return words + QLatin1Char(' ') + hundredsInWords(static_cast<unsigned>(n % 1000));
        return words;
    }
    // 1234567 gives "Twelve Lakh", then the rest, 34567, is spelled by the call below.
    if (n < 10'000'000) {
        words = twoDigitsInWords(static_cast<unsigned>(n / 100'000)) + QStringLiteral(" Lakh");
        rest = n % 100'000;
    } else {
        // The count of crores may itself exceed a crore, so it is spelled by the same function.
        words = integerInWordsIndian(n / 10'000'000) + QStringLiteral(" Crore");
        rest = n % 10'000'000;
    }
    if (rest != 0)
        words += QLatin1Char(' ') + integerInWordsIndian(rest);
    return words;
}

QString amountInWordsIndian(std::int64_t paise)
{
    // Unsigned magnitude, so the most negative amount needs no negation that overflows.
    const std::uint64_t magnitude =
        paise < 0 ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
    // 12345 paise split into 123 rupees and 45 paise.
    const std::uint64_t rupees = magnitude / 100;
    const auto rest = static_cast<unsigned>(magnitude % 100);
    QString words;
    if (rupees == 0 && rest == 0) {
        words = QStringLiteral("Rupees Zero Only");
    } else if (rupees == 0) {
        words = twoDigitsInWords(rest) + QStringLiteral(" Paise Only");
    } else {
        words = QStringLiteral("Rupees ") + integerInWordsIndian(rupees);
        if (rest != 0)
            words += QStringLiteral(" and ") + twoDigitsInWords(rest) + QStringLiteral(" Paise");
        words += QStringLiteral(" Only");
    }
    return paise < 0 ? QString(QStringLiteral("Minus ") + words) : words;
}

} // namespace tarsin
