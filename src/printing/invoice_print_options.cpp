/*
 * Holds the fixed tables of page formats and accent colours, and turns the texts stored in the
 * company profile into enum values and colours. Lookups by format index the table, while stored
 * codes are searched for in it. A format, theme or accent text that is not recognised ends in a
 * default, so callers that resolve one of these get a usable value.
 */
#include "printing/invoice_print_options.h"

namespace tarsin {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

} // namespace

const std::vector<InvoicePrintFormatSpec> &invoicePrintFormatSpecs()
{
    // Rows must stay in enum order, since invoicePrintFormatSpec uses the enum value as the index.
    // The table is built on first use and lives on, so references to its rows stay valid.
    static const std::vector<InvoicePrintFormatSpec> specs = {
        {InvoicePrintFormat::A4, QStringLiteral("A4"), QStringLiteral("A4 \u2014 full page"),
         210 * kPointsPerMm, 297 * kPointsPerMm, 20 * kPointsPerMm},
        {InvoicePrintFormat::A5, QStringLiteral("A5"), QStringLiteral("A5 \u2014 half page"),
         148 * kPointsPerMm, 210 * kPointsPerMm, 20 * kPointsPerMm},
        {InvoicePrintFormat::Thermal58, QStringLiteral("THERMAL_58"),
         QStringLiteral("Thermal 58 mm"), 58 * kPointsPerMm, 0, 3 * kPointsPerMm},
        {InvoicePrintFormat::Thermal65, QStringLiteral("THERMAL_65"),
         QStringLiteral("Thermal 65 mm"), 65 * kPointsPerMm, 0, 3 * kPointsPerMm},
        {InvoicePrintFormat::Thermal80, QStringLiteral("THERMAL_80"),
         QStringLiteral("Thermal 80 mm"), 80 * kPointsPerMm, 0, 4 * kPointsPerMm},
    };
    return specs;
}

const InvoicePrintFormatSpec &invoicePrintFormatSpec(InvoicePrintFormat format)
{
    return invoicePrintFormatSpecs()[std::size_t(format)];
}

InvoicePrintFormat invoicePrintFormatFromStoredText(const QString &code)
{
    for (const InvoicePrintFormatSpec &spec : invoicePrintFormatSpecs()) {
        if (spec.code == code)
            return spec.format;
    }
    return InvoicePrintFormat::A4;
}

bool isThermalFormat(InvoicePrintFormat format)
{
    // Height 0 is what marks a roll, so a page format added with height 0 would be laid out as a
    // receipt.
    return invoicePrintFormatSpec(format).height == 0;
}

InvoiceTheme invoiceThemeFromStoredText(const QString &code)
{
    if (code == QLatin1StringView("modern"))
        return InvoiceTheme::Modern;
    if (code == QLatin1StringView("minimal"))
        return InvoiceTheme::Minimal;
    return InvoiceTheme::Classic;
}

const std::vector<InvoiceAccentEntry> &invoiceAccentEntries()
{
    using A = InvoiceAccentPalette;
    static const std::vector<InvoiceAccentEntry> entries = {
        {A::Indigo, QStringLiteral("#3F51B5"), QStringLiteral("Indigo")},
        {A::Blue, QStringLiteral("#1A73E8"), QStringLiteral("Blue")},
        {A::Teal, QStringLiteral("#00897B"), QStringLiteral("Teal")},
        {A::Green, QStringLiteral("#2E7D32"), QStringLiteral("Green")},
        {A::Maroon, QStringLiteral("#8E2440"), QStringLiteral("Maroon")},
        {A::Orange, QStringLiteral("#E65100"), QStringLiteral("Orange")},
        {A::Purple, QStringLiteral("#6A1B9A"), QStringLiteral("Purple")},
        {A::Slate, QStringLiteral("#37474F"), QStringLiteral("Slate")},
    };
    return entries;
}

std::optional<QColor> parseHexColor(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString digits = text->trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // Short forms such as "#FFF" are refused, as are eight digits with alpha. Exactly six digits
    // also keep value within 24 bits, so the sum below cannot overflow.
    if (digits.size() != 6)
        return std::nullopt;
    uint value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        uint digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = 10 + u - u'a';
        else if (u >= u'A' && u <= u'F')
            digit = 10 + u - u'A';
        else
            return std::nullopt;
        // Each digit shifts the earlier ones up four bits: "3F" gives 3 * 16 + 15 = 63, the red of
        // "#3F51B5".
        value = value * 16 + digit;
    }
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QColor resolveInvoiceAccent(InvoiceTheme theme, const std::optional<QString> &accentText)
{
    if (const auto colour = parseHexColor(accentText))
        return *colour;
    return theme == InvoiceTheme::Minimal ? QColor(0x00, 0x89, 0x7B) : QColor(0x3F, 0x51, 0xB5);
}

} // namespace tarsin
