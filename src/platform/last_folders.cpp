/*
 * Keeps one process-wide JSON object that maps a kind to a folder path, guarded by one mutex.
 * Setting a store file only clears the object; the first lookup or update afterwards loads it.
 * Lookups check on disk that the folder still exists, and updates write the whole object back when
 * a folder changes.
 */
#include "platform/last_folders.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

namespace tarsin::lastFolders {

namespace {

struct Memory
{
    QMutex lock;
    QString file;
    QJsonObject folders;
    bool read = false;
};

Memory &memory()
{
    static Memory kept;
    return kept;
}

// Caller holds the lock.
const QJsonObject &folders(Memory &m)
{
    // A missing or malformed file leaves the object empty and still counts as read, so it is not
    // opened again until setStoreFile runs.
    if (!m.read && !m.file.isEmpty()) {
        QFile file(m.file);
        if (file.open(QIODevice::ReadOnly))
            m.folders = QJsonDocument::fromJson(file.readAll()).object();
        m.read = true;
    }
    return m.folders;
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

void setStoreFile(const QString &path)
{
    Memory &m = memory();
    const QMutexLocker locker(&m.lock);
    m.file = path;
    m.folders = {};
    m.read = false;
}

QString startFolder(const QString &kind, const QString &fallback)
{
    Memory &m = memory();
    QString kept;
    {
        const QMutexLocker locker(&m.lock);
        kept = folders(m).value(kind).toString();
    }
    if (isFolder(kept))
        return kept;
    if (isFolder(fallback))
        return fallback;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool remember(const QString &kind, const QString &pickedPath)
{
    const QFileInfo picked(pickedPath);
    // A file gives its parent: /a/b.csv is kept as /a, even when b.csv does not exist yet.
    const QString folder = picked.isDir() ? picked.absoluteFilePath() : picked.absolutePath();
    if (kind.isEmpty() || pickedPath.isEmpty())
        return true;
    Memory &m = memory();
    const QMutexLocker locker(&m.lock);
    // This lookup also loads the file, so the insert below adds to the stored kinds instead of
    // replacing them.
    if (folders(m).value(kind).toString() == folder)
        return true;
    m.folders.insert(kind, folder);
    if (m.file.isEmpty())
        return true;
    QSaveFile file(m.file);
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(m.folders).toJson(QJsonDocument::Compact)) >= 0 &&
           file.commit();
}

} // namespace tarsin::lastFolders
