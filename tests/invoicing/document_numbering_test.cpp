#include "database/change_set_writer.h"
#include "invoicing/document_numbering.h"
#include "invoicing/invoice_kind_traits.h"
#include "invoicing/invoice_number_collision.h"
#include "invoicing/invoices_dao.h"
#include "shared/user_facing_error.h"

#include <gtest/gtest.h>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// A bill that arrived from elsewhere (sync, import) already bearing a number.
void addNumberedInvoice(Connection &c, const QString &type, const QString &number,
                        std::optional<std::int64_t> deletedAt = std::nullopt)
{
    InvoicesCompanion invoice;
    invoice.invoiceType = type;
    invoice.invoiceNumber = number;
    invoice.invoiceDate = istDay(2025, 6, 1);
    invoice.deletedAt = deletedAt;
    insert(c, invoice);
}

std::int64_t counterOf(Connection &c, const QString &fy, const QString &docType)
{
    const SqlValue v = c.queryValue(
        QStringLiteral("SELECT last_number FROM document_counters WHERE fy = ? AND doc_type = ?"),
        {fy, docType});
    const auto *n = std::get_if<std::int64_t>(&v);
    return n ? *n : 0;
}

} // namespace

TEST(DocumentNumberText, PrefixYearAndPaddedCounter)
{
    struct Case
    {
        QString prefix;
        std::int64_t counter;
        QString series;
        QString expected;
    } cases[] = {
        {QStringLiteral("INV"), 42, {}, QStringLiteral("INV2025-26/0042")},
        {QStringLiteral("INV-"), 1, {}, QStringLiteral("INV-2025-26/0001")},
        {QStringLiteral("INV"), 12345, {}, QStringLiteral("INV2025-26/12345")},
        {QStringLiteral("INV"), 7, QStringLiteral("A"), QStringLiteral("INV2025-26/A/0007")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        const QString fy = QStringLiteral("2025-26");
        EXPECT_EQ(c.series.isEmpty()
                      ? formatDocumentNumber(c.prefix, fy, c.counter)
                      : formatSeriesDocumentNumber(c.prefix, fy, c.series, c.counter),
                  c.expected);
    }
}

TEST(InvoiceKindTraits, OneRowPerKindAgreeingWithTheTypeTexts)
{
    for (InvoiceKind kind : {InvoiceKind::Sale, InvoiceKind::SalesReturn, InvoiceKind::Purchase,
                             InvoiceKind::PurchaseReturn}) {
        const InvoiceKindTraits &traits = invoiceKindTraits(kind);
        EXPECT_EQ(traits.invoiceType, invoiceTypeText(kind));
        EXPECT_EQ(invoiceKindTraitsForType(traits.invoiceType), &traits);
        EXPECT_EQ(invoiceKindTraitsForDocType(traits.docType), &traits);
        EXPECT_EQ(traits.stockSign,
                  kind == InvoiceKind::Sale || kind == InvoiceKind::PurchaseReturn ? -1 : 1);
    }
    EXPECT_EQ(invoiceKindTraitsForType(u"draft"), nullptr);
}

TEST(DocumentNumbering, EachFinancialYearStartsItsOwnCounterAtOne)
{
    Shop shop;
    const std::int64_t lastMinuteOfMarch = istDay(2026, 4, 1) - 60'000;
    const auto [march, april, secondApril] = shop.run([&](Connection &c) {
        DocumentNumbering numbering(c);
        QString first = numbering.allocateInvoiceNumber(lastMinuteOfMarch);
        QString second = numbering.allocateInvoiceNumber(istDay(2026, 4, 1));
        return std::tuple(first, second, numbering.allocateInvoiceNumber(istDay(2026, 4, 2)));
    });
    EXPECT_EQ(march, QStringLiteral("INV2025-26/0001"));
    EXPECT_EQ(april, QStringLiteral("INV2026-27/0001"));
    EXPECT_EQ(secondApril, QStringLiteral("INV2026-27/0002"));
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM document_counters")), 2);
}

TEST(DocumentNumbering, DeviceSeriesCountsApartFromTheShopCounters)
{
    Shop shop({.deviceSeries = QStringLiteral("B")});
    const auto [third, fifth] = shop.run([](Connection &c) {
        DocumentNumbering numbering(c);
        numbering.allocatePurchaseNumber(istDay(2025, 6, 1));
        numbering.allocatePurchaseNumber(istDay(2025, 6, 1));
        QString next = numbering.allocatePurchaseNumber(istDay(2025, 6, 2));
        addNumberedInvoice(c, QStringLiteral("purchase"), QStringLiteral("PB2025-26/B/0004"));
        addNumberedInvoice(c, QStringLiteral("purchase"), QStringLiteral("PB2025-26/0006"));
        return std::pair(next, numbering.allocatePurchaseNumber(istDay(2025, 6, 2)));
    });
    EXPECT_EQ(third, QStringLiteral("PB2025-26/B/0003"));
    EXPECT_EQ(fifth, QStringLiteral("PB2025-26/B/0005"));
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM document_counters")), 0);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT last_number FROM device_series_counters WHERE fy "
                                        "= '2025-26' AND doc_type = 'purchase' AND series = 'B'")),
              5);
    EXPECT_EQ(shop.run([](Connection &c) {
        return DocumentNumbering(c).invoiceCounterValue(QStringLiteral("2025-26"));
    }),
              0);
}

TEST(DocumentNumbering, SkipsNumbersThatLiveInvoicesOfTheSameTypeCarry)
{
    Shop shop;
    const auto [sixth, counter, seventh, creditNote] = shop.run([](Connection &c) {
        DocumentNumbering numbering(c);
        for (int i = 0; i < 4; ++i)
            numbering.allocateInvoiceNumber(istDay(2025, 6, 1));
        addNumberedInvoice(c, QStringLiteral("sales"), QStringLiteral("INV2025-26/0001"));
        addNumberedInvoice(c, QStringLiteral("sales"), QStringLiteral("INV2025-26/0005"));
        addNumberedInvoice(c, QStringLiteral("sales"), QStringLiteral("INV2025-26/0007"),
                           istDay(2025, 6, 2));
        const QString next = numbering.allocateInvoiceNumber(istDay(2025, 6, 1));
        const std::int64_t after =
            counterOf(c, QStringLiteral("2025-26"), QStringLiteral("invoice"));
        const QString following = numbering.allocateInvoiceNumber(istDay(2025, 6, 1));
        // The same text on a credit note is no clash: numbers are unique per type.
        c.execute(QStringLiteral("UPDATE company_profile SET credit_note_prefix = 'INV'"));
        const QString note = numbering.allocateCreditNoteNumber(istDay(2025, 6, 1));
        return std::tuple(next, after, following, note);
    });
    EXPECT_EQ(sixth, QStringLiteral("INV2025-26/0006"));
    EXPECT_EQ(counter, 6);
    EXPECT_EQ(seventh, QStringLiteral("INV2025-26/0007")); // only a deleted bill carried it
    EXPECT_EQ(creditNote, QStringLiteral("INV2025-26/0001"));
}

TEST(DocumentNumbering, RefusesWithoutAProfileButPreSaleNumbersNeedNone)
{
    Shop shop({}, false);
    try {
        shop.run([](Connection &c) { return DocumentNumbering(c).allocateInvoiceNumber(0); });
        FAIL() << "allocated without a profile";
    } catch (const InvalidStateError &e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Company profile not set up — cannot allocate a document number."));
    }
    EXPECT_EQ(shop.run([](Connection &c) {
        return DocumentNumbering(c).nextFreeDocNumber(PreSaleDocType::DeliveryChallan,
                                                      istDay(2026, 5, 1));
    }),
              QStringLiteral("DC2026-27/0001"));
}

TEST(DocumentNumbering, PreSaleKindsCountOnTheirOwnAndHonourTheSeries)
{
    Shop shop({.deviceSeries = QStringLiteral("B")});
    const auto numbers = shop.run([](Connection &c) {
        DocumentNumbering numbering(c);
        const std::int64_t date = istDay(2025, 8, 1);
        return std::vector<QString>{numbering.nextFreeDocNumber(PreSaleDocType::Proforma, date),
                                    numbering.nextFreeDocNumber(PreSaleDocType::Estimate, date),
                                    numbering.nextFreeDocNumber(PreSaleDocType::SaleOrder, date),
                                    numbering.nextFreeDocNumber(PreSaleDocType::Estimate, date)};
    });
    EXPECT_EQ(numbers, (std::vector<QString>{QStringLiteral("PI2025-26/B/0001"),
                                             QStringLiteral("EST2025-26/B/0001"),
                                             QStringLiteral("SO2025-26/B/0001"),
                                             QStringLiteral("EST2025-26/B/0002")}));
}

TEST(DocumentNumbering, ExhaustedRangeFailsAndAFailedSaveLeavesTheCounterAlone)
{
    Shop shop;
    shop.run([](Connection &c) {
        c.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO invoices (created_at, updated_at, uuid, invoice_type, invoice_number, "
            "invoice_date) SELECT 0, 0, 'u' || i, 'sales', 'INV2025-26/' || printf('%04d', i), 0 "
            "FROM n"));
    });
    InvoicesCompanion header;
    header.invoiceType = QStringLiteral("sales");
    header.invoiceDate = istDay(2025, 6, 1);
    InvoiceLinesCompanion line;
    line.description = QStringLiteral("Labour");
    line.quantityMilli = 1000;
    line.ratePaise = 100;
    line.taxablePaise = 100;
    line.lineTotalPaise = 100;
    try {
        shop.run([&](Connection &c) { return InvoicesDao(c).createInvoice(header, {line}, {}); });
        FAIL() << "allocated past the bound";
    } catch (const InvalidStateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not allocate a free invoice number for "
                                              "2025-26 after 100000 attempts."));
    }
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM document_counters")), 0);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoice_lines")), 0);
}

TEST(DocumentNumbering, ANumberStoredByAnotherWriterFirstIsARecognisableCollision)
{
    Shop shop;
    // Another writer stores the same number between the check and the insert.
    shop.run([](Connection &c) {
        c.execute(QStringLiteral(
            "CREATE TEMP TRIGGER twin BEFORE INSERT ON invoices WHEN NEW.notes IS NOT 'twin' "
            "BEGIN INSERT INTO invoices (created_at, updated_at, uuid, invoice_type, "
            "invoice_number, invoice_date, notes) VALUES (0, 0, lower(hex(randomblob(16))), "
            "NEW.invoice_type, NEW.invoice_number, NEW.invoice_date, 'twin'); END"));
    });
    bool recognised = false;
    try {
        shop.wait(shop.invoices().createSale(
            billOf(istDay(2025, 6, 1), {lineOf(std::nullopt, 1000, 10000)})));
    } catch (const std::exception &e) {
        recognised = isInvoiceNumberCollision(e);
    }
    EXPECT_TRUE(recognised);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM document_counters")), 0);
    EXPECT_FALSE(
        isInvoiceNumberCollision(InvalidStateError(QStringLiteral("unique invoice_number"))));
}
