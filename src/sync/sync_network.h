#pragma once

#include <QList>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace tarsin {

// The one network manager of the sync layer, made on first use on the UI thread and kept for
// the life of the process. Qt 6.4 can hand a deferred delete to a freed object when a manager
// is deleted while its requests end, so engines and writers that come and go share this one.
QNetworkAccessManager &syncNetwork();

// The requests one owner has in flight. When the owner goes, they are aborted on the event
// loop, not inside the owner's destructor: the tasks awaiting them resume after it is gone,
// see that, and end.
class SyncRequests final
{
public:
    SyncRequests() = default;
    ~SyncRequests();
    SyncRequests(const SyncRequests &) = delete;
    SyncRequests &operator=(const SyncRequests &) = delete;

    QNetworkReply *track(QNetworkReply *reply);

private:
    QList<QPointer<QNetworkReply>> m_replies;
};

} // namespace tarsin
