#pragma once

#include "database/tables/item_tables.h"

#include <QFuture>
#include <QString>

#include <vector>

namespace tarsin {

class AppDatabase;

// Item custom fields with their rules: a name that is not blank, at most five live fields.
class ItemCustomFieldsRepository final
{
public:
    explicit ItemCustomFieldsRepository(AppDatabase &db);

    inline static const QString kText = QStringLiteral("text");
    inline static const QString kNumber = QStringLiteral("number");

    QFuture<ItemCustomFieldDef> addField(const QString &fieldType, const QString &name);
    QFuture<void> renameField(std::int64_t id, const QString &name);
    QFuture<void> setShowOnInvoice(std::int64_t id, bool show);
    QFuture<void> deleteField(std::int64_t id);
    QFuture<void> setValue(const QString &fieldUuid, std::int64_t itemId, const QString &value);
    QFuture<std::vector<ItemCustomFieldValue>> valuesOfItem(std::int64_t itemId);

private:
    AppDatabase &m_db;
};

} // namespace tarsin
