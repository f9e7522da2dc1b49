/*
 * Holds one invoice or pre-sale document while it is being typed and turns each edit into priced
 * totals, stock warnings and signals. Setters store the raw text or choice. Edits that can move a
 * wholesale rate reprice the rows first, and then rebuild() works out totals and warnings before
 * it emits changed(), so views read finished figures. Barcode scans come down to the same line
 * operations and wait in a queue until the first item list arrives. Loading a stored record
 * replaces the content in one step, and a reset turns the same object into a new, unsaved
 * document.
 */
#include "invoicing/invoice_editor_state.h"

#include "invoicing/bill_pricing.h"
#include "invoicing/editor_drafts.h"
#include "parties/party_state_code.h"
#include "shared/clock.h"
#include "shared/gstin.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/user_facing_error.h"

#include <algorithm>
#include <utility>

namespace tarsin {

namespace {

// Also what partyTextMatchesChoice() compares the field with for a walk-in, so setWalkIn() and
// chosenPartyText() must keep sharing this one constant.
const QString kWalkInText = QStringLiteral("Cash / Walk-in");

// The start of the current day in Indian time as milliseconds, so a document made at 01:00 IST
// carries that day even though UTC is still on the day before.
std::int64_t todayMidnight()
{
    const IstDateTime now = istDateTimeFromMillis(nowUtcMillis());
    return istMidnightMillis(int(now.year), now.month, now.day);
}

// The rate of an item's own-unit price in the row's unit.
std::int64_t priceInRowUnit(const EditorLineRow &row, std::int64_t price)
{
    // The factor is in thousandths: with 12000 (12 base units to one secondary unit) a base price
    // of 500 paise becomes 500 × 12000 / 1000 = 6000 paise.
    return lineUsesSecondaryUnit(row) ? milliProduct(price, row.item->conversionFactorMilli)
                                      : price;
}

} // namespace

QString trimTrailingNewlines(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == QLatin1Char('\r') || text[end - 1] == QLatin1Char('\n')))
        --end;
    return text.left(end).trimmed();
}

ScanResult resolveBarcodeScan(const std::vector<Item> &items,
                              const std::vector<EditorLineRow> &rows, const QString &scanned)
{
    const QString code = trimTrailingNewlines(scanned);
    // An empty scan stops here; otherwise it would match the first item whose stored barcode is
    // itself blank.
    if (code.isEmpty())
        return {};
    const auto match = std::find_if(items.begin(), items.end(), [&](const Item &item) {
        return item.barcode && trimTrailingNewlines(*item.barcode) == code;
    });
    if (match == items.end())
        return {};
    // Rows are compared by item id and not by barcode text, because a row holds its own copy of
    // the item from the time it was picked.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].item && rows[i].item->id == match->id)
            return {ScanOutcome::IncrementLine, *match, int(i)};
    }
    return {ScanOutcome::AddLine, *match, -1};
}

// An id is kept only when the mode can edit that kind of record, so a purchase id passed to a sale
// is dropped and isEditing() stays false. traits() reads m_mode, which therefore has to stay
// declared before the two id members.
InvoiceEditorState::InvoiceEditorState(InvoiceEditorMode mode,
                                       std::optional<std::int64_t> purchaseId,
                                       std::optional<std::int64_t> documentId, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_purchaseId(mode == InvoiceEditorMode::Purchase ? purchaseId : std::nullopt)
    , m_documentId(traits().preSaleType ? documentId : std::nullopt)
    , m_documentDate(todayMidnight())
{
    // The editor has at least one line row at all times; removal, reset and loading each put an
    // empty row back when they would leave none.
    m_rows.push_back(newRow());
    // Set as soon as there is a record to fetch, and cleared by applyLoadedRecord() or
    // setLoading(false).
    m_loading = m_purchaseId.has_value() || m_documentId.has_value();
    m_totals = computeEditorTotals();
}

bool InvoiceEditorState::isEditing() const
{
    return m_purchaseId.has_value() || m_documentId.has_value();
}

void InvoiceEditorState::setCompanyProfile(std::optional<CompanyProfileData> profile)
{
    m_profile = std::move(profile);
    rebuild();
}

// The places are positions in the moved list, so the two belong together and are handed out as
// const: reordering the items would make the index point at the wrong ones. If an id occurred
// twice, the later place would win.
std::shared_ptr<const ActiveItems> indexActiveItems(std::vector<Item> items)
{
    auto indexed = std::make_shared<ActiveItems>();
    indexed->items = std::move(items);
    indexed->places.reserve(qsizetype(indexed->items.size()));
    for (std::size_t i = 0; i < indexed->items.size(); ++i)
        indexed->places.insert(indexed->items[i].id, i);
    return indexed;
}

void InvoiceEditorState::setActiveItems(std::vector<Item> items)
{
    setIndexedItems(indexActiveItems(std::move(items)));
}

void InvoiceEditorState::setIndexedItems(std::shared_ptr<const ActiveItems> items)
{
    // A null pointer becomes an empty list, so m_items can be dereferenced everywhere without a
    // check.
    m_items = items ? std::move(items) : std::make_shared<const ActiveItems>();
    const bool first = !m_itemsArrived;
    // Set before the queued scans are replayed below, since handleBarcodeScan() would otherwise
    // put them straight back into the queue.
    m_itemsArrived = true;
    // The stock the rows are checked against; the bill's figures come from the rows' own items.
    std::vector<QString> warnings = computeStockWarnings();
    // Collects the rows whose warning text differs from the last one, including rows that had no
    // entry yet. If old warnings were empty, "Only 2 pcs in stock…" and the new ones are both
    // empty, only row 1 is reported.
    QList<int> rows;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        if (i >= m_stockWarnings.size() || warnings[i] != m_stockWarnings[i])
            rows.push_back(int(i));
    }
    m_stockWarnings = std::move(warnings);
    if (!rows.empty())
        Q_EMIT linesChanged(rows);
    if (first) {
        // The queue is emptied before the replay and worked through in scan order, so a second
        // scan of the same barcode finds the row the first one filled.
        const QStringList scans = std::exchange(m_pendingScans, {});
        for (const QString &scan : scans)
            handleBarcodeScan(scan);
    }
}

QString InvoiceEditorState::companyStateCode() const
{
    return m_profile ? m_profile->stateCode : QString();
}

EditorLineRow InvoiceEditorState::newRow()
{
    EditorLineRow row;
    // Lines and charges draw from one counter that is not reset for the next document, so a key is
    // not reused during the life of this object.
    row.key = m_nextKey++;
    return row;
}

EditorChargeRow InvoiceEditorState::newCharge()
{
    EditorChargeRow charge;
    charge.key = m_nextKey++;
    return charge;
}

// The common end of every edit that can affect figures. Both results are stored before changed()
// goes out, because listeners read totals() and lineStockWarning() from within that signal.
void InvoiceEditorState::rebuild()
{
    m_totals = computeEditorTotals();
    m_stockWarnings = computeStockWarnings();
    Q_EMIT changed();
}

QString InvoiceEditorState::lineStockWarning(int row) const
{
    // A negative row turns into a huge unsigned value in the cast and so gets the empty text, as
    // does a row past the end.
    return std::size_t(row) < m_stockWarnings.size() ? m_stockWarnings[std::size_t(row)]
                                                     : QString();
}

// Works in two passes, because the same item may stand on several rows. With 5 in stock and two
// rows of 3, neither row is short alone, but 6 are taken in total and both rows warn.
std::vector<QString> InvoiceEditorState::computeStockWarnings() const
{
    std::vector<QString> warnings(m_rows.size());
    // Only a sale and a return to the vendor take goods out of stock.
    const EditorSaveKind kind = traits().saveKind;
    if (kind != EditorSaveKind::Sale && kind != EditorSaveKind::PurchaseReturn)
        return warnings;
    // Quantities are added up in the item's base unit, so a row in boxes and a row in pieces of
    // the same item count together. Services and rows that cannot be priced are left out.
    QHash<std::int64_t, std::int64_t> taken; // item id -> base quantity on the whole bill
    for (const EditorLineRow &row : m_rows) {
        if (row.item && !row.item->isService && lineIsPriceable(row))
            taken[row.item->id] += lineBaseQuantityMilli(row);
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const EditorLineRow &row = m_rows[i];
        if (!row.item || row.item->isService || !lineIsPriceable(row))
            continue;
        // The live list knows the stock as it is now; the row's copy is from when it was picked.
        const auto found = m_items->places.constFind(row.item->id);
        const Item &item = found != m_items->places.constEnd() ? m_items->items[*found] : *row.item;
        // Selling exactly what is left gives no warning; only going below zero does.
        if (taken.value(item.id) <= item.currentStockMilli)
            continue;
        const QString stock = formatQuantity(item.currentStockMilli) + QLatin1Char(' ') + item.unit;
        // Stock of zero or less takes the second form, which shows the figure as it stands, for
        // example "Out of stock (-2 pcs)".
        const QString shortfall =
            item.currentStockMilli > 0
                ? QString(QStringLiteral("Only ") + stock + QStringLiteral(" in stock"))
                : QString(QStringLiteral("Out of stock (") + stock + QLatin1Char(')'));
        warnings[i] = shortfall + QStringLiteral(" — saving takes it below zero");
    }
    return warnings;
}

void InvoiceEditorState::addLineRow(bool focus)
{
    m_rows.push_back(newRow());
    rebuild();
    if (focus)
        Q_EMIT focusRequested(EditorFocusTarget::LineItem, int(m_rows.size()) - 1);
}

void InvoiceEditorState::removeLineRow(int row)
{
    if (!validRow(row))
        return;
    m_rows.erase(m_rows.begin() + row);
    if (m_rows.empty())
        m_rows.push_back(newRow());
    rebuild();
}

void InvoiceEditorState::focusNextLineOrAdd(int row)
{
    // The last row, or an index beyond it, adds a new row; addLineRow() then asks for the focus
    // itself.
    if (row >= int(m_rows.size()) - 1)
        addLineRow(true);
    else
        Q_EMIT focusRequested(EditorFocusTarget::LineItem, row + 1);
}

// Copies the item's name, HSN code, unit and tax rates into the row, so later edits to the row
// leave the item alone. Quantity and discount stay as typed, while batch and serial choices are
// cleared because they belong to the item held before.
void InvoiceEditorState::selectItemForLine(int row, const Item &item)
{
    if (!validRow(row))
        return;
    EditorLineRow &line = m_rows[std::size_t(row)];
    line.item = item;
    line.itemText = item.name;
    line.hsnCode = item.hsnCode;
    line.unit = item.unit;
    line.gstRateBps = item.taxRateBps;
    line.cessRateBps = item.cessRateBps;
    // Cleared so that the new item's own prices, wholesale included, may set the rate again.
    line.rateEditedByHand = false;
    line.pickedBatchUuid.reset();
    line.batchExpiry.reset();
    line.batchNumberText.clear();
    line.pickedSerials.clear();
    line.serialNumbersText.clear();
    std::int64_t price = item.salePricePaise;
    // A purchase takes the item's purchase price only when there is one of at least 1 paisa;
    // otherwise it starts from the sale price.
    if (isPurchaseSide() && item.purchasePricePaise >= 1)
        price = item.purchasePricePaise;
    // An item without a price leaves the rate text that is already there.
    if (price > 0)
        line.rateText = rupeesText(price);
    if (m_mode == InvoiceEditorMode::Sale)
        applyWholesaleRate(row);
    // Filling the last row adds an empty one below it. The push may move the rows in memory, so
    // the reference taken above must not be used after this point.
    if (row == int(m_rows.size()) - 1)
        m_rows.push_back(newRow());
    rebuild();
    Q_EMIT focusRequested(EditorFocusTarget::LineQuantity, row);
}

void InvoiceEditorState::setLineItemText(int row, const QString &text)
{
    if (!validRow(row))
        return;
    // Only the text changes; an item picked earlier stays attached to the row.
    m_rows[std::size_t(row)].itemText = text;
    rebuild();
}

void InvoiceEditorState::setLineQuantityText(int row, const QString &text)
{
    if (!validRow(row))
        return;
    m_rows[std::size_t(row)].quantityText = text;
    // A new quantity can cross the wholesale minimum in either direction, so the rates are worked
    // out again before the totals.
    recalculateAllLines();
}

void InvoiceEditorState::setLineRateText(int row, const QString &text)
{
    if (!validRow(row))
        return;
    m_rows[std::size_t(row)].rateText = text;
    // Must be set before the recalculation, or a sale would replace the typed rate with the item's
    // price at once.
    m_rows[std::size_t(row)].rateEditedByHand = true;
    recalculateAllLines();
}

void InvoiceEditorState::setLineDiscountText(int row, const QString &text)
{
    if (!validRow(row))
        return;
    m_rows[std::size_t(row)].discountText = text;
    recalculateAllLines();
}

void InvoiceEditorState::setLineGstRate(int row, std::int64_t bps)
{
    // Zero is a valid rate; only a negative one is refused.
    if (!validRow(row) || bps < 0)
        return;
    m_rows[std::size_t(row)].gstRateBps = bps;
    recalculateAllLines();
}

QStringList InvoiceEditorState::lineUnitChoices(int row) const
{
    if (!validRow(row))
        return {};
    const EditorLineRow &line = m_rows[std::size_t(row)];
    // The row's current unit comes first, even when the item does not know it, followed by the
    // base and the secondary unit without repeats. A row in "box" of an item kept in "pcs" offers
    // box, pcs.
    QStringList units{line.unit};
    const auto add = [&units](const QString &unit) {
        if (!units.contains(unit))
            units.append(unit);
    };
    if (line.item) {
        add(line.item->unit);
        if (line.item->secondaryUnit && !line.item->secondaryUnit->isEmpty())
            add(*line.item->secondaryUnit);
    }
    return units;
}

// Finds the rate for the new unit in order of preference: the text last used with that unit, then
// a conversion by the item's factor, else the text stays unchanged.
void InvoiceEditorState::switchLineUnit(int row, const QString &unit)
{
    if (!validRow(row))
        return;
    EditorLineRow &line = m_rows[std::size_t(row)];
    if (unit == line.unit)
        return;
    const QString oldUnit = line.unit;
    // Remembered before anything is overwritten, so switching there and back restores the exact
    // text and does not pile up rounding.
    line.rateMemoryByUnit.insert(oldUnit, line.rateText);
    const auto remembered = line.rateMemoryByUnit.constFind(unit);
    if (remembered != line.rateMemoryByUnit.constEnd()) {
        line.rateText = *remembered;
    } else if (line.item && line.item->conversionFactorMilli > 0 && line.item->secondaryUnit &&
               !line.item->secondaryUnit->isEmpty()) {
        const std::int64_t factor = line.item->conversionFactorMilli;
        const QString &base = line.item->unit;
        const QString &secondary = *line.item->secondaryUnit;
        const std::int64_t rate = lineRatePaise(line);
        const bool fromKnown = oldUnit == base || oldUnit == secondary;
        // Conversion needs both units to be the item's own; for a foreign unit the factor says
        // nothing, and a zero rate has nothing to convert.
        if (fromKnown && (unit == base || unit == secondary) && rate != 0) {
            std::int64_t converted = 0;
            if (unit == secondary) {
                // With a factor of 12000, 1000 paise per base unit becomes 12000 paise per
                // secondary unit.
                converted = milliProduct(factor, rate);
            } else {
                std::int64_t scaled = 0;
                // Going back to the base unit rounds to the nearest paisa: 10000 paise with a
                // factor of 12000 gives (10000000 + 6000) / 12000 = 833. If rate × 1000 does not
                // fit in 64 bits, it divides first and accepts a coarser result.
                converted = __builtin_mul_overflow(rate, std::int64_t{1000}, &scaled)
                                ? rate / factor * 1000
                                : (scaled + factor / 2) / factor;
            }
            line.rateText = rupeesText(converted);
        }
    }
    // The unit has to change before the recalculation, which prices by it. In a sale whose rate
    // was not typed by hand, that step may then replace the text chosen above with the item's own
    // price in the new unit.
    line.unit = unit;
    recalculateAllLines();
}

bool InvoiceEditorState::isWholesaleBadgeShown(int row) const
{
    if (!validRow(row) || m_mode != InvoiceEditorMode::Sale)
        return false;
    const EditorLineRow &line = m_rows[std::size_t(row)];
    if (line.rateEditedByHand || !line.item)
        return false;
    const Item &item = *line.item;
    // The same test as in applyWholesaleRate(); the two must change together, or the badge would
    // disagree with the rate. The minimum counts as reached: 10000 against a minimum of 10000
    // qualifies.
    return item.wholesalePricePaise.value_or(0) >= 1 &&
           item.wholesaleMinQtyMilli.value_or(0) >= 1 &&
           lineBaseQuantityMilli(line) >= *item.wholesaleMinQtyMilli;
}

void InvoiceEditorState::setLinePickedBatch(int row, std::optional<QString> batchUuid)
{
    if (!validRow(row))
        return;
    m_rows[std::size_t(row)].pickedBatchUuid = std::move(batchUuid);
    recalculateAllLines();
}

void InvoiceEditorState::setLineBatchNumberText(int row, const QString &text)
{
    if (!validRow(row))
        return;
    m_rows[std::size_t(row)].batchNumberText = text;
    recalculateAllLines();
}

void InvoiceEditorState::setLineBatchExpiry(int row, std::optional<std::int64_t> expiry)
{
    if (!validRow(row))
        return;
    m_rows[std::size_t(row)].batchExpiry = expiry;
    recalculateAllLines();
}

void InvoiceEditorState::setLineSerialNumbersText(int row, const QString &text)
{
    if (!validRow(row))
        return;
    m_rows[std::size_t(row)].serialNumbersText = text;
    recalculateAllLines();
}

void InvoiceEditorState::setLinePickedSerials(int row, const QStringList &uuids)
{
    if (!validRow(row))
        return;
    // Repeated ids are dropped and the order of first appearance is kept, so one serial cannot
    // count twice on a row.
    QStringList unique;
    for (const QString &uuid : uuids) {
        if (!unique.contains(uuid))
            unique.append(uuid);
    }
    m_rows[std::size_t(row)].pickedSerials = unique;
    recalculateAllLines();
}

// Sets the rate text from the item's wholesale or sale price, depending on the quantity in base
// units. It neither updates the totals nor emits a signal, so a caller has to follow it with
// rebuild().
void InvoiceEditorState::applyWholesaleRate(int row)
{
    if (!validRow(row) || m_mode != InvoiceEditorMode::Sale)
        return;
    EditorLineRow &line = m_rows[std::size_t(row)];
    // A typed rate is left alone, and so is a row without a usable quantity or with a negative
    // rate.
    if (!line.item || line.rateEditedByHand || !lineHasContent(line) ||
        lineQuantityMilli(line) < 1 || lineRatePaise(line) < 0)
        return;
    const Item &item = *line.item;
    const bool wholesale = item.wholesalePricePaise.value_or(0) >= 1 &&
                           item.wholesaleMinQtyMilli.value_or(0) >= 1 &&
                           lineBaseQuantityMilli(line) >= *item.wholesaleMinQtyMilli;
    // Below the minimum the sale price is written back, so lowering the quantity also takes the
    // wholesale rate away again.
    const std::int64_t price =
        priceInRowUnit(line, wholesale ? *item.wholesalePricePaise : item.salePricePaise);
    if (price > 0)
        line.rateText = rupeesText(price);
}

void InvoiceEditorState::recalculateRows()
{
    if (m_mode != InvoiceEditorMode::Sale)
        return;
    for (int i = 0; i < int(m_rows.size()); ++i)
        applyWholesaleRate(i);
}

void InvoiceEditorState::recalculateAllLines()
{
    // Rates come before totals, since the totals are read from the rate texts.
    recalculateRows();
    rebuild();
}

void InvoiceEditorState::addChargeRow()
{
    m_charges.push_back(newCharge());
    rebuild();
}

void InvoiceEditorState::removeChargeRow(int index)
{
    if (!validCharge(index))
        return;
    // Unlike line rows, the list of charges may become empty.
    m_charges.erase(m_charges.begin() + index);
    rebuild();
}

void InvoiceEditorState::setChargeName(int index, const QString &text)
{
    if (!validCharge(index))
        return;
    m_charges[std::size_t(index)].nameText = text;
    rebuild();
}

void InvoiceEditorState::setChargeAmount(int index, const QString &text)
{
    if (!validCharge(index))
        return;
    m_charges[std::size_t(index)].amountText = text;
    rebuild();
}

void InvoiceEditorState::setChargeSac(int index, const QString &text)
{
    if (!validCharge(index))
        return;
    m_charges[std::size_t(index)].sacText = text;
    rebuild();
}

void InvoiceEditorState::setChargeGstRate(int index, std::int64_t bps)
{
    if (!validCharge(index) || bps < 0)
        return;
    m_charges[std::size_t(index)].gstRateBps = bps;
    rebuild();
}

void InvoiceEditorState::setPartyText(const QString &text)
{
    m_partyText = text;
    // Any other text keeps the chosen party and emits nothing; the mismatch then shows in
    // partyTextMatchesChoice(). Emptying the field drops the choice together with the cash setting
    // made for it.
    if (text.trimmed().isEmpty() && (m_party || m_walkIn)) {
        m_party.reset();
        m_walkIn = false;
        m_cashPaidOverride.reset();
        rebuild();
    }
}

QString InvoiceEditorState::chosenPartyText() const
{
    if (m_party)
        return m_party->name;
    return m_walkIn ? kWalkInText : QString();
}

bool InvoiceEditorState::partyTextMatchesChoice() const
{
    // With nothing chosen the expected text is empty, so a blank field matches, while a name typed
    // without picking a party does not.
    return m_partyText.trimmed() == chosenPartyText().trimmed();
}

void InvoiceEditorState::leavePartyField()
{
    if (partyTextMatchesChoice())
        return;
    // Only the displayed text goes back to the choice; no figure depends on it, so the totals are
    // not worked out again.
    m_partyText = chosenPartyText();
    Q_EMIT changed();
}

void InvoiceEditorState::selectParty(const Party &party)
{
    m_party = party;
    // A party and walk-in exclude each other, and each setter clears the other. The cash override
    // goes too, so isCashPaidSale() returns to its default for the new choice.
    m_walkIn = false;
    m_cashPaidOverride.reset();
    m_partyText = party.name;
    rebuild();
}

void InvoiceEditorState::setWalkIn()
{
    m_walkIn = true;
    m_party.reset();
    m_cashPaidOverride.reset();
    m_partyText = kWalkInText;
    rebuild();
    // A walk-in sale goes on with a scan; Tab leads on to the first line.
    Q_EMIT focusRequested(EditorFocusTarget::Scan, -1);
}

void InvoiceEditorState::focusPartyField()
{
    Q_EMIT focusRequested(EditorFocusTarget::Party, -1);
}

QString InvoiceEditorState::inputTaxNote() const
{
    // No note without priced rows or when the tax comes to zero, as there is then no input tax to
    // speak of.
    if (!isPurchaseSide() || !gstApplies() || !m_totals.bill || m_totals.bill->taxTotalPaise == 0)
        return {};
    if (m_party && m_party->gstin && validateGstin(*m_party->gstin).valid)
        return {};
    return QStringLiteral("Input tax on a bill without the supplier's GSTIN cannot be claimed.");
}

std::optional<QString> InvoiceEditorState::editorPartyStateCode() const
{
    if (m_walkIn || !m_party)
        return std::nullopt;
    return partyStateCode(*m_party);
}

std::optional<bool> InvoiceEditorState::editorInterState() const
{
    const QString company = companyStateCode();
    // An unregistered shop charges no GST, so there is no supply type to show.
    if (company.isEmpty() || !m_profile->gstEnabled)
        return std::nullopt;
    // An empty bill with no customer chosen shows no supply type; a priced row or a choice is
    // enough to show one.
    if (!m_party && !m_walkIn && !m_totals.bill)
        return std::nullopt;
    GstCalculator calculator;
    calculator.companyStateCode = company;
    // The party's state serves as place of supply as well, matching computeEditorTotals(), which
    // passes the same state for both.
    calculator.partyStateCode = editorPartyStateCode();
    calculator.placeOfSupplyStateCode = editorPartyStateCode();
    return calculator.isInterState();
}

void InvoiceEditorState::setDocumentDate(std::int64_t millis)
{
    m_documentDate = millis;
    rebuild();
}

void InvoiceEditorState::setBillDate(std::optional<std::int64_t> millis)
{
    m_billDate = millis;
    rebuild();
}

void InvoiceEditorState::setValidUntilDate(std::optional<std::int64_t> millis)
{
    m_validUntil = millis;
    rebuild();
}

void InvoiceEditorState::setDeliveryByDate(std::optional<std::int64_t> millis)
{
    m_deliveryBy = millis;
    rebuild();
}

void InvoiceEditorState::setAgainstInvoiceText(const QString &text)
{
    // Stored without a signal, as are the supplier bill number, vehicle number and transport note:
    // no figure here is derived from them.
    m_againstInvoice = text;
}

void InvoiceEditorState::setSupplierBillNumberText(const QString &text)
{
    m_supplierBillNumber = text;
}

void InvoiceEditorState::setVehicleNumberText(const QString &text)
{
    m_vehicleNumber = text;
}

void InvoiceEditorState::setTransportNoteText(const QString &text)
{
    m_transportNote = text;
}

void InvoiceEditorState::setAdvanceText(const QString &text)
{
    m_advance = text;
    Q_EMIT changed(); // the field shows at once whether the advance can be read
}

void InvoiceEditorState::setSaving(bool saving)
{
    // Setting the same value again emits nothing. While the flag is set, handleBarcodeScan() drops
    // scans.
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT changed();
}

void InvoiceEditorState::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT changed();
}

void InvoiceEditorState::setCashPaidOverride(bool cashPaid)
{
    // Holds until the party choice changes or the document is reset.
    m_cashPaidOverride = cashPaid;
    rebuild();
}

void InvoiceEditorState::setPricesIncludeGst(bool inclusive)
{
    m_pricesIncludeGst = inclusive;
    rebuild();
}

bool InvoiceEditorState::isCashPaidSale() const
{
    if (m_mode != InvoiceEditorMode::Sale)
        return false;
    if (m_cashPaidOverride)
        return *m_cashPaidOverride;
    // Without an override a sale counts as paid in cash unless a party is chosen, which covers
    // both walk-in and no choice yet.
    return !m_party.has_value();
}

bool InvoiceEditorState::isUntouched() const
{
    // Looks at the party choice, the lines and the charges. The document date does not count,
    // since it is filled in from the start.
    return !m_party && !m_walkIn && std::none_of(m_rows.begin(), m_rows.end(), lineHasContent) &&
           std::none_of(m_charges.begin(), m_charges.end(), chargeRowHasContent);
}

// Prices the rows that can be priced and puts each result back at its row. The rows list has one
// entry per line row on every return path, so views can index it by row.
EditorTotals InvoiceEditorState::computeEditorTotals() const
{
    EditorTotals totals;
    totals.rows.resize(m_rows.size());
    // Without the company's state code the kind of GST cannot be decided, so nothing is priced.
    if (!m_profile || m_profile->stateCode.isEmpty())
        return totals;
    std::vector<InvoiceLineDraft> drafts;
    // The row each draft came from. If rows 0 and 2 count, this holds 0 and 2, and the second
    // priced line goes to row 2.
    std::vector<std::size_t> indexes;
    drafts.reserve(m_rows.size());
    indexes.reserve(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const EditorLineRow &row = m_rows[i];
        if (!lineIsPriceable(row))
            continue;
        InvoiceLineDraft draft;
        draft.quantityMilli = lineQuantityMilli(row);
        draft.ratePaise = lineRatePaise(row);
        draft.discountPaise = lineDiscountPaise(row);
        draft.taxRateBps = row.gstRateBps;
        draft.cessRateBps = row.cessRateBps;
        draft.priceIsInclusive = m_pricesIncludeGst;
        drafts.push_back(std::move(draft));
        indexes.push_back(i);
    }
    // Charges alone are not priced; a bill needs at least one line that counts.
    if (drafts.empty())
        return totals;
    const std::optional<QString> partyState = editorPartyStateCode();
    try {
        // The save's own pricing, so the panel shows what will be stored.
        GstResult bill = BillPricing(*m_profile)
                             .price(partyState, partyState, drafts,
                                    tarsin::collectChargeDrafts(m_charges, m_pricesIncludeGst),
                                    InvoiceKind::Sale);
        for (std::size_t k = 0; k < indexes.size(); ++k) {
            totals.rows[indexes[k]] = bill.lines[k];
            // The quantity is in thousandths: 2.5 units at 4000 paise add 2500 × 4000 / 1000 =
            // 10000 paise.
            totals.subtotalPaise += milliProduct(drafts[k].quantityMilli, drafts[k].ratePaise);
            totals.discountPaise += drafts[k].discountPaise;
        }
        totals.bill = std::move(bill);
    } catch (const UserFacingError &) {
        // Figures beyond what can be priced: nothing to show; the save reports it.
        totals = EditorTotals{};
        // The fresh totals drop anything added before the failure, and the resize restores one
        // entry per row.
        totals.rows.resize(m_rows.size());
    }
    return totals;
}

std::vector<InvoiceLineDraft> InvoiceEditorState::collectLineDrafts() const
{
    // The qualifier is needed: inside the class the plain name would find this member function and
    // not the free one.
    return tarsin::collectLineDrafts(m_rows, m_pricesIncludeGst, m_mode);
}

std::vector<InvoiceChargeDraft> InvoiceEditorState::collectChargeDrafts() const
{
    return tarsin::collectChargeDrafts(m_charges, m_pricesIncludeGst);
}

void InvoiceEditorState::handleBarcodeScan(const QString &scanned)
{
    if (m_saving)
        return;
    // Without the list every barcode would look unknown, so the scan is kept and setIndexedItems()
    // replays it later.
    if (!m_itemsArrived) {
        m_pendingScans.append(scanned);
        m_scanText.clear();
        return;
    }
    const ScanResult result = resolveBarcodeScan(m_items->items, m_rows, scanned);
    m_scanText.clear();
    switch (result.outcome) {
    case ScanOutcome::IncrementLine: {
        EditorLineRow &line = m_rows[std::size_t(result.row)];
        const std::int64_t quantity = lineQuantityMilli(line);
        // Adds one whole unit in whatever unit the row uses, so 2.5 becomes 3.5; a quantity that
        // is not above zero becomes 1.
        line.quantityText = formatQuantity(quantity > 0 ? quantity + 1000 : 1000);
        recalculateAllLines();
        break;
    }
    case ScanOutcome::AddLine: {
        // Only an empty row takes the item: a typed free-text line is kept as it is.
        auto free = std::find_if(m_rows.begin(), m_rows.end(),
                                 [](const EditorLineRow &row) { return !lineHasContent(row); });
        if (free == m_rows.end()) {
            // Adding a row invalidates the iterator, so it is taken again from the new end.
            m_rows.push_back(newRow());
            free = m_rows.end() - 1;
        }
        selectItemForLine(int(free - m_rows.begin()), *result.item);
        break;
    }
    case ScanOutcome::Unknown:
        Q_EMIT snackRequested(QStringLiteral("No item for that barcode"), 4000);
        // Lets views pick up the emptied scan text; the other two outcomes reach changed() through
        // rebuild().
        Q_EMIT changed();
        break;
    }
    // Sent last on purpose: selectItemForLine() has just asked for the quantity field, and this
    // later request returns the focus to scanning.
    Q_EMIT focusRequested(EditorFocusTarget::Scan, -1);
}

void InvoiceEditorState::resetForNextDocument()
{
    m_rows.clear();
    m_rows.push_back(newRow());
    // Clears the header fields that belong to the current mode. Company profile, item list and the
    // choice of GST-inclusive prices carry over to the next document.
    switch (traits().header) {
    case EditorHeaderFields::None:
    case EditorHeaderFields::AgainstInvoice:
    case EditorHeaderFields::SupplierBill:
        m_againstInvoice.clear();
        m_supplierBillNumber.clear();
        m_billDate.reset();
        break;
    case EditorHeaderFields::ValidUntil:
        m_validUntil.reset();
        break;
    case EditorHeaderFields::VehicleAndTransport:
        m_vehicleNumber.clear();
        m_transportNote.clear();
        break;
    case EditorHeaderFields::DeliveryByAndAdvance:
        m_deliveryBy.reset();
        m_advance.clear();
        break;
    }
    // Modes without this trait keep their charges for the next document.
    if (traits().clearsChargesOnReset)
        m_charges.clear();
    m_party.reset();
    m_walkIn = false;
    m_cashPaidOverride.reset();
    m_partyText.clear();
    m_documentDate = todayMidnight();
    m_saving = false;
    // Dropping both ids ends editing, so isEditing() turns false and the next document is not tied
    // to the stored one.
    m_purchaseId.reset();
    m_documentId.reset();
    rebuild();
    // The next customer's first item is most often scanned; F2 leads to the party.
    Q_EMIT focusRequested(EditorFocusTarget::Scan, -1);
}

// Lines that bring only an item id need the item list to have arrived already: the lookup happens
// once, here, and a later list does not fill in the missing items.
void InvoiceEditorState::applyLoadedRecord(const LoadedRecord &record)
{
    m_party = record.party;
    m_partyText = record.party ? record.party->name : QString();
    m_walkIn = false;
    m_documentDate = record.date;
    m_billDate = record.billDate;
    m_supplierBillNumber = record.supplierBillNumber;
    m_validUntil = record.validUntil;
    m_vehicleNumber = record.vehicleNumber;
    m_transportNote = record.transportNote;
    m_deliveryBy = record.deliveryBy;
    m_advance = record.advancePaise ? rupeesText(*record.advancePaise) : QString();
    // The editor has one price setting for the whole document, so the first line decides for all;
    // a record without lines falls back to inclusive.
    m_pricesIncludeGst = record.lines.empty() || record.lines.front().priceIsInclusive;
    m_rows.clear();
    for (const LoadedLine &stored : record.lines) {
        EditorLineRow row = newRow();
        if (stored.item) {
            row.item = stored.item;
        } else if (stored.itemId) {
            const auto found = m_items->places.constFind(*stored.itemId);
            if (found != m_items->places.constEnd())
                row.item = m_items->items[*found];
        }
        // Text, unit, rates and tax come from the stored line and not from the item, so a later
        // change to the item does not alter the document when it is opened.
        row.itemText = stored.description;
        row.hsnCode = stored.hsnCode;
        row.unit = stored.unit;
        row.gstRateBps = stored.taxRateBps;
        row.cessRateBps = stored.cessRateBps;
        row.quantityText = formatQuantity(stored.quantityMilli);
        row.rateText = rupeesText(stored.ratePaise);
        row.discountText =
            restoredDiscountText(stored.discountPaise, stored.quantityMilli, stored.ratePaise);
        row.batchNumberText = stored.batchNumber;
        row.batchExpiry = stored.batchExpiry;
        row.serialNumbersText = stored.serialNumbers;
        m_rows.push_back(std::move(row));
    }
    if (m_rows.empty())
        m_rows.push_back(newRow());
    m_charges.clear();
    for (const LoadedCharge &stored : record.charges) {
        EditorChargeRow charge = newCharge();
        charge.nameText = stored.label;
        charge.amountText = rupeesText(stored.amountPaise);
        charge.gstRateBps = stored.taxRateBps;
        charge.sacText = stored.sacCode.value_or(QString());
        m_charges.push_back(std::move(charge));
    }
    // Cleared before rebuild(), so the changed() it emits already finds the editor loaded.
    m_loading = false;
    rebuild();
}

} // namespace tarsin
