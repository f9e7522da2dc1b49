#pragma once

#include "printing/invoice_print_options.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarsin {

struct InvoicePrintFormatChoice
{
    InvoicePrintFormat format;
    QString code;  // stored text
    QString label; // drop-down entry
};
const QList<InvoicePrintFormatChoice> &invoicePrintFormatChoices();
// A stored text that is none of the codes counts as A4.
InvoicePrintFormat invoicePrintFormatFromCode(const QString &code);
const InvoicePrintFormatChoice &invoicePrintFormatChoice(InvoicePrintFormat format);

struct InvoiceThemeChoice
{
    InvoiceTheme theme;
    QString code;
    QString label;
};
const QList<InvoiceThemeChoice> &invoiceThemeChoices();
// Anything but "modern" and "minimal" is classic.
InvoiceTheme invoiceThemeFromCode(const QString &code);
QString invoiceThemeCode(InvoiceTheme theme);

struct InvoiceAccentColour
{
    QString value;
    QString label;
    QString colour; // "#RRGGBB", what invoice_accent_color stores
};
const QList<InvoiceAccentColour> &invoiceAccentPalette();

// Which accent swatch shows selected for a stored accent: the palette index, -1 for "Theme
// default" (no accent), nothing for a stored colour that is no palette colour.
std::optional<int> selectedAccentIndex(const std::optional<QString> &accent);

} // namespace tarsin
