/*
 * Checks the parts that the reports share: how cells and periods become text, which reports are
 * registered and in what order, and where a click on a row leads. The format and link tests need
 * no database, since they pass hand-made values straight to the functions. The registry test reads
 * the full list of definitions once and holds it against the grouped list and the filters that
 * single reports offer.
 */
#include "reports/report_model.h"
#include "reports/report_registry.h"
#include "shared/ist_date.h"

#include <gtest/gtest.h>

namespace tarsin {
namespace {

TEST(ReportCellFormat, EachTypeOnScreenAndInExports)
{
    // One value with both of its expected texts. Screen text has the rupee sign and Indian digit
    // grouping, while exports leave both out so that the figure stays a plain number.
    struct Case
    {
        ReportColumnType type;
        ReportCell value;
        const char *screen;
        const char *exported;
    };
    // Midnight IST at the start of 3 April. The date cases use it and the millisecond before it,
    // which must already read as 2 April.
    const std::int64_t april3 = istMidnightMillis(2024, 4, 3);
    const Case cases[] = {
        {ReportColumnType::text, QStringLiteral("Cash"), "Cash", "Cash"},
        {ReportColumnType::moneyPaise, std::int64_t{1}, "₹0.01", "0.01"},
        {ReportColumnType::moneyPaise, std::int64_t{10'000'000'000}, "₹10,00,00,000.00",
         "100000000.00"},
        {ReportColumnType::moneyPaise, std::int64_t{12'345'650}, "₹1,23,456.50", "123456.50"},
        {ReportColumnType::moneyPaise, std::int64_t{-5000}, "-₹50.00", "-50.00"},
        {ReportColumnType::moneyPaise, std::int64_t{-1}, "-₹0.01", "-0.01"},
        {ReportColumnType::moneyPaise, std::int64_t{0}, "₹0.00", "0.00"},
        {ReportColumnType::quantityMilli, std::int64_t{0}, "0", "0"},
        {ReportColumnType::quantityMilli, std::int64_t{1001}, "1.001", "1.001"},
        {ReportColumnType::quantityMilli, std::int64_t{1500}, "1.5", "1.5"},
        {ReportColumnType::quantityMilli, std::int64_t{-250}, "-0.25", "-0.25"},
        {ReportColumnType::percentBps, std::int64_t{0}, "0%", "0%"},
        {ReportColumnType::percentBps, std::int64_t{5}, "0.05%", "0.05%"},
        {ReportColumnType::percentBps, std::int64_t{1800}, "18%", "18%"},
        {ReportColumnType::percentBps, std::int64_t{1250}, "12.5%", "12.5%"},
        {ReportColumnType::percentBps, std::int64_t{-250}, "-2.5%", "-2.5%"},
        {ReportColumnType::percentBps, std::int64_t{-50}, "-0.5%", "-0.5%"},
        {ReportColumnType::date, april3, "03/04/2024", "03/04/2024"},
        {ReportColumnType::date, april3 - 1, "02/04/2024", "02/04/2024"},
        {ReportColumnType::integer, std::int64_t{1234}, "1234", "1234"},
        {ReportColumnType::integer, std::int64_t{-7}, "-7", "-7"},
        {ReportColumnType::moneyPaise, ReportCell(), "", ""},
    };
    for (const Case &c : cases) {
        // The trace names the failing case by its screen text, as the loop reports the same two
        // lines for every entry.
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(formatReportCell(c.type, c.value), QString::fromUtf8(c.screen));
        EXPECT_EQ(formatReportCellForExport(c.type, c.value), QString::fromUtf8(c.exported));
    }
}

// The range ends at the midnight of 1 January 2027, yet the text must say 31/12/2026: the end is
// exclusive and the last day shown is the one before it.
TEST(ReportPeriod, ReadsTheFirstAndLastIstDay)
{
    ReportFilters filters;
    filters.range = {QStringLiteral("This month"), istMidnightMillis(2026, 12, 1),
                     istMidnightMillis(2027, 1, 1)};
    EXPECT_EQ(reportPeriodText(filters), QStringLiteral("01/12/2026 to 31/12/2026"));
    // Only the label differs between the two ranges, so this shows that equality takes the label
    // into account as well as the dates.
    DateRange custom = filters.range;
    custom.label = QStringLiteral("Custom");
    EXPECT_FALSE(custom == filters.range);
}

TEST(ReportRegistry, ListsAllEntriesByGroupInHubOrder)
{
    const std::vector<ReportDefinition> all = allReportDefinitions();
    QStringList ids;
    for (const ReportDefinition &definition : all)
        ids << definition.id;
    // The whole list is compared in order, so a new, removed or moved report must be entered here
    // at the same place.
    EXPECT_EQ(ids, (QStringList{"sale-register",
                                "purchase-register",
                                "day-book",
                                "all-transactions",
                                "bill-profit",
                                "item-profit",
                                "simple-pnl",
                                "aging-receivables",
                                "aging-payables",
                                "party-balances",
                                "sale-purchase-by-party",
                                "stock-summary",
                                "stock-summary-sale-value",
                                "stock-detail",
                                "low-stock",
                                "item-detail",
                                "summary",
                                "gstr1",
                                "gstr3b",
                                "hsn",
                                "doc-series",
                                "gstr2",
                                "tax-report",
                                "tax-rate",
                                "discount",
                                "expense-report",
                                "cash-flow"}));

    const auto groups = reportsByGroup();
    // This stops the test on a wrong count, because groups[4] is read further down.
    ASSERT_EQ(groups.size(), 6u);
    QStringList labels;
    for (const auto &[group, entries] : groups)
        labels << reportGroupLabel(group);
    EXPECT_EQ(labels, (QStringList{"Transaction", "Profitability", "Party", "Item & Stock", "GST",
                                   "Expense"}));
    // Index 4 is GST in the labels just compared, and its nine entries run from summary to
    // discount.
    EXPECT_EQ(groups[4].second.size(), 9u);
    EXPECT_EQ(reportGroupText(ReportGroup::itemStock), QStringLiteral("ReportGroup.itemStock"));
    EXPECT_EQ(reportColumnTypeText(ReportColumnType::percentBps),
              QStringLiteral("ReportColumnType.percentBps"));

    // Joins the names of the offered filters without a separator, in the fixed order party, item,
    // status, type. So "partystatus" means those two and no others, and an unknown id gives
    // "missing", which cannot pass for a report without filters.
    const auto offers = [&](const char *id) {
        for (const ReportDefinition &definition : all) {
            if (definition.id == QLatin1StringView(id))
                return QStringList{definition.offersPartyFilter ? "party" : "",
                                   definition.offersItemFilter ? "item" : "",
                                   definition.offersStatusFilter ? "status" : "",
                                   definition.offersTypeFilter ? "type" : ""}
                    .join(QString());
        }
        return QStringLiteral("missing");
    };
    EXPECT_EQ(offers("sale-register"), QStringLiteral("partystatus"));
    EXPECT_EQ(offers("all-transactions"), QStringLiteral("type"));
    EXPECT_EQ(offers("day-book"), QString());
    EXPECT_EQ(offers("stock-detail"), QStringLiteral("item"));
    EXPECT_EQ(offers("item-detail"), QStringLiteral("item"));
}

TEST(ReportRowActions, OpenTheBillOrPartyBehindARow)
{
    // The row has keys but no cells, since the links are worked out from the keys alone.
    const auto row = [](ReportRowKeys keys) { return ReportRow{{}, std::move(keys)}; };
    // A return opens on the same side as the bill type it belongs to: sales_return goes to
    // invoices and purchase_return to purchases.
    EXPECT_EQ(openInvoiceFromReportRow(row(invoiceRowKeys(7, "sales_return"))),
              QStringLiteral("/invoices/7"));
    EXPECT_EQ(openInvoiceFromReportRow(row(invoiceRowKeys(7, "purchase_return"))),
              QStringLiteral("/purchases/7"));
    EXPECT_EQ(openInvoiceFromReportRow(row(invoiceRowKeys(9, "purchase"))),
              QStringLiteral("/purchases/9"));
    EXPECT_EQ(openInvoiceFromReportRow(row(invoiceRowKeys(9, QString()))),
              QStringLiteral("/invoices/9"));
    // A row without keys, such as one that stands for no single bill, gives no link instead of a
    // broken path.
    EXPECT_EQ(openInvoiceFromReportRow(row({})), std::nullopt);
    EXPECT_EQ(openPartyLedgerFromReportRow(row(partyRowKeys(4))),
              QStringLiteral("/parties/4/ledger"));
    // The id 4 here belongs to an invoice, so it must not be taken for party 4.
    EXPECT_EQ(openPartyLedgerFromReportRow(row(invoiceRowKeys(4, "sales"))), std::nullopt);
}

} // namespace
} // namespace tarsin
