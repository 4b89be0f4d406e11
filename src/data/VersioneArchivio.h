#pragma once

namespace db
{
class Attachment;
class Transaction;
} // namespace db

// The version of an archive's make-up. What this program adds to an archive of an earlier
// version (the copies in capitals, the ordering indexes, the unique bar codes, the document's
// figures, the warehouse) is all in place once the archive carries the current number, so that a start need not
// look for it.
namespace VersioneArchivio
{

// Raised whenever the program starts to need something more in an archive.
constexpr int Attuale = 3; // 2: the document's figures to the cent; 3: the warehouse

// What a start needs to know of the archive, read in one question.
struct Stato {
    int versione = 0;          // 0: an archive of a version without number, or not read
    bool annoCorrente = false; // the year of the archive's calendar is among the fiscal years
    bool valoriDefault = false;

    bool aggiornato() const { return versione >= Attuale; }
    // Nothing for the initialisation routine to create.
    bool inizializzato() const { return annoCorrente && valoriDefault; }
};

// Reads the state in `transaction`; an archive without a version number (or a question the
// archive refuses) gives one with everything still to do. A lost connection is thrown.
Stato leggi(db::Attachment &archivio, db::Transaction &transaction);

// Records that the archive is of `versione` (0: to be looked at by the next start); false when
// the archive refused it now.
bool segna(db::Attachment &archivio, int versione = Attuale);

} // namespace VersioneArchivio
