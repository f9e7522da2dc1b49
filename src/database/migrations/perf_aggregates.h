#pragma once

namespace tarsin {

class Connection;

// Sums the home page shows at every start, kept up to date by triggers with each write, so a
// start reads one row per party instead of every bill and payment of the shop.
//
// "kept_party_balances": one row per party id with the party's balance as the parties list
// works it out (opening balance of a live party, its live bills, the payments on them and
// on account; bounced cheques count nowhere), and the row of party id 0 with what is still
// due on live sales bills and credit notes that name no party.
//
// The opening runs this after the schema hooks every time: it makes what is missing, and
// when any trigger had to be made (a new file, an upgrade, a restored copy whose triggers
// were dropped) it works every sum out again from the rows.
void createPerfAggregates(Connection &connection);

// The home page's "Receivables": the balances in the shop's favour, with the dues of bills
// without a party.
const char *receivablesFromAggregatesSql();

} // namespace tarsin
