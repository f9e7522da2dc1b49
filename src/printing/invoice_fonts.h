#pragma once

#include "printing/pdf/pdf_theme.h"

#include <QString>

#include <vector>

namespace tarsin {

// One embedded font file: its asset path and the family the font database gave it.
struct InvoiceFont
{
    QString asset;
    QString family;
};

// The fonts embedded in invoice and report PDFs: IBM Plex Sans in four faces and the Noto
// Sans fonts of twelve scripts, in the order characters fall back to them.
struct InvoiceFonts
{
    InvoiceFont regular;
    InvoiceFont semiBold;
    InvoiceFont italic;
    InvoiceFont semiBoldItalic;
    std::vector<InvoiceFont> fallbacks;
};

// Reads the font assets and registers them with the font database, once per process; later
// calls give the same fonts. Needs the GUI application; an asset that cannot be read fails
// with its path, and the next call tries again.
const InvoiceFonts &loadInvoiceFonts();

// The document theme of the fonts: regular and semi-bold Plex, Plex's italics for italic
// text (a PDF writer embeds every face, so the unembedded standard oblique faces are out),
// the Noto fonts as fallbacks.
PdfTheme pdfThemeFromFonts(const InvoiceFonts &fonts);

} // namespace tarsin
