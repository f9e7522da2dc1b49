#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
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

// Either set by its owner (futures, notifiers, test overrides) or passing on a source's state
// and results without copying them (a live query, see liveValueOf).
template <class T> class LiveValue final : public LiveValueBase
{
public:
    // Read on every call; the source's changes are connected to changed() by whoever made it.
    struct Source
    {
        std::function<State()> state;
        std::function<std::exception_ptr()> error;
        std::function<const std::optional<T> &()> value;
    };

    explicit LiveValue(QObject *parent = nullptr)
        : LiveValueBase(parent)
    {
    }

    explicit LiveValue(Source source, QObject *parent = nullptr)
        : LiveValueBase(parent)
        , m_source(std::move(source))
    {
    }

    State state() const override { return m_source.state ? m_source.state() : m_state; }
    std::exception_ptr error() const override
    {
        return m_source.error ? m_source.error() : m_error;
    }

    // The latest value; kept through a later error or reload.
    const std::optional<T> &value() const { return m_source.value ? m_source.value() : m_value; }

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
    Source m_source;
    State m_state = State::Loading;
    std::exception_ptr m_error;
    std::optional<T> m_value;
};

} // namespace tarsin
