#pragma once

#include <QString>

namespace tarsin {

class Connection;

// Balances that would otherwise be summed from every row of the book, kept in step by
// triggers on every write to the rows they sum (the program's, a sync pull's, a purge's), so
// that the home page, the parties list and cash & bank read a row per party or account at any
// size of the book.
//
// "kept_party_balances" (party_id, balance_paise): a row per party with its balance as the
// parties list works it out, positive when the party owes the shop: a live party's opening
// balance, its live bills on the side they count and the payments on them and on account
// (bounced cheques count nowhere). The row of party id 0 holds what is still due on live sales
// bills and credit notes that name no party.
//
// "kept_account_balances" (account_uuid, balance_paise): a row per money account with what
// moved it besides its opening balance, money in positive: its non-cheque payments and the
// cheques cleared into it, its adjustments and transfers, and its expenses and other income.
// The row of account_uuid '' holds the expenses and income paid in cash without an account,
// which are the drawer's, that is the default Cash account's: it is added when that account is
// read, so a change of default or of the Cash account's uuid moves no sum.
//
// "kept_stock_by_location" (item_uuid, godown_uuid, quantity_milli, movements): a row per item
// and place with the sum of its live stock movements there and how many there are; godown_uuid
// '' is the place of movements that name none. A row is there exactly while the place has a
// live movement of the item. The opening stock is not in it (the item row holds that).
//
// The opening runs this every time: when a table or any trigger is missing (a new file, an
// upgraded one, a restored one whose triggers were dropped), or the file still has the kept
// sums an earlier build made, it drops those, makes the tables and triggers and works every
// sum out afresh, all in one transaction.
void keepBalances(Connection &connection);

// Drops the triggers that keep the sums, for a write so large that one sum of every row at its
// end (keepBalances, which makes them again) costs less than a step per row. Until then the
// sums stand still; the opening makes them again too, so a stop between the two loses nothing.
void suspendKeptBalances(Connection &connection);

// Every sum worked out from the rows, as the triggers keep it: rows of (party_id,
// balance_paise) and (account_uuid, balance_paise), the sums that are not zero.
const QString &partyBalancesFromScratchSql();
const QString &accountBalancesFromScratchSql();
// Rows of (item_uuid, godown_uuid, quantity_milli, movements) grouped over the live
// movements, godown_uuid as stored.
const QString &stockByLocationFromScratchSql();

// The home page's "Receivables": the balances in the shop's favour, with the dues of bills
// without a party.
const QString &keptReceivablesSql();

} // namespace tarsin
