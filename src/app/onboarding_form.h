#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tarsin {

// The first-run form's values and rules, apart from its screen. Field checks run only when
// saving; a GSTIN being typed picks the state from its first two digits.
class OnboardingForm final
{
public:
    struct PaperChoice
    {
        QString label;
        QString code; // invoice_print_format
    };
    // Thermal 65 mm is not offered on the first run.
    static const QList<PaperChoice> &paperChoices();

    struct Errors
    {
        std::optional<QString> name, gstin, phone, email;
        bool any() const { return name || gstin || phone || email; }
    };

    // What createCompanyProfile receives, in its order.
    struct Profile
    {
        QString name, gstin;
        bool gstEnabled = false;
        QString stateCode, address, phone, email, invoicePrefix, invoicePrintFormat;
    };

    QString name, gstin, address, phone, email;
    QString invoicePrefix = QStringLiteral("INV");
    bool registered = false;
    std::optional<QString> stateCode;
    QString printFormat = QStringLiteral("THERMAL_80");

    // Takes the GSTIN field's new text; two leading characters that are a state code choose
    // that state, anything else leaves the choice as it was.
    void setGstin(const QString &text);

    Errors validate() const;
    // "Please pick your state." for an unregistered shop without a state, else nothing.
    std::optional<QString> stateProblem() const;
    Profile toProfile() const;

    static QString emailError();
};

} // namespace tarsin
