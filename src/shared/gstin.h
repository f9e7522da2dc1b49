#pragma once

#include <QChar>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace tarsin {

enum class GstinError {
    BadFormat,
    BadState,
    BadChecksum,
};

// "GstinError.badFormat" and so on.
QString gstinErrorText(GstinError error);
// The text shown under a GSTIN field and in import reports.
QString gstinErrorMessage(GstinError error);

struct GstinValidation
{
    bool valid = false;
    std::optional<GstinError> error;
    QString gstin; // normalised, in every result
};

// Trimmed and upper-cased; a null text gives the empty text.
QString normalizeGstin(const QString &text);

// Format, then state code, then check digit; the first failure decides.
GstinValidation validateGstin(const QString &text);

// The fifteenth character that the first fourteen call for (a Luhn sum in base 36).
QChar gstinCheckDigit(QStringView first14);

// The format rule, applied to normalised text.
const QRegularExpression &gstinPattern();

// The first two characters of the trimmed text as typed (not upper-cased, not checked), or
// nothing when fewer remain.
std::optional<QString> gstinStateCode(const QString &text);

} // namespace tarsin
