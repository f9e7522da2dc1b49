/*
 * Keeps the staged restore's path behind a mutex and announces changes through the event loop; a
 * path counts as staged only while its file exists.
 */
#include "safety/restore_staging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

namespace tarsin {

RestoreStaging &RestoreStaging::instance()
{
    static RestoreStaging *staging = [] {
        auto *made = new RestoreStaging;
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *staging;
}

bool RestoreStaging::isStaged() const
{
    const QMutexLocker lock(&m_mutex);
    return !m_pendingFile.isEmpty() && QFileInfo::exists(m_pendingFile);
}

void RestoreStaging::setStaged(const QString &pendingFile)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_pendingFile = pendingFile;
    }
    // The state is read again at delivery, so calls made before it all announce the latest one.
    QMetaObject::invokeMethod(
        this, [this] { emit changed(isStaged()); }, Qt::QueuedConnection);
}

} // namespace tarsin
