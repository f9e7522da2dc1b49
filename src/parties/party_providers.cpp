/*
 * Wires party data into the provider container. The repositories are built over the database that
 * appDatabaseProvider gives, while the live lists and the balance map run a DAO query on the
 * connection handed to them. The two values kept per party take another path: they read the
 * repository provider and bind the future it returns to a new live value.
 */
#include "parties/party_providers.h"

#include "database/live_provider.h"
#include "parties/parties_dao.h"
#include "parties/party_balances_dao.h"
#include "parties/party_custom_fields_dao.h"
#include "parties/party_groups_dao.h"
#include "shared/providers/provider_container.h"

namespace tarsin {

const Provider<PartyRepository>
    partyRepositoryProvider(QStringLiteral("partyRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<PartyRepository>(c.read(appDatabaseProvider));
    });

const Provider<LiveValue<std::vector<Party>>> livePartiesProvider =
    liveProvider<std::vector<Party>>(QStringLiteral("livePartiesProvider"),
                                     [](Connection &c) { return PartiesDao(c).getLiveParties(); });

// This map can hold deleted parties that still have live documents, whereas the provider below
// goes through the repository, which answers 0 for a party that is not live.
const Provider<LiveValue<PartyOutstandingMap>> livePartyOutstandingProvider =
    liveProvider<PartyOutstandingMap>(
        QStringLiteral("livePartyOutstandingProvider"),
        [](Connection &c) { return PartyBalancesDao(c).partyOutstanding(); });

const FamilyProvider<LiveValue<std::int64_t>, std::int64_t> partyOutstandingBalanceProvider(
    QStringLiteral("partyOutstandingBalanceProvider"),
    [](ProviderContainer &c, const std::int64_t &partyId) {
        // The value lives on the heap, so the reference given to bindFuture still names the same
        // object after the pointer is returned to the container.
        auto value = std::make_unique<LiveValue<std::int64_t>>();
        bindFuture(*value, c.read(partyRepositoryProvider).partyOutstandingPaise(partyId));
        return value;
    });

const FamilyProvider<LiveValue<std::optional<std::int64_t>>, std::int64_t>
    partyOldestUnpaidDateProvider(
        QStringLiteral("partyOldestUnpaidDateProvider"),
        [](ProviderContainer &c, const std::int64_t &partyId) {
            auto value = std::make_unique<LiveValue<std::optional<std::int64_t>>>();
            // An empty optional is a proper result here: the repository gives it when no live
            // party has the id.
            bindFuture(*value, c.read(partyRepositoryProvider).oldestUnpaidDate(partyId));
            return value;
        });

const Provider<PartyCustomFieldsRepository> partyCustomFieldsRepositoryProvider(
    QStringLiteral("partyCustomFieldsRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<PartyCustomFieldsRepository>(c.read(appDatabaseProvider));
    });

const Provider<LiveValue<std::vector<PartyCustomFieldDef>>> livePartyFieldDefsProvider =
    liveProvider<std::vector<PartyCustomFieldDef>>(
        QStringLiteral("livePartyFieldDefsProvider"),
        [](Connection &c) { return PartyCustomFieldsDao(c).fieldDefs(); });

const Provider<PartyGroupRepository> partyGroupRepositoryProvider(
    QStringLiteral("partyGroupRepositoryProvider"), [](ProviderContainer &c) {
        return std::make_unique<PartyGroupRepository>(c.read(appDatabaseProvider));
    });

const Provider<LiveValue<std::vector<PartyGroup>>> livePartyGroupsProvider =
    liveProvider<std::vector<PartyGroup>>(QStringLiteral("livePartyGroupsProvider"),
                                          [](Connection &c) { return PartyGroupsDao(c).groups(); });

} // namespace tarsin
