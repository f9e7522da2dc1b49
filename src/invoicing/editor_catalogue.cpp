#include "invoicing/editor_catalogue.h"

#include "database/live_provider.h"
#include "database/result_shape.h"
#include "invoicing/editor_line_row.h"
#include "parties/party_state_code.h"
#include "shared/gst_states.h"
#include "shared/money_format.h"

#include <QHash>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>

namespace tarsin {

namespace {

// Freeing tens of thousands of records' texts holds up the thread that lets go last, so a
// large catalogue is freed on a pool thread wherever its last holder is.
template <class T>
std::shared_ptr<const T> freedAwayFromUi(std::shared_ptr<const T> value, bool large)
{
    if (!large)
        return value;
    const T *raw = value.get(); // before the deleter takes the hold
    return std::shared_ptr<const T>(raw, [held = std::move(value)](const T *) mutable {
        if (QThreadPool *pool = QThreadPool::globalInstance())
            pool->start([held = std::move(held)]() mutable { held.reset(); });
    });
}

constexpr std::size_t kCatalogueFreedAwayFrom = 5'000;

// Rows read straight into a vector sized by a count first: growing it by doubling moved every
// record several times and freed blocks of megabytes on the worker.
template <class Row>
std::vector<Row> readCounted(Connection &c, const QString &where, const SqlArgs &args,
                             const QString &columns, const QString &table, const TableInfo &shape)
{
    std::vector<Row> rows;
    const SqlValue count =
        c.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + where, args);
    if (const auto *n = std::get_if<std::int64_t>(&count))
        rows.reserve(std::size_t(*n));
    c.readRecords(
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + where +
            QStringLiteral(" ORDER BY name"),
        args, shape,
        [](void *context) -> void * {
            return &static_cast<std::vector<Row> *>(context)->emplace_back();
        },
        &rows);
    return rows;
}

EditorItems readEditorItems(Connection &c)
{
    std::vector<Item> read =
        readCounted<Item>(c, QStringLiteral(" WHERE deleted_at IS NULL"), {}, QStringLiteral("*"),
                          QStringLiteral("items"), ItemsTable::info());
    const bool large = read.size() >= kCatalogueFreedAwayFrom;
    // Each part is held on its own (the state keeps the items, the picker its texts), so each
    // is freed away from the UI thread when a new read takes its place.
    auto catalogue = std::make_shared<EditorItemCatalogue>();
    catalogue->items = freedAwayFromUi(indexActiveItems(std::move(read)), large);
    catalogue->options =
        freedAwayFromUi(editorItemOptions({catalogue->items, &catalogue->items->items}), large);
    return freedAwayFromUi<EditorItemCatalogue>(std::move(catalogue), large);
}

// The party picker and the state read only these of a party: the whole records of 50,000
// parties (addresses, balances, stamps) were most of the fill.
const ColumnInfo editorPartyColumns[] = {
    resultShape::column<&Party::id>("id"),
    resultShape::column<&Party::uuid>("uuid"),
    resultShape::column<&Party::type>("type"),
    resultShape::column<&Party::name>("name"),
    resultShape::column<&Party::gstin>("gstin"),
    resultShape::column<&Party::stateCode>("state_code"),
    resultShape::column<&Party::phone>("phone"),
    resultShape::column<&Party::creditLimitPaise>("credit_limit_paise"),
};
const TableInfo editorPartyShape{"parties", "Party", nullptr, editorPartyColumns, {}};

// The line under a party's name, with each state's label worked out once for a whole read
// rather than looked up among the states for every party.
class PartySubtitles
{
public:
    QString operator()(const Party &party)
    {
        const QString gstin = party.gstin.value_or(QString());
        QString text = gstin.isEmpty() ? QStringLiteral("Unregistered") : gstin;
        if (const std::optional<QString> code = partyStateCode(party)) {
            auto label = m_labels.find(*code);
            if (label == m_labels.end())
                label = m_labels.insert(*code, gstStateLabel(*code).value_or(QString()));
            if (!label->isEmpty())
                text += kSeparator + *label;
        }
        if (party.phone && !party.phone->isEmpty())
            text += kSeparator + QStringLiteral("☎ ") + *party.phone;
        return text;
    }

private:
    static inline const QString kSeparator = QStringLiteral("  ·  ");
    QHash<QString, QString> m_labels;
};

EditorParties readEditorParties(Connection &c, int mode)
{
    // The document's side is chosen in the statement: the rows it leaves out are never made.
    QString where = QStringLiteral(" WHERE deleted_at IS NULL");
    SqlArgs types;
    if (editorModeTraits(InvoiceEditorMode(mode)).parties != EditorPartyFilter::All) {
        QStringList marks;
        for (const QString &type :
             {QStringLiteral("customer"), QStringLiteral("vendor"), QStringLiteral("both")}) {
            if (editorOffersPartyType(InvoiceEditorMode(mode), type)) {
                types.emplace_back(type);
                marks << QStringLiteral("?");
            }
        }
        where += QStringLiteral(" AND type IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    std::vector<Party> parties = readCounted<Party>(
        c, where, types,
        QStringLiteral("id, uuid, type, name, gstin, state_code, phone, credit_limit_paise"),
        QStringLiteral("parties"), editorPartyShape);
    const bool large = parties.size() >= kCatalogueFreedAwayFrom;
    auto options = makeSelectFieldOptions<Party>(
        std::make_shared<const std::vector<Party>>(std::move(parties)),
        [](const Party &party) { return party.name; }, PartySubtitles(),
        [](const Party &party) -> QString {
            return party.name + QLatin1Char(' ') + party.gstin.value_or(QString()) +
                   QLatin1Char(' ') + party.phone.value_or(QString());
        });
    return freedAwayFromUi<SelectFieldOptions<Party>>(std::move(options), large);
}

QString catalogueItemSubtitle(const Item &item)
{
    QStringList pieces;
    if (item.hsnCode && !item.hsnCode->isEmpty())
        pieces << QStringLiteral("HSN ") + *item.hsnCode;
    pieces << item.unit << bpsPercentText(item.taxRateBps);
    if (item.salePricePaise > 0)
        pieces << formatMoney(item.salePricePaise);
    return pieces.join(QStringLiteral("  ·  "));
}

} // namespace

std::shared_ptr<const SelectFieldOptions<Item>>
editorItemOptions(std::shared_ptr<const std::vector<Item>> items)
{
    // Found by name, code and barcode.
    return makeSelectFieldOptions<Item>(
        std::move(items), [](const Item &item) { return item.name; }, catalogueItemSubtitle,
        [](const Item &item) -> QString {
            return item.name + QLatin1Char(' ') + item.hsnCode.value_or(QString()) +
                   QLatin1Char(' ') + item.barcode.value_or(QString());
        });
}

QString editorPartySubtitle(const Party &party)
{
    return PartySubtitles()(party);
}

const Provider<LiveValue<EditorItems>> editorItemsProvider =
    liveProvider<EditorItems>(QStringLiteral("editorItemsProvider"), readEditorItems);

const FamilyProvider<LiveValue<EditorParties>, int> editorPartiesProvider =
    liveFamilyProvider<EditorParties, int>(QStringLiteral("editorPartiesProvider"),
                                           readEditorParties);

} // namespace tarsin
