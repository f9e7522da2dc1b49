#include "app/update_check_source.h"

#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace tarsin {

namespace {

QString bodyText(QNetworkReply &reply, const QByteArray &body)
{
    // The charset the answer declares, UTF-8 when it names none (or one Qt cannot decode).
    const QString type = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    QString charset;
    for (const QString &param : type.split(QLatin1Char(';'))) {
        const QString p = param.trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            charset = p.mid(8).remove(QLatin1Char('"')).trimmed();
    }
    const QByteArray name = charset.isEmpty() ? QByteArray("UTF-8") : charset.toLatin1();
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

// The abort of a timed-out request finishes it from inside abort(), so the client and its
// answer must not be deleted on that stack.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

void reportSkipped(const QString &error)
{
    qDebug().noquote() << QStringLiteral("Update check skipped: ") + error;
}

} // namespace

QCoro::Task<std::optional<RemoteVersionInfo>> HttpUpdateSource::fetchVersionInfo()
{
    // Copies: the source may be disposed while the answer is awaited.
    const QUrl feed = m_feed;
    const int timeoutMillis = m_timeoutMillis;
    if (!feed.isValid() || feed.isEmpty())
        co_return std::nullopt;
    // One client per check, gone on every path.
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
    QNetworkRequest request(feed);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Asked for plainly: a compressed answer would be inflated by the client beyond any count
    // of the bytes that arrived.
    request.setRawHeader("Accept-Encoding", "identity");
    QPointer<QNetworkReply> reply = manager->get(request);
    // The client buffers no more than this; the rest waits in the socket until read.
    reply->setReadBufferSize(16 * 1024);
    auto timedOut = std::make_shared<bool>(false);
    QTimer::singleShot(timeoutMillis, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // Taken as it arrives, so a huge or endless answer never holds more than the cap.
    auto body = std::make_shared<QByteArray>();
    auto tooLong = std::make_shared<bool>(false);
    const auto take = [reply, body, tooLong] {
        if (*tooLong)
            return;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        while (reply->bytesAvailable() > 0) {
            const qint64 room = kMaxAnswerBytes - body->size();
            const QByteArray chunk =
                reply->read(std::min<qint64>(reply->bytesAvailable(), room + 1));
            if (chunk.isEmpty())
                break;
            body->append(chunk);
            if (body->size() > kMaxAnswerBytes)
                break;
        }
        if (body->size() > kMaxAnswerBytes || declared > kMaxAnswerBytes) {
            *tooLong = true;
            body->clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, take);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    co_await reply.data();
    if (!reply)
        co_return std::nullopt;
    const std::unique_ptr<QNetworkReply, DeleteLater> owned(reply.data());
    take();
    if (*tooLong) {
        reportSkipped(QStringLiteral("the answer from %1 is longer than %2 bytes")
                          .arg(feed.toString())
                          .arg(kMaxAnswerBytes));
        co_return std::nullopt;
    }
    if (*timedOut) {
        reportSkipped(QStringLiteral("TimeoutException after %1 ms: no complete answer from %2")
                          .arg(timeoutMillis)
                          .arg(feed.toString()));
        co_return std::nullopt;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        if (status.toInt() != 200)
            co_return std::nullopt;
    } else {
        reportSkipped(reply->errorString());
        co_return std::nullopt;
    }
    const std::string text = bodyText(*reply, *body).toStdString();
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        reportSkipped(QStringLiteral("FormatException: the feed is not valid JSON"));
        co_return std::nullopt;
    }
    co_return parseVersionInfo(value);
}

} // namespace tarsin
