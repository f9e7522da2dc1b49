#pragma once

#include "database/tables/all_tables.h"
#include "invoicing/invoice_drafts.h"
#include "invoicing/invoice_repository.h"
#include "items/item_repository.h"
#include "shared/ist_date.h"
#include "shared/qt_printers.h"
#include "support/fixed_clock.h"
#include "support/stock_invariant.h"
#include "support/test_database.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarsin::test {

inline std::int64_t istDay(int year, int month, int day)
{
    return istMidnightMillis(year, month, day);
}

struct ProfileOptions
{
    bool gstEnabled = true;
    QString stateCode = QStringLiteral("29");
    QString deviceSeries;
    QString invoicePrefix = QStringLiteral("INV");
};

// The company profile row a shop starts with.
void addCompanyProfile(Connection &connection, const ProfileOptions &options = {});

// A shop with its company profile on a real database file, the clock at 10:00 IST on
// 1 June 2025. Helpers run on the worker and wait.
class Shop
{
public:
    explicit Shop(const ProfileOptions &options = {}, bool withProfile = true);

    AppDatabase &db() { return m_database.db(); }
    template <class F> auto run(F &&f) { return m_database.run(std::forward<F>(f)); }
    FixedClock &clock() { return m_clock; }
    InvoiceRepository &invoices() { return m_invoices; }

    std::int64_t addParty(const QString &name,
                          std::optional<QString> stateCode = QStringLiteral("29"),
                          std::optional<QString> gstin = std::nullopt);
    Item addItem(const QString &name, std::int64_t openingMilli = 0,
                 const std::function<void(ItemFields &)> &adjust = {});
    void setGstEnabled(bool enabled);
    void closeYear(const QString &fyLabel);

    std::int64_t count(const QString &sql, const SqlArgs &args = {});
    std::int64_t stockOf(std::int64_t itemId);
    Invoice invoice(std::int64_t id);

    // Waits for the repository's future; rethrows its failure.
    template <class T> T wait(QFuture<T> future) { return await(std::move(future)); }

private:
    FixedClock m_clock;
    TestDatabase m_database;
    InvoiceRepository m_invoices;
};

// One line of `qty` units at `rate` rupees-in-paise, 18 % GST exclusive, for an item or not.
InvoiceLineDraft lineOf(std::optional<std::int64_t> itemId, std::int64_t qtyMilli,
                        std::int64_t ratePaise, std::int64_t taxRateBps = 1800);
BillInput billOf(std::int64_t date, std::vector<InvoiceLineDraft> lines,
                 std::optional<std::int64_t> partyId = std::nullopt);

} // namespace tarsin::test
