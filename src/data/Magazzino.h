#pragma once

#include <QString>

namespace db
{
class Attachment;
class Transaction;
} // namespace db

// The warehouse an archive carries: goods received (CARICHI and their lines), the movements of
// every article's stock (MOVIMENTI_MAGAZZINO) and the routines that keep them and the articles'
// stock columns, for every program that writes an order line or a received line.
namespace Magazzino
{

// Brings an archive of an earlier version up to date: the tables when missing, then the
// routines. The articles' stock columns stay as they stand: from now on movements move them.
// A step refused now (a table in use elsewhere) is taken again at the next opening.
void aggiungiMancanti(db::Attachment &archivio);

// The tables are there and the routines keep them, all switched on.
bool completo(db::Attachment &archivio);

// For a load of many rows: the triggers that write movements and move the articles, and the
// movements' own indexes, switched off (one committed change; false, with nothing changed, when
// the archive refuses now). The load then writes the movements of all its lines at once
// (scriviMovimenti), and riattiva puts everything back, the indexes built once. Until then the
// archive is not complete, and its next opening puts them back should the load stop in between.
bool sospendi(db::Attachment &archivio);
void riattiva(db::Attachment &archivio);

// In `transaction`, on an archive that had no movements: the movements of every order line and
// received line written while the triggers were off, and the articles' stock columns moved by
// them exactly as the triggers would have moved them one by one.
void scriviMovimenti(db::Attachment &archivio, db::Transaction &transaction);

} // namespace Magazzino
