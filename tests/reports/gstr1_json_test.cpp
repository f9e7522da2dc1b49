/*
 * Checks the GSTR-1 JSON export on two levels: through the database, where a report is run on a
 * seeded shop and its table is handed to the exporter, and directly, where hand-built invoices go
 * through the JSON builder. In the database tests the changes to the shop come before the report
 * run, because the exporter writes what the table captured at that moment. An export has three
 * outcomes here: a file, no value when there is nothing to write, or a UserFacingError whose text
 * is compared. Amounts are in paise, quantities in thousandths, tax rates in basis points, and
 * periods end on an exclusive day.
 */
#include "reports/gst_reports.h"
#include "reports/gstr1_json.h"
#include "shared/user_facing_error.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include "gst_fixture.h"

namespace tarsin {
namespace {

using namespace test;
using namespace test::reports;
using Json = nlohmann::ordered_json;

// Returns a reference, so the definitions must outlive the call.
const ReportDefinition &gstr1Report()
{
    // Static storage keeps the list alive for the whole run; with a local vector the returned
    // reference would dangle as soon as the function ended.
    static const std::vector<ReportDefinition> all = gstReportDefinitions();
    return findReport(all, "gstr1");
}

// Waits for the export to finish and hands back its result. An exception from the export passes
// through to the caller, which refusalOf relies on.
std::optional<ReportFile> exportOf(TestDatabase &t, const ReportTable &table,
                                   const ReportFilters &filters)
{
    return await(exportGstr1Json(t.db(), table, filters));
}

// Gives the text of the refusal, or an empty string when the export ends without one. A comparison
// with a non-empty message therefore also fails if the export wrongly succeeds. Exceptions of
// other types are not caught and fail the test.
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
    // Parsing and dumping again strips the indentation. Because Json is the ordered variant, keys
    // stay in the order of the golden file, so a changed key order in the export fails the
    // comparison too.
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
    // The result is dropped on purpose: the run matters just for any state it might leave behind
    // that could leak into the June export.
    runReport(shop.t, gstr1Report(), july);
    const Json file = Json::parse(exportOf(shop.t, june, june2025())->bytes.toStdString());
    EXPECT_EQ(file["b2b"].size(), 2u);

    // No GSTR-1 table (no snapshot) or no company profile: nothing to write.
    EXPECT_FALSE(exportOf(shop.t, ReportTable{}, june2025()).has_value());
    // A database without the seeded shop has no company profile. The report itself still runs
    // there, and it is the export that yields no value.
    TestDatabase bare;
    const ReportTable noProfile = runReport(bare, gstr1Report(), june2025());
    EXPECT_FALSE(exportOf(bare, noProfile, june2025()).has_value());
}

TEST(Gstr1Json, RefusesWhatThePortalWouldReject)
{
    // One way to spoil the seeded month and the full message it must produce. The name is printed
    // on failure to tell the cases apart.
    struct Case
    {
        const char *name;
        std::function<void(Connection &)> change;
        const char *message;
    };
    const std::vector<Case> cases{
        {"gst off",
         [](Connection &c) {
             // The GSTIN stays in place here, so the switch alone is enough to refuse. The next
             // case blanks the GSTIN with the switch untouched and expects the same message.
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
             // The GSTIN becomes part of the file name, as in GSTR1_29ABCDE1234F1Z5_062025.json,
             // so slashes in it would turn the name into a path.
             c.execute(QStringLiteral("UPDATE company_profile SET gstin = '../../etc/x'"));
         },
         "Cannot export GSTR-1 JSON: the company GSTIN \"../../etc/x\" is not a valid GSTIN."},
        {"long number",
         [](Connection &c) {
             // The new number has 17 characters, one above the limit of 16; the old one has 15.
             c.execute(QStringLiteral("UPDATE invoices SET invoice_number = 'INV2025-26/B/0006' "
                                      "WHERE invoice_number = 'INV2025-26/0005'"));
         },
         "Cannot export GSTR-1 JSON: bill numbers longer than 16 characters cannot be filed: "
         "INV2025-26/B/0006."},
        {"no hsn",
         [](Connection &c) {
             // A sale and a credit note are spoiled together to show that the message gathers the
             // offending bills of both kinds instead of stopping at the first.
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
        {"bad hsn",
         [](Connection &c) {
             // Five digits fall between the accepted lengths of 4 and 6, so a plain range check
             // from 4 to 8 would let this through.
             c.execute(QStringLiteral("UPDATE invoice_lines SET hsn_code = '34011' WHERE "
                                      "invoice_id IN (SELECT id FROM invoices WHERE "
                                      "invoice_number = 'INV2025-26/0003')"));
         },
         "Cannot export GSTR-1 JSON: these bills have lines whose HSN code is not 4, 6 or 8 "
         "digits: INV2025-26/0003."},
        {"characters of a number",
         [](Connection &c) {
             // Both new numbers are well under 16 characters, so the length rule cannot be what
             // refuses them. The space, the "#" and the "_" are the characters at fault.
             c.execute(QStringLiteral("UPDATE invoices SET invoice_number = 'INV 25#5' "
                                      "WHERE invoice_number = 'INV2025-26/0005'"));
             c.execute(QStringLiteral("UPDATE invoices SET invoice_number = 'CN_2' "
                                      "WHERE invoice_number = 'CN2025-26/0002'"));
         },
         "Cannot export GSTR-1 JSON: bill numbers may hold only letters, digits, \"/\" and "
         "\"-\": INV 25#5, CN_2."},
        {"bad buyer",
         [](Connection &c) {
             // The update touches the party and leaves the bill alone, yet the message lists the
             // bill, since that is what the user has to look for. The value has 11 characters
             // where a GSTIN has 15.
             c.execute(QStringLiteral("UPDATE parties SET gstin = '29AAAPA1234' "
                                      "WHERE name = 'Delhi Mart'"));
         },
         "Cannot export GSTR-1 JSON: these bills name a buyer GSTIN that is not valid: "
         "INV2025-26/0002."},
    };
    for (const Case &c : cases) {
        // A new shop for every case keeps one change from adding to the next. The change must come
        // before the report run, or the table would hold the unspoiled bills.
        GstShop shop;
        shop.t.run(c.change);
        const ReportTable table = runReport(shop.t, gstr1Report(), june2025());
        EXPECT_EQ(refusalOf(shop.t, table, june2025()), QString::fromUtf8(c.message)) << c.name;
    }
}

TEST(Gstr1Json, HsnRowsAreTheHsnSummaryOnScreen)
{
    GstShop shop;
    // Two boxes of twelve soaps: 24 pieces in the item's base unit, in one row with the rest.
    shop.t.run([&shop](Connection &c) {
        // The total is the taxable value plus both tax heads of the line below: 24000 + 2160 +
        // 2160 = 28320 paise.
        const std::int64_t id =
            GstShop::bill(c, "sales", "INV2025-26/0008", 14, shop.asha, 28320, "29");
        const std::int64_t line =
            addGstLine(c, id,
                       {shop.soap, QStringLiteral("3401"), QStringLiteral("box"), 2000, 1800, 24000,
                        2160, 2160});
        // The line is billed as 2 boxes (2000) but counts as 24 pieces (24000) in the item's base
        // unit, and the HSN rows add up the latter.
        c.execute(QStringLiteral("UPDATE invoice_lines SET base_quantity_milli = 24000 "
                                 "WHERE id = ?"),
                  {line});
    });
    const std::vector<HsnRow> screen = shop.t.run([](Connection &c) {
        return hsnSummary(c, june2025().range.fromMillis, june2025().range.toMillis);
    });
    const ReportTable gstr1 = runReport(shop.t, gstr1Report(), june2025());
    const Json file = Json::parse(exportOf(shop.t, gstr1, june2025())->bytes.toStdString());
    // Keyed by HSN code, rate in percent and unit code, with quantity and taxable value as the
    // sums. The file splits its rows by kind of buyer and the screen does not, so the two sections
    // have to be merged before comparing.
    std::map<std::tuple<std::string, double, std::string>, std::pair<double, double>> rows;
    for (const char *section : {"hsn_b2b", "hsn_b2c"}) {
        for (const Json &row : file["hsn"][section]) {
            // A key seen for the first time starts at zero for both sums, so the additions need no
            // special case.
            auto &sum = rows[{row["hsn_sc"], row["rt"], row["uqc"]}];
            sum.first += row["qty"].get<double>();
            sum.second += row["txval"].get<double>();
        }
    }
    // Equal sizes, together with finding the key of each screen row below, rule out extra rows in
    // the file as well as absent ones.
    ASSERT_EQ(rows.size(), screen.size());
    for (const HsnRow &r : screen) {
        SCOPED_TRACE(r.hsn.toStdString());
        // Codes starting with 99 are services. The file gives them the unit NA, and their quantity
        // is left out of the comparison further down.
        const bool service = r.hsn.startsWith(QStringLiteral("99"));
        // The rate is turned from basis points into the percent used in the file, so 1800 becomes
        // 18.0. It is part of an exact lookup, so it must be computed as a double and not by
        // integer division.
        const auto key =
            std::tuple{r.hsn.toStdString(), double(r.rateBps) / 100.0,
                       service ? std::string("NA") : portalUnitCode(r.baseUnit).toStdString()};
        ASSERT_TRUE(rows.count(key));
        EXPECT_DOUBLE_EQ(rows.at(key).second, double(r.taxablePaise) / 100.0);
        if (!service) {
            EXPECT_DOUBLE_EQ(rows.at(key).first, double(r.quantityMilli) / 1000.0);
        }
    }
    const auto soap = std::find_if(screen.begin(), screen.end(),
                                   [](const HsnRow &r) { return r.hsn == u"3401"; });
    ASSERT_NE(soap, screen.end());
    // The seeded soaps make 1011 pieces and the two boxes add 24, giving 1035. Counting boxes as
    // pieces would give 1013.
    EXPECT_EQ(soap->quantityMilli, 1011000 + 24000);
}

TEST(Gstr1Json, OnlyOneCalendarMonthIsAReturnPeriod)
{
    GstShop shop;
    // The four periods miss a calendar month in different ways: one day short because the end is
    // exclusive, a month long but starting on the 2nd, a full year, and two whole months.
    for (const ReportFilters &filters :
         {period(day(2025, 6, 1), day(2025, 6, 30)), period(day(2025, 6, 2), day(2025, 7, 2)),
          period(day(2025, 4, 1), day(2026, 4, 1)), period(day(2025, 6, 1), day(2025, 8, 1))}) {
        EXPECT_FALSE(isGstr1ReturnMonth(filters));
        const ReportTable table = runReport(shop.t, gstr1Report(), filters);
        EXPECT_EQ(refusalOf(shop.t, table, filters),
                  QStringLiteral("Cannot export GSTR-1 JSON: a GSTR-1 return is filed for one "
                                 "calendar month. Pick a month as the period and export again."));
    }
    // December ends on 1 January of the next year, so the month check must carry over the year
    // boundary.
    EXPECT_TRUE(isGstr1ReturnMonth(period(day(2025, 12, 1), day(2026, 1, 1))));
}

TEST(Gstr1Json, DocumentsIssuedCountDeletedAndPurgedNumbersAsCancelled)
{
    GstShop shop;
    // INV2025-26/0006 is in the bin; 0004 is purged; 0007 went to a bill dated July, so that
    // gap is another period's.
    shop.t.run([](Connection &c) {
        // The lines go first because the subquery finds the invoice by its number. Once the
        // invoice row was gone it would match nothing and the lines would stay behind.
        c.execute(QStringLiteral("DELETE FROM invoice_lines WHERE invoice_id = "
                                 "(SELECT id FROM invoices WHERE invoice_number = ?)"),
                  {QStringLiteral("INV2025-26/0004")});
        c.execute(QStringLiteral("DELETE FROM invoices WHERE invoice_number = ?"),
                  {QStringLiteral("INV2025-26/0004")});
        // This frees number 0007 before the July bill takes it; in the other order two bills would
        // carry the same number for a moment.
        c.execute(QStringLiteral("UPDATE invoices SET invoice_number = 'INV2025-26/0008' "
                                 "WHERE invoice_number = 'INV2025-26/0007'"));
        const std::int64_t july = GstShop::bill(c, "sales", "INV2025-26/0007", 1, {}, 100, nullptr);
        // The helper takes a day number without a month, so the date is moved into July
        // afterwards.
        c.execute(QStringLiteral("UPDATE invoices SET invoice_date = ? WHERE id = ?"),
                  {day(2025, 7, 1), july});
    });
    const ReportTable table = runReport(shop.t, gstr1Report(), june2025());
    const Json file = Json::parse(exportOf(shop.t, table, june2025())->bytes.toStdString());
    // The first entry of doc_det holds the invoices and the second the credit notes, each with its
    // own number range.
    const Json &invoices = file["doc_issue"]["doc_det"][0]["docs"][0];
    EXPECT_EQ(invoices["from"], "INV2025-26/0001");
    EXPECT_EQ(invoices["to"], "INV2025-26/0008");
    // 0001 to 0008 less July's 0007: 0004 purged and 0006 deleted are cancelled.
    EXPECT_EQ(invoices["totnum"], 7);
    EXPECT_EQ(invoices["cancel"], 2);
    EXPECT_EQ(invoices["net_issue"], 5);
    const Json &notes = file["doc_issue"]["doc_det"][1]["docs"][0];
    EXPECT_EQ(notes["totnum"], 2);
    EXPECT_EQ(notes["cancel"], 0);
}

TEST(Gstr1Json, AFileOverFiveMegabytesIsRefused)
{
    std::vector<Gstr1Invoice> many;
    for (int i = 0; i < 40000; ++i) {
        Gstr1Invoice sale;
        sale.invoiceNumber = QStringLiteral("INV/%1").arg(i + 1);
        sale.invoiceDate = day(2025, 6, 2);
        // The padded counter gives 10,000 different buyers with four bills each. For i = 7 the
        // value is 29AAAPA0007B1Z6, which keeps the 15 characters of a GSTIN.
        sale.partyGstin = QStringLiteral("29AAAPA%1B1Z6").arg(i % 10000, 4, 10, QLatin1Char('0'));
        sale.totalPaise = 11800;
        sale.invoiceType = QStringLiteral("sales");
        // 18 % on 10000 paise, split into 900 and 900, adds up to the total of 11800 set above.
        sale.lines.push_back(
            {1800, 10000, 900, 900, 0, 0, 0, QStringLiteral("3401"), QStringLiteral("pcs"), 1000});
        many.push_back(std::move(sale));
    }
    // Building stays outside the try block: the size limit belongs to gstr1FileBytes, and a
    // refusal while building would fail the test.
    const Json file = buildGstr1Json({}, QStringLiteral("062025"),
                                     QStringLiteral("29ABCDE1234F1Z5"), many, QStringLiteral("29"));
    try {
        gstr1FileBytes(file);
        ADD_FAILURE() << "no refusal";
    } catch (const UserFacingError &error) {
        // The start and the end of the message are checked separately because the size between
        // them depends on the exact length of the output.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Cannot export GSTR-1 JSON: the "
                                                              "file would be ")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith(
            QStringLiteral("over the portal's 5 MB limit for one upload; nothing was written.")));
    }
    // The same bills cut down to the first 100 pass, which shows that the amount of data caused
    // the refusal and not the content of a bill.
    many.resize(100);
    EXPECT_FALSE(gstr1FileBytes(buildGstr1Json({}, QStringLiteral("062025"),
                                               QStringLiteral("29ABCDE1234F1Z5"), many,
                                               QStringLiteral("29")))
                     .isEmpty());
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
    // Integer division drops the fraction and the tax takes the remainder, so the two parts add up
    // to the total exactly. A total of 10000100 gives 8474661 taxable and 1525439 tax.
    const std::int64_t taxable = totalPaise * 100 / 118;
    sale.lines.push_back({1800, taxable, 0, 0, totalPaise - taxable, 0, 0, QStringLiteral("3401"),
                          QStringLiteral("box"), 1000});
    // Copied from the finished sale, so the note shares its date, place of supply, rate and
    // quantity; just the number, type and signs of the amounts change.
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
    // The digit groups put the paise last: 100'001'00 is ₹1,00,001.00. The July 2024 total of
    // ₹2,00,000 lies between the two limits, so it fails if the later limit is applied to the
    // earlier month.
    struct Case
    {
        const char *fp;
        std::int64_t total;
        bool large;
    };
    // From August 2024 the limit is ₹1,00,000; before, ₹2,50,000; equal to it is not above.
    for (const Case &c : {Case{"082024", 100'001'00, true}, Case{"082024", 100'000'00, false},
                          Case{"072024", 200'000'00, false}, Case{"072024", 250'001'00, true}}) {
        // Month and year are cut out of this text to date the bills: "082024" gives month 8 and
        // year 2000 + 24, so they fall on 5 August 2024.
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
            // The note is stored with a negative total but written as a positive value, since its
            // section already marks it as a credit.
            EXPECT_EQ(note["val"], double(c.total) / 100.0);
            EXPECT_FALSE(file.contains("b2cs"));
        } else {
            // Sale and credit note net to zero in one b2cs row; no B2CS-typed cdnur.
            ASSERT_EQ(file["b2cs"].size(), 1u);
            // The taxable values are added with their signs, so the sale and its full note cancel
            // out. The row is still written, with zero as its value.
            EXPECT_EQ(file["b2cs"][0]["txval"], 0.0);
            EXPECT_EQ(file["b2cs"][0]["sply_ty"], "INTER");
        }
    }
}

// Every camt / samt pair of the file, wherever it stands.
void collectHeads(const Json &node, std::vector<std::pair<double, double>> &heads)
{
    // An object that has camt must have samt as well, because reading an absent key of a const
    // node is not allowed.
    if (node.is_object() && node.contains("camt"))
        heads.emplace_back(node["camt"].get<double>(), node["samt"].get<double>());
    // Objects and arrays are both walked, including objects that already gave a pair, so nesting
    // depth does not matter.
    if (node.is_structured()) {
        for (const Json &child : node)
            collectHeads(child, heads);
    }
}

// Bills saved before each head was rounded on its own keep their figures in the book, but the
// file writes them with equal heads and the saved message says how many and by how much.
TEST(Gstr1Json, BillsOfTheOldRuleAreWrittenWithEqualHeads)
{
    GstShop shop;
    shop.t.run([&shop](Connection &c) {
        // 602.50 at 5 %: the old rule stored 15.06 and 15.07.
        for (const auto &[number, party] :
             {std::pair{"INV2025-26/0201", std::optional<std::int64_t>(shop.asha)},
              std::pair{"INV2025-26/0202", std::optional<std::int64_t>()}}) {
            // The total follows the old figures: 60250 + 1506 + 1507 = 63263 paise. One bill has a
            // party and the other has none, so equal heads are checked for both.
            const std::int64_t id = GstShop::bill(c, "sales", number, 14, party, 63263, "29");
            addGstLine(c, id,
                       {shop.rice, QStringLiteral("1006"), QStringLiteral("kg"), 1000, 500, 60250,
                        1506, 1507});
        }
    });
    const ReportTable table = runReport(shop.t, gstr1Report(), june2025());
    const std::optional<ReportFile> file = exportOf(shop.t, table, june2025());
    ASSERT_TRUE(file.has_value());
    std::vector<std::pair<double, double>> heads;
    collectHeads(Json::parse(file->bytes.toStdString()), heads);
    ASSERT_FALSE(heads.empty());
    // Exact comparison of doubles is right here, as equal paise amounts must turn into the same
    // number in the file.
    for (const auto &[camt, samt] : heads)
        EXPECT_EQ(camt, samt);
    // The bills and the paise by plain SQL: per bill and rate with unequal heads, twice half
    // the rate on the taxable value less what the book holds.
    const auto [bills, difference] = shop.t.run([](Connection &c) {
        // For each bill: (60250 × 500 + 10000) / 20000 = 1506 in whole numbers, so 2 × 1506 - 3013
        // = -1 paisa. HAVING keeps out bills whose heads already agree, and the outer aggregate
        // returns one row in every case.
        const SqlRow r = *c.queryOne(QStringLiteral(
            "SELECT COUNT(DISTINCT invoice_id) AS bills, "
            "SUM(2 * ((t * rate + 10000) / 20000) - (cg + sg)) AS diff FROM "
            "(SELECT l.invoice_id, l.tax_rate_bps AS rate, SUM(l.taxable_paise) AS t, "
            "SUM(l.cgst_paise) AS cg, SUM(l.sgst_paise) AS sg FROM invoice_lines l "
            "JOIN invoices i ON i.id = l.invoice_id WHERE i.deleted_at IS NULL "
            "AND i.invoice_type = 'sales' GROUP BY l.invoice_id, l.tax_rate_bps "
            "HAVING cg <> sg)"));
        return std::pair{*r.optInt("bills"), *r.optInt("diff")};
    });
    EXPECT_EQ(bills, 2);
    EXPECT_EQ(difference, -2);
    EXPECT_EQ(file->note, QStringLiteral("2 bills saved with unequal CGST and SGST written with "
                                         "equal heads (₹0.02 less tax than the books)"));
    // A month of the new rule has nothing to say.
    GstShop plain;
    const ReportTable june = runReport(plain.t, gstr1Report(), june2025());
    EXPECT_TRUE(exportOf(plain.t, june, june2025())->note.isEmpty());
}

// A credit note against an invoice that went to b2cl amends it there, also for a part of it.
TEST(Gstr1Json, APartialNoteOfALargeInvoiceGoesToCdnur)
{
    GstShop shop;
    shop.t.run([&shop](Connection &c) {
        // The bill comes to ₹6,00,000 (50847458 + 9152542 paise), well above the limit of
        // ₹1,00,000 for 2025.
        const std::int64_t sale =
            GstShop::bill(c, "sales", "INV2025-26/0301", 14, shop.ravi, 60000000, "27");
        addGstLine(c, sale,
                   {shop.soap, QStringLiteral("3401"), QStringLiteral("pcs"), 10000, 1800, 50847458,
                    0, 0, 9152542});
        // At ₹11,800 the note is far below the limit, so its own amount cannot be what sends it to
        // cdnur.
        const std::int64_t note =
            GstShop::bill(c, "sales_return", "CN2025-26/0301", 20, shop.ravi, -1180000, "27");
        addGstLine(c, note,
                   {shop.soap, QStringLiteral("3401"), QStringLiteral("pcs"), 100, 1800, -1000000,
                    0, 0, -180000});
        // The invoice number in the notes text is what links the credit note to the large sale.
        c.execute(QStringLiteral("UPDATE invoices SET notes = 'Against invoice INV2025-26/0301' "
                                 "WHERE id = ?"),
                  {note});
    });
    const ReportTable table = runReport(shop.t, gstr1Report(), june2025());
    const Json file = Json::parse(exportOf(shop.t, table, june2025())->bytes.toStdString());
    ASSERT_TRUE(file.contains("cdnur"));
    std::vector<std::string> notes;
    for (const Json &n : file["cdnur"]) {
        notes.push_back(n["nt_num"].get<std::string>());
        EXPECT_EQ(n["typ"], "B2CL");
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"CN2025-26/0301"}));
    EXPECT_EQ(file["cdnur"][0]["val"], 11800.0);
    // Nothing of the note is netted into b2cs (the month's only inter-state b2cs row is Ravi's
    // small sale of 500.00 at 5 %).
    for (const Json &row : file["b2cs"]) {
        if (row["sply_ty"] == "INTER") {
            // The note is taxed at 18 %, so netting it here would produce an inter-state row with
            // that rate.
            EXPECT_EQ(row["rt"], 5.0);
        }
    }
}

TEST(Gstr1Json, HsnSectionAndUnitCodesByPeriod)
{
    // Just the sale is used below; with its credit note the amounts would cancel out.
    const std::vector<Gstr1Invoice> sale = largeSale(10'000'00, day(2025, 4, 5));
    const Json april =
        buildGstr1Json({}, QStringLiteral("042025"), QStringLiteral("29ABCDE1234F1Z5"), {sale[0]},
                       QStringLiteral("29"));
    ASSERT_TRUE(april["hsn"].contains("data"));
    EXPECT_EQ(april["hsn"]["data"][0]["uqc"], "BOX");
    EXPECT_EQ(april["hsn"]["data"][0]["qty"], 1.0);

    // Quantities are summed in base units, then written with two decimals, half up.
    std::vector<Gstr1Invoice> odd = {sale[0], sale[0]};
    // The sum is 1234 + 1 = 1235 thousandths, or 1.235, written as 1.24. Rounding each line first
    // would give 1.23 + 0.00 = 1.23.
    odd[0].lines[0].baseQuantityMilli = 1234;
    odd[1].lines[0].baseQuantityMilli = 1;
    odd[1].invoiceNumber = QStringLiteral("INV/0002");
    const Json rounded = buildGstr1Json(
        {}, QStringLiteral("042025"), QStringLiteral("29ABCDE1234F1Z5"), odd, QStringLiteral("29"));
    EXPECT_EQ(rounded["hsn"]["data"].size(), 1u);
    EXPECT_EQ(rounded["hsn"]["data"][0]["qty"], 1.24);
    // Checks the text as well as the number, so that no long binary fraction reaches the file.
    EXPECT_EQ(rounded["hsn"]["data"][0]["qty"].dump(), "1.24");
    // The bill is still dated April, so the split into buyer sections follows the period passed in
    // and not the bill date. The section for registered buyers is left out when it has no rows.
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
    // The words cover mixed case, plurals, short forms and full names. A word that is not
    // recognised becomes OTH and does not stop the export.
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
    // A full year resolves to its last month: the end, 1 April 2025, is exclusive, so the last day
    // is 31 March 2025. The function answers for such a period even though the export refuses it.
    EXPECT_EQ(gstr1ReturnPeriod(period(day(2024, 4, 1), day(2025, 4, 1))),
              QStringLiteral("032025"));
    for (const char *good : {"29ABCDE1234F1Z5", "07AAACB1234C1ZQ"})
        EXPECT_TRUE(isValidGstin(QString::fromUtf8(good))) << good;
    // These fail for being empty, in lower case, one character short, and having a prefix before a
    // valid GSTIN, so the whole text must match.
    for (const char *bad : {"", "29abcde1234f1z5", "29ABCDE1234F1Z", "../29ABCDE1234F1Z5"})
        EXPECT_FALSE(isValidGstin(QString::fromUtf8(bad))) << bad;
    for (const char *good : {"01", "38", "97"})
        EXPECT_TRUE(isValidStateCode(QString::fromUtf8(good)));
    // 39 lies just past the accepted 38 although 97 is accepted, so the codes are not one unbroken
    // range. A single digit without its leading zero is refused too.
    for (const char *bad : {"00", "39", "7", "99", "AB"})
        EXPECT_FALSE(isValidStateCode(QString::fromUtf8(bad)));
}

} // namespace
} // namespace tarsin
