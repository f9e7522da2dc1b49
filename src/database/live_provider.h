#pragma once

#include "database/app_database_provider.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider_container.h"

#include <QFuture>
#include <QFutureWatcher>

#include <exception>
#include <functional>
#include <memory>

namespace tarsin {

// A live value passing on the query's state and results; takes ownership of the query.
template <class T> std::unique_ptr<LiveValue<T>> liveValueOf(LiveQuery<T> *query)
{
    using State = LiveValueBase::State;
    typename LiveValue<T>::Source source{
        [query] {
            switch (query->state()) {
            case LiveQueryBase::State::Loading:
                return State::Loading;
            case LiveQueryBase::State::Value:
                return State::Value;
            case LiveQueryBase::State::Error:
                break;
            }
            return State::Error;
        },
        [query] { return query->error(); },
        [query]() -> const std::optional<T> & { return query->value(); },
    };
    auto value = std::make_unique<LiveValue<T>>(std::move(source));
    query->setParent(value.get());
    QObject::connect(query, &LiveQueryBase::changed, value.get(), &LiveValueBase::changed);
    return value;
}

// A provider of a live query over the database: re-runs whenever a committed write touches
// a table it read. `query` runs on the database worker.
template <class T>
Provider<LiveValue<T>> liveProvider(QString name, std::function<T(Connection &)> query)
{
    return Provider<LiveValue<T>>(std::move(name), [query](ProviderContainer &container) {
        AppDatabase &db = container.read(appDatabaseProvider);
        return liveValueOf(db.watch(query));
    });
}

// The same per argument (an id, a date range).
template <class T, class Arg>
FamilyProvider<LiveValue<T>, Arg> liveFamilyProvider(QString name,
                                                     std::function<T(Connection &, Arg)> query)
{
    return FamilyProvider<LiveValue<T>, Arg>(
        std::move(name), [query](ProviderContainer &container, const Arg &arg) {
            AppDatabase &db = container.read(appDatabaseProvider);
            return liveValueOf(db.watch([query, arg](Connection &c) { return query(c, arg); }));
        });
}

// Loads once: loading until the future ends, then its result or its exception.
template <class T> void bindFuture(LiveValue<T> &target, QFuture<T> future)
{
    auto *watcher = new QFutureWatcher<T>(&target);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &target, [watcher, &target] {
        watcher->deleteLater();
        try {
            target.setValue(watcher->future().result());
        } catch (...) {
            target.setError(std::current_exception());
        }
    });
    watcher->setFuture(std::move(future));
}

template <class T>
Provider<LiveValue<T>> futureProvider(QString name,
                                      std::function<QFuture<T>(ProviderContainer &)> start)
{
    return Provider<LiveValue<T>>(std::move(name), [start](ProviderContainer &container) {
        auto value = std::make_unique<LiveValue<T>>();
        bindFuture(*value, start(container));
        return value;
    });
}

} // namespace tarsin
