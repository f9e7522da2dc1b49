#include "safety/restore_validation_exception.h"

namespace tarsin {

namespace {

QString messageFor(RestoreRejection reason)
{
    switch (reason) {
    case RestoreRejection::corrupt:
        return QStringLiteral(
            "This backup file is damaged and can\u2019t be restored. Try an earlier backup.");
    case RestoreRejection::tooNew:
        return QStringLiteral("This backup was made by a newer version of Tarsin \u2014 update "
                              "the app first, then restore.");
    case RestoreRejection::notSqlite:
    case RestoreRejection::notTarsin:
        break;
    }
    return QStringLiteral("That file isn\u2019t a Tarsin backup.");
}

} // namespace

QString restoreRejectionName(RestoreRejection reason)
{
    switch (reason) {
    case RestoreRejection::notSqlite:
        return QStringLiteral("notSqlite");
    case RestoreRejection::corrupt:
        return QStringLiteral("corrupt");
    case RestoreRejection::tooNew:
        return QStringLiteral("tooNew");
    case RestoreRejection::notTarsin:
        return QStringLiteral("notTarsin");
    }
    return {};
}

RestoreValidationException::RestoreValidationException(RestoreRejection reason)
    : UserFacingError(messageFor(reason))
    , m_reason(reason)
{
}

QString RestoreValidationException::toString() const
{
    return QStringLiteral("RestoreValidationException(RestoreRejection.") +
           restoreRejectionName(m_reason) + QStringLiteral("): ") + message();
}

} // namespace tarsin
