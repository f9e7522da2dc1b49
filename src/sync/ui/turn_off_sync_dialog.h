#pragma once

#include "sync/sync_state.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace tarsin {

class AppDialog;

// "Turn off cloud sync?": asks what happens to the cloud copy; keeping it for 30 days is
// chosen at first.
class TurnOffSyncDialog final
{
public:
    // The dialog, parented to the window; it closes with the chosen retention's index.
    static AppDialog *build(QWidget *window);
    // The chosen retention, or none when the dialog was cancelled or closed.
    static QCoro::Task<std::optional<ServerCopyRetention>> ask(QWidget *parent);
};

} // namespace tarsin
