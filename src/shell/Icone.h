#pragma once

#include <QIcon>
#include <QImage>
#include <QStringList>

// The program's own pictures, drawn at run time.
namespace Icone
{

// The icon of a command, from its caption: the icon theme's, or one drawn with its initials.
QIcon comando(const QString &caption);
// The program's own icon (title bars, the desktop entry).
QIcon programma();
// The printer of the print commands.
QIcon stampa();
// The theme's icon names the commands use.
QStringList nomiDelTema();
// The 500 x 50 picture in the middle of the empty workspace.
QImage sfondo();

} // namespace Icone
