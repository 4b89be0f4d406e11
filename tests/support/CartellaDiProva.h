#pragma once

#include "CartellaProgramma.h"
#include "TestArchive.h"

#include <QFile>
#include <QTemporaryDir>

// Writes the settings of the program folder `cartella`: they name a server at `porta` on this
// computer (say, one that never answers).
inline bool opzioniConServer(const QString &cartella, quint16 porta)
{
    QFile ini(cartella + QStringLiteral("/Opzioni.INI"));
    return ini.open(QIODevice::WriteOnly) &&
           ini.write(QStringLiteral("[DATABASE]\nSERVER=127.0.0.1/%1\n").arg(porta).toLatin1()) > 0;
}

// A program folder for one test: Opzioni.INI as given and a fresh archive, made the program's
// folder.
inline db::ConnectionParams preparaCartellaDiProva(const QTemporaryDir &cartella,
                                                   const QByteArray &opzioni)
{
    CartellaProgramma::imposta(cartella.path());
    QFile ini(cartella.filePath(QStringLiteral("Opzioni.INI")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(opzioni);
    return TestArchive::createEmbedded(cartella.filePath(QStringLiteral("Archivio.GDB")));
}
