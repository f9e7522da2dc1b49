#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

namespace tarsin {

class ProviderContainer;
class ProviderSubscriptions;

// Picks sync up again at start-up when a session is stored: makes the backend client,
// rebuilds the account's state, re-links a device whose registration file is gone, and keeps
// the engine and the mirror alive in the root view's subscriptions. Started once by the root
// view and not awaited; it checks after every wait that the root view still exists, and
// every failure ends in the log, never in the caller.
QCoro::Task<> resumeSyncOnStartup(ProviderContainer &container, QPointer<QObject> rootView,
                                  ProviderSubscriptions &subscriptions);

} // namespace tarsin
