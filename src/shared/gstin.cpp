/*
 * Normalises a GSTIN and checks it in three stages, reporting the first that fails. The later
 * stages lean on the earlier ones: the state lookup and the check digit read fixed positions that
 * the format match has established. The state code reader stands apart and validates nothing.
 */
#include "shared/gstin.h"

#include "shared/gst_states.h"

namespace tarsin {

namespace {
constexpr int kGstinLength = 15;

int base36Value(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - u'0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        return c.unicode() - u'A' + 10;
    return 0; // unreachable after the format check
}
} // namespace

QString gstinErrorText(GstinError error)
{
    switch (error) {
    case GstinError::BadFormat:
        return QStringLiteral("GstinError.badFormat");
    case GstinError::BadState:
        return QStringLiteral("GstinError.badState");
    case GstinError::BadChecksum:
        return QStringLiteral("GstinError.badChecksum");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString gstinErrorMessage(GstinError error)
{
    switch (error) {
    case GstinError::BadFormat:
        return QStringLiteral("GSTIN must be 15 characters like 33ABCDE1234F1Z7.");
    case GstinError::BadState:
        return QStringLiteral("The first two digits aren't a valid GST state code.");
    case GstinError::BadChecksum:
        return QStringLiteral("This GSTIN's check digit is wrong \u2014 re-check the number.");
    }
    return {};
}

QString normalizeGstin(const QString &text)
{
    return text.trimmed().toUpper();
}

const QRegularExpression &gstinPattern()
{
    // Anchored to match the whole text, and compiled once on the first call.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]")));
    return pattern;
}

QChar gstinCheckDigit(QStringView first14)
{
    int sum = 0;
    for (qsizetype i = 0; i < first14.size() && i < kGstinLength - 1; ++i) {
        // The weights alternate 1, 2 from the left. A product adds its two base 36 digits: Z in
        // fourteenth place gives 35 * 2 = 70, which adds 1 + 34 = 35.
        const int product = base36Value(first14[i]) * (i % 2 == 0 ? 1 : 2);
        sum += product / 36 + product % 36;
    }
    // The outer remainder turns 36 into 0 when the sum is a multiple of 36. For 33ABCDE1234F1Z the
    // sum is 173, the remainder 29 and the check digit 7.
    const int check = (36 - sum % 36) % 36;
    return check <= 9 ? QChar(u'0' + check) : QChar(u'A' + check - 10);
}

GstinValidation validateGstin(const QString &text)
{
    GstinValidation result;
    // Set before the checks so that a refused number comes back normalised too.
    result.gstin = normalizeGstin(text);
    if (!gstinPattern().match(result.gstin).hasMatch()) {
        result.error = GstinError::BadFormat;
    } else if (!gstStateName(result.gstin.left(2))) {
        result.error = GstinError::BadState;
    } else if (gstinCheckDigit(QStringView(result.gstin).left(kGstinLength - 1)) !=
               result.gstin[kGstinLength - 1]) {
        result.error = GstinError::BadChecksum;
    } else {
        result.valid = true;
    }
    return result;
}

std::optional<QString> gstinStateCode(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 2)
        return std::nullopt;
    return trimmed.left(2);
}

} // namespace tarsin
