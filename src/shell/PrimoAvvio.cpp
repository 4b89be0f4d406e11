#include "PrimoAvvio.h"

#include "ConnectionParams.h"
#include "CreazioneArchivio.h"
#include "DbError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace PrimoAvvio
{

QString prepara(const QString &cartella)
{
    const QDir dir(cartella);
    const QString opzioni = dir.filePath(QStringLiteral("Opzioni.INI"));
    const QString archivio = dir.filePath(QStringLiteral("Archivio.GDB"));
    if (QFile::exists(opzioni) || QFile::exists(archivio))
        return QString();
    if (!QDir().mkpath(cartella))
        return QStringLiteral("Impossibile creare la cartella %1.").arg(cartella);
    // the archive first: of two starts at once only one creates it, and settings are written
    // only where none are, so neither start can spoil the other's work
    try {
        db::ConnectionParams p;
        p.path = archivio;
        CreazioneArchivio::crea(p);
    } catch (const db::DbError &errore) {
        if (!QFile::exists(archivio))
            return errore.message();
    }
    if (QFile::exists(opzioni))
        return QString();
    QSaveFile ini(opzioni);
    // an empty SERVER opens the archive in-process: nothing else to install or start
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[DATABASE]\nSERVER=\n") < 0 || !ini.commit())
        return QStringLiteral("Impossibile scrivere %1.").arg(opzioni);
    return QString();
}

} // namespace PrimoAvvio
