#pragma once

#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// Stands between the program and the server, in a thread of its own, and can cut every
// connection passing through, as a network failure would, or make the line go silent: bytes are
// taken and dropped, nothing is closed, as when packets are lost on the way.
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

    // From now on every connection open so far stays silent for good, and so does every new one
    // until `speak()`; the connections opened after that carry bytes again.
    void silence() { setSilent(true); }
    void speak() { setSilent(false); }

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
                if (m_silent) {
                    in->setProperty("silent", true);
                    QObject::connect(in, &QTcpSocket::readyRead, in, [in] { in->readAll(); });
                    continue;
                }
                auto *out = new QTcpSocket(&holder);
                out->connectToHost(QHostAddress::LocalHost, m_target);
                QObject::connect(in, &QTcpSocket::readyRead, out, [in, out] {
                    const QByteArray bytes = in->readAll();
                    if (!in->property("silent").toBool())
                        out->write(bytes);
                });
                QObject::connect(out, &QTcpSocket::readyRead, in, [in, out] {
                    const QByteArray bytes = out->readAll();
                    if (!in->property("silent").toBool())
                        in->write(bytes);
                });
                QObject::connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::abort);
                QObject::connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::abort);
            }
        });
        m_ready.release();
        exec();
    }

private:
    void setSilent(bool silent)
    {
        port();
        QMetaObject::invokeMethod(
            m_holder,
            [this, silent] {
                m_silent = silent;
                if (silent)
                    for (QTcpSocket *s : m_holder->findChildren<QTcpSocket *>())
                        s->setProperty("silent", true);
            },
            Qt::BlockingQueuedConnection);
    }

    quint16 m_target;
    bool m_silent = false; // touched on the proxy's thread only
    quint16 m_port = 0;
    bool m_started = false;
    QObject *m_holder = nullptr;
    QSemaphore m_ready;
};
