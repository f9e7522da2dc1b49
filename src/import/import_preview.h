#pragma once

#include "database/tables/item_tables.h"
#include "database/tables/party_tables.h"

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

#include "import/csv_import_format.h"

namespace tarsin {

enum class ImportKind { items, parties };
QString importKindLabel(ImportKind kind);  // "Items"
QString importKindNoun(ImportKind kind);   // "item"
QString importKindPlural(ImportKind kind); // "items"
// "1 item", "12 parties".
QString importCountText(ImportKind kind, int count);

// One line of the preview.
struct ImportTableRow
{
    int rowNumber = 0;
    bool valid = false;
    bool exists = false;
    QString title;
    QString detail;
    QStringList errors;
};

// What a chosen file would import: its file errors, or a line per row and the rows to write.
struct ImportPreview
{
    QStringList errors;
    std::vector<ImportTableRow> rows;
    std::vector<ItemImportRow> items;
    std::vector<PartyImportRow> parties;
    bool gstMissing = false;

    int toImportCount() const { return int(items.size() + parties.size()); }
    int existingCount() const;
    int invalidCount() const;
};

ImportPreview buildItemImportPreview(const ImportParseResult<ItemImportRow> &parsed,
                                     const std::vector<Item> &liveItems);
ImportPreview buildPartyImportPreview(const ImportParseResult<PartyImportRow> &parsed,
                                      const std::vector<Party> &liveParties);

} // namespace tarsin
