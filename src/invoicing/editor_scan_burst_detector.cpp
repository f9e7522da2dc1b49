/*
 * Collects typed characters in one buffer and hands them out as a code once the caller, polling
 * with its own clock, finds the gap limit passed.
 */
#include "invoicing/editor_scan_burst_detector.h"

#include "invoicing/invoice_editor_state.h"

namespace tarsin {

void ScanBurstDetector::feed(QChar character, std::int64_t nowMillis)
{
    if (!m_buffer.isEmpty() && nowMillis - m_lastMillis > kGapLimitMillis)
        m_buffer.clear();
    m_lastMillis = nowMillis;
    m_buffer.append(character);
}

bool ScanBurstDetector::isInBurst(std::int64_t nowMillis) const
{
    return !m_buffer.isEmpty() && nowMillis - m_lastMillis <= kGapLimitMillis;
}

std::optional<QString> ScanBurstDetector::takeEndedBurst(std::int64_t nowMillis)
{
    if (m_buffer.isEmpty() || isInBurst(nowMillis))
        return std::nullopt;
    const QString raw = m_buffer;
    m_buffer.clear();
    // Counted before trimming, so 12 digits and a newline are enough; a shorter burst is already
    // cleared and is lost.
    if (raw.size() < kMinimumCodeLength)
        return std::nullopt;
    const QString code = trimTrailingNewlines(raw);
    return code.isEmpty() ? raw : code;
}

} // namespace tarsin
