#pragma once

#include "ConnectionParams.h"

#include <QString>
#include <QStringList>

namespace db
{
class Attachment;
}

// Creating an empty archive: the database file, its tables and its routines.
namespace CreazioneArchivio
{

QString scriptSchema();
QString scriptRoutine();
// the warehouse: its tables, then its routines (after those of scriptRoutine)
QString scriptMagazzino();
QString scriptRoutineMagazzino();

// What the scripts create, by name: an archive of this program holds all of it.
struct Oggetti {
    QStringList tabelle;
    QStringList procedure;
    QStringList trigger;
};
Oggetti oggetti();
// Of those, what an archive of an earlier version may still lack: the opening of the main
// window adds it. A backup of such an archive is whole without it.
Oggetti aggiuntiDopo();
// What every archive of this program holds, of whichever version: oggetti() but aggiuntiDopo().
Oggetti richiesti();

// Creates the database named by `params` and runs both scripts. Refuses an existing file.
// Throws db::DbError on failure; a half-made file is removed when it is local.
void crea(const db::ConnectionParams &params);

// Runs both scripts on an empty database already attached.
void preparaSchema(db::Attachment &attachment);

} // namespace CreazioneArchivio
