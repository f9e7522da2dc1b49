#pragma once

#include "reports/report_model.h"

#include <utility>
#include <vector>

namespace tarsin {

using ReportGroupEntries = std::pair<ReportGroup, std::vector<ReportDefinition>>;

// Every report of the program, in hub order.
std::vector<ReportDefinition> allReportDefinitions();

// The registry by group: groups in enumeration order, entries in registry order, empty groups
// left out.
std::vector<ReportGroupEntries> reportsByGroup();

} // namespace tarsin
