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

// What the scripts create, by name: an archive of this program holds all of it.
struct Oggetti {
    QStringList tabelle;
    QStringList procedure;
    QStringList trigger;
};
Oggetti oggetti();

// Creates the database named by `params` and runs both scripts. Refuses an existing file.
// Throws db::DbError on failure; a half-made file is removed when it is local.
void crea(const db::ConnectionParams &params);

// Runs both scripts on an empty database already attached.
void preparaSchema(db::Attachment &attachment);

} // namespace CreazioneArchivio
