#pragma once

#include "database/connection.h"

#include <QString>
#include <QStringList>

namespace tarsin::test {

// The steps SQLite plans for a statement (EXPLAIN QUERY PLAN), one detail per step, such as
// "SEARCH p USING INDEX perf_payments_party (party_id=? AND invoice_id=?)". Parameters stay
// unbound: the plan does not depend on their values.
inline QStringList queryPlan(Connection &c, const QString &sql)
{
    QStringList steps;
    for (const SqlRow &row : c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
        steps << row.text(u"detail");
    return steps;
}

// The steps that read every row of a table, through no index.
inline QStringList fullScans(const QStringList &plan)
{
    QStringList steps;
    for (const QString &step : plan) {
        if (step.startsWith(QLatin1StringView("SCAN ")) &&
            !step.contains(QLatin1StringView(" USING ")) &&
            step != QLatin1StringView("SCAN CONSTANT ROW"))
            steps << step;
    }
    return steps;
}

} // namespace tarsin::test
