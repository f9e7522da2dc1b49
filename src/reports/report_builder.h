#pragma once

#include "database/app_database.h"
#include "reports/report_model.h"

namespace tarsin {

// A builder whose reads run on a read-only connection beside the database worker, all in one
// snapshot, so a long report never queues the user's saves;
// `build` is (Connection &, const ReportFilters &) -> ReportTable.
template <class F> ReportBuilder workerBuilder(F build)
{
    return [build](AppDatabase &db, const ReportFilters &filters) {
        return db.read([build, filters](Connection &c) { return build(c, filters); });
    };
}

// One "?" per value, joined by ", ", for an IN list.
QString placeholders(qsizetype count);

} // namespace tarsin
