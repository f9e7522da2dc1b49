/*
 * Makes and checks EAN-13 codes and tidies scanned text. generateUniqueBarcode builds a 12-digit
 * body from random digits, has ean13CheckDigit complete it and asks the caller's predicate whether
 * the result is taken, starting over with a new body if it is.
 */
#include "items/barcode.h"

#include "shared/invalid_argument_error.h"
#include "shared/random_source.h"
#include "shared/user_facing_error.h"

namespace tarsin {

namespace {

constexpr int kMaxAttempts = 50;

// A uniform digit: bytes from 250 up are drawn again so that no digit is favoured.
int secureRandomDigit()
{
    for (;;) {
        const int byte = secureRandomByte();
        // 250 is 25 times 10, so each digit comes from 25 byte values. Taking 250 to 255 as well
        // would give 0 to 5 one extra chance each.
        if (byte < 250)
            return byte % 10;
    }
}

} // namespace

int ean13CheckDigit(const QString &body)
{
    bool allDigits = body.size() == 12;
    // Compares with ASCII '0' to '9' because the sum below subtracts '0'; digits of other scripts
    // would give wrong values there.
    for (const QChar c : body)
        allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!allDigits) {
        throw InvalidArgumentError(QStringLiteral("body"), body,
                                   QStringLiteral("EAN-13 body must be exactly 12 digits"));
    }
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const int digit = body[i].unicode() - '0';
        // Weights alternate 1 and 3 from the left. For 200000000017 the sum is 2 + 1 + 3 * 7 = 24
        // and the check digit 10 - 4 = 6.
        sum += (i % 2 == 0) ? digit : 3 * digit;
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    return (10 - sum % 10) % 10;
}

QString generateUniqueBarcode(const std::function<bool(const QString &)> &isTaken)
{
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        QString body = QStringLiteral("20");
        for (int i = 0; i < 10; ++i)
            body += QChar(u'0' + secureRandomDigit());
        const QString code = body + QChar(u'0' + ean13CheckDigit(body));
        if (!isTaken(code))
            return code;
    }
    throw InvalidStateError(
        QStringLiteral("Could not generate a unique barcode after 50 attempts"));
}

std::optional<QString> trimTrailingNewlines(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    qsizetype end = text->size();
    while (end > 0 && (text->at(end - 1) == u'\r' || text->at(end - 1) == u'\n'))
        --end;
    QString result = text->left(end).trimmed();
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

} // namespace tarsin
