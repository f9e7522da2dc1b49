#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// What is kept of the passcode: a random salt and the iterated hash, never the digits.
struct PasscodeRecord
{
    static constexpr int kDefaultIterations = 100000;

    QString salt;
    QString hash;
    int iterations = kDefaultIterations;
    bool guardEnabled = false;
    std::optional<int> length; // unknown in records written before it was kept
    // Kept with the passcode, so a restart gives no fresh tries.
    int failedAttempts = 0;
    std::optional<std::int64_t> lockedUntil; // UTC milliseconds

    bool operator==(const PasscodeRecord &) const = default;

    // One compact JSON object: "salt", "hash", "iterations", "guard_enabled" and, when
    // known, "length", "failed_attempts" (when not 0) and "locked_until", in that order.
    QByteArray toJson() const;

    // Nothing unless the text is an object with string "salt" and "hash" and, where present
    // and not null, an integer "iterations", "length", "failed_attempts" and "locked_until"
    // and a boolean "guard_enabled".
    static std::optional<PasscodeRecord> fromJson(const QByteArray &json);
};

} // namespace tarsin
