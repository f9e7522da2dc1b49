/*
 * Reads, replaces and deletes the one passcode file, working out its path anew on each call.
 * Reading turns a missing folder, an unreadable file or damaged text into an empty result with a
 * log entry. Saving and deleting throw instead, so their callers must be ready for an exception.
 */
#include "passcode/passcode_store.h"

#include "platform/file_ops.h"
#include "shared/app_log.h"
#include "shared/app_support_directory.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace tarsin {

namespace {
QString passcodePath()
{
    return QDir(ensureAppSupportDirectory()).filePath(QStringLiteral("passcode.json"));
}
} // namespace

std::optional<PasscodeRecord> PasscodeStore::load() const
{
    QString path;
    try {
        // Finding the folder can throw. Only load() catches that; save() and remove() let it pass
        // to their caller.
        path = passcodePath();
    } catch (const std::exception &error) {
        appLog(QStringLiteral("passcode record not read: no application folder"), error);
        return std::nullopt;
    }
    QFile file(path);
    // A missing file is the ordinary case of no passcode, so it is not logged.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        appLog(QStringLiteral("passcode record could not be opened; treated as no passcode"),
               file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    auto record = PasscodeRecord::fromJson(bytes);
    if (!record) {
        // Logs the path and the size but not the content, which may still include the salt and the
        // hash.
        appLog(QStringLiteral("passcode record is damaged; treated as no passcode"),
               path + QStringLiteral(" holds ") + QString::number(bytes.size()) +
                   QStringLiteral(" bytes that are no passcode record"));
    }
    return record;
}

void PasscodeStore::save(const PasscodeRecord &record) const
{
    const QString path = passcodePath();
    QSaveFile file(path);
    const QByteArray bytes = record.toJson();
    // Unbuffered, a short write (full disk) shows in write()'s count; buffered, QSaveFile would
    // commit the cut-off text, which reads back as no passcode at all.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        // Taken before cancelWriting(), so the message tells why the write failed and not what
        // came after.
        const QString error = file.errorString();
        file.cancelWriting();
        throw FileOperationError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                                 error);
    }
}

void PasscodeStore::remove() const
{
    const QString path = passcodePath();
    QFile file(path);
    if (file.exists() && !file.remove())
        throw FileOperationError(QStringLiteral("Could not delete ") + path + QStringLiteral(": ") +
                                 file.errorString());
}

} // namespace tarsin
