/*
 * Builds a complete InvoiceDocument in memory, so printing can be tested without a database.
 * printingInvoiceOfLines makes lines with printingLine and passes them to printingInvoice, which
 * sums them and adds the company and party. Each call returns a fresh value, so a test may change
 * its copy freely.
 */
#include "printing/print_fixtures.h"

#include "shared/ist_date.h"

namespace tarsin::test {

// State code 29 is also the place of supply on the invoice, which fits the equal CGST and SGST
// halves on each line.
CompanyProfileData printingCompany()
{
    CompanyProfileData company;
    company.id = 1;
    company.name = QStringLiteral("Test Traders");
    company.gstin = QStringLiteral("29ABCDE1234F1Z5");
    company.gstEnabled = true;
    company.stateCode = QStringLiteral("29");
    company.address = QStringLiteral("12 MG Road, Bengaluru");
    company.phone = QStringLiteral("080 2345 6789");
    company.email = QStringLiteral("shop@example.com");
    company.invoicePrintFormat = QStringLiteral("A4");
    company.invoiceTheme = QStringLiteral("classic");
    company.printShowReceivedBalance = true;
    company.printShowSignatoryBlock = true;
    company.printShowAmountInWords = true;
    company.printShowUpiQr = true;
    company.upiVpa = QStringLiteral("testtraders@okicici");
    return company;
}

Party printingParty(const QString &name)
{
    // This id has to stay equal to the partyId set in printingInvoice.
    Party party;
    party.id = 5;
    party.name = name;
    party.gstin = QStringLiteral("29AAAAA0000A1Z5");
    party.phone = QStringLiteral("9876543210");
    party.billingAddress = QStringLiteral("4 Market Road, Mysuru");
    party.stateCode = QStringLiteral("29");
    return party;
}

InvoiceLine printingLine(const QString &description, std::int64_t qtyMilli, std::int64_t ratePaise,
                         std::int64_t taxRateBps, std::int64_t discountPaise)
{
    InvoiceLine line;
    line.description = description;
    line.hsnCode = QStringLiteral("1006");
    line.quantityMilli = qtyMilli;
    line.unit = QStringLiteral("kg");
    line.ratePaise = ratePaise;
    line.discountPaise = discountPaise;
    line.taxRateBps = taxRateBps;
    // The product is formed before dividing, so a part quantity keeps its value; what is left
    // below one paisa is cut off. The discount comes off before tax.
    line.taxablePaise = qtyMilli * ratePaise / 1000 - discountPaise;
    // Half the rate is applied and rounded to the nearest paisa, with 5000 as half of the divisor.
    // For 10450 paise at 1800 this is (9405000 + 5000) / 10000 = 941, where the exact figure is
    // 940.5. The rounding holds for amounts of zero or more.
    const std::int64_t half = (line.taxablePaise * taxRateBps / 2 + 5000) / 10000;
    line.cgstPaise = half;
    line.sgstPaise = half;
    line.lineTotalPaise = line.taxablePaise + 2 * half;
    return line;
}

InvoiceDocument printingInvoice(std::vector<InvoiceLine> lines)
{
    Invoice invoice;
    invoice.id = 9;
    invoice.invoiceType = QStringLiteral("sales");
    invoice.invoiceNumber = QStringLiteral("INV/25-26/0007");
    invoice.invoiceDate = istMidnightMillis(2025, 6, 1);
    invoice.placeOfSupplyStateCode = QStringLiteral("29");
    invoice.partyId = 5;
    invoice.status = QStringLiteral("unpaid");
    std::int64_t id = 100;
    // Taken by reference because the ids are written into the lines themselves, counting from 101.
    for (InvoiceLine &line : lines) {
        line.id = ++id;
        invoice.subtotalPaise += line.taxablePaise;
        invoice.cgstPaise += line.cgstPaise;
        invoice.sgstPaise += line.sgstPaise;
        invoice.discountPaise += line.discountPaise;
    }
    const std::int64_t exact = invoice.subtotalPaise + invoice.cgstPaise + invoice.sgstPaise;
    // Rounds to whole rupees and keeps the difference. Two lines from printingInvoiceOfLines give
    // 51200 + 4608 + 4608 = 60416, so the total is 60400 and the round-off -16.
    invoice.totalPaise = (exact + 50) / 100 * 100;
    invoice.roundOffPaise = invoice.totalPaise - exact;
    // The values fill the struct by position, so they must follow its field order.
    return {printingCompany(), invoice, std::move(lines), {}, printingParty(), {}};
}

InvoiceDocument printingInvoiceOfLines(int count)
{
    std::vector<InvoiceLine> lines;
    // Quantities cycle through 2, 3 and 1 units while the rate rises by 150 paise a line. A count
    // of zero gives an invoice with no lines and zero totals.
    for (int i = 1; i <= count; ++i)
        lines.push_back(
            printingLine(QStringLiteral("Item %1").arg(i), 1000 * (i % 3 + 1), 10000 + 150 * i));
    return printingInvoice(std::move(lines));
}

} // namespace tarsin::test
