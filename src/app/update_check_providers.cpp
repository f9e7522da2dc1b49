/*
 * Wires the update check into the provider container. The first read of updateStatusProvider
 * starts computeStatus, a coroutine that waits for the app version, fetches the feed and stores
 * the result in the live value. An exception on the way ends as a default status. Without a feed
 * address that status is set at once and no request is made.
 */
#include "app/update_check_providers.h"

#include "database/live_provider.h"
#include "settings/settings_providers.h"
#include "shared/providers/provider_container.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>

namespace tarsin {

namespace {

QCoro::Task<QString> loadedVersion(QPointer<LiveValue<QString>> version)
{
    // The signal may come while the value is still loading, so the state is tested again after
    // each wait.
    while (version && version->isLoading())
        co_await qCoro(version.data(), &LiveValueBase::changed);
    // An empty text stands for an unknown version; parseAppVersion yields nothing for it, so the
    // status becomes not available.
    if (!version || version->hasError() || !version->value())
        co_return QString();
    co_return *version->value();
}

QCoro::Task<> computeStatus(QPointer<LiveValue<UpdateStatus>> target,
                            QPointer<LiveValue<QString>> version, UpdateSource &source)
{
    UpdateStatus status;
    try {
        const QString running = co_await loadedVersion(version);
        // The source is a plain reference, used only while the status value still exists.
        if (!target)
            co_return;
        const std::optional<RemoteVersionInfo> feed = co_await source.fetchVersionInfo();
        status = updateStatusFor(running, feed);
    } catch (...) {
        status = UpdateStatus{};
    }
    // Tested again because the fetch is a second wait during which the value may have gone.
    if (target)
        target->setValue(status);
}

} // namespace

QUrl updateFeedUrl()
{
    // QStringLiteral needs the macro to expand to a quoted string literal.
    return QUrl(QStringLiteral(TARSIN_UPDATE_FEED_URL));
}

QUrl downloadPageUrl()
{
    return QUrl(QStringLiteral(TARSIN_DOWNLOAD_PAGE_URL));
}

const Provider<bool> updateCheckEnabledProvider(QStringLiteral("updateCheckEnabledProvider"),
                                                [](ProviderContainer &) {
                                                    return std::make_unique<bool>(
                                                        !updateFeedUrl().isEmpty());
                                                });

const Provider<UpdateSource>
    updateSourceProvider(QStringLiteral("updateSourceProvider"), [](ProviderContainer &) {
        return std::make_unique<HttpUpdateSource>(updateFeedUrl());
    });

const Provider<LiveValue<UpdateStatus>>
    updateStatusProvider(QStringLiteral("updateStatusProvider"), [](ProviderContainer &c) {
        auto status = std::make_unique<LiveValue<UpdateStatus>>();
        if (!c.read(updateCheckEnabledProvider)) {
            status->setValue(UpdateStatus{});
            return status;
        }
        // The source lives in the container at least as long as this value: it was read
        // while this recipe ran, so invalidating it disposes this first.
        computeStatus(status.get(), &c.read(appVersionProvider), c.read(updateSourceProvider));
        // Returning moves only the pointer, so the coroutine's target stays valid. QCoro does not
        // cancel a dropped task, so the work goes on.
        return status;
    });

} // namespace tarsin
