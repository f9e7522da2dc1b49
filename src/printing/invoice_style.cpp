#include "printing/invoice_style.h"

#include "printing/invoice_page_inputs.h"
#include "printing/pdf/pdf_text.h"
#include "shared/ist_date.h"

#include <memory>

namespace tarsin {

namespace {

const QColor kBlack(0x00, 0x00, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kGrey212121(0x21, 0x21, 0x21);
const QColor kGrey424242(0x42, 0x42, 0x42);
const QColor kGrey616161(0x61, 0x61, 0x61);

PdfElementPtr text(const QString &value, double size, bool bold, const QColor &colour,
                   Qt::Alignment alignment = Qt::AlignLeft)
{
    return std::make_shared<PdfText>(value, PdfTextStyle{size, bold, false, colour}, alignment);
}

// Sizes and colours of one theme's header, as its table gives them.
struct HeaderLook
{
    double nameSize;
    bool nameBold;
    QColor name;
    double shopLineSize;
    QColor shopLine;
    QColor title;
    QColor numberLine;
    QColor validTill;
    QColor notes;
};

HeaderLook headerLook(const InvoiceStyle &style)
{
    switch (style.theme) {
    case InvoiceTheme::Modern:
        return {20, true, kWhite, 12, kWhite, kWhite, kWhite, kWhite, kWhite};
    case InvoiceTheme::Minimal:
        return {22,           false,       kGrey212121, 10,         kGrey616161,
                style.accent, kGrey424242, kGrey616161, kGrey616161};
    case InvoiceTheme::Classic:
        break;
    }
    return {20, true, kBlack, 12, kBlack, kBlack, kBlack, kBlack, kGrey616161};
}

} // namespace

PdfBorder lightGreyPdfBorder()
{
    return {0.5, QColor(0xBD, 0xBD, 0xBD)};
}

InvoiceStyle buildInvoiceStyle(InvoiceTheme theme, const QColor &accent)
{
    InvoiceStyle style;
    style.theme = theme;
    style.accent = accent;
    switch (theme) {
    case InvoiceTheme::Classic:
        style.pagePadding = 32;
        style.tableHeaderFill = QColor(0xE0, 0xE0, 0xE0);
        style.tableHeaderTextColor = kBlack;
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
    return {std::make_shared<PdfRule>(1, 24, kBlack)};
}

PdfElementPtr invoicePageHeader(const InvoiceStyle &style, const InvoicePageInputs &inputs)
{
    const HeaderLook look = headerLook(style);
    const CompanyProfileData &company = inputs.document.company;
    const Invoice &invoice = inputs.document.invoice;

    auto shop = std::make_shared<PdfColumn>();
    shop->add(text(company.name, look.nameSize, look.nameBold, look.name));
    if (style.theme == InvoiceTheme::Minimal)
        shop->add(std::make_shared<PdfSpace>(2));
    const auto shopLine = [&](const QString &line) {
        if (!line.isEmpty())
            shop->add(text(line, look.shopLineSize, false, look.shopLine));
    };
    if (!company.gstin.isEmpty())
        shopLine(QStringLiteral("GSTIN: ") + company.gstin);
    shopLine(company.address);
    if (!company.phone.isEmpty())
        shopLine(QStringLiteral("Phone: ") + company.phone);
    shopLine(company.email);

    auto documentLines = std::make_shared<PdfColumn>();
    documentLines->add(text(inputs.title, 16, true, look.title, Qt::AlignRight));
    documentLines->add(std::make_shared<PdfSpace>(4));
    documentLines->add(text(QStringLiteral("No: ") + inputs.numberText, 12, false, look.numberLine,
                            Qt::AlignRight));
    documentLines->add(text(QStringLiteral("Date: ") + formatIstDate(invoice.invoiceDate), 12,
                            false, look.numberLine, Qt::AlignRight));
    if (inputs.options.validUntilDate)
        documentLines->add(
            text(QStringLiteral("Valid till ") + formatIstDate(*inputs.options.validUntilDate), 9,
                 false, look.validTill, Qt::AlignRight));
    const QString notes = invoice.notes.value_or(QString());
    if (inputs.sign == -1 && !notes.isEmpty())
        documentLines->add(text(notes, 9, false, look.notes, Qt::AlignRight));

    auto row = std::make_shared<PdfRow>(16, PdfRow::Cross::Top);
    row->add(shop, 1);
    row->add(documentLines);
    if (style.theme == InvoiceTheme::Modern)
        return std::make_shared<PdfBox>(row, QMarginsF(16, 16, 16, 16), style.accent);
    return row;
}

} // namespace tarsin
