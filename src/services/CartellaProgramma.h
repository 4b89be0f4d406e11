#pragma once

#include <QString>
#include <functional>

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

// Why a file the program writes must not replace what stands at `percorso`, or an empty text:
// never the archive (`cosa` names what is not written, "il PDF"), nor a file that is not of the
// same kind (`delTipo` tells, `tipo` names it, "un PDF"), nor anything but a regular file. A
// link is judged by the file it finally leads to, the one a writer would replace; a link that
// leads nowhere is refused. A new file is always allowed.
QString sostituzioneRifiutata(const QString &percorso, const QString &archivio,
                              const QString &cosa, const QString &tipo,
                              const std::function<bool(const QString &)> &delTipo);

// The file a writer given `percorso` really writes: the end of its links, once
// sostituzioneRifiutata() has let it through; the name itself otherwise. Writers are given this,
// so that they never write through a link nobody checked.
QString destinazioneReale(const QString &percorso);

inline QString archivio()
{
    return percorso(QStringLiteral("Archivio.GDB"));
}
inline QString opzioni()
{
    return percorso(QStringLiteral("Opzioni.INI"));
}

} // namespace CartellaProgramma
