#pragma once

#include "shared/providers/provider.h"
#include "sync/sync_state.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace tarsin {

// The set-up step of enabling sync, reporting its progress.
class BootstrapRunner
{
public:
    virtual ~BootstrapRunner() = default;
    virtual QCoro::Task<>
    runBootstrap(std::function<void(const BootstrapProgress &)> onProgress) = 0;
};

// Reports 0, 1, 0, 0 once and ends: the mirror uploads the shop's rows when it starts.
class NoopBootstrapRunner final : public BootstrapRunner
{
public:
    QCoro::Task<> runBootstrap(std::function<void(const BootstrapProgress &)> onProgress) override;
};

extern const Provider<BootstrapRunner> bootstrapRunnerProvider;

} // namespace tarsin
