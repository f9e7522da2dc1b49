/*
 * Turns a report table into the bytes of a one-sheet spreadsheet workbook, built wholly in memory.
 * reportTableToXlsx drives the work: SheetWriter renders the header, the rows and the totals as
 * the sheet's XML, and ZipWriter packs that with the small parts a workbook needs. The parts find
 * each other by entry name and relationship id, so a path or id changed in one must change in the
 * others. A libzip failure detected here becomes a std::runtime_error for the caller to catch.
 */
#include "platform/zip_library.h"
#include "reports/report_export.h"
#include "shared/xml_text.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <stdexcept>

namespace tarsin {

namespace {

// Opens the sheet and the small parts alike; it declares UTF-8, so whatever follows it has to be
// UTF-8 bytes.
const char kDeclaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// The sheet written straight as UTF-8 bytes from the cells: a register of a hundred thousand
// bills is a million cells, and a string per cell and per piece of markup cost more than
// compressing the part.
class SheetWriter final
{
public:
    // Writes the opening markup at once. After it come header(), then row() for each row, then
    // finish(), since each just appends to the buffer. The table is kept by reference and must
    // outlive the writer.
    SheetWriter(const ReportTable &table)
        : m_table(table)
    {
        // Worked out once per column, as each cell names its place: column 2 in row 5 is "C5".
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            m_letters.push_back(xlsxColumnLetters(int(c)).toLatin1());
        // About what a row of a register takes, so the part is rarely copied as it grows.
        m_xml.reserve(qsizetype(std::min<std::size_t>(
            (table.rows.size() + 2) * (table.columns.size() * 40 + 16) + 512, 512u << 20)));
        m_xml.append(kDeclaration);
        m_xml.append("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                     "main\"><sheetData>");
    }

    void header()
    {
        startRow();
        for (std::size_t c = 0; c < m_table.columns.size(); ++c)
            textCell(c, m_table.columns[c].label, true);
        m_xml.append("</row>");
    }

    // Goes by the table's columns, not the row's cells: a short row is filled up with empty cells
    // and cells past the last column are left out. An empty cell writes nothing, and the later
    // ones stay in place because each carries its own reference.
    void row(const ReportRow &row, bool isTotals)
    {
        startRow();
        const ReportCell empty;
        for (std::size_t c = 0; c < m_table.columns.size(); ++c) {
            const ReportCell &value = c < row.cells.size() ? row.cells[c] : empty;
            const ReportColumnType type = m_table.columns[c].type;
            if (std::holds_alternative<std::monostate>(value)) {
                // A totals row is labelled only where its first cell is free; a value there is
                // kept instead.
                if (c == 0 && isTotals)
                    textCell(c, u"Total", true);
            } else if (const auto *text = std::get_if<QString>(&value)) {
                // Text wins over the column's type, so a word in a money column is written as it
                // is. Past this branch the cell has to hold an integer, or std::get throws.
                textCell(c, *text, isTotals);
            } else if (const std::int64_t number = std::get<std::int64_t>(value);
                       type == ReportColumnType::moneyPaise) {
                // Money goes in as a number the spreadsheet can add up: 123456 paise becomes
                // 1234.56.
                startNumber(c, isTotals);
                appendRupees(number);
                m_xml.append("</v></c>");
            } else if (type == ReportColumnType::integer) {
                startNumber(c, isTotals);
                appendInteger(number);
                m_xml.append("</v></c>");
            } else {
                // The remaining column types are written as text in the export's wording, so the
                // spreadsheet does not see them as numbers.
                textCell(c, formatReportCellForExport(type, value), isTotals);
            }
        }
        m_xml.append("</row>");
    }

    QByteArray finish()
    {
        m_xml.append("</sheetData></worksheet>");
        // Moved out, as returning a member would not move it by itself; the writer is spent
        // afterwards.
        return std::move(m_xml);
    }

private:
    void startRow()
    {
        // Raised before use, so the header is row 1 and the first data row is row 2.
        ++m_row;
        m_rowText.clear();
        appendDecimal(m_rowText, std::uint64_t(m_row));
        m_xml.append("<row r=\"").append(m_rowText).append("\">");
    }

    // Leaves the tag open for the caller to finish. Style 1 is the second entry of cellXfs in
    // xl/styles.xml, the bold one.
    void startCell(std::size_t column, bool bold)
    {
        m_xml.append("<c r=\"").append(m_letters[column]).append(m_rowText).append('"');
        if (bold)
            m_xml.append(" s=\"1\"");
    }

    // The caller must append the digits and then close both the value and the cell.
    void startNumber(std::size_t column, bool bold)
    {
        startCell(column, bold);
        m_xml.append("><v>");
    }

    // The text sits in the cell itself, so the workbook needs no part of shared strings; xml:space
    // keeps blanks at either end.
    void textCell(std::size_t column, QStringView text, bool bold)
    {
        startCell(column, bold);
        m_xml.append(" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
        appendXmlText(m_xml, text);
        m_xml.append("</t></is></c>");
    }

    static void appendDecimal(QByteArray &out, std::uint64_t value)
    {
        // The largest 64-bit unsigned value has 20 digits, so the conversion cannot run out of
        // room.
        char digits[20];
        const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
        out.append(digits, result.ptr - digits);
    }

    void appendInteger(std::int64_t value)
    {
        char digits[21];
        const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
        m_xml.append(digits, result.ptr - digits);
    }

    // As plainRupees writes them: "-" when negative, the rupees, "." and two digits of paise.
    void appendRupees(std::int64_t paise)
    {
        // Negated as unsigned, because the most negative amount has no positive counterpart in the
        // signed type.
        const std::uint64_t magnitude =
            paise < 0 ? std::uint64_t(0) - std::uint64_t(paise) : std::uint64_t(paise);
        // The sign is written apart from the rupees, which may be zero: -50 paise gives "-0.50".
        if (paise < 0)
            m_xml.append('-');
        appendDecimal(m_xml, magnitude / 100);
        const auto cents = unsigned(magnitude % 100);
        // Two digits in every case, so 5 paise become ".05" and not ".5".
        const char fraction[] = {'.', char('0' + cents / 10), char('0' + cents % 10)};
        m_xml.append(fraction, 3);
    }

    const ReportTable &m_table;
    std::vector<QByteArray> m_letters; // per column
    QByteArray m_xml;
    QByteArray m_rowText; // the current row's number
    int m_row = 0;
};

// The totals, when the table has them, come last and in bold, straight after the last row.
QByteArray sheetXml(const ReportTable &table)
{
    SheetWriter sheet(table);
    sheet.header();
    for (const ReportRow &row : table.rows)
        sheet.row(row, false);
    if (table.totals)
        sheet.row(*table.totals, true);
    return sheet.finish();
}

// The body must be escaped already; nothing is escaped here.
QByteArray part(const QString &body)
{
    return (QLatin1StringView(kDeclaration) + body).toUtf8();
}

// Writes entries into a ZIP held in memory; libzip copies each buffer it is given.
class ZipWriter final
{
public:
    ZipWriter()
    {
        zipLibrary().error_init(&m_error);
        m_source = zipLibrary().source_buffer_create(nullptr, 0, 0, &m_error);
        if (!m_source)
            fail("could not start the archive");
        // The archive takes over one reference to the source and drops it on closing. This second
        // one keeps the finished bytes readable for finish().
        zipLibrary().source_keep(m_source);
        m_archive = zipLibrary().open_from_source(m_source, ZIP_TRUNCATE, &m_error);
        if (!m_archive)
            fail("could not open the archive");
    }
    ~ZipWriter()
    {
        // Still set only if finish() did not get as far as closing the archive; the entries are
        // then thrown away unwritten.
        if (m_archive)
            zipLibrary().discard(m_archive);
        if (m_source)
            zipLibrary().source_free(m_source);
        zipLibrary().error_fini(&m_error);
    }
    // A copy would release the same libzip handles twice.
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    void add(const char *name, const QByteArray &bytes)
    {
        // libzip reads the entry's bytes when the archive is closed, after the caller's array may
        // be gone, so a reference is kept here. Growth of the vector moves the array handles, not
        // the bytes they point to.
        m_kept.push_back(bytes);
        const QByteArray &kept = m_kept.back();
        zip_source_t *source =
            zipLibrary().source_buffer(m_archive, kept.constData(), zip_uint64_t(kept.size()), 0);
        if (!source)
            fail("could not add an entry");
        const zip_int64_t index = zipLibrary().file_add(m_archive, name, source, ZIP_FL_ENC_UTF_8);
        // The archive owns the source once the entry is added; when adding fails it is still ours
        // to free.
        if (index < 0) {
            zipLibrary().source_free(source);
            fail("could not add an entry");
        }
        // Level 5 makes the sheet of a long register 4 % larger than zlib's default and takes
        // little more than half its time: level 6 looks four times as far for each match.
        zipLibrary().set_file_compression(m_archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 5);
    }

    QByteArray finish()
    {
        // The entries are compressed and written here, so this is where most of the work falls.
        const int closed = zipLibrary().close(m_archive);
        if (closed < 0)
            fail("could not write the archive");
        // A successful close has freed the archive, and the destructor must not discard it again.
        m_archive = nullptr;
        QByteArray bytes;
        if (zipLibrary().source_open(m_source) < 0)
            fail("could not read the archive");
        // The size is found by seeking to the end; then back to the start to read the whole.
        zipLibrary().source_seek(m_source, 0, SEEK_END);
        const zip_int64_t size = zipLibrary().source_tell(m_source);
        zipLibrary().source_seek(m_source, 0, SEEK_SET);
        bytes.resize(qsizetype(size));
        const zip_int64_t read =
            zipLibrary().source_read(m_source, bytes.data(), zip_uint64_t(size));
        zipLibrary().source_close(m_source);
        if (read != size)
            fail("could not read the archive");
        return bytes;
    }

private:
    // The text reaches the user after "Could not save: " when exportXlsx catches it.
    [[noreturn]] void fail(const char *what)
    {
        throw std::runtime_error(std::string("XLSX: ") + what);
    }

    zip_error_t m_error;
    zip_source_t *m_source = nullptr;
    zip_t *m_archive = nullptr;
    std::vector<QByteArray> m_kept; // alive until the archive is closed
};

} // namespace

// Counts as spreadsheets name columns, from 0: 25 is "Z", 26 is "AA", 701 is "ZZ" and 702 is
// "AAA". Letters are found from the last to the first, hence the prepend.
QString xlsxColumnLetters(int column)
{
    QString letters;
    int c = column;
    while (true) {
        letters.prepend(QChar(u'A' + c % 26));
        if (c < 26)
            break;
        // Less one because there is no letter for zero: 27 gives "B", then 27 / 26 - 1 = 0 gives
        // "A", so "AB".
        c = c / 26 - 1;
    }
    return letters;
}

// Excel refuses these seven characters and names longer than 31. Blanks take their place, so
// "Sales 24/25" becomes "Sales 24 25"; a title with nothing else in it ends up as "Report".
QString xlsxSheetName(const QString &title)
{
    QString name = title;
    for (QChar &c : name) {
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u' ';
    }
    name = name.trimmed();
    if (name.size() > 31)
        name.truncate(31);
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

// The root relationships lead to the workbook, and the workbook's own lead to the sheet as rId1
// and the styles as rId2. A further part would need an entry, a content type and a relationship.
QByteArray reportTableToXlsx(const ReportTable &table)
{
    ZipWriter zip;
    zip.add("[Content_Types].xml",
            part(QStringLiteral(
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                "ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                "<Override PartName=\"/xl/styles.xml\" "
                "ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                "</Types>")));
    zip.add("_rels/.rels",
            part(QStringLiteral(
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")));
    // The title is cut to length before it is escaped, so the cut cannot fall inside an escape.
    zip.add(
        "xl/workbook.xml",
        part(QStringLiteral("<workbook "
                            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships\"><sheets><sheet name=\"") +
             escapeXmlText(xlsxSheetName(table.title)) +
             QStringLiteral("\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")));
    zip.add("xl/_rels/workbook.xml.rels",
            part(QStringLiteral(
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "styles\" Target=\"styles.xml\"/></Relationships>")));
    // The order of cellXfs matters: entry 0 is what cells without a style get, and entry 1 is the
    // bold that SheetWriter asks for by number.
    zip.add("xl/styles.xml",
            part(QStringLiteral(
                "<styleSheet "
                "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
                "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
                "<borders count=\"1\"><border/></borders>"
                "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                "borderId=\"0\"/></cellStyleXfs>"
                "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                "borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" "
                "borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs></styleSheet>")));
    zip.add("xl/worksheets/sheet1.xml", sheetXml(table));
    return zip.finish();
}

} // namespace tarsin
