#pragma once

#include "Configurazione.h"
#include "ConnectionParams.h"

#include <QStringList>
#include <QTemporaryDir>

// The options every benchmark takes: --server HOST reaches the archives through that Firebird
// server (the folder must be one the server can open), otherwise the embedded engine opens them;
// --folder DIR keeps the archives there between runs.
struct OpzioniBench {
    QString server;
    QString folder;
    QStringList rest; // the benchmark's own arguments

    static OpzioniBench leggi(const QStringList &arguments)
    {
        OpzioniBench o;
        for (int i = 1; i < arguments.size(); ++i) {
            if (arguments[i] == QLatin1String("--server") && i + 1 < arguments.size())
                o.server = arguments[++i];
            else if (arguments[i] == QLatin1String("--folder") && i + 1 < arguments.size())
                o.folder = arguments[++i];
            else
                o.rest.append(arguments[i]);
        }
        return o;
    }

    db::ConnectionParams archivio(const QString &path) const
    {
        // the program's own settings: its password (or ISC_PASSWORD) for the server
        Configurazione c = Configurazione::leggi(QString()); // the defaults, ISC_PASSWORD first
        c.server = server;
        return c.parametriArchivio(path);
    }

    // The whole number after `opzione` among the benchmark's own arguments, else `predefinito`.
    int numero(const QString &opzione, int predefinito) const
    {
        const int i = rest.indexOf(opzione);
        return i >= 0 && i + 1 < rest.size() ? rest[i + 1].toInt() : predefinito;
    }

    // Where the benchmark keeps its archives: --folder, or `temporary` (gone at the end).
    QString radice(const QTemporaryDir &temporary) const
    {
        return folder.isEmpty() ? temporary.path() : folder;
    }

    // The whole numbers after `opzione`, separated by commas ("--sizes 100,10000"), else
    // `predefinite`.
    QList<int> numeri(const QString &opzione, const QList<int> &predefinite) const
    {
        const int i = rest.indexOf(opzione);
        if (i < 0 || i + 1 >= rest.size())
            return predefinite;
        QList<int> trovati;
        for (const QString &n : rest[i + 1].split(QLatin1Char(',')))
            trovati.append(n.toInt());
        return trovati;
    }

    // The sample data's factor: --fattore N, 100 unless told.
    int fattore() const { return numero(QStringLiteral("--fattore"), 100); }

    QString descrizione() const
    {
        return server.isEmpty() ? QStringLiteral("embedded") : QStringLiteral("server ") + server;
    }
};
