/*
 * Builds the message shown to the user around the year label and keeps the label itself, so a
 * handler needn't parse the text.
 */
#include "safety/closed_financial_year_exception.h"

namespace tarsin {

ClosedFinancialYearException::ClosedFinancialYearException(const QString &fyLabel)
    : UserFacingError(QStringLiteral("Financial year ") + fyLabel +
                      QStringLiteral(" is closed. Reopen it in Settings \u2192 Business & Tax "
                                     "\u2192 Financial years to make changes."))
    , m_fyLabel(fyLabel)
{
}

} // namespace tarsin
