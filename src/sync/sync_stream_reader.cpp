/*
 * Streams an HTTP answer line by line on one shared background thread, paced by its consumer. The
 * public calls post work to that thread, so the reader's mutable state is touched there alone and
 * needs no lock. Network signals and batch requests all lead to pump(), which decides from the
 * flags whether to announce, hand over, wait or end. Each request yields at most one batch.
 */
#include "sync/sync_stream_reader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

namespace tarsin {

namespace {

// The readers' thread, started once and kept for the life of the process, with its own
// network manager (kept too: see syncNetwork()).
QThread &streamThread()
{
    // The static initialiser runs once even when several threads arrive together, so all readers
    // share this thread.
    static QThread *const thread = [] {
        auto *made = new QThread;
        made->setObjectName(QStringLiteral("sync stream"));
        made->start();
        return made;
    }();
    return *thread;
}

QNetworkAccessManager &streamNetwork()
{
    Q_ASSERT(QThread::currentThread() == &streamThread());
    // Created at the first call, so the manager belongs to the stream thread; Qt requires it to be
    // used from the thread it lives in.
    static QNetworkAccessManager *const manager = new QNetworkAccessManager;
    return *manager;
}

} // namespace

SyncStreamReader::SyncStreamReader(quint64 stream, QNetworkRequest request, QByteArray body,
                                   qint64 readBufferBytes, qint64 batchBytes)
    : m_stream(stream)
    , m_request(std::move(request))
    , m_body(std::move(body))
    , m_readBufferBytes(readBufferBytes)
    , m_batchBytes(batchBytes)
{
}

SyncStreamReader *SyncStreamReader::start(quint64 stream, QNetworkRequest request, QByteArray body,
                                          qint64 readBufferBytes, qint64 batchBytes)
{
    auto *reader = new SyncStreamReader(stream, std::move(request), std::move(body),
                                        readBufferBytes, batchBytes);
    reader->moveToThread(&streamThread());
    // Queued after the move, so begin() runs on the stream thread and the request and its reply
    // are made there.
    QMetaObject::invokeMethod(reader, &SyncStreamReader::begin, Qt::QueuedConnection);
    return reader;
}

void SyncStreamReader::requestBatch()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wanted = true;
            pump();
        },
        Qt::QueuedConnection);
}

void SyncStreamReader::stop()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_ended = true;
            if (QNetworkReply *reply = m_reply.data()) {
                // Disconnecting comes before abort(), which emits finished at once and would
                // otherwise call back into pump().
                reply->disconnect(this);
                reply->abort();
                reply->deleteLater();
            }
            deleteLater();
        },
        Qt::QueuedConnection);
}

void SyncStreamReader::begin()
{
    if (m_ended)
        return;
    QNetworkReply *reply = streamNetwork().post(m_request, m_body);
    // Unread bytes wait in the socket beyond this: the service waits, memory stays.
    reply->setReadBufferSize(m_readBufferBytes);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &SyncStreamReader::pump);
    connect(reply, &QNetworkReply::finished, this, [this] {
        // Finished means that the network is done, not the reader: lines may still be unread, and
        // ended() waits until later requests have drained them.
        m_finished = true;
        pump();
    });
}

int SyncStreamReader::status() const
{
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

void SyncStreamReader::pump()
{
    QNetworkReply *reply = m_reply.data();
    if (m_ended || reply == nullptr)
        return;
    const int code = status();
    if (code == 200) {
        if (!m_opened) {
            m_opened = true;
            emit opened(m_stream);
        }
        if (!m_wanted)
            return;
        // Up to a batch; further only while not one whole line has come.
        while (reply->bytesAvailable() > 0 &&
               (m_buffer.size() < m_batchBytes || m_buffer.lastIndexOf('\n') < 0)) {
            // Reads at least 64 KiB, so a batch can pass its limit: with a limit of 262144 and
            // 250000 bytes buffered, up to 65536 more are read.
            m_buffer.append(
                reply->read(std::max<qint64>(m_batchBytes - m_buffer.size(), 64 << 10)));
        }
        // Cuts after the last newline: "a\nb\nc" gives the batch "a\nb\n" and keeps "c" as the
        // start of the next line.
        const qsizetype end = m_buffer.lastIndexOf('\n');
        if (end >= 0) {
            QByteArray rest = m_buffer.sliced(end + 1);
            QByteArray lines = std::exchange(m_buffer, std::move(rest));
            lines.truncate(end + 1);
            // Cleared before the signal goes out, so a further batch needs a further
            // requestBatch().
            m_wanted = false;
            emit batch(m_stream, std::move(lines));
            return;
        }
        if (reply->bytesAvailable() > 0)
            return;
    }
    // A refusal's body is not read; an answer of 200 ends once every line is handed over.
    if (!m_finished)
        return;
    QString error;
    if (reply->error() != QNetworkReply::NoError)
        error = reply->errorString();
    // Set before the signal, so a later pump() returns early and ended() is emitted once.
    m_ended = true;
    reply->deleteLater();
    emit ended(m_stream, code, error);
}

} // namespace tarsin
