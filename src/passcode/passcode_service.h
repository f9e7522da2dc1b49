#pragma once

#include <QString>

namespace tarsin {

// The rules of the stored passcode: salts, the iterated SHA-256 hash and its check. Stateless
// and safe to call from any thread.
class PasscodeService final
{
public:
    // 16 bytes from the system's secure generator as padded URL-safe Base64 (24 characters).
    QString newSalt() const;

    // SHA-256 of the salt text followed by the pin, digested again iterations - 1 times;
    // padded URL-safe Base64 (44 characters).
    QString hashPasscode(const QString &pin, const QString &salt, int iterations) const;

    // Compares in time that does not depend on where the first difference lies.
    bool passcodeMatches(const QString &pin, const QString &salt, const QString &storedHash,
                         int iterations) const;

    // Four to six ASCII digits.
    bool isValidPin(const QString &text) const;
};

} // namespace tarsin
