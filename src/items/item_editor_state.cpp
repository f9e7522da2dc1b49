/*
 * Turns a stored item into the texts and choices the editor shows, and turns them back into values
 * to save. The constructor fills the fields, the screen edits them freely, then saveRefusal checks
 * them and fields converts them, in that order, because fields replaces unreadable numbers with 0.
 * Money and rates are kept in hundredths and quantities in thousandths. The item as it was opened
 * is kept unchanged, so that later checks can compare against it.
 */
#include "items/item_editor_state.h"

#include "shared/money_format.h"
#include "shared/validators.h"

#include <cstdlib>

namespace tarsin {

namespace {

// Two decimals without a trailing run of zeros or a bare point: 1250 gives "12.5".
QString hundredthsText(std::int64_t value)
{
    // The decimals are padded to two digits and the sign is added last, so -5 becomes "0.05" and
    // then "-0.05".
    QString text = QString::number(std::llabs(value) / 100) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(std::llabs(value) % 100, 2, 10, QLatin1Char('0'));
    // The point stops this loop before it reaches the whole part: 1000 goes from "10.00" to "10."
    // and then "10", never "1".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return value < 0 ? QLatin1Char('-') + text : text;
}

void appendOnce(QStringList &list, const QString &word)
{
    if (!word.isEmpty() && !list.contains(word))
        list.append(word);
}

// An empty result means the text could not be read, which saveRefusal reports and fields turns
// into 0. Cess is read as an amount because both scales are hundredths: "2.5" gives 250 basis
// points.
std::optional<std::int64_t> readFigure(const QString &text, bool quantity)
{
    return quantity ? readQuantityOrBlank(text) : readAmountOrBlank(text);
}

} // namespace

QString paiseToFieldText(std::optional<std::int64_t> paise)
{
    if (!paise || *paise == 0)
        return {};
    // The sign is split off first because integer division would lose it: -5 / 100 is 0, while
    // this gives "-0.05". Both decimals stay, so 1250 shows as "12.50".
    const std::int64_t magnitude = std::llabs(*paise);
    return (*paise < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString milliToFieldText(std::optional<std::int64_t> milli)
{
    if (!milli || *milli == 0)
        return {};
    return formatQuantity(*milli);
}

QString bpsToPercentText(std::int64_t bps)
{
    return bps == 0 ? QString() : hundredthsText(bps);
}

QString formatBpsAsPercent(std::int64_t bps)
{
    if (bps % 100 == 0)
        return QString::number(bps / 100) + QLatin1Char('%');
    return hundredthsText(bps) + QLatin1Char('%');
}

const QStringList &itemUnitChoices()
{
    static const QStringList units{
        QStringLiteral("pcs"),    QStringLiteral("kg"),     QStringLiteral("g"),
        QStringLiteral("ltr"),    QStringLiteral("ml"),     QStringLiteral("box"),
        QStringLiteral("dozen"),  QStringLiteral("packet"), QStringLiteral("bag"),
        QStringLiteral("bundle"), QStringLiteral("strip"),  QStringLiteral("mtr"),
        QStringLiteral("set"),    QStringLiteral("pair"),   QStringLiteral("carton"),
        QStringLiteral("case"),   QStringLiteral("roll"),   QStringLiteral("tin")};
    return units;
}

const std::vector<std::pair<QString, std::int64_t>> &itemGstRateChoices()
{
    static const std::vector<std::pair<QString, std::int64_t>> rates{{QStringLiteral("Exempt"), 0},
                                                                     {QStringLiteral("5%"), 500},
                                                                     {QStringLiteral("12%"), 1200},
                                                                     {QStringLiteral("18%"), 1800},
                                                                     {QStringLiteral("28%"), 2800}};
    return rates;
}

// Members are initialised in the order the class declares them, and m_item comes last, so every
// read of the parameter happens before it is moved from. Moving m_item up in the class would leave
// the fields after it reading a moved-from item. A new item starts with "pcs" and 18%, and
// initialName counts only when there is no item.
ItemEditorState::ItemEditorState(std::optional<Item> item, std::optional<QString> initialName)
    : name(item ? item->name : initialName.value_or(QString()))
    , hsnCode(item ? item->hsnCode.value_or(QString()) : QString())
    , salePrice(item ? paiseToFieldText(item->salePricePaise) : QString())
    , purchasePrice(item ? paiseToFieldText(item->purchasePricePaise) : QString())
    , lowStock(item ? milliToFieldText(item->lowStockThresholdMilli) : QString())
    , conversion(item && item->conversionFactorMilli != 0
                     ? formatQuantity(item->conversionFactorMilli)
                     : QString())
    , cess(item ? bpsToPercentText(item->cessRateBps) : QString())
    , wholesalePrice(item ? paiseToFieldText(item->wholesalePricePaise) : QString())
    , wholesaleMinQty(item ? milliToFieldText(item->wholesaleMinQtyMilli) : QString())
    , barcode(item ? item->barcode.value_or(QString()) : QString())
    , unit(item ? item->unit : QStringLiteral("pcs"))
    , secondaryUnit(item && item->secondaryUnit && !item->secondaryUnit->isEmpty()
                        ? item->secondaryUnit
                        : std::nullopt)
    , taxRateBps(item ? item->taxRateBps : 1800)
    , isService(item && item->isService)
    , trackBatches(item && item->trackBatches)
    , trackSerials(item && item->trackSerials)
    , categoryUuid(item ? item->categoryUuid : std::nullopt)
    , m_item(std::move(item))
{
}

QStringList ItemEditorState::unitEntries() const
{
    QStringList entries;
    // Adding the current unit first keeps a unit that is not in the list selectable, and
    // appendOnce then skips it when the list reaches it.
    appendOnce(entries, unit);
    for (const QString &u : itemUnitChoices())
        appendOnce(entries, u);
    return entries;
}

QStringList ItemEditorState::secondaryUnitEntries() const
{
    QStringList entries;
    if (secondaryUnit)
        appendOnce(entries, *secondaryUnit);
    for (const QString &u : itemUnitChoices())
        appendOnce(entries, u);
    // This runs last so that it also removes the current secondary unit when it equals the main
    // one, a pair that saveRefusal turns down.
    entries.removeAll(unit);
    return entries;
}

std::vector<std::pair<QString, std::int64_t>> ItemEditorState::gstEntries() const
{
    // This is a copy, so the extra rate added below stays out of the shared static list. A rate of
    // 300 adds "3%" at the end.
    auto entries = itemGstRateChoices();
    bool listed = false;
    for (const auto &entry : entries)
        listed = listed || entry.second == taxRateBps;
    if (!listed)
        entries.emplace_back(formatBpsAsPercent(taxRateBps), taxRateBps);
    return entries;
}

QString ItemEditorState::conversionHelp() const
{
    if (!secondaryUnit)
        return QStringLiteral("Pick a secondary unit first");
    // The factor counts main units in one secondary unit: with "box" and "pcs" the text reads "1
    // box = ? pcs".
    return QStringLiteral("1 ") + *secondaryUnit + QStringLiteral(" = ? ") + unit;
}

std::optional<QString> ItemEditorState::saveRefusal() const
{
    // The conversion matters only with a secondary unit, so text left over from an earlier choice
    // does not block the save. Zero is refused along with unreadable text, since one secondary
    // unit must hold some of the main unit.
    if (secondaryUnit) {
        const auto factor = readFigure(conversion, true);
        if (!factor || *factor <= 0)
            return QStringLiteral("Enter how many ") + unit + QStringLiteral(" make one ") +
                   *secondaryUnit + QLatin1Char('.');
    }
    if (secondaryUnit && *secondaryUnit == unit)
        return QStringLiteral("The secondary unit must differ from the main unit.");
    // The GST returns take no other code, and a bill's lines copy it.
    if (!hsnCode.trimmed().isEmpty() && !isValidHsnCode(hsnCode))
        return (isService ? QStringLiteral("SAC") : QStringLiteral("HSN")) +
               QStringLiteral(" code must be 4, 6 or 8 digits.");
    // A figure that cannot be read is refused rather than stored as 0.
    const std::pair<const QString *, const char *> amounts[] = {
        {&salePrice, "Sale price"},
        {&purchasePrice, "Purchase price"},
        {&wholesalePrice, "Wholesale price"},
        {&cess, "Cess"}};
    // The table points at the members, so a refusal can quote the text as typed. Its order decides
    // which message appears when several fields are wrong.
    for (const auto &[text, label] : amounts) {
        const auto value = readFigure(*text, false);
        if (!value)
            return unreadableFigureMessage(QString::fromUtf8(label), *text);
        if (*value < 0)
            return QString::fromUtf8(label) + QStringLiteral(" cannot be negative.");
    }
    std::vector<std::pair<const QString *, const char *>> quantities = {
        {&lowStock, "Low-stock alert"}, {&wholesaleMinQty, "Min. wholesale qty"}};
    // Opening stock is checked only for a new item, which is why this list is a vector that can
    // grow.
    if (isNew())
        quantities.emplace_back(&openingStock, "Opening stock");
    for (const auto &[text, label] : quantities) {
        const auto value = readFigure(*text, true);
        if (!value)
            return unreadableFigureMessage(QString::fromUtf8(label), *text);
        if (*value < 0)
            return QString::fromUtf8(label) + QStringLiteral(" cannot be negative.");
    }
    return std::nullopt;
}

bool ItemEditorState::changesStockedUnit() const
{
    // The stock and the service flag come from the item as opened, not from the edited choices.
    // Any stock other than zero counts, negative included, because its number would then be read
    // in the new unit.
    return m_item && !m_item->isService && m_item->currentStockMilli != 0 && m_item->unit != unit;
}

ItemFields ItemEditorState::fields() const
{
    ItemFields f;
    f.name = name.trimmed();
    const QString hsn = hsnCode.trimmed();
    f.hsnCode = hsn.isEmpty() ? std::nullopt : std::optional(hsn);
    f.unit = unit.isEmpty() ? QStringLiteral("pcs") : unit;
    f.secondaryUnit = secondaryUnit;
    // Without a secondary unit the factor is 0, which the constructor shows as an empty field on
    // the next opening.
    f.conversionFactorMilli = secondaryUnit ? readFigure(conversion, true).value_or(0) : 0;
    f.taxRateBps = taxRateBps;
    f.cessRateBps = readFigure(cess, false).value_or(0);
    f.salePricePaise = readFigure(salePrice, false).value_or(0);
    f.purchasePricePaise = readFigure(purchasePrice, false).value_or(0);
    const std::int64_t wholesale = readFigure(wholesalePrice, false).value_or(0);
    // Blank and zero both come out below 1 and are saved as no wholesale price, while "0.01" gives
    // 1 and is kept. The minimum quantity below follows the same rule.
    f.wholesalePricePaise = wholesale < 1 ? std::nullopt : std::optional(wholesale);
    const std::int64_t minQty = readFigure(wholesaleMinQty, true).value_or(0);
    f.wholesaleMinQtyMilli = minQty < 1 ? std::nullopt : std::optional(minQty);
    f.lowStockThresholdMilli = readFigure(lowStock, true).value_or(0);
    f.openingStockMilli = readFigure(openingStock, true).value_or(0);
    f.isService = isService;
    f.categoryUuid = categoryUuid;
    // A service is saved without barcode or tracking, but the editor's own members keep their
    // values, so switching back to goods before saving brings them back. For goods even an empty
    // barcode is passed on as a present, empty text.
    f.barcode = isService ? std::nullopt : std::optional(barcode);
    f.trackBatches = !isService && trackBatches;
    f.trackSerials = !isService && trackSerials;
    return f;
}

void ItemEditorState::syncCustomFields(const std::vector<QString> &fieldUuids,
                                       const QMap<QString, QString> &stored)
{
    // Building a new map drops the texts of fields that are no longer listed.
    QMap<QString, QString> next;
    for (const QString &uuid : fieldUuids) {
        // Only a text that is not empty counts as typed. With "red" typed for the first field and
        // "blue" stored for it, "red" stays; a second field with only a stored "L" gets "L", and a
        // third with neither gets an empty text.
        const QString typed = customFields.value(uuid);
        next.insert(uuid, !typed.isEmpty() ? typed : stored.value(uuid));
    }
    customFields = std::move(next);
}

} // namespace tarsin
