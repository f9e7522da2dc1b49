#pragma once

#include <cstdint>
#include <functional>

namespace tarsin {

// One byte (0..255) from the platform's secure random source.
std::uint8_t secureRandomByte();

// Tests make identifiers repeatable; an empty function restores the system source.
void setRandomSourceOverride(std::function<std::uint8_t()> source);

} // namespace tarsin
