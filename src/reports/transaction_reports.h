#pragma once

#include "reports/report_model.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

// The sale and purchase registers, the day book and all transactions.
std::vector<ReportDefinition> transactionReportDefinitions();

QString invoiceTypeLabel(const QString &type);

} // namespace tarsin
