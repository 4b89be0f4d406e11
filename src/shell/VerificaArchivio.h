#pragma once

#include "BackupService.h"
#include "ConnectionParams.h"

#include <QStringList>

struct ProvaCopia;

// The checks a restored archive passes before it may take the archive's place: the engine said
// nothing of damage while restoring, every page, record and index validates, the database is
// online with every index active, it holds every table and routine this program creates, and
// its rows are those counted when the backup was made (when the backup carries that proof).
// Any doubt throws db::DbError with the reason in Italian.
namespace VerificaArchivio
{

extern const QString Danneggiata;      // "La copia è danneggiata: %1"
extern const QString NonDelProgramma;  // "La copia di sicurezza non è di questo programma: %1"

void verifica(const db::ConnectionParams &ripristinato, const db::BackupService::Report &ripristino,
              const ProvaCopia *prova);

// The reasons why the database `archivio`, attached, is not a sound archive of this program
// (an empty list when it is); rows are compared with `righe` where it names a table.
QStringList difetti(const db::ConnectionParams &archivio, const QMap<QString, qint64> &righe);

} // namespace VerificaArchivio
