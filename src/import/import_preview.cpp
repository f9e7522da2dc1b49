/*
 * Turns parsed CSV rows into what the preview shows and what the import would write. The builders
 * for items and parties collect the keys of the live records, then hand them to one shared
 * template with the texts and the target list of their kind. There each row becomes a display
 * line, and just the valid rows not flagged as duplicates are also kept for writing. File errors
 * cut this short and leave no rows at all.
 */
#include "import/import_preview.h"

#include "shared/money_format.h"

#include <QSet>

namespace tarsin {

namespace {

const QString kSeparator = QStringLiteral("  \u00b7  ");

// `key` gives the text a row is compared by, `detail` the second line of a row to import, and
// `keep` stores that row in the list of its kind.
template <class Row, class Key, class Detail, class Keep>
ImportPreview buildPreview(const ImportParseResult<Row> &parsed, const QSet<QString> &existing,
                           const QString &existsText, Key key, Detail detail, Keep keep)
{
    ImportPreview preview;
    if (parsed.hasFileErrors()) {
        preview.errors = parsed.errors;
        return preview;
    }
    // Holds keys of valid rows only, in file order, so positions here and in `flags` differ from
    // positions in `parsed.rows`.
    QStringList keys;
    for (const ImportRowResult<Row> &row : parsed.rows) {
        if (row.value)
            keys.append(key(*row.value));
    }
    const std::vector<bool> flags = markImportDuplicates(keys, existing);
    std::size_t next = 0;
    preview.rows.reserve(parsed.rows.size());
    for (const ImportRowResult<Row> &row : parsed.rows) {
        ImportTableRow line;
        line.rowNumber = row.rowNumber;
        if (!row.value) {
            // A bad row may still have a readable name; otherwise it is titled by its number, such
            // as "Row 7".
            line.title = row.name.value_or(QStringLiteral("Row ") + QString::number(row.rowNumber));
            line.errors = row.messages;
        } else {
            line.valid = true;
            line.title = row.value->name;
            // `next` moves on valid rows only. For valid, invalid, valid there are two flags: the
            // first row takes flags[0] and the third takes flags[1].
            if (flags[next++]) {
                line.exists = true;
                line.detail = existsText;
            } else {
                line.detail = detail(*row.value);
                keep(preview, *row.value);
            }
        }
        preview.rows.push_back(std::move(line));
    }
    return preview;
}

} // namespace

QString importKindLabel(ImportKind kind)
{
    return kind == ImportKind::items ? QStringLiteral("Items") : QStringLiteral("Parties");
}

QString importKindNoun(ImportKind kind)
{
    return kind == ImportKind::items ? QStringLiteral("item") : QStringLiteral("party");
}

QString importKindPlural(ImportKind kind)
{
    return kind == ImportKind::items ? QStringLiteral("items") : QStringLiteral("parties");
}

QString importCountText(ImportKind kind, int count)
{
    return QString::number(count) + QLatin1Char(' ') +
           (count == 1 ? importKindNoun(kind) : importKindPlural(kind));
}

// Only valid rows are marked as existing, so existing, invalid and kept rows do not overlap and
// together make up all rows.
int ImportPreview::existingCount() const
{
    int n = 0;
    for (const ImportTableRow &row : rows)
        n += row.exists ? 1 : 0;
    return n;
}

int ImportPreview::invalidCount() const
{
    int n = 0;
    for (const ImportTableRow &row : rows)
        n += row.valid ? 0 : 1;
    return n;
}

ImportPreview buildItemImportPreview(const ImportParseResult<ItemImportRow> &parsed,
                                     const std::vector<Item> &liveItems)
{
    QSet<QString> existing;
    for (const Item &item : liveItems)
        existing.insert(importKey(item.name));
    ImportPreview preview = buildPreview(
        parsed, existing, QStringLiteral("Already in your catalogue \u2014 skipped"),
        [](const ItemImportRow &row) { return row.name; },
        [](const ItemImportRow &row) -> QString {
            const QString stock =
                row.isService ? QStringLiteral("Service")
                              : formatQuantity(row.openingStockMilli) + QLatin1Char(' ') + row.unit;
            return stock + kSeparator + formatMoney(row.salePricePaise);
        },
        [](ImportPreview &p, const ItemImportRow &row) { p.items.push_back(row); });
    // Left false when no row would be imported, since a missing rate then affects nothing.
    preview.gstMissing = !preview.items.empty() && !hasGstColumn(parsed.header);
    return preview;
}

// A party is compared by its GSTIN when it has one and by its name otherwise; a live party whose
// GSTIN is blank counts as having none. A live party with a GSTIN is therefore not entered under
// its name.
ImportPreview buildPartyImportPreview(const ImportParseResult<PartyImportRow> &parsed,
                                      const std::vector<Party> &liveParties)
{
    QSet<QString> existing;
    for (const Party &party : liveParties) {
        const QString gstin = party.gstin.value_or(QString()).trimmed();
        existing.insert(importKey(gstin.isEmpty() ? party.name : gstin));
    }
    return buildPreview(
        parsed, existing, QStringLiteral("Already in your parties \u2014 skipped"),
        [](const PartyImportRow &row) { return row.gstin ? *row.gstin : row.name; },
        [](const PartyImportRow &row) -> QString {
            if (!row.gstin)
                return row.type;
            return row.type + kSeparator + *row.gstin;
        },
        [](ImportPreview &p, const PartyImportRow &row) { p.parties.push_back(row); });
}

} // namespace tarsin
