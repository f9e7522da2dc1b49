#pragma once

#include <QString>

namespace tarsin {

class Connection;

// Each party's ledger summed once and kept in step by triggers on every write to its bills
// and payments ("party_ledger_totals": party_id, amount_paise, signed so that a positive
// amount raises what the party owes the shop; opening balances are not in it), and so the
// payments that move each money account ("account_payment_totals": account_uuid,
// amount_paise, money in positive). A party's outstanding and an account's balance then cost
// a row each, at any size of the book.
//
// The opening runs keepLedgerTotals every time: a file without the table or with any of its
// triggers missing (a new file, an older one, a restored one whose triggers were stripped)
// gets them made again and the sums worked out afresh from every row.
void keepLedgerTotals(Connection &connection);

// The sums as the triggers keep them, worked out from every bill and payment: rows of
// party_id and amount_paise, one per party with any ledger row.
const QString &ledgerTotalsFromScratchSql();
// The same for the accounts: rows of account_uuid and amount_paise.
const QString &accountTotalsFromScratchSql();

} // namespace tarsin
