/*
 * Decides how each theme looks and builds the top of an invoice page from it. buildInvoiceStyle
 * fixes the values used across the page, headerLook adds the sizes and colours of the header, and
 * invoicePageHeader lays out an optional logo, the shop's lines and the document's lines in one
 * row. Header text sizes are written for A4 and multiplied by invoicePageScale. invoiceHeaderRules
 * supplies the separator elements that go with the theme.
 */
#include "printing/invoice_style.h"

#include "printing/invoice_page_inputs.h"
#include "printing/pdf/pdf_image.h"
#include "printing/pdf/pdf_text.h"
#include "shared/ist_date.h"

#include <QImage>

#include <memory>

namespace tarsin {

namespace {

const QColor kBlackInvoiceStyle(0x00, 0x00, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kGrey212121(0x21, 0x21, 0x21);
const QColor kGrey424242(0x42, 0x42, 0x42);
const QColor kGrey616161InvoiceStyle(0x61, 0x61, 0x61);

PdfElementPtr textInvoiceStyle(const QString &value, double size, bool bold, const QColor &colour,
                               Qt::Alignment alignment = Qt::AlignLeft)
{
    return std::make_shared<PdfText>(value, PdfTextStyle{size, bold, false, colour}, alignment);
}

// Sizes and colours of one theme's header, as its table gives them.
struct HeaderLook
{
    // Sizes here are before scaling; invoicePageHeader multiplies them by the page scale.
    double nameSize;
    bool nameBold;
    QColor name;
    double shopLineSize;
    QColor shopLine;
    QColor title;
    // Also colours the date and the supplier's bill number and date.
    QColor numberLine;
    QColor validTill;
    QColor notes;
};

HeaderLook headerLook(const InvoiceStyle &style)
{
    // The returns fill HeaderLook by position, so a new or moved field means changing all three.
    switch (style.theme) {
    case InvoiceTheme::Modern:
        // White throughout, because invoicePageHeader puts this header on a box filled with the
        // accent.
        return {20, true, kWhite, 12, kWhite, kWhite, kWhite, kWhite, kWhite};
    case InvoiceTheme::Minimal:
        return {22,
                false,
                kGrey212121,
                10,
                kGrey616161InvoiceStyle,
                style.accent,
                kGrey424242,
                kGrey616161InvoiceStyle,
                kGrey616161InvoiceStyle};
    case InvoiceTheme::Classic:
        break;
    }
    return {20,
            true,
            kBlackInvoiceStyle,
            12,
            kBlackInvoiceStyle,
            kBlackInvoiceStyle,
            kBlackInvoiceStyle,
            kBlackInvoiceStyle,
            kGrey616161InvoiceStyle};
}

} // namespace

PdfBorder lightGreyPdfBorder()
{
    return {0.5, QColor(0xBD, 0xBD, 0xBD)};
}

InvoiceStyle buildInvoiceStyle(InvoiceTheme theme, const QColor &accent)
{
    // Fields a case does not set keep the defaults of InvoiceStyle: Minimal, for one, sets a line
    // under the table header and no fill. The accent is stored for Classic too, though its table
    // header stays grey.
    InvoiceStyle style;
    style.theme = theme;
    style.accent = accent;
    switch (theme) {
    case InvoiceTheme::Classic:
        style.pagePadding = 32;
        style.tableHeaderFill = QColor(0xE0, 0xE0, 0xE0);
        style.tableHeaderTextColor = kBlackInvoiceStyle;
        break;
    case InvoiceTheme::Modern:
        style.pagePadding = 32;
        style.tableHeaderFill = accent;
        style.tableHeaderTextColor = kWhite;
        break;
    case InvoiceTheme::Minimal:
        style.pagePadding = 40;
        style.tableHeaderBottomLine = PdfBorder{0.75, QColor(0xBD, 0xBD, 0xBD)};
        style.tableHeaderTextColor = kGrey424242;
        break;
    }
    return style;
}

PdfElements invoiceHeaderRules(const InvoiceStyle &style)
{
    // The function gets no format, so these measures are the same on A4 and A5.
    switch (style.theme) {
    case InvoiceTheme::Modern:
        return {std::make_shared<PdfSpace>(6), std::make_shared<PdfBar>(2, style.accent),
                std::make_shared<PdfSpace>(12)};
    case InvoiceTheme::Minimal:
        return {std::make_shared<PdfSpace>(10), std::make_shared<PdfBar>(0.75, style.accent),
                std::make_shared<PdfSpace>(18)};
    case InvoiceTheme::Classic:
        break;
    }
    return {std::make_shared<PdfRule>(1, 24, kBlackInvoiceStyle)};
}

double invoicePageScale(InvoicePrintFormat format)
{
    return format == InvoicePrintFormat::A5 ? 0.8 : 1.0;
}

namespace {

// The profile's logo at a resolution a printer can use, or nothing.
PdfElementPtr logoElement(const CompanyProfileData &company, double scale)
{
    const QString path = company.logoPath.value_or(QString()).trimmed();
    if (!company.printShowLogo || path.isEmpty())
        return nullptr;
    QImage image(path);
    // QImage is null when the file is missing or cannot be decoded; the invoice then prints
    // without a logo.
    if (image.isNull())
        return nullptr;
    // At scale 1 the box of 96 by 56 points allows 400 by 233 pixels; on A5, 76.8 by 44.8 points
    // allow 320 by 187.
    const QSizeF box(96 * scale, 56 * scale);
    // 300 dots per inch of the printed box is all a printer uses; a photo stays kilobytes.
    const QSize most((box * 300.0 / 72.0).toSize());
    // Images are only shrunk, never enlarged, and keep their proportions: 800 by 400 pixels become
    // 400 by 200 at scale 1.
    if (image.width() > most.width() || image.height() > most.height())
        image = image.scaled(most, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return std::make_shared<PdfImage>(std::move(image), box);
}

} // namespace

PdfElementPtr invoicePageHeader(const InvoiceStyle &style, const InvoicePageInputs &inputs)
{
    const HeaderLook look = headerLook(style);
    const CompanyProfileData &company = inputs.document.company;
    const Invoice &invoice = inputs.document.invoice;
    const double k = invoicePageScale(inputs.format);

    auto shop = std::make_shared<PdfColumn>();
    shop->add(textInvoiceStyle(company.name, look.nameSize * k, look.nameBold, look.name));
    if (style.theme == InvoiceTheme::Minimal)
        shop->add(std::make_shared<PdfSpace>(2));
    // Dropping empty lines here lets the address and e-mail be passed without a test.
    const auto shopLine = [&](const QString &line) {
        if (!line.isEmpty())
            shop->add(textInvoiceStyle(line, look.shopLineSize * k, false, look.shopLine));
    };
    // The label would make the line non-empty, so GSTIN and phone need their own test before it is
    // put in front.
    if (!company.gstin.isEmpty())
        shopLine(QStringLiteral("GSTIN: ") + company.gstin);
    shopLine(company.address);
    if (!company.phone.isEmpty())
        shopLine(QStringLiteral("Phone: ") + company.phone);
    shopLine(company.email);

    auto documentLines = std::make_shared<PdfColumn>();
    // Callers pass the unscaled size; k is applied here, once.
    const auto documentLine = [&](const QString &line, double size, const QColor &colour) {
        documentLines->add(textInvoiceStyle(line, size * k, false, colour, Qt::AlignRight));
    };
    documentLines->add(textInvoiceStyle(inputs.title, 16 * k, true, look.title, Qt::AlignRight));
    documentLines->add(std::make_shared<PdfSpace>(4 * k));
    documentLine(QStringLiteral("No: ") + inputs.numberText, 12, look.numberLine);
    documentLine(QStringLiteral("Date: ") + formatIstDate(invoice.invoiceDate), 12,
                 look.numberLine);
    // Read from the type alone, unlike isPurchaseSide, so a title override does not hide the
    // supplier's bill details. A purchase return is not included.
    const bool purchase = invoice.invoiceType == QLatin1StringView("purchase");
    if (purchase) {
        const QString billNumber = invoice.supplierBillNumber.value_or(QString()).trimmed();
        if (!billNumber.isEmpty())
            documentLine(QStringLiteral("Supplier bill no: ") + billNumber, 10, look.numberLine);
        if (invoice.supplierBillDate)
            documentLine(QStringLiteral("Supplier bill date: ") +
                             formatIstDate(*invoice.supplierBillDate),
                         10, look.numberLine);
    }
    if (inputs.options.validUntilDate)
        documentLine(QStringLiteral("Valid till ") + formatIstDate(*inputs.options.validUntilDate),
                     9, look.validTill);
    const QString notes = invoice.notes.value_or(QString());
    // settleBill sets the sign to 1 under a title override, so a return's notes do not appear here
    // then.
    if (inputs.sign == -1 && !notes.isEmpty())
        documentLine(printedAgainstLine(notes, inputs.document.originalBill), 9, look.notes);
    // A bill of supply has carriesGst cleared by settleBill and so goes without this line, while
    // sales and purchase returns that show tax have it.
    if (inputs.carriesGst && !purchase && !inputs.options.titleOverride)
        documentLine(QStringLiteral("Reverse charge: No"), 9, look.notes);

    auto row = std::make_shared<PdfRow>(16 * k, PdfRow::Cross::Top);
    // A null logo is not added, so the row then starts with the shop's column.
    if (PdfElementPtr logo = logoElement(company, k))
        row->add(std::move(logo));
    row->add(shop, 1);
    row->add(documentLines);
    // The box supplies the accent background that Modern's white text needs; other themes return
    // the bare row.
    if (style.theme == InvoiceTheme::Modern)
        return std::make_shared<PdfBox>(row, QMarginsF(16, 16, 16, 16) * k, style.accent);
    return row;
}

} // namespace tarsin
