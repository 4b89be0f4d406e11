#pragma once

#include "ConnectionParams.h"

#include <QString>

// Fresh archives for tests, in folders the caller owns.
namespace TestArchive
{

// Password of the local server: ISC_PASSWORD when set, otherwise the program's default.
QString serverPassword();

// A complete empty archive (schema and routines) at `path`, opened embedded. The first call of a
// process builds a template; later calls copy it, which is much quicker than creating anew.
db::ConnectionParams createEmbedded(const QString &path);

// The same over TCP/IP to the local server, built from scratch.
db::ConnectionParams createOnServer(const QString &path);

// A bare database with no tables at all.
db::ConnectionParams createBlank(const QString &path);

} // namespace TestArchive
