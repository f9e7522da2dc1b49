/*
 * Feeds characters with made-up millisecond times into a detector and asks it for the finished
 * code. A burst is over only when more than 50 ms have passed since its last character, and asking
 * hands it out at most once. Thirteen characters at up to 50 ms apart are taken whole, while eight
 * are too few. No real clock is involved, so the limits can be tested to the millisecond.
 */
#include "invoicing/editor_scan_burst_detector.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

// Feeds `text` one character every `gapMillis` from `start`; gives the time of the last one.
std::int64_t feedAll(ScanBurstDetector &detector, const QString &text, std::int64_t start,
                     std::int64_t gapMillis)
{
    std::int64_t now = start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        now = start + i * gapMillis;
        detector.feed(text[i], now);
    }
    return now;
}

TEST(ScanBurstDetector, TakesWholeCodesOnlyOnceTheBurstHasEnded)
{
    struct Case
    {
        const char *name;
        QString code;
        std::int64_t gap;
        std::optional<QString> taken;
    };
    const Case cases[] = {
        {"EAN-13", QStringLiteral("8901234567890"), 10, QStringLiteral("8901234567890")},
        // Longer codes are no longer cut at the 13th character.
        {"Code 128 of 18", QStringLiteral("ABC-123456789-XYZ9"), 10,
         QStringLiteral("ABC-123456789-XYZ9")},
        {"short burst", QStringLiteral("12345678"), 10, std::nullopt},
        {"person typing", QStringLiteral("8901234567890"), 120, std::nullopt},
        {"exactly the gap", QStringLiteral("8901234567890"), 50, QStringLiteral("8901234567890")},
        {"pasted at once", QStringLiteral("8901234567890"), 0, QStringLiteral("8901234567890")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScanBurstDetector detector;
        const std::int64_t last = feedAll(detector, c.code, 1000, c.gap);
        EXPECT_FALSE(detector.takeEndedBurst(last + 50).has_value()) << "still in the burst";
        // Thirteen digits 10 ms apart from 1000 end at 1120, so 1170 gives nothing and 1171 gives
        // the code.
        EXPECT_EQ(detector.takeEndedBurst(last + 51), c.taken);
        EXPECT_FALSE(detector.takeEndedBurst(last + 500).has_value()) << "taken once";
    }
}

TEST(ScanBurstDetector, APauseInsideStartsANewBurst)
{
    ScanBurstDetector detector;
    std::int64_t last = feedAll(detector, QStringLiteral("890123"), 1000, 10);
    // The first part ends at 1050 and the next digit comes at 1110. That is over 50 ms, so the
    // first six digits are dropped.
    last = feedAll(detector, QStringLiteral("4567890"), last + 60, 10);
    EXPECT_EQ(detector.buffer(), QStringLiteral("4567890"));
    EXPECT_FALSE(detector.takeEndedBurst(last + 100).has_value());
    // Seven digits are too few to hand out, yet asking after the end still empties the buffer.
    EXPECT_TRUE(detector.buffer().isEmpty());
}

} // namespace
} // namespace tarsin
