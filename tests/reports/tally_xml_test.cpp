#include "reports/gst_reports.h"
#include "reports/tally_xml.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "gst_fixture.h"

namespace tarsin {
namespace {

using namespace test;
using namespace test::reports;

struct ParsedEntry
{
    QString ledger;
    bool deemedPositive = false;
    std::int64_t amountPaise = 0;
};

struct ParsedVoucher
{
    QString type;
    QString number;
    QString view;
    std::vector<ParsedEntry> entries;
};

struct ParsedFile
{
    int envelopes = 0;
    std::map<QString, QString> ledgerParents;
    std::map<QString, QString> registration; // party ledger to its registration type
    std::map<QString, QString> partyGstin;
    std::set<QString> units;
    std::map<QString, QString> itemUnits;
    std::map<QString, QString> itemHsn;
    std::vector<ParsedVoucher> vouchers;
    bool masterAfterVoucher = false;
};

std::int64_t paiseOf(const QString &amount)
{
    return std::llround(amount.toDouble() * 100.0);
}

// Reads the file back as Tally would: it must be one well-formed document.
ParsedFile parse(const QByteArray &bytes)
{
    ParsedFile file;
    QXmlStreamReader xml(bytes);
    QString ledger, item;
    ParsedVoucher *voucher = nullptr;
    ParsedEntry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1StringView("ALLLEDGERENTRIES.LIST"))
            voucher->entries.push_back(entry);
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1StringView("ENVELOPE")) {
            ++file.envelopes;
        } else if (name == QLatin1StringView("LEDGER")) {
            file.masterAfterVoucher |= !file.vouchers.empty();
            ledger = xml.attributes().value(QStringLiteral("NAME")).toString();
            file.ledgerParents[ledger];
        } else if (name == QLatin1StringView("PARENT") && !ledger.isEmpty()) {
            file.ledgerParents[ledger] = xml.readElementText();
        } else if (name == QLatin1StringView("GSTREGISTRATIONTYPE")) {
            file.registration[ledger] = xml.readElementText();
        } else if (name == QLatin1StringView("PARTYGSTIN")) {
            file.partyGstin[ledger] = xml.readElementText();
        } else if (name == QLatin1StringView("UNIT")) {
            file.masterAfterVoucher |= !file.vouchers.empty();
            file.units.insert(xml.attributes().value(QStringLiteral("NAME")).toString());
        } else if (name == QLatin1StringView("STOCKITEM")) {
            file.masterAfterVoucher |= !file.vouchers.empty();
            ledger.clear();
            item = xml.attributes().value(QStringLiteral("NAME")).toString();
        } else if (name == QLatin1StringView("BASEUNITS")) {
            file.itemUnits[item] = xml.readElementText();
        } else if (name == QLatin1StringView("HSNCODE")) {
            file.itemHsn[item] = xml.readElementText();
        } else if (name == QLatin1StringView("VOUCHER")) {
            ledger.clear();
            voucher = &file.vouchers.emplace_back();
            voucher->type = xml.attributes().value(QStringLiteral("VCHTYPE")).toString();
        } else if (name == QLatin1StringView("VOUCHERNUMBER")) {
            voucher->number = xml.readElementText();
        } else if (name == QLatin1StringView("PERSISTEDVIEW")) {
            voucher->view = xml.readElementText();
        } else if (name == QLatin1StringView("ALLLEDGERENTRIES.LIST")) {
            entry = {};
        } else if (name == QLatin1StringView("LEDGERNAME")) {
            entry.ledger = xml.readElementText();
        } else if (name == QLatin1StringView("ISDEEMEDPOSITIVE")) {
            entry.deemedPositive = xml.readElementText() == QLatin1StringView("Yes");
        } else if (name == QLatin1StringView("AMOUNT")) {
            entry.amountPaise = paiseOf(xml.readElementText());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return file;
}

const ParsedVoucher &voucherNumbered(const ParsedFile &file, const char *number)
{
    for (const ParsedVoucher &v : file.vouchers) {
        if (v.number == QLatin1StringView(number))
            return v;
    }
    throw std::logic_error(number);
}

std::vector<std::pair<QString, std::int64_t>> entriesOf(const ParsedVoucher &v)
{
    std::vector<std::pair<QString, std::int64_t>> out;
    for (const ParsedEntry &e : v.entries)
        out.emplace_back(e.ledger, e.amountPaise);
    return out;
}

ParsedFile exportJune(GstShop &shop)
{
    const std::vector<ReportDefinition> gst = gstReportDefinitions();
    const ReportDefinition &summary = findReport(gst, "summary");
    const ReportTable table = runReport(shop.t, summary, june2025());
    const std::optional<ReportFile> file =
        await(summary.extraExports.at(0).action(shop.t.db(), table, june2025()));
    EXPECT_TRUE(file.has_value());
    EXPECT_EQ(file->fileName, QStringLiteral("Tarsin_Tally_20250601_to_20250701.xml"));
    return parse(file->bytes);
}

TEST(TallyXml, EveryVoucherBalancesAndNamesOnlyLedgersWithMasters)
{
    GstShop shop;
    shop.t.run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE parties SET name = 'Ravi & Sons' WHERE name = 'Ravi'"));
    });
    const ParsedFile file = exportJune(shop);
    EXPECT_EQ(file.envelopes, 1);
    EXPECT_FALSE(file.masterAfterVoucher);
    // Eight sales and credit notes (not the deleted bill), one purchase, one expense.
    ASSERT_EQ(file.vouchers.size(), 10u);
    for (const ParsedVoucher &v : file.vouchers) {
        std::int64_t sum = 0;
        for (const ParsedEntry &e : v.entries) {
            sum += e.amountPaise;
            EXPECT_EQ(e.deemedPositive, e.amountPaise < 0) << v.number.toStdString();
            EXPECT_TRUE(file.ledgerParents.count(e.ledger))
                << "no master for " << e.ledger.toStdString();
        }
        EXPECT_EQ(sum, 0) << v.number.toStdString();
        EXPECT_EQ(v.view, QStringLiteral("Accounting Voucher View"));
    }
    for (const auto &[item, unit] : file.itemUnits)
        EXPECT_TRUE(file.units.count(unit)) << item.toStdString();
    static const std::set<QString> predefined{
        "Sundry Debtors", "Sundry Creditors",  "Sales Accounts", "Purchase Accounts",
        "Duties & Taxes", "Indirect Expenses", "Cash-in-Hand",   "Bank Accounts"};
    for (const auto &[ledger, parent] : file.ledgerParents)
        EXPECT_TRUE(predefined.count(parent))
            << ledger.toStdString() << " under " << parent.toStdString();
}

TEST(TallyXml, FiguresFollowTheBillsOfTheMonth)
{
    GstShop shop;
    const ParsedFile file = exportJune(shop);
    using Entries = std::vector<std::pair<QString, std::int64_t>>;
    // Debits negative, credits positive; the round-off is the bill's own.
    EXPECT_EQ(entriesOf(voucherNumbered(file, "INV2025-26/0007")),
              (Entries{{"Asha Traders", -118200},
                       {"Sales A/c", 100200},
                       {"Output CGST @9%", 9018},
                       {"Output SGST @9%", 9018},
                       {"Round Off", -36}}));
    // Several rates on one bill give one tax entry per rate; only heads that carry tax.
    EXPECT_EQ(entriesOf(voucherNumbered(file, "INV2025-26/0002")),
              (Entries{{"Delhi Mart", -221800},
                       {"Sales A/c", 210000},
                       {"Output IGST @5%", 10000},
                       {"Output IGST @18%", 1800}}));
    // No party: the cash ledger, never a party guessed from the number.
    EXPECT_EQ(voucherNumbered(file, "INV2025-26/0003").entries.front().ledger,
              QStringLiteral("Cash"));
    EXPECT_EQ(entriesOf(voucherNumbered(file, "CN2025-26/0001")),
              (Entries{{"Asha Traders", 11800},
                       {"Sales A/c", -10000},
                       {"Output CGST @9%", -900},
                       {"Output SGST @9%", -900}}));
    const ParsedVoucher &purchase = voucherNumbered(file, "PB-1");
    EXPECT_EQ(purchase.type, QStringLiteral("Purchase"));
    EXPECT_EQ(entriesOf(purchase), (Entries{{"Zed Supplies", 236000},
                                            {"Purchase A/c", -200000},
                                            {"Input CGST @9%", -18000},
                                            {"Input SGST @9%", -18000}}));
    const ParsedVoucher &rent = file.vouchers.back();
    EXPECT_EQ(rent.type, QStringLiteral("Payment"));
    EXPECT_EQ(entriesOf(rent), (Entries{{"Rent", -100000},
                                        {"Input CGST @9%", -9000},
                                        {"Input SGST @9%", -9000},
                                        {"Bank", 118000}}));
    EXPECT_EQ(file.ledgerParents.at(QStringLiteral("Round Off")),
              QStringLiteral("Indirect Expenses"));
    EXPECT_EQ(file.registration.at(QStringLiteral("Ravi")), QStringLiteral("Unregistered"));
    EXPECT_EQ(file.registration.at(QStringLiteral("Asha Traders")), QStringLiteral("Regular"));
    EXPECT_EQ(file.partyGstin.at(QStringLiteral("Asha Traders")),
              QStringLiteral("29AAAPA1234B1Z6"));
    EXPECT_EQ(file.itemUnits.at(QStringLiteral("Repair")), QStringLiteral("pcs"));
    EXPECT_EQ(file.itemHsn.at(QStringLiteral("Rice")), QStringLiteral("1006"));
}

TEST(TallyXml, NamesDatesAndEscaping)
{
    EXPECT_EQ(tallyTaxLedgerName(true, QStringLiteral("CGST"), 1400),
              QStringLiteral("Output CGST @14%"));
    EXPECT_EQ(tallyTaxLedgerName(false, QStringLiteral("SGST"), 250),
              QStringLiteral("Input SGST @2.50%"));
    EXPECT_EQ(formatTallyDate(day(2026, 12, 1)), QStringLiteral("20261201"));
    EXPECT_EQ(formatTallyDate(day(2026, 12, 1) - 1), QStringLiteral("20261130"));
    EXPECT_EQ(tallyEscape(QStringLiteral("A & B <\"'>")),
              QStringLiteral("A &amp; B &lt;&quot;&apos;&gt;"));
    for (const char *method : {"bank", "cheque", "card", "upi"})
        EXPECT_EQ(tallyPaymentLedger(QString::fromUtf8(method)), QStringLiteral("Bank"));
    EXPECT_EQ(tallyPaymentLedger(QStringLiteral("cash")), QStringLiteral("Cash"));
    EXPECT_EQ(tallyPaymentLedger(QStringLiteral("barter")), QStringLiteral("Cash"));
    // Without a Summary table there is no period to export.
    TestDatabase t;
    EXPECT_FALSE(await(exportTallyXml(t.db(), ReportTable{}, june2025())).has_value());
}

} // namespace
} // namespace tarsin
