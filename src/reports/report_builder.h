#pragma once

#include "database/app_database.h"
#include "reports/report_model.h"

namespace tarsin {

// A builder whose reads run one after another on the database worker, outside a transaction;
// `build` is (Connection &, const ReportFilters &) -> ReportTable.
template <class F> ReportBuilder workerBuilder(F build)
{
    return [build](AppDatabase &db, const ReportFilters &filters) {
        return db.run([build, filters](Connection &c) { return build(c, filters); });
    };
}

// One "?" per value, joined by ", ", for an IN list.
QString placeholders(qsizetype count);

} // namespace tarsin
