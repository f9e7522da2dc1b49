#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// Tells a scanner's keystrokes from a person's: a scanner types a whole code with at most
// 50 ms between characters. A burst becomes a code once it has ended (a pause, or the
// scanner's Enter), so codes of any length arrive whole.
class ScanBurstDetector final
{
public:
    static constexpr std::int64_t kGapLimitMillis = 50;
    // The shortest burst taken for a code without Enter (an EAN-13 is 13).
    static constexpr int kMinimumCodeLength = 13;

    // One character typed at `nowMillis`. A pause longer than the gap limit starts a new burst.
    void feed(QChar character, std::int64_t nowMillis);
    // The code of the burst when it ended before `nowMillis` and was long enough; the buffer is
    // then emptied. Nothing while the burst may still go on.
    std::optional<QString> takeEndedBurst(std::int64_t nowMillis);
    // Whether the current characters still form a burst at `nowMillis`.
    bool isInBurst(std::int64_t nowMillis) const;
    void reset() { m_buffer.clear(); }
    const QString &buffer() const { return m_buffer; }

private:
    QString m_buffer;
    std::int64_t m_lastMillis = 0;
};

} // namespace tarsin
