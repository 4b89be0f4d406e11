#pragma once

#include <QString>

namespace db
{
class Attachment;
}

// The warehouse an archive carries: goods received (CARICHI and their lines), the movements of
// every article's stock (MOVIMENTI_MAGAZZINO) and the routines that keep them and the articles'
// stock columns, for every program that writes an order line or a received line.
namespace Magazzino
{

// Brings an archive of an earlier version up to date: the tables when missing, then the
// routines. The articles' stock columns stay as they stand: from now on movements move them.
// A step refused now (a table in use elsewhere) is taken again at the next opening.
void aggiungiMancanti(db::Attachment &archivio);

// The tables are there and the routines keep them.
bool completo(db::Attachment &archivio);

} // namespace Magazzino
