#pragma once

#include "database/live_query.h"

#include <QObject>
#include <QString>

#include <exception>
#include <optional>

namespace tarsin {

// A value that arrives later and may change: loading, then a value or an error, with
// changed() after every transition. Screens watch it; the typed face is LiveValue<T>.
class LiveValueBase : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveValueBase)

public:
    enum class State { Loading, Value, Error };

    ~LiveValueBase() override;

    virtual State state() const = 0;
    virtual std::exception_ptr error() const = 0;
    bool isLoading() const { return state() == State::Loading; }
    bool hasError() const { return state() == State::Error; }
    // The failure's text for "Error: ..." views; empty unless in error.
    QString errorText() const;

signals:
    void changed();

protected:
    explicit LiveValueBase(QObject *parent)
        : QObject(parent)
    {
    }
};

// Either set by its owner (futures, notifiers, test overrides) or bound to a live query
// whose results it passes on without copying them.
template <class T> class LiveValue final : public LiveValueBase
{
public:
    explicit LiveValue(QObject *parent = nullptr)
        : LiveValueBase(parent)
    {
    }

    // Takes ownership of the query.
    explicit LiveValue(LiveQuery<T> *query, QObject *parent = nullptr)
        : LiveValueBase(parent)
        , m_query(query)
    {
        query->setParent(this);
        connect(query, &LiveQueryBase::changed, this, &LiveValueBase::changed);
    }

    State state() const override
    {
        if (!m_query)
            return m_state;
        switch (m_query->state()) {
        case LiveQueryBase::State::Loading:
            return State::Loading;
        case LiveQueryBase::State::Value:
            return State::Value;
        case LiveQueryBase::State::Error:
            break;
        }
        return State::Error;
    }
    std::exception_ptr error() const override { return m_query ? m_query->error() : m_error; }

    // The latest value; kept through a later error or reload.
    const std::optional<T> &value() const { return m_query ? m_query->value() : m_value; }

    LiveQuery<T> *query() const { return m_query; }

    void setValue(T value)
    {
        m_value = std::move(value);
        m_state = State::Value;
        m_error = nullptr;
        emit changed();
    }
    void setError(std::exception_ptr error)
    {
        m_error = std::move(error);
        m_state = State::Error;
        emit changed();
    }
    void setLoading()
    {
        m_state = State::Loading;
        emit changed();
    }

private:
    LiveQuery<T> *m_query = nullptr;
    State m_state = State::Loading;
    std::exception_ptr m_error;
    std::optional<T> m_value;
};

} // namespace tarsin
