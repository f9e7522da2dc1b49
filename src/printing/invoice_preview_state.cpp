/*
 * Combines what the user picked in one preview with the company profile behind it. Format, theme
 * and accent are the pick when there is one and the profile's value otherwise, worked out anew on
 * each call, so a changed profile shows through wherever nothing was picked. previewKey joins
 * these results and the copy count into one string to compare.
 */
#include "printing/invoice_preview_state.h"

#include <QLatin1Char>

#include <algorithm>

namespace tarsin {

InvoicePrintFormat InvoicePreviewState::effectiveFormat(const CompanyProfileData &company) const
{
    return m_format.value_or(invoicePrintFormatFromStoredText(company.invoicePrintFormat));
}

InvoiceTheme InvoicePreviewState::effectiveTheme(const CompanyProfileData &company) const
{
    return m_theme.value_or(invoiceThemeFromStoredText(company.invoiceTheme));
}

std::optional<QString> InvoicePreviewState::effectiveAccent(const CompanyProfileData &company) const
{
    // A separate flag is needed because an empty m_accent is itself a valid pick, meaning the
    // theme's own colour.
    return m_accentOverridden ? m_accent : company.invoiceAccentColor;
}

void InvoicePreviewState::pickAccent(std::optional<QString> hex)
{
    m_accentOverridden = true;
    m_accent = std::move(hex);
}

void InvoicePreviewState::pickCopies(std::optional<int> copies)
{
    if (copies)
        m_copies = std::clamp(*copies, 1, kMaxCopies);
}

QString InvoicePreviewState::previewKey(const CompanyProfileData &company) const
{
    // An A4, Classic, one-copy preview with no accent gives "A4|0|-|1"; the dash keeps a missing
    // accent in its place.
    return invoicePrintFormatSpec(effectiveFormat(company)).code + QLatin1Char('|') +
           QString::number(int(effectiveTheme(company))) + QLatin1Char('|') +
           effectiveAccent(company).value_or(QStringLiteral("-")) + QLatin1Char('|') +
           QString::number(m_copies);
}

QString copiesLabel(int copies, InvoicePrintFormat format)
{
    if (copies <= 1)
        return QStringLiteral("1 copy");
    if (isThermalFormat(format))
        return QString::number(copies) + QStringLiteral(" copies");
    // Any count above 2 reads as three copies, which fits as long as kMaxCopies stays 3.
    return copies == 2 ? QStringLiteral("2 (Original + Duplicate)")
                       : QStringLiteral("3 (Orig + Dup + Trip)");
}

QString invoiceThemeLabel(InvoiceTheme theme)
{
    switch (theme) {
    case InvoiceTheme::Modern:
        return QStringLiteral("Modern");
    case InvoiceTheme::Minimal:
        return QStringLiteral("Minimal");
    case InvoiceTheme::Classic:
        break;
    }
    return QStringLiteral("Classic");
}

int previewPageWidth(InvoicePrintFormat format)
{
    return isThermalFormat(format) ? 360 : 700;
}

} // namespace tarsin
