#pragma once

#include "database/tables/party_tables.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <vector>

namespace tarsin {

class AppDatabase;

// The asynchronous face of party custom fields: at most five live definitions, names
// trimmed and never blank; values as the editor types them.
class PartyCustomFieldsRepository final
{
public:
    static constexpr int maxFields = 5;

    explicit PartyCustomFieldsRepository(AppDatabase &db);

    QFuture<std::vector<PartyCustomFieldDef>> fieldDefs() const;
    QFuture<std::vector<PartyCustomFieldValue>> valuesForParty(std::int64_t partyId) const;
    QFuture<void> setValue(const QString &fieldUuid, std::int64_t partyId,
                           const QString &value) const;
    // Throws EmptyPartyCustomFieldNameException or PartyCustomFieldLimitException.
    QFuture<PartyCustomFieldDef> addField(const QString &fieldType, const QString &name) const;
    QFuture<void> renameField(std::int64_t id, const QString &name) const;
    QFuture<void> deleteField(std::int64_t id) const;

private:
    AppDatabase *m_db;
};

} // namespace tarsin
