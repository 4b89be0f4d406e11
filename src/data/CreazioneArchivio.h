#pragma once

#include "ConnectionParams.h"

#include <QString>

namespace db
{
class Attachment;
}

// Creating an empty archive: the database file, its tables and its routines.
namespace CreazioneArchivio
{

QString scriptSchema();
QString scriptRoutine();

// Creates the database named by `params` and runs both scripts. Refuses an existing file.
// Throws db::DbError on failure; a half-made file is removed when it is local.
void crea(const db::ConnectionParams &params);

// Runs both scripts on an empty database already attached.
void preparaSchema(db::Attachment &attachment);

} // namespace CreazioneArchivio
