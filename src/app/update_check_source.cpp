#include "app/update_check_source.h"

#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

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
    QPointer<QNetworkReply> reply = manager->get(request);
    auto timedOut = std::make_shared<bool>(false);
    QTimer::singleShot(timeoutMillis, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // Counted as it arrives, so an endless or huge answer never fills the memory.
    auto tooLong = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLong](qint64 received, qint64 total) {
                         if (*tooLong || (received <= kMaxAnswerBytes && total <= kMaxAnswerBytes))
                             return;
                         *tooLong = true;
                         reply->abort();
                     });
    co_await reply.data();
    if (!reply)
        co_return std::nullopt;
    const std::unique_ptr<QNetworkReply, DeleteLater> owned(reply.data());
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
    const QByteArray body = reply->readAll();
    const std::string text = bodyText(*reply, body).toStdString();
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        reportSkipped(QStringLiteral("FormatException: the feed is not valid JSON"));
        co_return std::nullopt;
    }
    co_return parseVersionInfo(value);
}

} // namespace tarsin
