#pragma once

#include <QString>

// The folder that holds the program's files: the archive, Opzioni.INI, backups, grid layouts.
// It is the folder of the executable unless the command line named another one.
namespace CartellaProgramma
{

QString cartella();
void imposta(const QString &cartella);
// Full path of a file of the program's folder.
QString percorso(const QString &nomeFile);

inline QString archivio()
{
    return percorso(QStringLiteral("Archivio.GDB"));
}
inline QString opzioni()
{
    return percorso(QStringLiteral("Opzioni.INI"));
}

} // namespace CartellaProgramma
