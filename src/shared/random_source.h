#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarsin {

// One byte (0..255) from the platform's secure random source.
std::uint8_t secureRandomByte();
// Fills the buffer from the same source in one call (one system call, not one per byte).
void fillSecureRandom(std::uint8_t *bytes, std::size_t count);

// Tests make identifiers repeatable; an empty function restores the system source.
void setRandomSourceOverride(std::function<std::uint8_t()> source);

} // namespace tarsin
