#pragma once

#include "database/tables/item_tables.h"
#include "items/item_photo_draft.h"
#include "items/item_repository.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tarsin {

// Stored numbers as the editor's fields show them: empty for 0.
QString paiseToFieldText(std::optional<std::int64_t> paise);
QString milliToFieldText(std::optional<std::int64_t> milli);
QString bpsToPercentText(std::int64_t bps);
// A rate as a label: "0%", "18%", "2.5%", "0.25%".
QString formatBpsAsPercent(std::int64_t bps);

const QStringList &itemUnitChoices();
// Label and basis points, "Exempt" 0 to "28%" 2800.
const std::vector<std::pair<QString, std::int64_t>> &itemGstRateChoices();

// What the item editor holds while it is open: the typed texts, the choices, the photo draft
// and the custom field texts. The screen binds to it; saving reads it through `fields`.
class ItemEditorState final
{
public:
    explicit ItemEditorState(std::optional<Item> item, std::optional<QString> initialName = {});

    const std::optional<Item> &item() const { return m_item; }
    bool isNew() const { return !m_item.has_value(); }

    QString name;
    QString hsnCode;
    QString salePrice;
    QString purchasePrice;
    QString openingStock;
    QString lowStock;
    QString conversion;
    QString cess;
    QString wholesalePrice;
    QString wholesaleMinQty;
    QString barcode;
    QString unit;
    std::optional<QString> secondaryUnit;
    std::int64_t taxRateBps;
    bool isService;
    bool trackBatches;
    bool trackSerials;
    std::optional<QString> categoryUuid;
    bool saving = false;
    ItemPhotoDraft photo;
    // Custom field uuid to its text as typed.
    QMap<QString, QString> customFields;

    bool canSave() const { return !saving && !name.trimmed().isEmpty(); }

    // The current unit, then every listed unit once.
    QStringList unitEntries() const;
    // The current secondary unit and the listed units, once each, without the current unit.
    QStringList secondaryUnitEntries() const;
    // The five slabs, then the current rate when it is none of them.
    std::vector<std::pair<QString, std::int64_t>> gstEntries() const;
    QString conversionHelp() const;

    // The first reason the save may not go on, in the order the checks run; nothing when the
    // fields can be saved.
    std::optional<QString> saveRefusal() const;
    // True when saving changes the unit of a stocked goods item: the user is asked first.
    bool changesStockedUnit() const;
    // The values to save; call only when saveRefusal gives nothing.
    ItemFields fields() const;

    // New texts for the custom fields: what was typed stays, else the stored value, else "".
    void syncCustomFields(const std::vector<QString> &fieldUuids,
                          const QMap<QString, QString> &stored = {});

private:
    std::optional<Item> m_item;
};

} // namespace tarsin
