#pragma once

#include <QString>

// The first start of an installed program in the user's data folder: the folder, settings for the
// embedded engine and an empty archive, so that the program opens ready for work. A folder that
// already holds settings or an archive is left as it is.
namespace PrimoAvvio
{

// Empty when all is ready, otherwise why not.
QString prepara(const QString &cartella);

} // namespace PrimoAvvio
