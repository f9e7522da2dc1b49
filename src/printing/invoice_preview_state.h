#pragma once

#include "database/tables/party_tables.h"
#include "printing/invoice_print_options.h"

#include <QString>

#include <optional>

namespace tarsin {

// The print options one invoice preview overrides; none of them is ever stored. Without an
// override each option follows the company profile of the shown invoice.
class InvoicePreviewState final
{
public:
    static constexpr int kMaxCopies = 3;

    InvoicePrintFormat effectiveFormat(const CompanyProfileData &company) const;
    InvoiceTheme effectiveTheme(const CompanyProfileData &company) const;
    // None is the theme's own accent.
    std::optional<QString> effectiveAccent(const CompanyProfileData &company) const;
    int copies() const { return m_copies; }

    void pickFormat(InvoicePrintFormat format) { m_format = format; }
    void pickTheme(InvoiceTheme theme) { m_theme = theme; }
    // Any pick, "Theme default" (none) included, overrides the company's accent.
    void pickAccent(std::optional<QString> hex);
    // Nothing (an empty selection) changes nothing; the count is kept within 1..3.
    void pickCopies(std::optional<int> copies);

    // Changes whenever any effective option does: a new key means a new PDF.
    QString previewKey(const CompanyProfileData &company) const;

private:
    std::optional<InvoicePrintFormat> m_format;
    std::optional<InvoiceTheme> m_theme;
    bool m_accentOverridden = false;
    std::optional<QString> m_accent;
    int m_copies = 1;
};

// "1 copy"; "2 (Original + Duplicate)" and "3 (Orig + Dup + Trip)" on full pages, "2 copies"
// and "3 copies" on rolls.
QString copiesLabel(int copies, InvoicePrintFormat format);
// The labels of the theme choices: "Classic", "Modern", "Minimal".
QString invoiceThemeLabel(InvoiceTheme theme);
// How wide a preview shows a page: 700 logical pixels for full pages, 360 for rolls.
int previewPageWidth(InvoicePrintFormat format);

} // namespace tarsin
