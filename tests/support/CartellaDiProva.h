#pragma once

#include "CartellaProgramma.h"
#include "TestArchive.h"

#include <QFile>
#include <QTemporaryDir>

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
