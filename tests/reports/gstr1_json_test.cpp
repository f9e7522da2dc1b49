#include "reports/gst_reports.h"
#include "reports/gstr1_json.h"
#include "shared/user_facing_error.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include "gst_fixture.h"

namespace tarsin {
namespace {

using namespace test;
using namespace test::reports;
using Json = nlohmann::ordered_json;

const ReportDefinition &gstr1Report()
{
    static const std::vector<ReportDefinition> all = gstReportDefinitions();
    return findReport(all, "gstr1");
}

std::optional<ReportFile> exportOf(TestDatabase &t, const ReportTable &table,
                                   const ReportFilters &filters)
{
    return await(exportGstr1Json(t.db(), table, filters));
}

QString refusalOf(TestDatabase &t, const ReportTable &table, const ReportFilters &filters)
{
    try {
        exportOf(t, table, filters);
    } catch (const UserFacingError &error) {
        return error.message();
    }
    return {};
}

TEST(Gstr1Json, TheFixtureMonthMatchesTheHandWrittenFile)
{
    GstShop shop;
    const ReportTable table = runReport(shop.t, gstr1Report(), june2025());
    const std::optional<ReportFile> file = exportOf(shop.t, table, june2025());
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->fileName, QStringLiteral("GSTR1_29ABCDE1234F1Z5_062025.json"));
    QFile golden(QStringLiteral(TARSIN_GOLDEN_DIR "/gstr1_june2025.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const std::string expected = Json::parse(golden.readAll().toStdString()).dump();
    // Compact: byte for byte the golden file without its indentation.
    EXPECT_EQ(file->bytes.toStdString(), expected);
    EXPECT_FALSE(file->bytes.contains('\n'));
}

TEST(Gstr1Json, ExportWritesTheSnapshotOfTheTableItIsGiven)
{
    GstShop shop;
    const ReportTable june = runReport(shop.t, gstr1Report(), june2025());
    // A later run for another month does not change what the June table exports.
    const ReportFilters july = period(day(2025, 7, 1), day(2025, 8, 1));
    runReport(shop.t, gstr1Report(), july);
    const Json file = Json::parse(exportOf(shop.t, june, june2025())->bytes.toStdString());
    EXPECT_EQ(file["b2b"].size(), 2u);

    // No GSTR-1 table (no snapshot) or no company profile: nothing to write.
    EXPECT_FALSE(exportOf(shop.t, ReportTable{}, june2025()).has_value());
    TestDatabase bare;
    const ReportTable noProfile = runReport(bare, gstr1Report(), june2025());
    EXPECT_FALSE(exportOf(bare, noProfile, june2025()).has_value());
}

TEST(Gstr1Json, RefusesWhatThePortalWouldReject)
{
    struct Case
    {
        const char *name;
        std::function<void(Connection &)> change;
        const char *message;
    };
    const std::vector<Case> cases{
        {"gst off",
         [](Connection &c) {
             c.execute(QStringLiteral("UPDATE company_profile SET gst_enabled = 0"));
         },
         "Cannot export GSTR-1 JSON: GSTIN not configured or GST is disabled. Enable GST in "
         "your company profile."},
        {"no gstin",
         [](Connection &c) { c.execute(QStringLiteral("UPDATE company_profile SET gstin = ''")); },
         "Cannot export GSTR-1 JSON: GSTIN not configured or GST is disabled. Enable GST in "
         "your company profile."},
        {"path in gstin",
         [](Connection &c) {
             c.execute(QStringLiteral("UPDATE company_profile SET gstin = '../../etc/x'"));
         },
         "Cannot export GSTR-1 JSON: the company GSTIN \"../../etc/x\" is not a valid GSTIN."},
        {"long number",
         [](Connection &c) {
             c.execute(QStringLiteral("UPDATE invoices SET invoice_number = 'INV2025-26/B/0006' "
                                      "WHERE invoice_number = 'INV2025-26/0005'"));
         },
         "Cannot export GSTR-1 JSON: bill numbers longer than 16 characters cannot be filed: "
         "INV2025-26/B/0006."},
        {"no hsn",
         [](Connection &c) {
             c.execute(QStringLiteral("UPDATE invoice_lines SET hsn_code = NULL WHERE invoice_id "
                                      "IN (SELECT id FROM invoices WHERE invoice_number IN "
                                      "('INV2025-26/0002', 'CN2025-26/0002'))"));
         },
         "Cannot export GSTR-1 JSON: these bills have lines without an HSN code: "
         "INV2025-26/0002, CN2025-26/0002."},
        {"bad place",
         [](Connection &c) {
             c.execute(QStringLiteral("UPDATE invoices SET place_of_supply_state_code = '00' "
                                      "WHERE invoice_number = 'INV2025-26/0001'"));
         },
         "Cannot export GSTR-1 JSON: these bills have a place of supply that is not a state "
         "code: INV2025-26/0001."},
        {"bad buyer",
         [](Connection &c) {
             c.execute(QStringLiteral("UPDATE parties SET gstin = '29AAAPA1234' "
                                      "WHERE name = 'Delhi Mart'"));
         },
         "Cannot export GSTR-1 JSON: these bills name a buyer GSTIN that is not valid: "
         "INV2025-26/0002."},
    };
    for (const Case &c : cases) {
        GstShop shop;
        shop.t.run(c.change);
        const ReportTable table = runReport(shop.t, gstr1Report(), june2025());
        EXPECT_EQ(refusalOf(shop.t, table, june2025()), QString::fromUtf8(c.message)) << c.name;
    }
}

// One unregistered inter-state sale (and its full credit note) of the given total.
std::vector<Gstr1Invoice> largeSale(std::int64_t totalPaise, std::int64_t date)
{
    Gstr1Invoice sale;
    sale.invoiceNumber = QStringLiteral("INV/0001");
    sale.invoiceDate = date;
    sale.totalPaise = totalPaise;
    sale.placeOfSupplyStateCode = QStringLiteral("27");
    sale.invoiceType = QStringLiteral("sales");
    const std::int64_t taxable = totalPaise * 100 / 118;
    sale.lines.push_back({1800, taxable, 0, 0, totalPaise - taxable, 0, 0, QStringLiteral("3401"),
                          QStringLiteral("box"), 1000});
    Gstr1Invoice note = sale;
    note.invoiceNumber = QStringLiteral("CN/0001");
    note.invoiceType = QStringLiteral("sales_return");
    note.totalPaise = -totalPaise;
    note.lines[0].taxablePaise = -taxable;
    note.lines[0].igstPaise = -(totalPaise - taxable);
    return {sale, note};
}

TEST(Gstr1Json, LargeUnregisteredInterStateBillsFollowTheDatedLimit)
{
    struct Case
    {
        const char *fp;
        std::int64_t total;
        bool large;
    };
    // From August 2024 the limit is ₹1,00,000; before, ₹2,50,000; equal to it is not above.
    for (const Case &c : {Case{"082024", 100'001'00, true}, Case{"082024", 100'000'00, false},
                          Case{"072024", 200'000'00, false}, Case{"072024", 250'001'00, true}}) {
        const QString fp = QString::fromUtf8(c.fp);
        const Json file = buildGstr1Json(
            {}, fp, QStringLiteral("29ABCDE1234F1Z5"),
            largeSale(c.total, day(2000 + fp.right(2).toInt(), fp.left(2).toInt(), 5)),
            QStringLiteral("29"));
        EXPECT_EQ(file.contains("b2cl"), c.large) << c.fp << " " << c.total;
        EXPECT_EQ(file.contains("cdnur"), c.large) << c.fp << " " << c.total;
        if (c.large) {
            const Json &note = file["cdnur"][0];
            EXPECT_EQ(note["typ"], "B2CL");
            EXPECT_EQ(note["pos"], "27");
            EXPECT_EQ(note["val"], double(c.total) / 100.0);
            EXPECT_FALSE(file.contains("b2cs"));
        } else {
            // Sale and credit note net to zero in one b2cs row; no B2CS-typed cdnur.
            ASSERT_EQ(file["b2cs"].size(), 1u);
            EXPECT_EQ(file["b2cs"][0]["txval"], 0.0);
            EXPECT_EQ(file["b2cs"][0]["sply_ty"], "INTER");
        }
    }
}

TEST(Gstr1Json, HsnSectionAndUnitCodesByPeriod)
{
    const std::vector<Gstr1Invoice> sale = largeSale(10'000'00, day(2025, 4, 5));
    const Json april =
        buildGstr1Json({}, QStringLiteral("042025"), QStringLiteral("29ABCDE1234F1Z5"), {sale[0]},
                       QStringLiteral("29"));
    ASSERT_TRUE(april["hsn"].contains("data"));
    EXPECT_EQ(april["hsn"]["data"][0]["uqc"], "BOX");
    EXPECT_EQ(april["hsn"]["data"][0]["qty"], 1.0);
    const Json may = buildGstr1Json({}, QStringLiteral("052025"), QStringLiteral("29ABCDE1234F1Z5"),
                                    {sale[0]}, QStringLiteral("29"));
    EXPECT_FALSE(may["hsn"].contains("data"));
    EXPECT_FALSE(may["hsn"].contains("hsn_b2b"));
    EXPECT_EQ(may["hsn"]["hsn_b2c"].size(), 1u);

    struct Unit
    {
        const char *word;
        const char *code;
    };
    for (const Unit &u :
         {Unit{"pcs", "PCS"}, Unit{"Kg", "KGS"}, Unit{"litre", "LTR"}, Unit{"bottle", "BTL"},
          Unit{"dozen", "DOZ"}, Unit{"bags", "BAG"}, Unit{"roll", "ROL"}, Unit{"tonne", "TON"},
          Unit{"nos", "NOS"}, Unit{"mtr", "MTR"}, Unit{"bundle of joy", "OTH"}}) {
        EXPECT_EQ(portalUnitCode(QString::fromUtf8(u.word)), QString::fromUtf8(u.code)) << u.word;
    }
}

TEST(Gstr1Json, ReturnPeriodIsTheMonthOfThePeriodsLastDay)
{
    EXPECT_EQ(gstr1ReturnPeriod(period(day(2024, 4, 1), day(2024, 5, 1))),
              QStringLiteral("042024"));
    EXPECT_EQ(gstr1ReturnPeriod(period(day(2024, 4, 1), day(2025, 4, 1))),
              QStringLiteral("032025"));
    for (const char *good : {"29ABCDE1234F1Z5", "07AAACB1234C1ZQ"})
        EXPECT_TRUE(isValidGstin(QString::fromUtf8(good))) << good;
    for (const char *bad : {"", "29abcde1234f1z5", "29ABCDE1234F1Z", "../29ABCDE1234F1Z5"})
        EXPECT_FALSE(isValidGstin(QString::fromUtf8(bad))) << bad;
    for (const char *good : {"01", "38", "97"})
        EXPECT_TRUE(isValidStateCode(QString::fromUtf8(good)));
    for (const char *bad : {"00", "39", "7", "99", "AB"})
        EXPECT_FALSE(isValidStateCode(QString::fromUtf8(bad)));
}

} // namespace
} // namespace tarsin
