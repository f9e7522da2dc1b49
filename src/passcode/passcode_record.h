#pragma once

#include <QByteArray>
#include <QString>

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

    bool operator==(const PasscodeRecord &) const = default;

    // One compact JSON object: "salt", "hash", "iterations", "guard_enabled" and, when
    // known, "length", in that order.
    QByteArray toJson() const;

    // Nothing unless the text is an object with string "salt" and "hash" and, where present
    // and not null, an integer "iterations" and "length" and a boolean "guard_enabled".
    static std::optional<PasscodeRecord> fromJson(const QByteArray &json);
};

} // namespace tarsin
