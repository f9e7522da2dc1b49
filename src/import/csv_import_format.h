#pragma once

#include "items/item_import_row.h"
#include "parties/party_input.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarsin {

// The CSV files of items and parties that the import reads: the reader, the header aliases,
// the value readers, the checks of each row, the duplicate rule and the two templates. Pure
// functions of their inputs, safe on any thread.

// Beyond these a file is refused whole, so no input can make the reader hold unbounded memory.
inline constexpr qsizetype kMaxImportBytes = 20 * 1024 * 1024;
inline constexpr qsizetype kMaxImportColumns = 200;

struct CsvRecords
{
    std::vector<QStringList> records;
    // The record number (header 1) whose quoted cell is still open at the end, or 0.
    int openQuoteRecord = 0;
};
CsvRecords splitCsvRecords(const QString &text);
std::vector<QStringList> splitCsv(const QString &text);

using CsvHeaderMap = QHash<QString, int>;
using CsvAliases = QHash<QString, QString>;
const CsvAliases &itemCsvAliases();
const CsvAliases &partyCsvAliases();
CsvHeaderMap mapCsvHeader(const QStringList &header, const CsvAliases &aliases);
bool hasGstColumn(const QStringList &header);
QString importCell(const QStringList &record, const CsvHeaderMap &map, const QString &key);

std::optional<std::int64_t> parseAmountPaise(const QString &cell);
std::optional<std::int64_t> parseQuantityMilliCsv(const QString &cell);
std::optional<std::int64_t> parsePercentBps(const QString &cell);
std::optional<bool> parseYesNo(const QString &cell);

template <class Row> struct ImportRowResult
{
    int rowNumber = 0;
    std::optional<Row> value;
    QStringList messages;
    std::optional<QString> name; // invalid rows only
};

template <class Row> struct ImportParseResult
{
    QStringList header;
    std::vector<ImportRowResult<Row>> rows;
    QStringList errors;
    bool hasFileErrors() const { return !errors.isEmpty(); }
};

ImportRowResult<ItemImportRow> validateItemImportRow(int rowNumber, const QStringList &record,
                                                     const CsvHeaderMap &map);
ImportRowResult<PartyImportRow> validatePartyImportRow(int rowNumber, const QStringList &record,
                                                       const CsvHeaderMap &map);
ImportParseResult<ItemImportRow> parseItemsCsv(const QString &text);
ImportParseResult<PartyImportRow> parsePartiesCsv(const QString &text);

// One flag per key: in the existing set, or a repeat of an earlier new key.
std::vector<bool> markImportDuplicates(const QStringList &keys, const QSet<QString> &existing);
QString importKey(const QString &text);

QString itemsCsvTemplate();
QString partiesCsvTemplate();

// How the file's bytes are read: UTF-8 (what "CSV UTF-8" saves), or the Western code page
// that older spreadsheets save in, when the user says so.
enum class ImportEncoding { Utf8, Windows1252 };

// The file's bytes as text; `error` (the text then empty) when they are not UTF-8, naming the
// line and column where they stop being so. Nothing is guessed: bytes of another code page read
// as UTF-8 would be stored as the wrong letters.
struct DecodedImport
{
    QString text;
    std::optional<QString> error;
    // What the screen says of a file read in the code page the user chose.
    std::optional<QString> note;
};
DecodedImport decodeImportBytes(const QByteArray &bytes,
                                ImportEncoding encoding = ImportEncoding::Utf8);

} // namespace tarsin
