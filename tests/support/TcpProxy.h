#pragma once

#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// Stands between the program and the server, in a thread of its own, and can cut every
// connection passing through, as a network failure would.
class TcpProxy : public QThread
{
public:
    explicit TcpProxy(quint16 target) : m_target(target) {}
    ~TcpProxy() override
    {
        quit();
        wait();
    }

    quint16 port()
    {
        if (!m_started) {
            m_started = true;
            start();
            m_ready.acquire();
        }
        return m_port;
    }

    void cut()
    {
        QMetaObject::invokeMethod(
            m_holder,
            [this] {
                for (QTcpSocket *s : m_holder->findChildren<QTcpSocket *>())
                    s->abort();
            },
            Qt::BlockingQueuedConnection);
    }

protected:
    void run() override
    {
        QTcpServer server;
        QObject holder;
        m_holder = &holder;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &holder, [&] {
            while (server.hasPendingConnections()) {
                QTcpSocket *in = server.nextPendingConnection();
                in->setParent(&holder);
                auto *out = new QTcpSocket(&holder);
                out->connectToHost(QHostAddress::LocalHost, m_target);
                QObject::connect(in, &QTcpSocket::readyRead, out,
                                 [in, out] { out->write(in->readAll()); });
                QObject::connect(out, &QTcpSocket::readyRead, in,
                                 [in, out] { in->write(out->readAll()); });
                QObject::connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::abort);
                QObject::connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::abort);
            }
        });
        m_ready.release();
        exec();
    }

private:
    quint16 m_target;
    quint16 m_port = 0;
    bool m_started = false;
    QObject *m_holder = nullptr;
    QSemaphore m_ready;
};
