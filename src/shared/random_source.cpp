#include "shared/random_source.h"

#include <QRandomGenerator>

#include <atomic>
#include <mutex>

namespace tarsin {

namespace {
std::mutex sourceMutex;
std::function<std::uint8_t()> &sourceOverride()
{
    static std::function<std::uint8_t()> source;
    return source;
}
std::atomic<bool> hasOverride{false};
} // namespace

void setRandomSourceOverride(std::function<std::uint8_t()> source)
{
    std::lock_guard lock(sourceMutex);
    hasOverride = static_cast<bool>(source);
    sourceOverride() = std::move(source);
}

std::uint8_t secureRandomByte()
{
    if (hasOverride) {
        std::lock_guard lock(sourceMutex);
        if (sourceOverride())
            return sourceOverride()();
    }
    return static_cast<std::uint8_t>(QRandomGenerator::system()->bounded(256));
}

} // namespace tarsin
