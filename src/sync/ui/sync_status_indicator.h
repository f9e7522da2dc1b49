#pragma once

#include "shared/ui/provider_watch.h"
#include "sync/sync_status.h"

#include <QPushButton>

namespace tarsin {

class ProviderContainer;

// The sync status chip: the phase's icon and label in its colour, with a tooltip; a click
// opens the status dialog. While sync is disabled it is hidden and takes no space.
class SyncStatusIndicator final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncStatusIndicator)

public:
    SyncStatusIndicator(ProviderContainer &container, QWidget *parent);

private:
    void render();

    ProviderContainer &m_container;
    ProviderWatch<SyncStatusSnapshot> *m_status;
};

} // namespace tarsin
