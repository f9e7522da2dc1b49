#pragma once

#include "shared/ui/provider_watch.h"
#include "sync/sync_gate.h"
#include "sync/sync_status.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>

class QLabel;

namespace tarsin {

class ProviderContainer;
class SyncStatusHeader;

// The body of "Sync status": the phase, the last sync, what waits to upload, why sync is
// off, and the last error; it follows the sync status and the gate.
class SyncStatusDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncStatusDialog)

public:
    SyncStatusDialog(ProviderContainer &container, QWidget *parent);

private:
    void render();
    // The set-aside list, read from the sync file when the count changes.
    QCoro::Task<> loadSetAside();
    QCoro::Task<> sendAgain();

    ProviderWatch<SyncStatusSnapshot> *m_status;
    ProviderWatch<SyncGateDecision> *m_gate;
    SyncStatusHeader *m_header;
    QWidget *m_rows;
    QWidget *m_lastError;
    QLabel *m_lastErrorText;
    ProviderContainer &m_container;
    QWidget *m_setAside;
    QWidget *m_setAsideList;
    std::int64_t m_shownSetAside = -1;
};

// Shows the status dialog over the window of `from` until it is closed.
QCoro::Task<> openSyncStatusDialog(QWidget *from, ProviderContainer &container);

} // namespace tarsin
