#pragma once

#include <QString>

namespace db
{

// How to reach one database. An empty server means the embedded engine opens the file itself.
struct ConnectionParams {
    QString server;
    QString path;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString characterSet = QStringLiteral("NONE");
    int dialect = 3;
    int pageSize = 8192;
    // Seconds to wait for a server that does not answer; 0 leaves the client's own (minutes).
    int connectTimeout = 12;
    // Over TCP/IP, seconds a request may wait before the server is asked whether it still
    // answers, and how long that question may take: a silent line is found within twice this.
    // 0 waits as long as the operating system does.
    int silenceLimit = 8;

    bool isEmbedded() const { return server.isEmpty(); }
    // "host:path" over TCP/IP, or the bare path for the embedded engine.
    QString databaseName() const;
};

} // namespace db
