/*
 * Supplies the definitions for the company profile, party and party custom field tables declared
 * in the header.
 */
#include "database/tables/party_tables.h"

#include "records/record_ops.h"

namespace tarsin {

// The record type here is CompanyProfileData, not CompanyProfile; the names must agree with the
// header's declaration, as must the list passed last.
TARSIN_DEFINE_TABLE(CompanyProfileTable, CompanyProfileData, CompanyProfileCompanion,
                    TARSIN_COLUMNS_COMPANY_PROFILE)
TARSIN_DEFINE_TABLE(PartiesTable, Party, PartiesCompanion, TARSIN_COLUMNS_PARTIES)
TARSIN_DEFINE_TABLE(PartyGroupsTable, PartyGroup, PartyGroupsCompanion, TARSIN_COLUMNS_PARTY_GROUPS)
TARSIN_DEFINE_TABLE(PartyCustomFieldDefsTable, PartyCustomFieldDef, PartyCustomFieldDefsCompanion,
                    TARSIN_COLUMNS_PARTY_CUSTOM_FIELD_DEFS)
TARSIN_DEFINE_TABLE(PartyCustomFieldValuesTable, PartyCustomFieldValue,
                    PartyCustomFieldValuesCompanion, TARSIN_COLUMNS_PARTY_CUSTOM_FIELD_VALUES)

} // namespace tarsin
