#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A small HTTP server on 127.0.0.1 for the fetch tests: each path answers with the status, extra
// header lines and body it was given, a path marked silent never answers, one with a trickle sends
// its body one byte every so many milliseconds, any other path gets 404. It lives in the test's
// thread; the fetch's event loop serves it.
class LocalHttpServer : public QObject {
public:
    struct Answer {
        Answer(int status_ = 200, QByteArray body_ = {}, bool silent_ = false, QByteArray headers_ = {},
               int trickleMs_ = 0)
            : status(status_), body(std::move(body_)), silent(silent_), headers(std::move(headers_)),
              trickleMs(trickleMs_) {}
        int status;
        QByteArray body;
        bool silent;
        QByteArray headers; // extra header lines, each ending in "\r\n"
        int trickleMs;      // when not 0: one byte of the body every so many milliseconds
    };

    LocalHttpServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
        });
    }

    bool listening() const { return m_server.isListening(); }
    void serve(const QString& path, const Answer& answer) { m_answers.insert(path, answer); }
    QString url(const QString& pathAndQuery) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery);
    }
    int requests() const { return m_requests; }

private:
    void onRequest(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        ++m_requests;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        QString path = QString::fromLatin1(requestLine.value(1));
        path = path.left(path.indexOf(QLatin1Char('?')) < 0 ? path.size() : path.indexOf(QLatin1Char('?')));
        m_buffers.remove(socket);
        const Answer answer =
            m_answers.value(path, Answer{404, "<html><body>Not found</body></html>", false});
        if (answer.silent)
            return;
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) +
                                (answer.status == 200   ? " OK"
                                 : answer.status == 404 ? " Not Found"
                                                        : " Error") +
                                "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                QByteArray::number(answer.body.size()) + "\r\n" + answer.headers +
                                "Connection: close\r\n\r\n";
        if (answer.trickleMs > 0) {
            socket->write(head);
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket,
                    [socket, body = answer.body, sent = qsizetype(0)]() mutable {
                        if (sent < body.size())
                            socket->write(body.mid(sent++, 1));
                    });
            timer->start(answer.trickleMs);
            return;
        }
        socket->write(head + answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_requests = 0;
};
