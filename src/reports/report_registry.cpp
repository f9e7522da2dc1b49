/*
 * Gathers the report definitions of each family into one list and sorts them into groups for
 * display. Both functions build their result afresh on each call, and grouping goes by a
 * definition's own group field, not by the family that supplied it.
 */
#include "reports/report_registry.h"

#include "reports/expense_reports.h"
#include "reports/gst_reports.h"
#include "reports/item_stock_reports.h"
#include "reports/party_reports.h"
#include "reports/profitability_reports.h"
#include "reports/transaction_reports.h"

namespace tarsin {

std::vector<ReportDefinition> allReportDefinitions()
{
    std::vector<ReportDefinition> all;
    // The order of this list decides the order of reports within a group.
    for (auto &&family :
         {transactionReportDefinitions(), profitabilityReportDefinitions(),
          partyReportDefinitions(), itemStockReportDefinitions(), gstReportDefinitions(),
          taxReportDefinitions(), expenseReportDefinitions()}) {
        all.insert(all.end(), family.begin(), family.end());
    }
    return all;
}

std::vector<ReportGroupEntries> reportsByGroup()
{
    std::vector<ReportGroupEntries> groups;
    const std::vector<ReportDefinition> all = allReportDefinitions();
    // Walks the enum by value, so a group declared before transaction or after expense would be
    // left out.
    for (int g = int(ReportGroup::transaction); g <= int(ReportGroup::expense); ++g) {
        std::vector<ReportDefinition> entries;
        for (const ReportDefinition &definition : all) {
            if (int(definition.group) == g)
                entries.push_back(definition);
        }
        // A group without reports gets no entry, so callers see no empty headings.
        if (!entries.empty())
            groups.emplace_back(ReportGroup(g), std::move(entries));
    }
    return groups;
}

} // namespace tarsin
