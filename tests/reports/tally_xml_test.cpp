/*
 * Exports a month of a sample shop as Tally XML, reads the XML back into plain structs and checks
 * the figures, ledger names and masters in it. Most tests build a GstShop, add awkward rows
 * through its connection, call exportJune, which goes through the report's own export action, and
 * look vouchers up by number. The rest call the writer or its naming helpers directly. Amounts are
 * compared in paise with debits negative, and party names are read from a voucher's first entry,
 * so the order of entries matters to these tests.
 */
#include "reports/gst_reports.h"
#include "reports/tally_xml.h"

#include <QBuffer>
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

// One ledger line of a voucher. The sign and the deemed positive flag are kept apart as read, so a
// test can check that they agree.
struct ParsedEntry
{
    QString ledger;
    bool deemedPositive = false;
    std::int64_t amountPaise = 0;
};

// Entries keep the order of the file, which the tests compare along with the amounts.
struct ParsedVoucher
{
    QString type;
    QString number;
    QString view;
    std::vector<ParsedEntry> entries;
};

// What the tests need from the file: masters as maps keyed by name, vouchers in file order. A map
// holds one entry per exact name, so two masters spelled the same would merge here, while names
// that differ only in case stay apart and can be caught.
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
    // Set when a ledger, unit or stock item turns up after the first voucher. Masters must come
    // first so that a voucher never names something not yet defined.
    bool masterAfterVoucher = false;
};

// Rounds instead of truncating, because a decimal amount may have no exact double: 0.29 times 100
// comes out just under 29 and would be cut to 28.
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
    // Points at the newest element of file.vouchers. Growing the vector can move its elements, so
    // the pointer is set again at each VOUCHER and not kept beyond that.
    ParsedVoucher *voucher = nullptr;
    ParsedEntry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        // The entry is stored at its closing tag, when its name, flag and amount have all been
        // read. readElementText consumes the closing tags of those inner fields, so they do not
        // reach this check.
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
            // Naming the key creates it with an empty parent, so a ledger that lacks a PARENT
            // still appears and fails the check of parents.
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
            // Forgetting the ledger makes the PARENT branch skip elements that belong to a stock
            // item; otherwise the last ledger would take over the item's parent.
            ledger.clear();
            item = xml.attributes().value(QStringLiteral("NAME")).toString();
        } else if (name == QLatin1StringView("BASEUNITS")) {
            file.itemUnits[item] = xml.readElementText();
        } else if (name == QLatin1StringView("HSNCODE")) {
            file.itemHsn[item] = xml.readElementText();
        } else if (name == QLatin1StringView("VOUCHER")) {
            // Cleared for the same reason as at a stock item: what follows inside a voucher no
            // longer describes a ledger master.
            ledger.clear();
            voucher = &file.vouchers.emplace_back();
            voucher->type = xml.attributes().value(QStringLiteral("VCHTYPE")).toString();
        } else if (name == QLatin1StringView("VOUCHERNUMBER")) {
            voucher->number = xml.readElementText();
        } else if (name == QLatin1StringView("PERSISTEDVIEW")) {
            voucher->view = xml.readElementText();
        } else if (name == QLatin1StringView("ALLLEDGERENTRIES.LIST")) {
            // A fresh entry keeps a field that is absent here from carrying over the value of the
            // previous entry.
            entry = {};
        } else if (name == QLatin1StringView("LEDGERNAME")) {
            entry.ledger = xml.readElementText();
        } else if (name == QLatin1StringView("ISDEEMEDPOSITIVE")) {
            entry.deemedPositive = xml.readElementText() == QLatin1StringView("Yes");
        } else if (name == QLatin1StringView("AMOUNT")) {
            entry.amountPaise = paiseOf(xml.readElementText());
        }
    }
    // The reader also reports its end after an error, so the loop stops on malformed XML and only
    // this check tells the two apart.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return file;
}

// Returns the first match as a reference into file, so the parsed file must stay alive while it is
// used. A missing number throws and fails the test at once, with the number as message.
const ParsedVoucher &voucherNumbered(const ParsedFile &file, const char *number)
{
    for (const ParsedVoucher &v : file.vouchers) {
        if (v.number == QLatin1StringView(number))
            return v;
    }
    throw std::logic_error(number);
}

// Reduces a voucher to ledger and amount pairs, which compare with a literal list in one step. The
// deemed positive flag is left out and is checked on its own in the balance test.
std::vector<std::pair<QString, std::int64_t>> entriesOf(const ParsedVoucher &v)
{
    std::vector<std::pair<QString, std::int64_t>> out;
    for (const ParsedEntry &e : v.entries)
        out.emplace_back(e.ledger, e.amountPaise);
    return out;
}

// Takes the path of a user's export: find the summary report, build its table for June, run its
// first extra export, then let the returned file stream into a buffer. The result is parsed, so
// each test that calls this also checks that the XML is well formed.
ParsedFile exportJune(GstShop &shop)
{
    const std::vector<ReportDefinition> gst = gstReportDefinitions();
    const ReportDefinition &summary = findReport(gst, "summary");
    const ReportTable table = runReport(shop.t, summary, june2025());
    const std::optional<ReportFile> file =
        await(summary.extraExports.at(0).action(shop.t.db(), table, june2025()));
    EXPECT_TRUE(file.has_value());
    // The name shows the range as stored, so its second date is the exclusive end, 1 July, and not
    // 30 June.
    EXPECT_EQ(file->fileName, QStringLiteral("Tarsin_Tally_20250601_to_20250701.xml"));
    // The file is written as it is read, never held whole.
    EXPECT_TRUE(file->bytes.isEmpty());
    // The stream step needs a connection, since it reads the rows while it writes, so it runs
    // inside the database's own run call.
    return parse(shop.t.run([&file](Connection &c) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        file->stream(c, out);
        return bytes;
    }));
}

TEST(TallyXml, EveryVoucherBalancesAndNamesOnlyLedgersWithMasters)
{
    GstShop shop;
    // The ampersand must be escaped in the file; written raw, it would make the XML malformed and
    // the parse would fail.
    shop.t.run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE parties SET name = 'Ravi & Sons' WHERE name = 'Ravi'"));
    });
    const ParsedFile file = exportJune(shop);
    EXPECT_EQ(file.envelopes, 1);
    EXPECT_FALSE(file.masterAfterVoucher);
    // Eight sales and credit notes (not the deleted bill), one purchase, one expense.
    ASSERT_EQ(file.vouchers.size(), 10u);
    for (const ParsedVoucher &v : file.vouchers) {
        // Debits are negative and credits positive, so a balanced voucher adds up to exactly zero
        // paise, with the round-off as an entry of its own.
        std::int64_t sum = 0;
        for (const ParsedEntry &e : v.entries) {
            sum += e.amountPaise;
            // In this format a debit carries a negative amount together with Yes, and a credit a
            // positive amount with No.
            EXPECT_EQ(e.deemedPositive, e.amountPaise < 0) << v.number.toStdString();
            EXPECT_TRUE(file.ledgerParents.count(e.ledger))
                << "no master for " << e.ledger.toStdString();
        }
        EXPECT_EQ(sum, 0) << v.number.toStdString();
        EXPECT_EQ(v.view, QStringLiteral("Accounting Voucher View"));
    }
    // A stock item may use only a unit that the file also defines as a master.
    for (const auto &[item, unit] : file.itemUnits)
        EXPECT_TRUE(file.units.count(unit)) << item.toStdString();
    // Groups that Tally already has in a new company. The file can place ledgers under them
    // without defining them, so any other parent would point at nothing.
    static const std::set<QString> predefined{
        "Sundry Debtors", "Sundry Creditors",  "Sales Accounts", "Purchase Accounts",
        "Duties & Taxes", "Indirect Expenses", "Cash-in-Hand",   "Bank Accounts"};
    for (const auto &[ledger, parent] : file.ledgerParents)
        EXPECT_TRUE(predefined.count(parent))
            << ledger.toStdString() << " under " << parent.toStdString();
}

// Each list can be added up by hand. For INV2025-26/0007 the sales of 100200 and two taxes of 9018
// make 118236; the bill is for 118200, so the round-off is -36 and the party's debit of -118200
// brings the sum to zero.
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
    // A credit note is a sale with the signs turned: the party is credited with 11800, while sales
    // of 10000 and two taxes of 900 are taken back.
    EXPECT_EQ(entriesOf(voucherNumbered(file, "CN2025-26/0001")),
              (Entries{{"Asha Traders", 11800},
                       {"Sales A/c", -10000},
                       {"Output CGST @9%", -900},
                       {"Output SGST @9%", -900}}));
    // A purchase credits the supplier and debits the cost and the input tax: 200000 + 18000 +
    // 18000 = 236000.
    const ParsedVoucher &purchase = voucherNumbered(file, "PB-1");
    EXPECT_EQ(purchase.type, QStringLiteral("Purchase"));
    EXPECT_EQ(entriesOf(purchase), (Entries{{"Zed Supplies", 236000},
                                            {"Purchase A/c", -200000},
                                            {"Input CGST @9%", -18000},
                                            {"Input SGST @9%", -18000}}));
    // The expense is expected after the sales and purchases, so it is the last voucher. Its first
    // entry is the category rather than a party, and the payment ledger that closes it takes the
    // full 118000.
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
    EXPECT_EQ(file.itemUnits.at(QStringLiteral("Repair")), QStringLiteral("PCS"));
    EXPECT_EQ(file.itemHsn.at(QStringLiteral("Rice")), QStringLiteral("1006"));
}

// Ledger names are shared by parties, expense categories and the program's own ledgers, so a clash
// between any two of these must end in two names. Otherwise their balances would run together in
// Tally.
TEST(TallyXml, EveryPartyAndCategoryHasALedgerOfItsOwn)
{
    GstShop shop;
    shop.t.run([&shop](Connection &c) {
        const QString soapHsn = QStringLiteral("3401");
        // Adds one bill with a single line: 10000 taxable at 1800 basis points, which is 900 for
        // each of the two heads and 11800 in total. Only the number, party and type matter to this
        // test.
        const auto sale = [&](const char *number, std::int64_t party, const char *type) {
            const std::int64_t id = GstShop::bill(c, type, number, 20, party, 11800, "29");
            addGstLine(c, id,
                       {shop.soap, soapHsn, QStringLiteral("pcs"), 1000, 1800, 10000, 900, 900});
        };
        // A vendor of the customer's name, a customer called "Cash" and one called like an
        // expense category, a second "Asha Traders" without a GSTIN, a name with a control
        // character.
        sale("PB-2",
             addGstParty(c, QStringLiteral("Asha Traders"), QStringLiteral("29ZZZPZ9999Z1Z1"),
                         QStringLiteral("vendor")),
             "purchase");
        sale("INV2025-26/0101", addGstParty(c, QStringLiteral("cash"), QString()), "sales");
        sale("INV2025-26/0102", addGstParty(c, QStringLiteral("Rent"), QString()), "sales");
        sale("INV2025-26/0103", addGstParty(c, QStringLiteral("Asha Traders"), QString()), "sales");
        sale("INV2025-26/0104", addGstParty(c, QStringLiteral("Mo\x01han\x1f"), QString()),
             "sales");
    });
    const ParsedFile file = exportJune(shop);
    // The party side is the first entry of a sale or purchase voucher, so its ledger is the name
    // the party was given.
    const auto partyOf = [&file](const char *number) {
        return voucherNumbered(file, number).entries.front().ledger;
    };
    // The customer that was there first keeps the plain name. The vendor of the same name has a
    // GSTIN to tell it apart, while the later customer without one gets a running number, as
    // checked below.
    EXPECT_EQ(partyOf("INV2025-26/0001"), QStringLiteral("Asha Traders"));
    EXPECT_EQ(partyOf("PB-2"), QStringLiteral("Asha Traders (29ZZZPZ9999Z1Z1)"));
    EXPECT_EQ(file.ledgerParents.at(QStringLiteral("Asha Traders (29ZZZPZ9999Z1Z1)")),
              QStringLiteral("Sundry Creditors"));
    // The name differs from the program's Cash ledger only in case, which is not enough to keep
    // them apart, so the customer gives way and the cash sale still lands in Cash.
    EXPECT_EQ(partyOf("INV2025-26/0101"), QStringLiteral("cash (2)"));
    EXPECT_EQ(partyOf("INV2025-26/0003"), QStringLiteral("Cash"));
    EXPECT_EQ(file.ledgerParents.at(QStringLiteral("Cash")), QStringLiteral("Cash-in-Hand"));
    EXPECT_EQ(partyOf("INV2025-26/0102"), QStringLiteral("Rent (2)"));
    // The expense category keeps the plain name and stays under Indirect Expenses; the customer
    // called Rent is the one that takes a number.
    EXPECT_EQ(file.vouchers.back().entries.front().ledger, QStringLiteral("Rent"));
    EXPECT_EQ(file.ledgerParents.at(QStringLiteral("Rent")), QStringLiteral("Indirect Expenses"));
    EXPECT_EQ(partyOf("INV2025-26/0103"), QStringLiteral("Asha Traders (2)"));
    // Both control characters are dropped, as XML 1.0 does not allow them even when escaped.
    EXPECT_EQ(partyOf("INV2025-26/0104"), QStringLiteral("Mohan"));
    // No two masters share a name, whatever the case.
    std::set<QString> folded;
    // insert returns false for a name already seen, so folding the case first reports names such
    // as Cash and cash as duplicates.
    for (const auto &[ledger, parent] : file.ledgerParents)
        EXPECT_TRUE(folded.insert(ledger.toCaseFolded()).second) << ledger.toStdString();
}

// Names that look like the program's own ledgers, and several of each, end in a file whose
// every master is unique and whose tax ledgers are the program's alone.
TEST(TallyXml, NamesLikeTheProgramsOwnLedgersGetNamesOfTheirOwn)
{
    GstShop shop;
    // The program's fixed ledgers plus names shaped like its tax ledgers. One has extra words
    // after the rate and one is in lower case, so an exact comparison with the real names would
    // miss both.
    const std::vector<QString> reserved{"Output CGST @9%",
                                        "Output SGST @9%",
                                        "Output IGST @18%",
                                        "Output Cess @12%",
                                        "Input CGST @9%",
                                        "Input IGST @18% on freight",
                                        "input sgst @9%",
                                        "Input Cess @12%",
                                        "Cash",
                                        "Bank",
                                        "Round Off",
                                        "Sales A/c",
                                        "Purchase A/c",
                                        "Uncategorised"};
    shop.t.run([&](Connection &c) {
        // Raised before use, so the first bill is 201. Each name takes three numbers: the first
        // name gives 201 to a customer, 202 to a vendor and 203 to a second customer, and the
        // checks at the end rely on this.
        int serial = 200;
        for (const QString &name : reserved) {
            // Twice each, customer and vendor, and as an expense category.
            for (const char *type : {"customer", "vendor", "customer"}) {
                const std::int64_t party = addGstParty(c, name, QString(), QString::fromUtf8(type));
                const bool sale = QLatin1StringView(type) == QLatin1StringView("customer");
                // The bytes behind constData belong to a temporary that lives until this call
                // returns, so the number is built inside the call and not kept in a pointer
                // beforehand.
                const std::int64_t id = GstShop::bill(
                    c, sale ? "sales" : "purchase",
                    QStringLiteral("INV2025-26/%1").arg(++serial).toUtf8().constData(), 20, party,
                    11800, "29");
                addGstLine(c, id,
                           {shop.soap, QStringLiteral("3401"), QStringLiteral("pcs"), 1000, 1800,
                            10000, 900, 900});
            }
            const std::int64_t category = addExpenseCategory(c, name);
            // No input tax is claimed on these expenses, so they bring in a category ledger and a
            // payment but no tax ledger.
            addExpense(c, [&](ExpenseSpec &e) {
                e.categoryId = category;
                e.date = day(2025, 6, 21);
                e.amount = 5000;
            });
        }
    });
    const ParsedFile file = exportJune(shop);
    std::set<QString> folded;
    for (const auto &[ledger, parent] : file.ledgerParents) {
        EXPECT_TRUE(folded.insert(ledger.toCaseFolded()).second) << ledger.toStdString();
        // Only the program's tax ledgers sit under Duties & Taxes, and only they look like one.
        const bool looksLikeTax =
            ledger.startsWith(QStringLiteral("Output "), Qt::CaseInsensitive) ||
            ledger.startsWith(QStringLiteral("Input "), Qt::CaseInsensitive);
        // The comparison works both ways: a party or category that begins like a tax ledger fails,
        // and so does a ledger under Duties & Taxes with any other name.
        EXPECT_EQ(looksLikeTax, parent == QLatin1StringView("Duties & Taxes"))
            << ledger.toStdString() << " under " << parent.toStdString();
    }
    // A reserved name gets the party's role in front, so customer and supplier already differ;
    // only the second customer, bill 203, needs a number as well.
    EXPECT_EQ(voucherNumbered(file, "INV2025-26/201").entries.front().ledger,
              QStringLiteral("Customer - Output CGST @9%"));
    EXPECT_EQ(voucherNumbered(file, "INV2025-26/202").entries.front().ledger,
              QStringLiteral("Supplier - Output CGST @9%"));
    EXPECT_EQ(voucherNumbered(file, "INV2025-26/203").entries.front().ledger,
              QStringLiteral("Customer - Output CGST @9% (2)"));
    // The expense categories, then their duplicates among the parties, each apart.
    EXPECT_EQ(file.ledgerParents.at(QStringLiteral("Expense - Input IGST @18% on freight")),
              QStringLiteral("Indirect Expenses"));
    // Parties and a category called Cash exist by now, and the plain name must still be the
    // program's own ledger in its own group.
    EXPECT_EQ(file.ledgerParents.at(QStringLiteral("Cash")), QStringLiteral("Cash-in-Hand"));
}

// Every voucher has a number no other has; stock items are unique as Tally compares them and
// carry only an HSN the portal takes; unit words go by their portal codes.
TEST(TallyXml, NumbersStockNamesHsnAndUnits)
{
    GstShop shop;
    shop.t.run([](Connection &c) {
        // Despite its name, rent holds the id of the Tea category.
        const std::int64_t rent = addExpenseCategory(c, QStringLiteral("Tea"));
        // Two expenses on the same day, both without a bill number, which forces the export to
        // make up numbers from the date and keep them apart.
        for (int i = 0; i < 2; ++i) {
            addExpense(c, [&](ExpenseSpec &e) {
                e.categoryId = rent;
                e.date = day(2025, 6, 9);
                e.amount = 2000;
            });
        }
        // Differs from the shop's Rice only in case and outer spaces, so the two clash. Its
        // two-digit HSN is to be left out of the file, and its unit word is to become a code.
        addItem(c, QStringLiteral(" rice "), [](ItemSpec &s) {
            s.unit = QStringLiteral("Carat");
            s.hsn = QStringLiteral("10");
        });
        // One unit word with a portal code and, on the next item, one without, which must pass
        // through as typed.
        addItem(c, QStringLiteral("Boxes"), [](ItemSpec &s) { s.unit = QStringLiteral("ctn"); });
        addItem(c, QStringLiteral("Thing"), [](ItemSpec &s) { s.unit = QStringLiteral("tola"); });
    });
    const ParsedFile file = exportJune(shop);
    std::set<QString> numbers;
    for (const ParsedVoucher &v : file.vouchers)
        EXPECT_TRUE(numbers.insert(v.number).second) << v.number.toStdString();
    // With the shop's own expense, three fall on 9 June. The first takes the bare date and the
    // others count on from 2.
    EXPECT_EQ(numbers.count(QStringLiteral("EXP20250609")), 1u);
    EXPECT_EQ(numbers.count(QStringLiteral("EXP20250609-2")), 1u);
    EXPECT_EQ(numbers.count(QStringLiteral("EXP20250609-3")), 1u);
    std::set<QString> items;
    // Trimming and folding mirror how the names are compared, so two items that Tally would treat
    // as one are caught here although the map holds them as two keys.
    for (const auto &[item, unit] : file.itemUnits)
        EXPECT_TRUE(items.insert(item.trimmed().toCaseFolded()).second) << item.toStdString();
    // " rice " comes first by name and keeps the name; the fixture's Rice takes a number.
    EXPECT_EQ(file.itemUnits.at(QStringLiteral("rice")), QStringLiteral("CTS"));
    // The item is exported without its HSN of 10, while the other Rice keeps its four-digit 1006.
    EXPECT_EQ(file.itemHsn.count(QStringLiteral("rice")), 0u);
    EXPECT_EQ(file.itemUnits.at(QStringLiteral("Rice (2)")), QStringLiteral("KGS"));
    EXPECT_EQ(file.itemHsn.at(QStringLiteral("Rice (2)")), QStringLiteral("1006"));
    EXPECT_EQ(file.itemUnits.at(QStringLiteral("Boxes")), QStringLiteral("CTN"));
    EXPECT_EQ(file.itemUnits.at(QStringLiteral("Thing")), QStringLiteral("tola"));
    for (const char *unit : {"CTS", "CTN", "KGS", "PCS", "tola"})
        EXPECT_TRUE(file.units.count(QString::fromUtf8(unit))) << unit;
}

// Input tax without the supplier's or vendor's GSTIN is part of the cost; a claimed expense is
// split as a bill line is, IGST for a vendor of another state.
TEST(TallyXml, InputTaxIsClaimedOnlyWithAGstinAndSplitLikeABill)
{
    GstShop shop;
    shop.t.run([&shop](Connection &c) {
        // Added without a GSTIN, so the tax of 1800 on the bill below cannot be claimed and must
        // end up in the purchase cost.
        const std::int64_t local =
            addGstParty(c, QStringLiteral("Local Mandi"), QString(), QStringLiteral("vendor"));
        const std::int64_t id = GstShop::bill(c, "purchase", "LM-1", 15, local, 11800, "29");
        addGstLine(c, id,
                   {shop.soap, QStringLiteral("3401"), QStringLiteral("pcs"), 1000, 1800, 10000,
                    900, 900});
        const std::int64_t tea = addExpenseCategory(c, QStringLiteral("Tea"));
        // Rs 100 at 18 %: intra, inter, and claimed without a vendor GSTIN.
        for (const char *gstin : {"29DDDPD3456E1Z4", "07BBBPB5678C1Z2", ""}) {
            const std::int64_t expense = addExpense(c, [&](ExpenseSpec &e) {
                e.categoryId = tea;
                e.date = day(2025, 6, 22);
                e.amount = 10000;
                e.itcClaimed = true;
                // The stored figure is one paisa below the 1526 that the heads come to, so the
                // checks below also show that the export works out the heads from amount and rate
                // instead of copying this.
                e.gst = 1525;
            });
            // ExpenseSpec has no field for the rate or the vendor's GSTIN, so both are written to
            // the row after it is added.
            c.execute(QStringLiteral("UPDATE expenses SET gst_rate_bps = 1800, vendor_gstin = "
                                     "NULLIF(?, '') WHERE id = ?"),
                      {QString::fromUtf8(gstin), expense});
        }
    });
    const ParsedFile file = exportJune(shop);
    using Entries = std::vector<std::pair<QString, std::int64_t>>;
    EXPECT_EQ(entriesOf(voucherNumbered(file, "LM-1")),
              (Entries{{"Local Mandi", 11800}, {"Purchase A/c", -11800}}));
    // The heads worked out by plain SQL: the amount divided back, each head rounded alone.
    const auto heads = shop.t.run([](Connection &c) {
        // Integer division after adding half the divisor rounds to the nearest paisa. The taxable
        // value d is 100005900 / 11800 = 8475. Half the tax is 762.75 and gives 763; the whole is
        // 1525.5 and gives 1526.
        const SqlRow r = *c.queryOne(QStringLiteral(
            "SELECT (d * 1800 + 10000) / 20000 AS half, (d * 1800 + 5000) / 10000 AS whole "
            "FROM (SELECT (10000 * 10000 + 5900) / 11800 AS d)"));
        return std::pair{*r.optInt("half"), *r.optInt("whole")};
    });
    EXPECT_EQ(heads, (std::pair<std::int64_t, std::int64_t>{763, 1526}));
    // The cost is what the rounded heads leave: 10000 - 2 * 763 = 8474, so the voucher balances
    // whatever the rounding did.
    EXPECT_EQ(entriesOf(voucherNumbered(file, "EXP20250622")),
              (Entries{{"Tea", -(10000 - 2 * heads.first)},
                       {"Input CGST @9%", -heads.first},
                       {"Input SGST @9%", -heads.first},
                       {"Cash", 10000}}));
    // One head for a vendor of another state, rounded once: 10000 - 1526 leaves 8474 for Tea.
    EXPECT_EQ(entriesOf(voucherNumbered(file, "EXP20250622-2")),
              (Entries{{"Tea", -(10000 - heads.second)},
                       {"Input IGST @18%", -heads.second},
                       {"Cash", 10000}}));
    // Although the expense is marked as claimed, no tax is split off and the full 10000 is cost.
    EXPECT_EQ(entriesOf(voucherNumbered(file, "EXP20250622-3")),
              (Entries{{"Tea", -10000}, {"Cash", 10000}}));
    // GSTR-3B's table 4 claims the same.
    const Gstr3bTotals totals = shop.t.run([](Connection &c) {
        return readGstr3bTotals(c, june2025().range.fromMillis, june2025().range.toMillis);
    });
    // The shop's own rent brings 9000 and the local expense 763; the expense without a GSTIN adds
    // nothing.
    EXPECT_EQ(totals.expenseCredit.cgstPaise, 9000 + heads.first);
    EXPECT_EQ(totals.expenseCredit.igstPaise, heads.second);
    // Only the shop's purchase counts. The 900 on LM-1 is missing here just as it is in the
    // voucher.
    EXPECT_EQ(totals.purchaseCredit.cgstPaise, 18000);
}

// A long period's vouchers wait in a scratch file rather than memory; the file is the same.
TEST(TallyXml, VouchersHeldInAScratchFileGiveTheSameFile)
{
    GstShop shop;
    const ReportFilters june = june2025();
    // Writes the month with the given limit on what is held in memory, or with the writer's
    // default when there is none. Each call reads the same unchanged rows, so the outputs can be
    // compared byte for byte.
    const auto write = [&](std::optional<std::size_t> inMemory) {
        return shop.t.run([&](Connection &c) {
            QByteArray bytes;
            QBuffer out(&bytes);
            out.open(QIODevice::WriteOnly);
            if (inMemory)
                writeTallyXml(c, june.range.fromMillis, june.range.toMillis, out, *inMemory);
            else
                writeTallyXml(c, june.range.fromMillis, june.range.toMillis, out);
            return bytes;
        });
    };
    const QByteArray held = write(std::nullopt);
    // Makes sure there is real content to compare, since empty outputs would be equal too.
    ASSERT_GT(held.size(), 1000);
    EXPECT_EQ(parse(held).vouchers.size(), 10u);
    // Limits of 0 and 700 are both below the size of the file. The bytes must match the default
    // run exactly, including the order of the vouchers.
    for (const std::size_t inMemory : {std::size_t(0), std::size_t(700)})
        EXPECT_EQ(write(inMemory), held) << inMemory;
}

TEST(TallyXml, NamesDatesAndEscaping)
{
    // The last argument asks for half the rate, as CGST and SGST each carry half: 25 basis points
    // are 0.25%, so each head is 0.125% and needs a third decimal.
    EXPECT_EQ(tallyTaxLedgerName(true, QStringLiteral("CGST"), 25, true),
              QStringLiteral("Output CGST @0.125%"));
    EXPECT_EQ(tallyTaxLedgerName(true, QStringLiteral("IGST"), 25),
              QStringLiteral("Output IGST @0.25%"));
    // Half of 300 basis points is 1.5%, written with two decimals; a whole percentage, as in the
    // next check, has none.
    EXPECT_EQ(tallyTaxLedgerName(false, QStringLiteral("CGST"), 300, true),
              QStringLiteral("Input CGST @1.50%"));
    EXPECT_EQ(tallyTaxLedgerName(false, QStringLiteral("SGST"), 1800, true),
              QStringLiteral("Input SGST @9%"));
    // The literal is split after \x08 because B is a hex digit and would be read as part of the
    // escape. Tab, newline and carriage return are kept, as XML allows them, and the other control
    // characters go.
    EXPECT_EQ(tallyEscape(QStringLiteral("A\x01\x08"
                                         "B\tC\nD\rE\x1f")),
              QStringLiteral("AB\tC\nD\rE"));
    // Without the last argument the rate is taken as it stands, so 1400 is 14% and not 7%.
    EXPECT_EQ(tallyTaxLedgerName(true, QStringLiteral("CGST"), 1400),
              QStringLiteral("Output CGST @14%"));
    EXPECT_EQ(tallyTaxLedgerName(false, QStringLiteral("SGST"), 250),
              QStringLiteral("Input SGST @2.50%"));
    EXPECT_EQ(formatTallyDate(day(2026, 12, 1)), QStringLiteral("20261201"));
    // One millisecond before midnight IST still belongs to 30 November, so the date must be worked
    // out in IST and not in UTC.
    EXPECT_EQ(formatTallyDate(day(2026, 12, 1) - 1), QStringLiteral("20261130"));
    // All five characters with a predefined XML entity are replaced, which makes the result fit
    // for attributes as well as for element text.
    EXPECT_EQ(tallyEscape(QStringLiteral("A & B <\"'>")),
              QStringLiteral("A &amp; B &lt;&quot;&apos;&gt;"));
    for (const char *method : {"bank", "cheque", "card", "upi"})
        EXPECT_EQ(tallyPaymentLedger(QString::fromUtf8(method)), QStringLiteral("Bank"));
    EXPECT_EQ(tallyPaymentLedger(QStringLiteral("cash")), QStringLiteral("Cash"));
    // An unknown method falls back to Cash, so an expense voucher still has a ledger for its
    // payment side.
    EXPECT_EQ(tallyPaymentLedger(QStringLiteral("barter")), QStringLiteral("Cash"));
    // Without a Summary table there is no period to export.
    TestDatabase t;
    // An empty table makes the export return no file at all, even though the filters passed with
    // it do hold a period.
    EXPECT_FALSE(await(exportTallyXml(t.db(), ReportTable{}, june2025())).has_value());
}

} // namespace
} // namespace tarsin
