#include "invoicing/editor_catalogue.h"

#include "database/live_provider.h"
#include "invoicing/editor_line_row.h"
#include "items/items_dao.h"
#include "parties/parties_dao.h"
#include "parties/party_state_code.h"
#include "shared/gst_states.h"
#include "shared/money_format.h"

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

EditorItems readEditorItems(Connection &c)
{
    std::vector<Item> read = ItemsDao(c).getActiveItems();
    const bool large = read.size() >= kCatalogueFreedAwayFrom;
    // Each part is held on its own (the state keeps the items, the picker its texts), so each
    // is freed away from the UI thread when a new read takes its place.
    auto catalogue = std::make_shared<EditorItemCatalogue>();
    catalogue->items = freedAwayFromUi(indexActiveItems(std::move(read)), large);
    catalogue->options =
        freedAwayFromUi(editorItemOptions({catalogue->items, &catalogue->items->items}), large);
    return freedAwayFromUi<EditorItemCatalogue>(std::move(catalogue), large);
}

EditorParties readEditorParties(Connection &c, int mode)
{
    std::vector<Party> parties = PartiesDao(c).getLiveParties();
    const auto offered = [mode](const Party &party) {
        return editorOffersPartyType(InvoiceEditorMode(mode), party.type);
    };
    parties.erase(std::remove_if(parties.begin(), parties.end(),
                                 [&](const Party &party) { return !offered(party); }),
                  parties.end());
    const bool large = parties.size() >= kCatalogueFreedAwayFrom;
    auto options = makeSelectFieldOptions<Party>(
        std::make_shared<const std::vector<Party>>(std::move(parties)),
        [](const Party &party) { return party.name; }, editorPartySubtitle,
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
    QStringList pieces;
    const QString gstin = party.gstin.value_or(QString());
    pieces << (gstin.isEmpty() ? QStringLiteral("Unregistered") : gstin);
    const std::optional<QString> code = partyStateCode(party);
    if (code) {
        if (const auto label = gstStateLabel(*code))
            pieces << *label;
    }
    if (party.phone && !party.phone->isEmpty())
        pieces << QStringLiteral("☎ ") + *party.phone;
    return pieces.join(QStringLiteral("  ·  "));
}

const Provider<LiveValue<EditorItems>> editorItemsProvider =
    liveProvider<EditorItems>(QStringLiteral("editorItemsProvider"), readEditorItems);

const FamilyProvider<LiveValue<EditorParties>, int> editorPartiesProvider =
    liveFamilyProvider<EditorParties, int>(QStringLiteral("editorPartiesProvider"),
                                           readEditorParties);

} // namespace tarsin
