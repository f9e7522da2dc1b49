#include "shared/random_source.h"

#include <QRandomGenerator>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/random.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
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

namespace tarsin {

void fillSecureRandom(std::uint8_t *bytes, std::size_t count)
{
    if (hasOverride) {
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = secureRandomByte();
        return;
    }
#ifdef Q_OS_LINUX
    // The kernel's generator: Qt's system source is a loop over the processor's generator,
    // which costs about 14 ns a byte here, seven times getrandom's, and a bulk rewrite draws
    // hundreds of kilobytes.
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled == count)
        return;
    bytes += filled;
    count -= filled;
#endif
    // A kilobyte per call: the processor's generator costs per call as much as per byte.
    quint32 words[256];
    std::size_t done = 0;
    while (done < count) {
        const std::size_t chunk = std::min(count - done, sizeof(words));
        QRandomGenerator::system()->fillRange(words, (chunk + 3) / 4);
        std::memcpy(bytes + done, words, chunk);
        done += chunk;
    }
}

} // namespace tarsin
