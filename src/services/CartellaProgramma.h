#pragma once

#include <QString>

// The folder that holds the program's files: the archive, Opzioni.INI, backups, grid layouts.
// It is the user's data folder (~/.local/share/carnovelta) unless the command line named another
// one.
namespace CartellaProgramma
{

QString cartella();
void imposta(const QString &cartella);
QString predefinita();
// A file that comes with the program (help page, layouts): beside the executable, as in a build
// folder, or in the shared data folder an installation puts it in. Empty when in neither.
QString fileInstallato(const QString &relativo);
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
