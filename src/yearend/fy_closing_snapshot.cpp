/*
 * Works out where parties, money accounts and stock stood at the end of a financial year, and
 * converts that snapshot to and from JSON. One exclusive cut-off, the end of the year, is passed
 * to the three reads, so their figures describe the same moment. The stock statement and the
 * earliest-activity statement date a stock movement alike, by its bill when there is one. The
 * earliest activity in turn gives the year from which closing can start.
 */
#include "yearend/fy_closing_snapshot.h"

#include "company/company_profile_dao.h"
#include "database/connection.h"
#include "money/money_accounts_dao.h"
#include "parties/parties_dao.h"
#include "parties/party_balances_dao.h"
#include "shared/financial_year.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tarsin {

namespace {

using JsonFyClosingSnapshot = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A member that is absent or null reads as `fallback`; any other type than expected is a
// mismatch, which makes the whole snapshot unreadable.
struct Mismatch
{
};

// Accepts a whole number stored as a float and cuts its fraction toward zero, so 12.9 reads as 12
// and -12.9 as -12. Text and booleans are a mismatch.
std::int64_t integerOr(const JsonFyClosingSnapshot &object, const char *key, std::int64_t fallback)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    if (found->is_number_float())
        return static_cast<std::int64_t>(std::trunc(found->get<double>()));
    throw Mismatch{};
}

// Keeps a missing number apart from a real 0. The fallback passed on is not used, since absent and
// null have already returned.
std::optional<std::int64_t> optionalInteger(const JsonFyClosingSnapshot &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return integerOr(object, key, 0);
}

QString textOr(const JsonFyClosingSnapshot &object, const char *key, const QString &fallback)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    if (!found->is_string())
        throw Mismatch{};
    return QString::fromStdString(found->get<std::string>());
}

// The pointer refers into the object passed in, so it may be used only while that object lives;
// null means there is no list to read.
const JsonFyClosingSnapshot *arrayMember(const JsonFyClosingSnapshot &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    if (!found->is_array())
        throw Mismatch{};
    return &*found;
}

} // namespace

// The ordered JSON type keeps members in the order they are assigned, so the order of the
// statements below is the order in the text, and moving one changes the output for the same
// snapshot.
QString FyClosingSnapshot::toJson() const
{
    JsonFyClosingSnapshot partyList = JsonFyClosingSnapshot::array();
    for (const FyPartyBalance &p : parties) {
        JsonFyClosingSnapshot entry = JsonFyClosingSnapshot::object();
        entry["uuid"] = utf8(p.uuid);
        entry["name"] = utf8(p.name);
        entry["closingPaise"] = p.closingPaise;
        partyList.push_back(std::move(entry));
    }
    JsonFyClosingSnapshot accountList = JsonFyClosingSnapshot::array();
    for (const FyAccountBalance &a : accounts) {
        JsonFyClosingSnapshot entry = JsonFyClosingSnapshot::object();
        entry["uuid"] = utf8(a.uuid);
        entry["name"] = utf8(a.name);
        entry["kind"] = utf8(a.kind);
        entry["closingPaise"] = a.closingPaise;
        accountList.push_back(std::move(entry));
    }
    JsonFyClosingSnapshot stockEntry = JsonFyClosingSnapshot::object();
    // A stock without a value is written as an explicit null, which fromJson reads back as none;
    // writing 0 would claim the stock was worth nothing.
    stockEntry["valuePaise"] = stock.valuePaise ? JsonFyClosingSnapshot(*stock.valuePaise)
                                                : JsonFyClosingSnapshot(nullptr);
    stockEntry["unpricedItemCount"] = stock.unpricedItemCount;
    stockEntry["itemCount"] = stock.itemCount;

    JsonFyClosingSnapshot root = JsonFyClosingSnapshot::object();
    root["v"] = v;
    root["computedAtMs"] = computedAtMs;
    root["asOfExclusiveMs"] = asOfExclusiveMs;
    root["parties"] = std::move(partyList);
    root["accounts"] = std::move(accountList);
    root["stock"] = std::move(stockEntry);
    return QString::fromStdString(root.dump());
}

std::optional<FyClosingSnapshot> FyClosingSnapshot::fromJson(const QString &text)
{
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and is handled by the test below.
    const JsonFyClosingSnapshot root =
        JsonFyClosingSnapshot::parse(text.toStdString(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    try {
        FyClosingSnapshot snapshot;
        snapshot.v = integerOr(root, "v", 1);
        snapshot.computedAtMs = integerOr(root, "computedAtMs", 0);
        snapshot.asOfExclusiveMs = integerOr(root, "asOfExclusiveMs", 0);
        if (const JsonFyClosingSnapshot *list = arrayMember(root, "parties")) {
            for (const JsonFyClosingSnapshot &entry : *list) {
                // An entry that is not an object is skipped, but a member of the wrong type inside
                // an entry rejects the whole text: a bare 5 in the list is passed over, while an
                // entry whose name is 7 makes fromJson return none.
                if (!entry.is_object())
                    continue;
                snapshot.parties.push_back({textOr(entry, "uuid", {}), textOr(entry, "name", {}),
                                            integerOr(entry, "closingPaise", 0)});
            }
        }
        if (const JsonFyClosingSnapshot *list = arrayMember(root, "accounts")) {
            for (const JsonFyClosingSnapshot &entry : *list) {
                if (!entry.is_object())
                    continue;
                // An account entry without a kind reads as cash, while missing names and ids read
                // as empty.
                snapshot.accounts.push_back({textOr(entry, "uuid", {}), textOr(entry, "name", {}),
                                             textOr(entry, "kind", QStringLiteral("cash")),
                                             integerOr(entry, "closingPaise", 0)});
            }
        }
        const auto stock = root.find("stock");
        if (stock != root.end() && !stock->is_null()) {
            if (!stock->is_object())
                return std::nullopt;
            snapshot.stock.valuePaise = optionalInteger(*stock, "valuePaise");
            snapshot.stock.unpricedItemCount = integerOr(*stock, "unpricedItemCount", 0);
            snapshot.stock.itemCount = integerOr(*stock, "itemCount", 0);
        }
        return snapshot;
    } catch (const Mismatch &) {
        // Returning here drops everything read so far, so a caller does not get a half-filled
        // snapshot.
        return std::nullopt;
    }
}

// The time of computing is only recorded; the figures depend on the year's end. Run inside a
// transaction, the reads also agree with each other and with what the caller writes next.
FyClosingSnapshot computeClosingSnapshot(Connection &connection, const QString &fyLabel,
                                         std::int64_t computedAt)
{
    FyClosingSnapshot snapshot;
    snapshot.computedAtMs = computedAt;
    snapshot.asOfExclusiveMs = fyEndMillis(fyLabel);
    const std::int64_t asOf = snapshot.asOfExclusiveMs;

    // Every party's and account's sums in one read each: a read of each party's ledger
    // costs a query per party, thousands of them in a shop's book.
    const PartyOutstandingMap balances = PartyBalancesDao(connection).partyBalancesBefore(asOf);
    for (const Party &party : PartiesDao(connection).getLiveParties()) {
        const std::int64_t closing = balances.value(party.id);
        // Parties that stand at zero are left out, unlike accounts, which are kept whatever their
        // balance.
        if (closing != 0)
            snapshot.parties.push_back({party.uuid, party.name, closing});
    }
    // Sorts by the size of the balance whichever side owes: 500, -900 and 100 become -900, 500 and
    // 100. The stable sort keeps equal sizes in the order the parties were read.
    std::stable_sort(snapshot.parties.begin(), snapshot.parties.end(),
                     [](const FyPartyBalance &a, const FyPartyBalance &b) {
                         return std::llabs(a.closingPaise) > std::llabs(b.closingPaise);
                     });

    // The loop variable is not const so that the strings can be moved out of the result, which
    // nothing else uses.
    for (AccountWithBalance &entry :
         MoneyAccountsDao(connection).getAccountsWithBalancesBefore(asOf)) {
        snapshot.accounts.push_back({std::move(entry.account.uuid),
                                     std::move(entry.account.displayName),
                                     std::move(entry.account.kind), entry.balance});
    }
    snapshot.stock = valueClosingStock(connection, asOf);
    return snapshot;
}

// Gives one row per live item that is not a service: its price, and its opening stock plus its
// movements before ?1. The outer COALESCE matters for an item without movements, whose SUM is null
// and would make the whole quantity null. A movement with no matching bill counts on its creation
// time. SQLite refuses to prepare a statement whose INDEXED BY index is missing or unusable, so
// both indexes must change together with this text.
const QString &closingStockSql()
{
    // A movement counts on the date of the bill that made it, so a bill dated 31 March and
    // saved on 2 April still belongs to the year that ended. Both tables are read from
    // covering indexes: each movement's and each bill's row lies anywhere in a big file.
    static const QString sql =
        QStringLiteral("SELECT i.purchase_price_paise AS price, i.opening_stock_milli + COALESCE(("
                       "SELECT SUM(m.base_quantity_milli) FROM stock_movements m "
                       "INDEXED BY perf_stock_movements_item_closing "
                       "LEFT JOIN invoices v INDEXED BY perf_invoices_uuid_date "
                       "ON v.uuid = m.source_invoice_uuid "
                       "WHERE m.item_uuid = i.uuid AND m.deleted_at IS NULL "
                       "AND COALESCE(v.invoice_date, m.created_at) < ?1), 0) AS qty "
                       "FROM items i WHERE i.deleted_at IS NULL AND i.is_service = 0");
    return sql;
}

ClosingStockTotals valueClosingStock(Connection &connection, std::int64_t asOf)
{
    ClosingStockTotals totals;
    std::int64_t value = 0;
    std::int64_t priced = 0;
    for (const SqlRow &row : connection.query(closingStockSql(), {asOf})) {
        const std::int64_t quantity = row.intValue("qty");
        // An item at exactly zero is not in stock and enters neither count; a negative quantity
        // does count and lowers the value.
        if (quantity == 0)
            continue;
        ++totals.itemCount;
        const std::int64_t price = row.intValue("price");
        if (price > 0) {
            // The quantity is in thousandths of a unit, and adding 500 rounds to the nearest
            // paisa: 2500 at 1999 paise gives 4997500, then 4998000, then 4998. Each item is
            // rounded before it is added, so the total is the sum of the rounded item values.
            value += (quantity * price + 500) / 1000; // C++ division truncates toward zero
            ++priced;
        } else {
            ++totals.unpricedItemCount;
        }
    }
    // The value stays none when nothing had a price. With one priced and one unpriced item it
    // covers the priced one alone, and unpricedItemCount of 1 tells that it is partial.
    if (priced > 0)
        totals.valuePaise = value;
    return totals;
}

// Takes the smallest date of each table and then the smallest of those. An empty table gives null,
// which the outer MIN ignores, so the result is null only when no table has a live record. Opening
// stock carries no date and does not count.
const QString &earliestActivitySql()
{
    // The movements' dates are read as the closing stock reads them, from the indexes alone.
    static const QString sql = QStringLiteral(
        "SELECT MIN(d) AS d FROM ("
        "SELECT MIN(invoice_date) AS d FROM invoices WHERE deleted_at IS NULL "
        "UNION ALL SELECT MIN(payment_date) FROM payments WHERE deleted_at IS NULL "
        "UNION ALL SELECT MIN(expense_date) FROM expenses WHERE deleted_at IS NULL "
        "UNION ALL SELECT MIN(doc_date) FROM documents WHERE deleted_at IS NULL "
        "UNION ALL SELECT MIN(txn_date) FROM account_transactions WHERE deleted_at IS NULL "
        "UNION ALL SELECT MIN(COALESCE(v.invoice_date, m.created_at)) FROM stock_movements m "
        "INDEXED BY perf_stock_movements_item_closing "
        "LEFT JOIN invoices v INDEXED BY perf_invoices_uuid_date "
        "ON v.uuid = m.source_invoice_uuid WHERE m.deleted_at IS NULL)");
    return sql;
}

std::optional<std::int64_t> earliestActivityMillis(Connection &connection)
{
    const auto row = connection.queryOne(earliestActivitySql());
    // MIN without grouping returns a row even over empty tables, so a book without records shows
    // as a null d and not as a missing row.
    return row ? row->optInt("d") : std::nullopt;
}

std::optional<QString> earliestActivityFyLabel(Connection &connection)
{
    if (const auto earliest = earliestActivityMillis(connection))
        return fyLabelForMillis(*earliest);
    // A book without dated records starts at the year its company profile was made; without a
    // profile there is no year to start from.
    if (const auto profile = CompanyProfileDao(connection).getCompanyProfile())
        return fyLabelForMillis(profile->createdAt);
    return std::nullopt;
}

} // namespace tarsin
