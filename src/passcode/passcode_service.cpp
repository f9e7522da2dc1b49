/*
 * Makes salts, hashes a pin with its salt, and checks a typed pin by hashing it again in the same
 * way. The salt is hashed as its Base64 text, not as decoded bytes, so the stored string goes back
 * in unchanged. Changing the input order, the rounds or the encoding would stop existing records
 * from matching.
 */
#include "passcode/passcode_service.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace tarsin {

namespace {
constexpr auto kBase64 = QByteArray::Base64UrlEncoding;
}

QString PasscodeService::newSalt() const
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()),
                           static_cast<qsizetype>(sizeof(words)));
    return QString::fromLatin1(bytes.toBase64(kBase64));
}

QString PasscodeService::hashPasscode(const QString &pin, const QString &salt, int iterations) const
{
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    sha256.addData(salt.toUtf8());
    sha256.addData(pin.toUtf8());
    QByteArray digest = sha256.result();
    // Starts at 1 because the salted digest above is the first round: 100000 iterations run this
    // loop 99999 times, and 1 or less skips it.
    for (int i = 1; i < iterations; ++i) {
        sha256.reset();
        sha256.addData(digest);
        digest = sha256.result();
    }
    return QString::fromLatin1(digest.toBase64(kBase64));
}

bool PasscodeService::passcodeMatches(const QString &pin, const QString &salt,
                                      const QString &storedHash, int iterations) const
{
    const QString hash = hashPasscode(pin, salt, iterations);
    if (hash.size() != storedHash.size())
        return false;
    // Gathers the differing bits of every character instead of stopping at the first mismatch; it
    // stays 0 only when all are equal.
    unsigned difference = 0;
    for (qsizetype i = 0; i < hash.size(); ++i)
        difference |= hash[i].unicode() ^ storedHash[i].unicode();
    return difference == 0;
}

bool PasscodeService::isValidPin(const QString &text) const
{
    if (text.size() < 4 || text.size() > 6)
        return false;
    for (const QChar c : text) {
        // Compared by hand because QChar::isDigit would also accept the digits of other scripts.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace tarsin
