#pragma once

#include "shared/user_facing_error.h"

namespace tarsin {

// Why a file offered for a restore was refused.
enum class RestoreRejection {
    notSqlite,
    corrupt,
    tooNew,
    notTarsin,
};

QString restoreRejectionName(RestoreRejection reason);

// A file refused before anything was staged; message() is the sentence the user sees.
class RestoreValidationException final : public UserFacingError
{
public:
    explicit RestoreValidationException(RestoreRejection reason);

    RestoreRejection reason() const { return m_reason; }
    QString toString() const;

private:
    RestoreRejection m_reason;
};

} // namespace tarsin
