#pragma once

#include "database/tables/party_tables.h"
#include "parties/party_custom_fields_repository.h"
#include "parties/party_group_repository.h"
#include "parties/party_ledger_entry.h"
#include "parties/party_repository.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

extern const Provider<PartyRepository> partyRepositoryProvider;
// Live: re-run after every committed change to parties.
extern const Provider<LiveValue<std::vector<Party>>> livePartiesProvider;
// Live over parties, invoices and payments.
extern const Provider<LiveValue<PartyOutstandingMap>> livePartyOutstandingProvider;
// Read once per member; invalidate the member for a fresh value.
extern const FamilyProvider<LiveValue<std::int64_t>, std::int64_t> partyOutstandingBalanceProvider;
extern const FamilyProvider<LiveValue<std::optional<std::int64_t>>, std::int64_t>
    partyOldestUnpaidDateProvider;

extern const Provider<PartyCustomFieldsRepository> partyCustomFieldsRepositoryProvider;
// Read once; the custom-fields dialog invalidates it after each change.
extern const Provider<LiveValue<std::vector<PartyCustomFieldDef>>> livePartyFieldDefsProvider;

extern const Provider<PartyGroupRepository> partyGroupRepositoryProvider;
// Live over the groups.
extern const Provider<LiveValue<std::vector<PartyGroup>>> livePartyGroupsProvider;

} // namespace tarsin
