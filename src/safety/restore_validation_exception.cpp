/*
 * Turns a rejection reason, plus an optional detail, into the sentence the user sees and into a
 * fixed name for diagnostic text. The constructor builds the sentence once and hands it to the
 * base class; afterwards only the reason is kept beside it, so the detail survives solely inside
 * the message. Two parallel switches over the same enum do the work, and a new reason needs a case
 * in both: without one it gets the general sentence and an empty name.
 */
#include "safety/restore_validation_exception.h"

namespace tarsin {

namespace {

// What `detail` must hold depends on the reason, because the sentence supplies the punctuation
// around it. With incomplete and the detail "the table “x”", the user reads "missing part of
// Tarsin’s books (the table “x”)". Each sentence that takes a detail has one %1 and one arg()
// call, so a percent sign inside a file name or an SQLite message is kept as it stands.
QString messageFor(RestoreRejection reason, const QString &detail)
{
    switch (reason) {
    case RestoreRejection::incomplete:
        return QStringLiteral("This backup is missing part of Tarsin\u2019s books (%1), so it "
                              "can\u2019t be restored.")
            .arg(detail);
    case RestoreRejection::unopenable:
        return QStringLiteral("Tarsin can\u2019t open the books in this backup (%1), so it "
                              "can\u2019t be restored.")
            .arg(detail);
    // The sentence adds its own full stop after the detail, so the detail should come without one.
    case RestoreRejection::noSpace:
        return QStringLiteral("There isn\u2019t enough free space to restore this backup: %1.")
            .arg(detail);
    // Here the detail stands inside quotation marks as the subject of the sentence, so it has to
    // be the bare entry name and not a phrase.
    case RestoreRejection::oversized:
        return QStringLiteral("\u201c%1\u201d in this backup unpacks to far more than it holds; "
                              "the archive is damaged or unsafe.")
            .arg(detail);
    case RestoreRejection::duplicateEntry:
        return QStringLiteral("This backup holds \u201c%1\u201d more than once, so it can\u2019t "
                              "be restored.")
            .arg(detail);
    case RestoreRejection::nameTooLong:
        return QStringLiteral("The photo name \u201c%1\u201d in this backup is too long for this "
                              "computer\u2019s file system.")
            .arg(detail);
    case RestoreRejection::unsafeName:
        return QStringLiteral("This backup holds a file that would land outside its folder "
                              "(\u201c%1\u201d), so it can\u2019t be restored.")
            .arg(detail);
    // From a reason without a placeholder, such as this one, any detail passed in is dropped.
    case RestoreRejection::noDatabaseEntry:
        return QStringLiteral("This archive has no \u201cdb.sqlite\u201d inside, so it isn\u2019t "
                              "a Tarsin backup.");
    case RestoreRejection::notDatabaseEntry:
        return QStringLiteral("The \u201cdb.sqlite\u201d inside this archive isn\u2019t a "
                              "database, so it isn\u2019t a Tarsin backup.");
    case RestoreRejection::damagedArchive:
        return QStringLiteral("This backup archive is damaged (%1) and can\u2019t be restored. "
                              "Try an earlier backup.")
            .arg(detail);
    case RestoreRejection::encrypted:
        return QStringLiteral("This archive is encrypted (\u201c%1\u201d needs a password); "
                              "Tarsin\u2019s backups never are, so it can\u2019t be restored.")
            .arg(detail);
    case RestoreRejection::foreignSchema:
        return QStringLiteral("The books in this backup were changed by another program (%1), "
                              "so Tarsin can\u2019t restore them. Try an earlier backup.")
            .arg(detail);
    case RestoreRejection::unreadableLog:
        return QStringLiteral("The log file \u201c%1\u201d beside this database holds its last "
                              "changes and can\u2019t be read, so it can\u2019t be restored "
                              "without losing them.")
            .arg(detail);
    case RestoreRejection::corrupt:
        return QStringLiteral(
            "This backup file is damaged and can\u2019t be restored. Try an earlier backup.");
    case RestoreRejection::tooNew:
        return QStringLiteral("This backup was made by a newer version of Tarsin \u2014 update "
                              "the app first, then restore.");
    // Both reasons leave the switch for the general sentence below: to the user, a file that is no
    // database and a database of some other program come to the same thing. The reason itself
    // still tells them apart.
    case RestoreRejection::notSqlite:
    case RestoreRejection::notTarsin:
        break;
    }
    return QStringLiteral("That file isn\u2019t a Tarsin backup.");
}

} // namespace

// Gives the enumerator's own spelling, which toString() puts after "RestoreRejection.", so
// renaming an enumerator means changing its string here too.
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
    case RestoreRejection::incomplete:
        return QStringLiteral("incomplete");
    case RestoreRejection::unopenable:
        return QStringLiteral("unopenable");
    case RestoreRejection::noSpace:
        return QStringLiteral("noSpace");
    case RestoreRejection::oversized:
        return QStringLiteral("oversized");
    case RestoreRejection::duplicateEntry:
        return QStringLiteral("duplicateEntry");
    case RestoreRejection::nameTooLong:
        return QStringLiteral("nameTooLong");
    case RestoreRejection::unsafeName:
        return QStringLiteral("unsafeName");
    case RestoreRejection::noDatabaseEntry:
        return QStringLiteral("noDatabaseEntry");
    case RestoreRejection::notDatabaseEntry:
        return QStringLiteral("notDatabaseEntry");
    case RestoreRejection::damagedArchive:
        return QStringLiteral("damagedArchive");
    case RestoreRejection::encrypted:
        return QStringLiteral("encrypted");
    case RestoreRejection::foreignSchema:
        return QStringLiteral("foreignSchema");
    case RestoreRejection::unreadableLog:
        return QStringLiteral("unreadableLog");
    }
    // Reached only by a value that matches no case above; the result is then a null string.
    return {};
}

// messageFor() is a free function, so it can run before the base class exists and needs nothing of
// this object.
RestoreValidationException::RestoreValidationException(RestoreRejection reason,
                                                       const QString &detail)
    : UserFacingError(messageFor(reason, detail))
    , m_reason(reason)
{
}

// For tooNew the text starts "RestoreValidationException(RestoreRejection.tooNew): " and goes on
// with the user's sentence.
QString RestoreValidationException::toString() const
{
    return QStringLiteral("RestoreValidationException(RestoreRejection.") +
           restoreRejectionName(m_reason) + QStringLiteral("): ") + message();
}

} // namespace tarsin
