/*
 * Keeps the fixed lists of print formats, themes and accent colours, and converts between stored
 * texts and their entries by searching those lists in order. Each list is a function-local static,
 * built on first use, so the references handed out stay valid while the program runs. Format and
 * theme lookups fall back to a default, while the accent lookup reports an unknown colour as such.
 */
#include "settings/settings_print_choices.h"

namespace tarsin {

// A4 has to stay first, since invoicePrintFormatChoice falls back to the first entry.
const QList<InvoicePrintFormatChoice> &invoicePrintFormatChoices()
{
    static const QList<InvoicePrintFormatChoice> choices = {
        {InvoicePrintFormat::A4, QStringLiteral("A4"), QStringLiteral("A4 \u2014 full page")},
        {InvoicePrintFormat::A5, QStringLiteral("A5"), QStringLiteral("A5 \u2014 half page")},
        {InvoicePrintFormat::Thermal58, QStringLiteral("THERMAL_58"),
         QStringLiteral("Thermal 58 mm")},
        {InvoicePrintFormat::Thermal65, QStringLiteral("THERMAL_65"),
         QStringLiteral("Thermal 65 mm")},
        {InvoicePrintFormat::Thermal80, QStringLiteral("THERMAL_80"),
         QStringLiteral("Thermal 80 mm")},
    };
    return choices;
}

// Codes are compared exactly, case included: "THERMAL_58" is found, but "thermal_58" ends up as
// A4.
InvoicePrintFormat invoicePrintFormatFromCode(const QString &code)
{
    for (const InvoicePrintFormatChoice &c : invoicePrintFormatChoices()) {
        if (c.code == code)
            return c.format;
    }
    return InvoicePrintFormat::A4;
}

// Returns a reference into the static list, so the caller owns nothing and need not copy the
// entry.
const InvoicePrintFormatChoice &invoicePrintFormatChoice(InvoicePrintFormat format)
{
    for (const InvoicePrintFormatChoice &c : invoicePrintFormatChoices()) {
        if (c.format == format)
            return c;
    }
    return invoicePrintFormatChoices().constFirst();
}

const QList<InvoiceThemeChoice> &invoiceThemeChoices()
{
    static const QList<InvoiceThemeChoice> choices = {
        {InvoiceTheme::Classic, QStringLiteral("classic"), QStringLiteral("Classic")},
        {InvoiceTheme::Modern, QStringLiteral("modern"), QStringLiteral("Modern")},
        {InvoiceTheme::Minimal, QStringLiteral("minimal"), QStringLiteral("Minimal")},
    };
    return choices;
}

InvoiceTheme invoiceThemeFromCode(const QString &code)
{
    for (const InvoiceThemeChoice &c : invoiceThemeChoices()) {
        if (c.code == code)
            return c.theme;
    }
    return InvoiceTheme::Classic;
}

QString invoiceThemeCode(InvoiceTheme theme)
{
    for (const InvoiceThemeChoice &c : invoiceThemeChoices()) {
        if (c.theme == theme)
            return c.code;
    }
    return QStringLiteral("classic");
}

// The order matters: selectedAccentIndex returns positions in this list.
const QList<InvoiceAccentColour> &invoiceAccentPalette()
{
    static const QList<InvoiceAccentColour> palette = {
        {QStringLiteral("indigo"), QStringLiteral("Indigo"), QStringLiteral("#3F51B5")},
        {QStringLiteral("blue"), QStringLiteral("Blue"), QStringLiteral("#1A73E8")},
        {QStringLiteral("teal"), QStringLiteral("Teal"), QStringLiteral("#00897B")},
        {QStringLiteral("green"), QStringLiteral("Green"), QStringLiteral("#2E7D32")},
        {QStringLiteral("maroon"), QStringLiteral("Maroon"), QStringLiteral("#8E2440")},
        {QStringLiteral("orange"), QStringLiteral("Orange"), QStringLiteral("#E65100")},
        {QStringLiteral("purple"), QStringLiteral("Purple"), QStringLiteral("#6A1B9A")},
        {QStringLiteral("slate"), QStringLiteral("Slate"), QStringLiteral("#37474F")},
    };
    return palette;
}

// Only a missing accent gives -1; an empty text is a stored value that matches no colour and gives
// nothing.
std::optional<int> selectedAccentIndex(const std::optional<QString> &accent)
{
    if (!accent)
        return -1;
    // Spaces around the text and letter case are ignored, so " #1a73e8 " becomes "#1A73E8" and
    // gives index 1.
    const QString wanted = accent->trimmed().toUpper();
    const QList<InvoiceAccentColour> &palette = invoiceAccentPalette();
    for (int i = 0; i < palette.size(); ++i) {
        if (palette[i].colour.toUpper() == wanted)
            return i;
    }
    return std::nullopt;
}

} // namespace tarsin
