#pragma once

#include "LetturaFoglio.h"

// An Excel workbook's first sheet as texts, read with libzip and Qt's XML reader: shared and
// inline strings as they stand, numbers with a decimal comma, cells of a date format as
// dd/mm/yyyy (hh:mm:ss when they hold a time), true and false as S and N.
namespace LetturaXlsx
{

Foglio leggi(const QString &percorso);

} // namespace LetturaXlsx
