/*
 * Turns the bytes arriving on a QTcpServer's connections into whole HTTP requests and writes JSON
 * replies. Each connection has its own buffer; a request is handed over only when its head and
 * body are complete, and the remaining bytes wait for the next round.
 */
#include "support/stand_in_http.h"

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace tarsin::test {

void serveStandInRequests(QTcpServer &server, QObject *context,
                          std::function<void(QTcpSocket *, const StandInRequest &)> handle)
{
    QObject::connect(&server, &QTcpServer::newConnection, context, [&server, context, handle] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Shared, because the bytes must outlive a single readyRead call: a request may arrive
            // in several pieces.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, context, [socket, buffer, handle] {
                buffer->append(socket->readAll());
                while (true) {
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // Splitting at the line feed leaves a carriage return on the lines, which the
                    // trimming below removes.
                    const QList<QByteArray> lines = buffer->left(end).split('\n');
                    StandInRequest request;
                    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                    request.method = first.value(0);
                    request.url = QUrl(QString::fromLatin1(first.value(1)));
                    for (qsizetype i = 1; i < lines.size(); ++i) {
                        const qsizetype colon = lines[i].indexOf(':');
                        if (colon > 0) {
                            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                                   lines[i].mid(colon + 1).trimmed());
                        }
                    }
                    // Without a Content-Length header the body counts as empty.
                    const qsizetype length =
                        request.headers.value("content-length", "0").toLongLong();
                    // With a head of 100 bytes and a length of 20, the request is whole at 124
                    // bytes, the blank line's 4 included.
                    if (buffer->size() < end + 4 + length)
                        return;
                    request.body = buffer->mid(end + 4, length);
                    // Taken out before the handler runs, so the loop goes on with the next
                    // request.
                    buffer->remove(0, end + 4 + length);
                    handle(socket, request);
                }
            });
        }
    });
}

void answerJson(QTcpSocket *socket, int status, const QByteArray &body)
{
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    reply += "Content-Type: application/json\r\n";
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    reply += body;
    socket->write(reply);
}

} // namespace tarsin::test
