#pragma once

#include <QByteArray>
#include <QHash>
#include <QUrl>

#include <functional>

class QObject;
class QTcpServer;
class QTcpSocket;

namespace tarsin::test {

// One HTTP request as the loopback stand-ins see it.
struct StandInRequest
{
    QByteArray method;
    QUrl url;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

// Reads every connection to the server into whole requests (head and a Content-Length body,
// several per connection) and hands each to handle, which answers on the socket.
void serveStandInRequests(QTcpServer &server, QObject *context,
                          std::function<void(QTcpSocket *, const StandInRequest &)> handle);

// A whole JSON answer with its length, on a kept-alive connection.
void answerJson(QTcpSocket *socket, int status, const QByteArray &body);

} // namespace tarsin::test
