#pragma once

#include "app/update_check.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <optional>

namespace tarsin {

// Something that can say which version the maker offers.
class UpdateSource
{
public:
    virtual ~UpdateSource() = default;
    // Never fails: every problem is no information.
    virtual QCoro::Task<std::optional<RemoteVersionInfo>> fetchVersionInfo() = 0;
};

// The feed file fetched with one GET. Only a failed or timed-out fetch says why, on the debug
// console as "Update check skipped: ...": an answer other than 200 or a bad file stays quiet,
// and nothing goes to the log file. An answer longer than kMaxAnswerBytes is aborted.
class HttpUpdateSource final : public UpdateSource
{
public:
    static constexpr int kTimeoutMillis = 6000;
    // The feed is a few hundred bytes; a longer answer is aborted as it arrives.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    explicit HttpUpdateSource(QUrl feed, int timeoutMillis = kTimeoutMillis)
        : m_feed(std::move(feed))
        , m_timeoutMillis(timeoutMillis)
    {
    }

    const QUrl &feed() const { return m_feed; }
    QCoro::Task<std::optional<RemoteVersionInfo>> fetchVersionInfo() override;

private:
    QUrl m_feed;
    int m_timeoutMillis;
};

} // namespace tarsin
