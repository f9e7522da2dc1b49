#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarsin {

class AppDatabase;
class Connection;

// A query that runs on the worker and runs again whenever a committed write touches a
// table it read. Results arrive on the UI thread; a burst of changes coalesces into one
// re-run. The typed face is LiveQuery<T>.
class LiveQueryBase : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveQueryBase)

public:
    enum class State { Loading, Value, Error };

    ~LiveQueryBase() override;

    State state() const { return m_state; }
    bool isLoading() const { return m_state == State::Loading; }
    std::exception_ptr error() const { return m_error; }
    const QSet<QString> &tablesRead() const { return m_tables; }
    int runCount() const { return m_runCount; }
    bool isClosed() const { return m_closed; }

    void close();

signals:
    void changed();

protected:
    LiveQueryBase(AppDatabase &db, QObject *parent);
    // The job for one run: it owns what it touches, so it outlives a query deleted meanwhile.
    virtual std::function<void(Connection &)> makeJob() = 0;
    // Takes the finished run's result, on the UI thread.
    virtual void publish() = 0;

private:
    friend class AppDatabase;
    void start();
    void tablesChanged(const QSet<QString> &tables);
    void finished(QSet<QString> tables, std::exception_ptr error);

    QPointer<AppDatabase> m_db;
    State m_state = State::Loading;
    std::exception_ptr m_error;
    QSet<QString> m_tables;
    bool m_running = false;
    bool m_dirty = false;
    bool m_closed = false;
    int m_runCount = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

template <class T> class LiveQuery final : public LiveQueryBase
{
public:
    LiveQuery(AppDatabase &db, std::function<T(Connection &)> query, QObject *parent)
        : LiveQueryBase(db, parent)
        , m_shared(std::make_shared<Shared>(Shared{std::move(query), std::nullopt}))
    {
    }

    const std::optional<T> &value() const { return m_value; }

private:
    struct Shared
    {
        std::function<T(Connection &)> query;
        std::optional<T> pending; // written on the worker, taken on the UI thread after it
    };

    std::function<void(Connection &)> makeJob() override
    {
        return [shared = m_shared](Connection &connection) {
            shared->pending = shared->query(connection);
        };
    }
    void publish() override
    {
        if (m_shared->pending)
            m_value = std::move(m_shared->pending);
        m_shared->pending.reset();
    }

    std::shared_ptr<Shared> m_shared;
    std::optional<T> m_value;
};

} // namespace tarsin
