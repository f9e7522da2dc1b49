#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

class QNetworkReply;

namespace tarsin {

// Reads one sync stream on a thread of its own, so that none of its bytes pass through the UI
// thread: it hands over whole lines, about `batchBytes` at a time, and only when asked for the
// next batch (the engine asks while its worker is not too far behind). Made on the engine's
// thread with start(); ended with stop(), which deletes it on its own thread. Its signals reach
// the engine queued; the stream's number tells a closed stream's late signals apart. Only
// stop() ends a reader, also after it has ended, so the engine's pointer stays good till then.
class SyncStreamReader final : public QObject
{
    Q_OBJECT

public:
    static SyncStreamReader *start(quint64 stream, QNetworkRequest request, QByteArray body,
                                   qint64 readBufferBytes, qint64 batchBytes);
    // Asks for the next batch of lines; from any thread.
    void requestBatch();
    // Aborts the request and deletes the reader on its thread; from any thread, once.
    void stop();

signals:
    // The service answered 200: lines will follow.
    void opened(quint64 stream);
    void batch(quint64 stream, QByteArray lines);
    // Every line has been handed over; status is the HTTP status (0 when none came).
    void ended(quint64 stream, int status, QString error);

private:
    SyncStreamReader(quint64 stream, QNetworkRequest request, QByteArray body,
                     qint64 readBufferBytes, qint64 batchBytes);
    void begin();
    void pump();
    int status() const;

    const quint64 m_stream;
    const QNetworkRequest m_request;
    const QByteArray m_body;
    const qint64 m_readBufferBytes;
    const qint64 m_batchBytes;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_buffer;
    bool m_wanted = false;
    bool m_opened = false;
    bool m_finished = false;
    bool m_ended = false;
};

} // namespace tarsin
