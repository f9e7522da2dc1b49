/*
 * Reads the live parties in a narrow form and decides which of them a list shows. One query fills
 * the rows, and the provider at the end serves that same query as a live value. Filtering and the
 * state label then work on a row already in memory, without the database.
 */
#include "parties/party_list.h"

#include "database/live_list_provider.h"
#include "database/result_shape.h"
#include "shared/gst_states.h"

namespace tarsin {

namespace {

// These are the columns selected in readPartyList, in the same order; a change to one list needs
// the same change in the other.
const ColumnInfo kPartyColumns[] = {
    resultShape::column<&PartyListRow::id>("id"),
    resultShape::column<&PartyListRow::name>("name"),
    resultShape::column<&PartyListRow::type>("type"),
    resultShape::column<&PartyListRow::gstin>("gstin"),
    resultShape::column<&PartyListRow::stateCode>("state_code"),
    resultShape::column<&PartyListRow::phone>("phone"),
    resultShape::column<&PartyListRow::openingBalancePaise>("opening_balance_paise"),
    resultShape::column<&PartyListRow::balanceType>("balance_type"),
    resultShape::column<&PartyListRow::groupUuid>("group_uuid"),
};
const TableInfo kPartyShape{"party_list", "PartyListRow", nullptr, kPartyColumns, {}};

// Only the text is lower-cased, so a query with capitals would match nothing; an absent text never
// matches.
bool holds(const std::optional<QString> &text, const QString &query)
{
    return text && text->toLower().contains(query);
}

} // namespace

bool partyMatchesFilter(const PartyListRow &row, PartyScope scope,
                        const std::optional<QString> &groupUuid, const QString &query)
{
    // A "both" party passes either test, and PartyScope::Both skips the two of them.
    if (scope == PartyScope::Customers && row.type != QLatin1String("customer") &&
        row.type != QLatin1String("both"))
        return false;
    if (scope == PartyScope::Vendors && row.type != QLatin1String("vendor") &&
        row.type != QLatin1String("both"))
        return false;
    // With a group chosen, a row without a group differs from it and is dropped too.
    if (groupUuid && row.groupUuid != groupUuid)
        return false;
    if (query.isEmpty())
        return true;
    return row.name.toLower().contains(query) || holds(row.gstin, query) || holds(row.phone, query);
}

std::optional<QString> partyStateLabel(const PartyListRow &row)
{
    if (row.stateCode)
        return gstStateLabel(*row.stateCode);
    // A GSTIN shorter than two characters gives no label.
    if (row.gstin && row.gstin->size() >= 2)
        return gstStateLabel(row.gstin->left(2));
    return std::nullopt;
}

std::vector<PartyListRow> readPartyList(Connection &connection)
{
    static const QString sql = QStringLiteral(
        "SELECT id, name, type, gstin, state_code, phone, opening_balance_paise, balance_type, "
        "group_uuid FROM parties WHERE deleted_at IS NULL ORDER BY name");
    return resultShape::read<PartyListRow>(connection, sql, {}, kPartyShape);
}

const Provider<LiveValue<ListRows<PartyListRow>>> livePartyRowsProvider =
    liveListProvider<PartyListRow>(QStringLiteral("livePartyRowsProvider"), &readPartyList);

} // namespace tarsin
