#pragma once

#include "database/dao_base.h"
#include "database/live_query.h"
#include "database/tables/item_tables.h"

#include <QString>

#include <map>
#include <vector>

namespace tarsin {

class AppDatabase;

// One custom field printed under an invoice line.
struct ItemFieldLabelValue
{
    QString label;
    QString value;
    bool operator==(const ItemFieldLabelValue &) const = default;
};

// The item custom field definitions and their values per item. Values belong to a
// definition's uuid, so a renamed field keeps them and a deleted one shows them nowhere.
class ItemCustomFieldsDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    static constexpr int kMaxLiveFields = 5;

    std::vector<ItemCustomFieldDef> liveDefs();
    static LiveQuery<std::vector<ItemCustomFieldDef>> *watchLiveDefs(AppDatabase &db,
                                                                     QObject *parent = nullptr);
    std::int64_t countLiveDefs();
    ItemCustomFieldDef insertDef(const ItemCustomFieldDefsCompanion &changes);
    bool renameDef(std::int64_t id, const QString &name);
    bool setShowOnInvoice(std::int64_t id, bool show);
    bool softDeleteDef(std::int64_t id);

    std::vector<ItemCustomFieldValue> valuesOfItem(std::int64_t itemId);
    // Stores the trimmed value; an empty one removes the stored value. False when nothing
    // was stored and nothing is to be stored.
    bool setValue(const QString &fieldUuid, std::int64_t itemId, const QString &value);

    // The printable fields of the items (switched on, live definition, live value).
    std::map<std::int64_t, std::vector<ItemFieldLabelValue>>
    invoiceFieldsForItems(const std::vector<std::int64_t> &itemIds);
};

} // namespace tarsin
