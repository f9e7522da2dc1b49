#include "reports/report_registry.h"

#include "reports/expense_reports.h"
#include "reports/item_stock_reports.h"
#include "reports/party_reports.h"
#include "reports/profitability_reports.h"
#include "reports/transaction_reports.h"
#include "shared/user_facing_error.h"

namespace tarsin {

ReportDefinition unavailableReportDefinition(const QString &id, const QString &title,
                                             ReportGroup group)
{
    ReportDefinition definition;
    definition.id = id;
    definition.title = title;
    definition.group = group;
    definition.builder = [title](AppDatabase &, const ReportFilters &) {
        return QtFuture::makeExceptionalFuture<ReportTable>(std::make_exception_ptr(
            UserFacingError(title + QStringLiteral(" is not available yet"))));
    };
    return definition;
}

std::vector<ReportDefinition> gstReportDefinitions()
{
    const ReportGroup gst = ReportGroup::gst;
    return {
        unavailableReportDefinition(QStringLiteral("summary"), QStringLiteral("Summary"), gst),
        unavailableReportDefinition(QStringLiteral("gstr1"), QStringLiteral("GSTR-1"), gst),
        unavailableReportDefinition(QStringLiteral("gstr3b"), QStringLiteral("GSTR-3B"), gst),
        unavailableReportDefinition(QStringLiteral("hsn"), QStringLiteral("HSN summary"), gst),
        unavailableReportDefinition(QStringLiteral("doc-series"), QStringLiteral("Doc series"),
                                    gst),
        unavailableReportDefinition(QStringLiteral("gstr2"), QStringLiteral("GSTR-2/2B"), gst),
    };
}

std::vector<ReportDefinition> taxReportDefinitions()
{
    const ReportGroup gst = ReportGroup::gst;
    return {
        unavailableReportDefinition(QStringLiteral("tax-report"), QStringLiteral("Tax report"),
                                    gst),
        unavailableReportDefinition(QStringLiteral("tax-rate"), QStringLiteral("Tax rate report"),
                                    gst),
        unavailableReportDefinition(QStringLiteral("discount"), QStringLiteral("Discount report"),
                                    gst),
    };
}

std::vector<ReportDefinition> allReportDefinitions()
{
    std::vector<ReportDefinition> all;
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
    for (int g = int(ReportGroup::transaction); g <= int(ReportGroup::expense); ++g) {
        std::vector<ReportDefinition> entries;
        for (const ReportDefinition &definition : all) {
            if (int(definition.group) == g)
                entries.push_back(definition);
        }
        if (!entries.empty())
            groups.emplace_back(ReportGroup(g), std::move(entries));
    }
    return groups;
}

} // namespace tarsin
