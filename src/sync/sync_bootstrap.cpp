/*
 * Completes the set-up step of enabling without doing any work: a callback that is set runs once,
 * an empty one is skipped, and the task never waits.
 */
#include "sync/sync_bootstrap.h"

namespace tarsin {

QCoro::Task<>
NoopBootstrapRunner::runBootstrap(std::function<void(const BootstrapProgress &)> onProgress)
{
    if (onProgress)
        onProgress(BootstrapProgress{0, 1, 0, 0});
    co_return;
}

const Provider<BootstrapRunner>
    bootstrapRunnerProvider(QStringLiteral("bootstrapRunnerProvider"),
                            [](ProviderContainer &) -> std::unique_ptr<BootstrapRunner> {
                                return std::make_unique<NoopBootstrapRunner>();
                            });

} // namespace tarsin
