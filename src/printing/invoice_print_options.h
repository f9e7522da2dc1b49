#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

// The page an invoice prints on; company_profile.invoice_print_format keeps its code.
enum class InvoicePrintFormat { A4, A5, Thermal58, Thermal65, Thermal80 };

struct InvoicePrintFormatSpec
{
    InvoicePrintFormat format;
    QString code;  // "A4", "A5", "THERMAL_58", "THERMAL_65", "THERMAL_80"
    QString label; // "A4 — full page", ..., "Thermal 80 mm"
    double width;  // points: exact millimetre conversions
    double height; // points; 0 for a roll, as tall as its content
    double margin; // points, every side
};

// In the order above.
const std::vector<InvoicePrintFormatSpec> &invoicePrintFormatSpecs();
const InvoicePrintFormatSpec &invoicePrintFormatSpec(InvoicePrintFormat format);
// A stored code that is none of the five prints on A4.
InvoicePrintFormat invoicePrintFormatFromStoredText(const QString &code);
bool isThermalFormat(InvoicePrintFormat format);

// The look of full-page invoices; company_profile.invoice_theme keeps its code.
enum class InvoiceTheme { Classic, Modern, Minimal };

// Exactly "modern" and "minimal" (case-sensitive); anything else is classic.
InvoiceTheme invoiceThemeFromStoredText(const QString &code);

// The accent colours offered for modern and minimal pages.
enum class InvoiceAccentPalette { Indigo, Blue, Teal, Green, Maroon, Orange, Purple, Slate };

struct InvoiceAccentEntry
{
    InvoiceAccentPalette accent;
    QString hex; // "#3F51B5": what invoice_accent_color stores when picked
    QString label;
};
const std::vector<InvoiceAccentEntry> &invoiceAccentEntries();

// Six hexadecimal digits after trimming and one optional "#"; anything else gives nothing.
std::optional<QColor> parseHexColor(const std::optional<QString> &text);

// The accent text's colour, else the theme's own: teal for minimal, indigo otherwise (the
// classic page shows no accent).
QColor resolveInvoiceAccent(InvoiceTheme theme, const std::optional<QString> &accentText);

} // namespace tarsin
