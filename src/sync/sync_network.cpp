/*
 * Keeps one process-wide network manager, and per owner a list of replies from which those still
 * running are aborted when the owner goes.
 */
#include "sync/sync_network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace tarsin {

QNetworkAccessManager &syncNetwork()
{
    // Never deleted: see the header.
    static QNetworkAccessManager *const manager = new QNetworkAccessManager;
    return *manager;
}

SyncRequests::~SyncRequests()
{
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_replies)) {
        if (reply && reply->isRunning())
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

QNetworkReply *SyncRequests::track(QNetworkReply *reply)
{
    // Finished or deleted replies leave the list here, so it stays short under a long-lived owner.
    m_replies.removeIf(
        [](const QPointer<QNetworkReply> &r) { return r.isNull() || r->isFinished(); });
    m_replies.append(reply);
    return reply;
}

} // namespace tarsin
