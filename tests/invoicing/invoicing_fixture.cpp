/*
 * Builds the small shop the invoicing tests work on: a database with a company profile, plus
 * parties, items and closed years as a test needs them. The Shop helpers pass a lambda to run,
 * which hands it a Connection on the worker and waits for the result, so a test can read straight
 * after a write. lineOf and billOf touch no database; they fill the drafts that the repository's
 * create calls take.
 */
#include "invoicing_fixture.h"

#include "database/change_set_writer.h"
#include "shared/clock.h"

namespace tarsin::test {

// m_database is declared before m_invoices, so the database exists before the repository takes its
// handle and outlives it.
Shop::Shop(const ProfileOptions &options, bool withProfile)
    : m_clock(istDay(2025, 6, 1) + 10 * 3'600'000)
    , m_invoices(m_database.db())
{
    if (!withProfile)
        return;
    run([&](Connection &c) { addCompanyProfile(c, options); });
}

void addCompanyProfile(Connection &connection, const ProfileOptions &options)
{
    CompanyProfileCompanion profile;
    profile.name = QStringLiteral("Test Traders");
    profile.gstEnabled = options.gstEnabled;
    profile.stateCode = options.stateCode;
    profile.deviceSeries = options.deviceSeries;
    profile.invoicePrefix = options.invoicePrefix;
    insert(connection, profile);
}

std::int64_t Shop::addParty(const QString &name, std::optional<QString> stateCode,
                            std::optional<QString> gstin)
{
    return run([&](Connection &c) {
        PartiesCompanion party;
        party.name = name;
        party.stateCode = stateCode;
        party.gstin = gstin;
        return insert(c, party);
    });
}

Item Shop::addItem(const QString &name, std::int64_t openingMilli,
                   const std::function<void(ItemFields &)> &adjust)
{
    return run([&](Connection &c) {
        ItemFields fields;
        fields.name = name;
        fields.openingStockMilli = openingMilli;
        fields.taxRateBps = 1800;
        // The caller's changes come last, so they can override the name, stock or 18 % rate set
        // above.
        if (adjust)
            adjust(fields);
        return ItemRepository::createItem(c, fields);
    });
}

void Shop::setGstEnabled(bool enabled)
{
    run([enabled](Connection &c) {
        c.execute(QStringLiteral("UPDATE company_profile SET gst_enabled = ?"), {enabled});
    });
}

void Shop::closeYear(const QString &fyLabel)
{
    run([&](Connection &c) {
        FyClosuresCompanion closure;
        closure.fyLabel = fyLabel;
        closure.closedAt = nowUtcMillis();
        closure.snapshotJson = QStringLiteral("{}");
        insert(c, closure);
    });
}

std::int64_t Shop::count(const QString &sql, const SqlArgs &args)
{
    // std::get throws unless the query gives a 64-bit integer, so a NULL or text result fails the
    // test.
    return run([&](Connection &c) { return std::get<std::int64_t>(c.queryValue(sql, args)); });
}

std::int64_t Shop::stockOf(std::int64_t itemId)
{
    return count(QStringLiteral("SELECT current_stock_milli FROM items WHERE id = ?"), {itemId});
}

// The id must exist, because front() needs at least one row.
Invoice Shop::invoice(std::int64_t id)
{
    return run([id](Connection &c) {
        return c.select<InvoicesTable>(QStringLiteral("SELECT * FROM invoices WHERE id = ?"), {id})
            .front();
    });
}

InvoiceLineDraft lineOf(std::optional<std::int64_t> itemId, std::int64_t qtyMilli,
                        std::int64_t ratePaise, std::int64_t taxRateBps)
{
    InvoiceLineDraft line;
    line.description = itemId ? QStringLiteral("Item %1").arg(*itemId) : QStringLiteral("Labour");
    line.itemId = itemId;
    line.quantityMilli = qtyMilli;
    // Both quantities are the same, so no unit conversion is in play: 1000 milli is one unit in
    // each.
    line.baseQuantityMilli = qtyMilli;
    line.ratePaise = ratePaise;
    line.taxRateBps = taxRateBps;
    return line;
}

BillInput billOf(std::int64_t date, std::vector<InvoiceLineDraft> lines,
                 std::optional<std::int64_t> partyId)
{
    BillInput bill;
    bill.date = date;
    bill.lines = std::move(lines);
    bill.partyId = partyId;
    return bill;
}

} // namespace tarsin::test
