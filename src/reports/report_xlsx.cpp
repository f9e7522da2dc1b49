#include "reports/report_export.h"
#include "shared/xml_text.h"

#include <zip.h>

#include <stdexcept>

namespace tarsin {

namespace {

const char kDeclaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

std::vector<XlsxCell> sheetCells(const ReportTable &table, const ReportRow &row, bool isTotals)
{
    std::vector<XlsxCell> cells;
    cells.reserve(table.columns.size());
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ReportCell empty;
        const ReportCell &value = i < row.cells.size() ? row.cells[i] : empty;
        XlsxCell cell;
        const auto *number = std::get_if<std::int64_t>(&value);
        const ReportColumnType type = table.columns[i].type;
        if (i == 0 && isTotals && std::holds_alternative<std::monostate>(value)) {
            cell.text = QStringLiteral("Total");
        } else if (number && type == ReportColumnType::moneyPaise) {
            cell.numberText = plainRupees(*number);
            cell.isNumber = true;
        } else if (number && type == ReportColumnType::integer) {
            cell.numberText = QString::number(*number);
            cell.isNumber = true;
        } else if (!std::holds_alternative<std::monostate>(value)) {
            cell.text = formatReportCellForExport(type, value);
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

void appendRow(QString &xml, int number, const std::vector<XlsxCell> &cells, bool bold)
{
    const QString n = QString::number(number);
    xml += QStringLiteral("<row r=\"") + n + QStringLiteral("\">");
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const XlsxCell &cell = cells[c];
        if (!cell.numberText && !cell.text)
            continue;
        xml += QStringLiteral("<c r=\"") + xlsxColumnLetters(int(c)) + n + QLatin1Char('"');
        if (bold)
            xml += QStringLiteral(" s=\"1\"");
        if (cell.isNumber && cell.numberText) {
            xml += QStringLiteral("><v>") + *cell.numberText + QStringLiteral("</v></c>");
        } else {
            xml += QStringLiteral(" t=\"inlineStr\"><is><t xml:space=\"preserve\">") +
                   escapeXmlText(cell.text.value_or(QString())) + QStringLiteral("</t></is></c>");
        }
    }
    xml += QStringLiteral("</row>");
}

QByteArray sheetXml(const ReportTable &table)
{
    QString xml = QLatin1StringView(kDeclaration) +
                  QStringLiteral("<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                                 "spreadsheetml/2006/main\"><sheetData>");
    std::vector<XlsxCell> header;
    for (const ReportColumn &column : table.columns)
        header.push_back({std::nullopt, column.label, false});
    int number = 1;
    appendRow(xml, number++, header, true);
    for (const ReportRow &row : table.rows)
        appendRow(xml, number++, sheetCells(table, row, false), false);
    if (table.totals)
        appendRow(xml, number++, sheetCells(table, *table.totals, true), true);
    xml += QStringLiteral("</sheetData></worksheet>");
    return xml.toUtf8();
}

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
        zip_error_init(&m_error);
        m_source = zip_source_buffer_create(nullptr, 0, 0, &m_error);
        if (!m_source)
            fail("could not start the archive");
        zip_source_keep(m_source);
        m_archive = zip_open_from_source(m_source, ZIP_TRUNCATE, &m_error);
        if (!m_archive)
            fail("could not open the archive");
    }
    ~ZipWriter()
    {
        if (m_archive)
            zip_discard(m_archive);
        if (m_source)
            zip_source_free(m_source);
        zip_error_fini(&m_error);
    }
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    void add(const char *name, const QByteArray &bytes)
    {
        m_kept.push_back(bytes);
        const QByteArray &kept = m_kept.back();
        zip_source_t *source =
            zip_source_buffer(m_archive, kept.constData(), zip_uint64_t(kept.size()), 0);
        if (!source)
            fail("could not add an entry");
        const zip_int64_t index = zip_file_add(m_archive, name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail("could not add an entry");
        }
        zip_set_file_compression(m_archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    }

    QByteArray finish()
    {
        const int closed = zip_close(m_archive);
        if (closed < 0)
            fail("could not write the archive");
        m_archive = nullptr;
        QByteArray bytes;
        if (zip_source_open(m_source) < 0)
            fail("could not read the archive");
        zip_source_seek(m_source, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(m_source);
        zip_source_seek(m_source, 0, SEEK_SET);
        bytes.resize(qsizetype(size));
        const zip_int64_t read = zip_source_read(m_source, bytes.data(), zip_uint64_t(size));
        zip_source_close(m_source);
        if (read != size)
            fail("could not read the archive");
        return bytes;
    }

private:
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

QString xlsxColumnLetters(int column)
{
    QString letters;
    int c = column;
    while (true) {
        letters.prepend(QChar(u'A' + c % 26));
        if (c < 26)
            break;
        c = c / 26 - 1;
    }
    return letters;
}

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
