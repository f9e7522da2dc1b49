#pragma once

#include <QString>

#include <cstdint>

namespace tarsin {

// "Rupees One Thousand One Hundred Eighty and Fifty Paise Only", in lakhs and crores; any
// sign ("Minus ..." below zero).
QString amountInWordsIndian(std::int64_t paise);

// A whole number of at least 1 in words, Indian system: "Twenty-Three Lakh Forty-Five ...".
QString integerInWordsIndian(std::uint64_t n);

} // namespace tarsin
