/*
 * Makes UUID texts of two kinds and parses such texts into bytes. newUuidV7() joins a timestamp
 * with secure random bytes, while uuidV5() hashes the namespace and a name, so equal names give
 * equal results. Both then overwrite the version and variant bits and finish in formatUuid(). The
 * namespace text goes through uuidBytesFromText() like any other.
 */
#include "shared/uuid.h"

#include "shared/clock.h"
#include "shared/invalid_argument_error.h"
#include "shared/random_source.h"

#include <QCryptographicHash>

#include <array>

namespace tarsin {

namespace {
// Every device that shares a shop's data must derive names in this namespace; never change it.
constexpr char kNamespaceText[] = "b0149bc3-3650-41a2-a3bd-1d23aa8841f5";

QString formatUuid(const std::array<unsigned char, 16> &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QLatin1Char(digits[bytes[i] >> 4]);
        text += QLatin1Char(digits[bytes[i] & 0x0f]);
    }
    return text;
}
} // namespace

QString newUuidV7(std::optional<std::int64_t> utcMillis)
{
    const auto millis = static_cast<std::uint64_t>(utcMillis.value_or(nowUtcMillis()));
    std::array<unsigned char, 16> bytes{};
    // The low 48 bits of the time go in highest byte first (shifts 40, 32, down to 0), so that
    // texts sort by millisecond.
    for (int i = 0; i < 6; ++i)
        bytes[i] = static_cast<unsigned char>(millis >> (8 * (5 - i)));
    fillSecureRandom(bytes.data() + 6, 10);
    // The high four bits become version 7 and the low four stay random: 0xAB turns into 0x7B. In
    // byte 8 the top two bits become 10, so 0xFF turns into 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x70);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    return formatUuid(bytes);
}

std::array<unsigned char, 16> uuidBytesFromText(const QString &text)
{
    const QString hex = QString(text).remove(QLatin1Char('-')).toLower();
    // This check also keeps the indexes below, up to 31, within the text.
    if (hex.size() != 32)
        throw InvalidArgumentError(QStringLiteral("uuid"), text,
                                   QStringLiteral("not a 32-hex-digit UUID"));
    const auto digitValue = [](QChar c) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return c.unicode() - u'0';
        if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            return c.unicode() - u'a' + 10;
        return -1;
    };
    std::array<unsigned char, 16> bytes{};
    for (int i = 0; i < 16; ++i) {
        const int high = digitValue(hex[2 * i]);
        const int low = digitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            throw InvalidArgumentError(QStringLiteral("uuid"), text,
                                       QStringLiteral("not a valid hexadecimal UUID"));
        bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(high * 16 + low);
    }
    return bytes;
}

std::array<unsigned char, 16> uuidNamespaceBytes()
{
    // Parsed once, on the first call; callers receive a copy.
    static const auto bytes = uuidBytesFromText(QLatin1String(kNamespaceText));
    return bytes;
}

QString uuidV5(const QString &name)
{
    const auto ns = uuidNamespaceBytes();
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    // Namespace first, then the name as UTF-8: another order or encoding would change every
    // derived UUID.
    sha1.addData(QByteArrayView(ns.data(), static_cast<qsizetype>(ns.size())));
    sha1.addData(name.toUtf8());
    const QByteArray digest = sha1.result();
    std::array<unsigned char, 16> bytes{};
    // SHA-1 gives 20 bytes, of which the first 16 are used.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(digest[static_cast<qsizetype>(i)]);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x50);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    return formatUuid(bytes);
}

} // namespace tarsin
