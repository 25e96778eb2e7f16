#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP server on 127.0.0.1 for the fetch tests: each path answers with the status and
// body it was given, a path marked silent never answers, any other path gets 404. It lives in
// the test's thread; the fetch's event loop serves it.
class LocalHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool silent = false;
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
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) +
                           (answer.status == 200   ? " OK"
                            : answer.status == 404 ? " Not Found"
                                                   : " Error") +
                           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                           QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" +
                           answer.body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_requests = 0;
};
