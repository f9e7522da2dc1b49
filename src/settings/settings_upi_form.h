#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace tarsin {

// The "UPI QR / payment" section's values: the QR can only be shown for a UPI id, and typing
// one turns the QR back on.
class UpiSettingsForm final
{
public:
    struct Settings
    {
        QString upiId, payeeName;
        bool showUpiQr = false;
    };

    UpiSettingsForm(const std::optional<QString> &upiVpa, const std::optional<QString> &payee,
                    bool showUpiQr);

    const QString &upiId() const { return m_upiId; }
    QString payeeName;
    bool showUpiQr = false;

    void setUpiId(const QString &text);
    bool hasUpiId() const { return !m_upiId.trimmed().isEmpty(); }
    // What the switch shows, and whether it can be turned.
    bool isQrShown() const { return hasUpiId() && showUpiQr; }
    bool canToggleQr(bool saving) const { return hasUpiId() && !saving; }

    // The snack text for a bad UPI id, or what to write (never a QR without an id).
    std::variant<QString, Settings> check() const;

private:
    QString m_upiId;
};

} // namespace tarsin
