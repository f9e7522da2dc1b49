#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace tarsin::test {

// Waits for the task and rethrows its failure here: a task that throws inside QCoro::waitFor
// itself would leave the wait running for ever.
template <class T> T finish(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<T> t, std::optional<T> *out,
                      std::exception_ptr *failure) -> QCoro::Task<> {
        try {
            *out = co_await std::move(t);
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), &value, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void finish(QCoro::Task<> task)
{
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<> t, std::exception_ptr *failure) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace tarsin::test
