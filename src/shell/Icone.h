#pragma once

#include <QIcon>
#include <QImage>

// The program's own pictures, drawn at run time.
namespace Icone
{

// A 32 x 32 icon for a command, from its caption.
QIcon comando(const QString &caption);
// The 500 x 50 picture in the middle of the empty workspace.
QImage sfondo();

} // namespace Icone
