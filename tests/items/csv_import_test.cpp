/*
 * Follows an import from the file on disk to the stored rows: reading bytes, decoding them,
 * splitting records, matching headings, parsing cells, building the preview and writing the items.
 * Most stages are checked with tables of inputs and the exact result or message; tests that need
 * existing items or a commit use a TestDatabase. Problems with the whole file end up in errors and
 * leave no rows, while a problem in one row adds a message to that row and leaves it without a
 * value. Row numbers count records with the header as row 1, and the same numbers appear in
 * messages and in the preview.
 */
#include "database/tables/all_tables.h"
#include "items/item_categories_dao.h"
#include "items/item_repository.h"
#include "items/items_dao.h"
#include "shared/qt_printers.h"
#include "shared/user_facing_error.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "import/csv_import_format.h"
#include "import/import_file.h"
#include "import/import_preview.h"
#include "item_fixtures.h"

namespace tarsin {
namespace {

using namespace Qt::StringLiterals;

// A quotation mark opens a quoted cell only at the very start of the cell, so one after a space
// stays as text, and text after the closing mark is appended: "a"b gives ab. CR, LF and CRLF each
// end a record. A line end at the close of the text adds no record, but an empty line in between
// gives a record with one empty cell. A leading byte order mark is dropped.
TEST(SplitCsv, QuotesSeparatorsAndLineEnds)
{
    const struct Case
    {
        const char *text;
        std::vector<QStringList> records;
    } cases[] = {
        {"a,\"b,c\",d", {{u"a"_s, u"b,c"_s, u"d"_s}}},
        {"\"say \"\"hi\"\"\"", {{u"say \"hi\""_s}}},
        {" \"x\"", {{u" \"x\""_s}}},
        {"\"a\"b", {{u"ab"_s}}},
        {"a\rb\nc\r\nd\r\n", {{u"a"_s}, {u"b"_s}, {u"c"_s}, {u"d"_s}}},
        {"a,", {{u"a"_s, QString()}}},
        {"a\n\nb", {{u"a"_s}, {QString()}, {u"b"_s}}},
        {"\"x\ny\",z\nw", {{u"x\ny"_s, u"z"_s}, {u"w"_s}}},
        {"\xEF\xBB\xBFName", {{u"Name"_s}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitCsv(QString::fromUtf8(c.text)), c.records);
    }
    // The record is counted from 1: "Name" is record 1, and the mark that never closes is in
    // record 2.
    EXPECT_EQ(splitCsvRecords(u"Name\n\"open"_s).openQuoteRecord, 2);
}

TEST(CsvHeader, AliasesNormaliseAndTheFirstColumnWins)
{
    // Case, spaces and underscores must not matter when headings are matched. The later "Item" and
    // "HSN/SAC" leave columns 0 and 1 in place, so the map ends with two entries.
    const QStringList header{u"Product Name"_s, u"HSN_Code"_s, u"GST %"_s, u"Item"_s, u"HSN/SAC"_s};
    const CsvHeaderMap map = mapCsvHeader(header, itemCsvAliases());
    EXPECT_EQ(map.value(u"name"_s), 0);
    EXPECT_EQ(map.value(u"hsn"_s), 1);
    EXPECT_FALSE(map.contains(u"gst"_s));
    EXPECT_EQ(map.size(), 2);
    EXPECT_TRUE(hasGstColumn({u"Name"_s, u"GST%"_s}));
}

TEST(CsvValues, AmountsQuantitiesPercentsFlags)
{
    // The currency sign, the spaces and the Indian digit grouping are dropped: 120000.5 rupees are
    // 12000050 paise.
    EXPECT_EQ(parseAmountPaise(u"₹ 1,20,000.5"_s), 12000050);
    EXPECT_EQ(parseAmountPaise(u"-0"_s), 0);
    EXPECT_EQ(parseAmountPaise(u"1,00,000"_s), 10000000);
    // An empty cell means zero; it is not an error.
    EXPECT_EQ(parseAmountPaise(u""_s), 0);
    // Nothing is rounded or guessed: a third decimal, a missing digit on either side of the point,
    // a text prefix, a double sign, an exponent and a number beyond 64 bits all give no value.
    for (const char *bad : {"12.345", ".5", "5.", "Rs. 120", "--1", "1e5", "99999999999999999999"})
        EXPECT_EQ(parseAmountPaise(QString::fromUtf8(bad)), std::nullopt) << bad;
    EXPECT_EQ(parseQuantityMilliCsv(u"1.5"_s), 1500);
    // A unit written into the cell makes the quantity invalid; units have a column of their own.
    EXPECT_EQ(parseQuantityMilliCsv(u"10 kg"_s), std::nullopt);
    EXPECT_EQ(parsePercentBps(u" 18% "_s), 1800);
    // Percents are rounded to whole basis points, unlike amounts: 17.999 is 1799.9 basis points
    // and becomes 1800.
    EXPECT_EQ(parsePercentBps(u"17.999"_s), 1800);
    EXPECT_EQ(parsePercentBps(u"0.05"_s), 5);
    EXPECT_EQ(parsePercentBps(u"-5"_s), std::nullopt);
    EXPECT_EQ(parseYesNo(u" YES "_s), true);
    // A blank flag means no, while an unknown word gives no value, so that the row can be refused
    // instead of being read as no.
    EXPECT_EQ(parseYesNo(u""_s), false);
    EXPECT_EQ(parseYesNo(u"maybe"_s), std::nullopt);
}

// Parses one line under a fixed ten-column header and returns its result. The line must not be
// blank: a file without data rows is a file error, which the check in here would report.
ImportRowResult<ItemImportRow> itemRow(const QString &line)
{
    const QString text = u"Name,HSN,Unit,GST Rate,Sale Price,Purchase Price,Opening Stock,"
                         "Low Stock,Is Service,Category\n"_s +
                         line;
    const auto parsed = parseItemsCsv(text);
    EXPECT_FALSE(parsed.hasFileErrors()) << parsed.errors.join(u' ').toStdString();
    return parsed.rows.empty() ? ImportRowResult<ItemImportRow>{} : parsed.rows.front();
}

// The messages are compared as a list, so their order counts, and it is not the order of the
// columns: name, service flag and GST rate come before HSN and the prices. A row collects all its
// problems, not just the first. The two huge stock figures sit at the edge of a signed 64-bit
// integer: 9223372036854775.808 × 1000 is exactly 2^63, one more than fits, and
// 92233720368547758.08 reaches the same number when multiplied by 100.
TEST(ItemImportRows, ChecksInOrderWithTheirMessages)
{
    const struct Case
    {
        const char *line;
        QStringList messages;
    } cases[] = {
        {"Rice,,,,,,,,,", {}},
        {",,,,,,,,,", {}}, // blank: skipped, see below
        {",12ab,,abc,-10,,,,maybe,",
         {u"Name is required."_s, u"Is Service must be yes or no."_s,
          u"GST Rate \"abc\" is not a valid percent."_s, u"HSN \"12ab\" must be 4 to 8 digits."_s,
          u"Sale Price cannot be negative."_s}},
        {"Oil,,,18.5,,,,,,", {u"GST Rate \"18.5\" is not a GST slab (0, 5, 12, 18, 28)."_s}},
        {"Oil,,,-5,,,,,,", {u"GST Rate \"-5\" is not a valid percent."_s}},
        {"Gold,,,,99999999999999999999,,,,,",
         {u"Sale Price \"99999999999999999999\" is too large."_s}},
        {"Sand,,,,,,1.2345,,,", {u"Opening Stock \"1.2345\" is not a valid quantity."_s}},
        {"Sand,,,,,,92233720368547758.08,,,",
         {u"Opening Stock \"92233720368547758.08\" is too large."_s}},
        {"Sand,,,,,,9223372036854775.808,,,",
         {u"Opening Stock \"9223372036854775.808\" is too large."_s}},
        {"Bolt,,,,,,10 kg,-1,,",
         {u"Opening Stock \"10 kg\" is not a valid quantity."_s,
          u"Low Stock cannot be negative."_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The line of commas alone is a blank row, which would give a "No data rows" file error in
        // itemRow.
        if (QString::fromUtf8(c.line).remove(u',').isEmpty())
            continue;
        const auto row = itemRow(QString::fromUtf8(c.line));
        EXPECT_EQ(row.messages, c.messages);
        // A row has a value exactly when it has no messages; code that collects rows for the
        // import depends on this.
        EXPECT_EQ(row.value.has_value(), c.messages.isEmpty());
    }
    const auto rice = itemRow(u"Rice,,,,,,,,,"_s);
    ASSERT_TRUE(rice.value);
    // Blank cells take defaults: the unit becomes pcs, the rate 0, and the category stays absent
    // instead of becoming an empty name.
    EXPECT_EQ(rice.value->unit, u"pcs"_s);
    EXPECT_EQ(rice.value->taxRateBps, 0);
    EXPECT_FALSE(rice.value->isService);
    EXPECT_EQ(rice.value->categoryName, std::nullopt);
}

TEST(ImportFiles, BadFilesGetOneClearError)
{
    QString tenThousand = u"Name"_s;
    // One "Name" and ten thousand more headings make 10001 columns, far beyond the limit of 200.
    for (int i = 0; i < 10000; ++i)
        tenThousand += u",x"_s;
    // Each text is refused as a whole. A lone byte order mark counts as empty, and cells holding
    // only spaces count as blank. The binary sample is given its length of 6, because it contains
    // a zero byte that would otherwise end the string early.
    const struct Case
    {
        const char *what;
        QString text;
        const char *error;
    } cases[] = {
        {"empty", QString(), "The file is empty."},
        {"only a mark", u"\uFEFF"_s, "The file is empty."},
        {"no name", u"Price,Qty\n1,2"_s,
         "No \"Name\" column found. Download the template for the expected columns."},
        {"only a header", u"Name,Price\r\n"_s, "No data rows found below the header."},
        {"blank rows", u"Name\n , \n,,\n"_s, "No data rows found below the header."},
        {"binary", QString::fromLatin1("PK\x03\x04\x00\x01", 6),
         "This file isn't a CSV text file. Save it from your spreadsheet as CSV."},
        {"open quote", u"Name,Price\nRice,\"12\nOil,3"_s,
         "Row 2 opens a quotation mark that never closes. Check the quotes in that row."},
        {"wide row", tenThousand,
         "Row 1 has more than 200 columns. Check that the file is a CSV list."},
        {"huge", QString(kMaxImportBytes + 1, u'a'),
         "The file is too large to import (the limit is 20 MB)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto items = parseItemsCsv(c.text);
        // Exactly one message and no rows: a file error must not come with further complaints
        // about single rows.
        EXPECT_EQ(items.errors, QStringList{QString::fromUtf8(c.error)});
        EXPECT_TRUE(items.rows.empty());
    }
}

TEST(ImportFiles, RowNumbersCountRecords)
{
    // The quoted name spans two lines of text but is one record, number 2. The blank record 3 is
    // skipped and still counted, so "Third" is row 4.
    const auto parsed = parseItemsCsv(u"Name,Category\n\"Two\nlines\",A\n,\nThird,B"_s);
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(parsed.rows[0].rowNumber, 2);
    EXPECT_EQ(parsed.rows[0].value->name, u"Two lines"_s); // the name rule
    EXPECT_EQ(parsed.rows[1].rowNumber, 4);
}

TEST(PartyImportRows, TypesGstinsAndStates)
{
    const QString header = u"Name,Type,GSTIN,State,Balance,Balance Type\n"_s;
    // The first row shows the clean-up: "Vendor" and the GSTIN are brought to their standard case,
    // the state code 33 is taken from the first two digits of the GSTIN, and a balance of 100
    // without a type becomes 10000 paise receivable.
    const auto parsed = parsePartiesCsv(header + u"Acme,Vendor,33abcde1234f1z7,,100,\n"
                                                 "Bad,supplier,33ABCDE1234F1Z8,,,\n"
                                                 "Delhi Co,,,Delhi,,owed\n"
                                                 "Given,,,07,-1,\n"_s);
    ASSERT_EQ(parsed.rows.size(), 4u);
    const auto &acme = parsed.rows[0];
    ASSERT_TRUE(acme.value);
    EXPECT_EQ(acme.value->type, u"vendor"_s);
    EXPECT_EQ(acme.value->gstin, u"33ABCDE1234F1Z7"_s);
    EXPECT_EQ(acme.value->stateCode, u"33"_s);
    EXPECT_EQ(acme.value->balanceType, u"receivable"_s);
    EXPECT_EQ(acme.value->openingBalancePaise, 10000);
    // This GSTIN differs from Acme's only in its last character, the check digit, so the shape
    // alone is not enough to pass.
    EXPECT_EQ(parsed.rows[1].messages,
              (QStringList{u"Type \"supplier\" must be customer, vendor or both."_s,
                           u"GSTIN \"33ABCDE1234F1Z8\" is invalid \u2014 This GSTIN's check digit "
                           "is wrong \u2014 re-check the number."_s}));
    // The state must be given as a code: the name "Delhi" is refused, while 07 in the next row
    // draws no complaint. The blank type is accepted in both rows.
    EXPECT_EQ(parsed.rows[2].messages,
              (QStringList{u"State Code \"Delhi\" is not a valid GST state code."_s,
                           u"Balance Type \"owed\" must be receivable or payable."_s}));
    EXPECT_EQ(parsed.rows[3].messages, QStringList{u"Opening Balance cannot be negative."_s});
}

TEST(ImportDuplicates, FirstNewKeyIsKeptRepeatsAndExistingAreFlagged)
{
    // Names are compared without outer spaces and without case. The first "Rice" is kept and its
    // two repeats are flagged; "Oil" is flagged because it is already among the existing names.
    // The flags follow the order of the input.
    EXPECT_EQ(markImportDuplicates({u"Rice"_s, u"  rice "_s, u"RICE"_s, u"Oil"_s}, {u"oil"_s}),
              (std::vector<bool>{false, true, true, true}));
}

TEST(ImportTemplates, ReadBackAsTwoValidRows)
{
    // The templates offered for download must pass the import's own parsers, so a change to the
    // headings or the row rules shows up here.
    const auto items = parseItemsCsv(itemsCsvTemplate());
    ASSERT_EQ(items.rows.size(), 2u);
    EXPECT_TRUE(items.rows[0].value && items.rows[1].value);
    EXPECT_EQ(items.rows[1].value->isService, true);
    const auto parties = parsePartiesCsv(partiesCsvTemplate());
    ASSERT_EQ(parties.rows.size(), 2u);
    EXPECT_TRUE(parties.rows[0].value && parties.rows[1].value);
    EXPECT_EQ(parties.rows[0].value->address, u"12 Market Rd, Chennai"_s);
    // The address contains a comma, so the template has to quote it; unquoted, it would spill into
    // the next column.
    EXPECT_TRUE(partiesCsvTemplate().contains(u"\"12 Market Rd, Chennai\""_s));
}

// Bytes of another code page are never guessed at: the file is refused where it stops being
// UTF-8, or read in the code page the user picks.
TEST(ImportDecoding, NotUtf8IsRefusedAtItsLineAndColumnOrReadAsTheUserSays)
{
    const struct Case
    {
        QByteArray bytes;
        std::optional<QString> where; // "line L, column C holds the byte 0xXX"
    } cases[] = {
        {"Name\r\nRice", std::nullopt},
        {"\xEF\xBB\xBFName\n\xE0\xA4\x9A\xE0\xA4\xBE\xE0\xA4\xAF", std::nullopt},
        {"Name\r\nCaf\xe9", u"line 2, column 4 holds the byte 0xE9"_s},
        {"Caf\xe9 au lait", u"line 1, column 4 holds the byte 0xE9"_s},
        {"a\rb\r\n\xE0\xA4\x9A,\x93x\x94", u"line 3, column 3 holds the byte 0x93"_s},
        {"overlong \xC0\xAF", u"line 1, column 10 holds the byte 0xC0"_s},
        {"surrogate \xED\xA0\x80", u"line 1, column 11 holds the byte 0xED"_s},
        {"cut \xE0\xA4", u"line 1, column 5 holds the byte 0xE0"_s},
        {"\xF0\x9F\x98\x80 then \xFF", u"line 1, column 8 holds the byte 0xFF"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const DecodedImport decoded = decodeImportBytes(c.bytes);
        if (!c.where) {
            EXPECT_EQ(decoded.error, std::nullopt);
            EXPECT_EQ(decoded.text, QString::fromUtf8(c.bytes));
            continue;
        }
        ASSERT_TRUE(decoded.error);
        EXPECT_TRUE(decoded.error->startsWith(u"This file isn't saved as UTF-8: "_s + *c.where))
            << decoded.error->toStdString();
        // No text comes back with an error, so a half-decoded file cannot be parsed by mistake.
        EXPECT_TRUE(decoded.text.isEmpty());
    }
    // The literal is split because a hex escape takes every hex digit that follows: in "\x93Best"
    // the B and the e would be read as part of the number. In Windows-1252, 0xE9 is é and 0x93 and
    // 0x94 are curly quotation marks.
    const DecodedImport western = decodeImportBytes("Name\r\nCaf\xe9 \x93"
                                                    "Best\x94",
                                                    ImportEncoding::Windows1252);
    EXPECT_EQ(western.error, std::nullopt);
    EXPECT_EQ(western.text, u"Name\r\nCaf\u00e9 \u201cBest\u201d"_s);
    EXPECT_TRUE(western.note);
    const DecodedImport utf8 = decodeImportBytes("\xEF\xBB\xBFName\nचाय");
    EXPECT_EQ(parseItemsCsv(utf8.text).rows.front().value->name, u"चाय"_s);
}

// Only a regular file is read, and never past the limit: a link to an endless device, a named
// pipe with no writer and a folder are refused at once.
TEST(ImportFile, OnlyRegularFilesAndNoMoreThanTheLimit)
{
    QTemporaryDir dir;
    const auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    // The file is closed when the lambda returns, so its bytes are on disk before anything reads
    // it.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("ok.csv", "Name\nRice\n");
    // Together with the next file this pins the limit: 64 bytes at a limit of 64 pass, 65 do not.
    write("exact.csv", QByteArray(64, 'x'));
    write("over.csv", QByteArray(65, 'x'));
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, path("zero.csv")));
    ASSERT_TRUE(QFile::link(path("ok.csv"), path("linked.csv")));
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here,
    // so reading it like a plain file would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.csv")).constData(), 0600), 0);
    QDir().mkpath(path("folder.csv"));

    EXPECT_EQ(readImportFile(path("ok.csv"), 64).bytes, QByteArray("Name\nRice\n"));
    // A link as such is fine; what counts is the file it leads to.
    EXPECT_EQ(readImportFile(path("linked.csv"), 64).bytes, QByteArray("Name\nRice\n"));
    EXPECT_FALSE(readImportFile(path("exact.csv"), 64).isTooLarge);
    // Too much data is reported through a flag, not an exception, and without the part already
    // read.
    const ImportFileBytes over = readImportFile(path("over.csv"), 64);
    EXPECT_TRUE(over.isTooLarge);
    EXPECT_TRUE(over.bytes.isEmpty());

    const struct Refused
    {
        const char *name;
        QString message;
    } refused[] = {
        {"zero.csv",
         u"\u201Czero.csv\u201D is a device, not a file. Choose a CSV file saved on a disk."_s},
        {"pipe.csv",
         u"\u201Cpipe.csv\u201D is a named pipe, not a file. Choose a CSV file saved on a disk."_s},
        {"folder.csv",
         u"\u201Cfolder.csv\u201D is a folder, not a file. Choose a CSV file saved on a disk."_s},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        try {
            // The call must throw, so reaching the next line is itself the failure.
            readImportFile(path(r.name), kMaxImportBytes);
            ADD_FAILURE() << "read";
        } catch (const UserFacingError &error) {
            EXPECT_EQ(error.message(), r.message);
        }
    }
    EXPECT_THROW(readImportFile(path("missing.csv"), 64), UserFacingError);
}

TEST(ImportPreview, LinesCountsAndTheGstQuestion)
{
    // Only the name is set, as the item is here just to be matched. "sugar" in the file must match
    // "Sugar".
    Item existing;
    existing.name = u"Sugar"_s;
    const auto parsed = parseItemsCsv(u"Name,Unit,Sale Price,Opening Stock,Is Service\n"
                                      "Rice,kg,120,1.5,no\nsugar,,,,\nCut,,50,,yes\n,,,,maybe\n"_s);
    const ImportPreview preview = buildItemImportPreview(parsed, {existing});
    ASSERT_EQ(preview.rows.size(), 4u);
    EXPECT_EQ(preview.rows[0].detail, u"1.5 kg  \u00b7  ₹120.00"_s);
    EXPECT_TRUE(preview.rows[1].exists);
    EXPECT_EQ(preview.rows[1].detail, u"Already in your catalogue \u2014 skipped"_s);
    EXPECT_EQ(preview.rows[2].detail, u"Service  \u00b7  ₹50.00"_s);
    // A row without a name is titled by its number. The header is row 1, so the fourth data row is
    // row 5.
    EXPECT_EQ(preview.rows[3].title, u"Row 5"_s);
    // The three counts split the four rows: Rice and Cut are imported, sugar exists, and the
    // nameless row is invalid.
    EXPECT_EQ(preview.toImportCount(), 2);
    EXPECT_EQ(preview.existingCount(), 1);
    EXPECT_EQ(preview.invalidCount(), 1);
    // The file has no GST column, which the item preview must point out; the party preview below
    // leaves this flag unset.
    EXPECT_TRUE(preview.gstMissing);
    EXPECT_EQ(importCountText(ImportKind::parties, 1), u"1 party"_s);
    EXPECT_EQ(importCountText(ImportKind::parties, 2), u"2 parties"_s);

    // With a GSTIN in the row, the GSTIN decides: Acme matches this party although the names
    // differ.
    Party gst;
    gst.name = u"Other name"_s;
    gst.gstin = u"33ABCDE1234F1Z7"_s;
    const ImportPreview parties = buildPartyImportPreview(
        parsePartiesCsv(u"Name,GSTIN\nAcme,33ABCDE1234F1Z7\nOther name,\n"_s), {gst});
    EXPECT_TRUE(parties.rows[0].exists);
    EXPECT_FALSE(parties.rows[1].exists) << "a row without GSTIN never matches one with it";
    EXPECT_FALSE(parties.gstMissing);
}

TEST(ImportItemsCommit, CategoriesOncePerNameServicesWithoutStock)
{
    test::TestDatabase db;
    // A category that exists beforehand, written with a capital, so the row with "groceries" has
    // something to match.
    db.run([](Connection &c) {
        ItemCategoriesCompanion groceries;
        groceries.name = u"Groceries"_s;
        ItemCategoriesDao(c).insertCategory(groceries);
    });
    const auto parsed = parseItemsCsv(u"Name,Category,Opening Stock,Low Stock,Is Service,GST\n"
                                      "Chips,Snacks,5,1,no,18\nNuts,snacks,,,no,5\n"
                                      "Dal,groceries,,,no,5\nFix,,10,2,yes,18\n"_s);
    std::vector<ItemImportRow> rows;
    for (const auto &row : parsed.rows)
        rows.push_back(*row.value);
    EXPECT_EQ(test::await(ItemRepository(db.db()).importItems(rows)), 4);
    db.run([](Connection &c) {
        // Ordered by id, so Groceries comes first and the category made by the import second.
        // "Snacks" and "snacks" gave one category, spelled as in its first row.
        const auto categories = c.select<ItemCategoriesTable>(
            u"SELECT * FROM item_categories WHERE deleted_at IS NULL ORDER BY id"_s);
        ASSERT_EQ(categories.size(), 2u);
        EXPECT_EQ(categories[1].name, u"Snacks"_s);
        const auto items = ItemsDao(c).getActiveItems();
        ASSERT_EQ(items.size(), 4u);
        for (const Item &item : items) {
            if (item.name == u"Fix"_s) {
                // The file gives this service a stock of 10 and a low-stock limit of 2; both are
                // dropped.
                EXPECT_EQ(item.openingStockMilli, 0);
                EXPECT_EQ(item.currentStockMilli, 0);
                EXPECT_EQ(item.lowStockThresholdMilli, 0);
            }
            if (item.name == u"Chips"_s) {
                EXPECT_EQ(item.currentStockMilli, 5000);
                EXPECT_EQ(item.categoryUuid, categories[1].uuid);
            }
            if (item.name == u"Dal"_s) {
                EXPECT_EQ(item.categoryUuid, categories[0].uuid);
            }
        }
        // The opening stock of Chips is stored on the item itself and leaves no movement behind,
        // although its current stock is already 5000.
        EXPECT_EQ(std::get<std::int64_t>(c.queryValue(u"SELECT COUNT(*) FROM stock_movements"_s)),
                  0);
    });
}

// Names from a spreadsheet follow the one name rule before the duplicate check, and what the
// store would refuse is refused in the preview, row by row, so the good rows are written.
TEST(ImportPreview, NamesFollowTheRuleAndRowsTheStoreRefusesAreListedAlone)
{
    test::TestDatabase db;
    db.run([](Connection &c) { test::addItem(c, u"Dal Special"_s); });
    // One character over the limit of 120, as is the category below.
    const QString tooLong(121, QLatin1Char('x'));
    const QString longCategory(121, QLatin1Char('c'));
    // The rows are numbered 2 to 7, the quoted line break in the first one not counting as a new
    // row. "Good" and the first "Tab Name" are the only ones that are both valid and new.
    const auto parsed =
        parseItemsCsv(u"Name,Sale Price,Category\n"
                      "\"Dal\r\nSpecial\",10,\n"_s +
                      tooLong + u",5,\n"_s + u"Good,3,\n"_s + u"\"Tab\tName\u0007\",4,\n"_s +
                      u"Fine,1,"_s + longCategory + u"\n"_s + u"\"tab  name\",2,\n"_s);
    const auto live = db.run([](Connection &c) { return ItemsDao(c).getActiveItems(); });
    const ImportPreview preview = buildItemImportPreview(parsed, live);
    ASSERT_EQ(preview.rows.size(), 6u);
    EXPECT_TRUE(preview.rows[0].exists) << "a line break hid the duplicate";
    EXPECT_EQ(preview.rows[0].title, u"Dal Special"_s);
    EXPECT_FALSE(preview.rows[1].valid);
    EXPECT_EQ(preview.rows[1].rowNumber, 3);
    EXPECT_EQ(preview.rows[1].errors, QStringList{u"Name must be at most 120 characters."_s});
    EXPECT_TRUE(preview.rows[2].valid);
    // The tab has become a space and the control character is gone.
    EXPECT_EQ(preview.rows[3].title, u"Tab Name"_s);
    EXPECT_FALSE(preview.rows[4].valid);
    EXPECT_EQ(preview.rows[4].rowNumber, 6);
    EXPECT_EQ(preview.rows[4].errors, QStringList{u"Category must be at most 120 characters."_s});
    // The double space is reduced to one and case is ignored, so this is the "Tab Name" of row 5
    // again.
    EXPECT_TRUE(preview.rows[5].exists) << "the same name twice in the file";
    EXPECT_EQ(preview.toImportCount(), 2);
    // preview.items holds just the rows to be imported, so it can be handed to the repository as
    // it is.
    EXPECT_EQ(test::await(ItemRepository(db.db()).importItems(preview.items)), 2);
    db.run([](Connection &c) {
        QStringList names;
        for (const Item &item : ItemsDao(c).getActiveItems())
            names.append(item.name);
        // Sorted, so the check does not depend on the order in which the DAO returns the items.
        names.sort();
        EXPECT_EQ(names, (QStringList{u"Dal Special"_s, u"Good"_s, u"Tab Name"_s}));
    });
}

// A name pasted with invisible characters is the name without them, and a cell longer than its
// column keeps (a unit, an address) refuses only its own row.
TEST(ImportPreview, InvisibleCharactersAndOverlongCellsAreCaughtRowByRow)
{
    test::TestDatabase db;
    db.run([](Connection &c) { test::addItem(c, u"Rice"_s); });
    const QString longUnit(101, QLatin1Char('u'));
    // The first name starts with a byte order mark inside the text, which dropping one at the
    // start of the file does not remove. The second hides a zero-width space and a direction mark.
    // Both must still match the stored "Rice".
    const auto items = parseItemsCsv(u"Name,Unit\n\uFEFFRice,kg\nRi\u200Bce\u202C,kg\nDal,"_s +
                                     longUnit + u"\n"_s);
    const auto live = db.run([](Connection &c) { return ItemsDao(c).getActiveItems(); });
    const ImportPreview preview = buildItemImportPreview(items, live);
    ASSERT_EQ(preview.rows.size(), 3u);
    EXPECT_TRUE(preview.rows[0].exists);
    EXPECT_TRUE(preview.rows[1].exists);
    EXPECT_EQ(preview.rows[2].errors, QStringList{u"Unit must be at most 100 characters."_s});

    // Each cell is one character over its limit: 2001 for the address and 255 for the email.
    const auto parties =
        parsePartiesCsv(u"Name,Address,Email\nAsha,"_s + QString(2001, QLatin1Char('a')) +
                        u",\nBeta,,"_s + QString(255, QLatin1Char('e')) + u"\n"_s);
    ASSERT_EQ(parties.rows.size(), 2u);
    EXPECT_EQ(parties.rows[0].messages, QStringList{u"Address must be at most 2000 characters."_s});
    EXPECT_EQ(parties.rows[1].messages, QStringList{u"Email must be at most 254 characters."_s});
}

TEST(ImportItemsCommit, AFailureHalfWayWritesNothing)
{
    test::TestDatabase db;
    // The database refuses the third row, as a full disk would half way through.
    db.run([](Connection &c) {
        // RAISE(ABORT) undoes only the statement that failed. The rows "First" and "Second"
        // therefore go away only if the whole import runs in one transaction that is rolled back.
        c.execute(u"CREATE TRIGGER refuse_third BEFORE INSERT ON items WHEN NEW.name = 'Third' "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    });
    std::vector<ItemImportRow> rows(3);
    const QStringList names{u"First"_s, u"Second"_s, u"Third"_s};
    for (int i = 0; i < 3; ++i) {
        rows[std::size_t(i)].name = names[i];
        rows[std::size_t(i)].unit = u"pcs"_s;
        // All three rows name a category that does not exist yet, so the import has one to create,
        // and that must be undone as well.
        rows[std::size_t(i)].categoryName = u"New group"_s;
    }
    EXPECT_ANY_THROW(test::await(ItemRepository(db.db()).importItems(rows)));
    db.run([](Connection &c) {
        EXPECT_TRUE(ItemsDao(c).getActiveItems().empty());
        // This query does not filter on deleted_at, so even a category left behind as deleted
        // would be noticed.
        EXPECT_TRUE(c.select<ItemCategoriesTable>(u"SELECT * FROM item_categories"_s).empty());
    });
}

} // namespace
} // namespace tarsin
