#pragma once

#include "BackupService.h"
#include "ConnectionParams.h"

#include <QDate>

namespace db
{
class Attachment;
}
#include <QString>

// The archive's backups, kept in the folder "BAK" beside the archive as "Bk" + yyyymmdd + "_" +
// number + ".GBK", the first free number of the day (at least two digits): earlier backups are
// never overwritten. A restore never puts the archive at risk: the backup is restored into a new
// file beside it, that file is opened and checked, and only then does it take the archive's place;
// until then the archive stays as it was, byte for byte.
class CopieDiSicurezza
{
public:
    static const QString Cartella;

    // The first free backup file of `giorno` in `cartella`.
    static QString nomeLibero(const QString &cartella, const QDate &giorno);
    // The backup folder of the archive `archivio`.
    static QString cartellaDi(const QString &archivio);

    // Backs up the archive into a new file of its backup folder (made when missing) and gives
    // the file. A failure leaves no file behind and throws db::DbError.
    static QString crea(const db::ConnectionParams &archivio,
                        const db::BackupService::LineHandler &riga = {});
    // Puts the backup `file` in the archive's place. Nobody may be attached to the archive. A
    // failure leaves the archive as it was and nothing else behind, and throws db::DbError.
    static void ripristina(const QString &file, const db::ConnectionParams &archivio,
                           const db::BackupService::LineHandler &riga = {});

    // Tables whose data a backup or a restore goes through, for its progress (0 when it cannot
    // be told).
    static int tabelle(db::Attachment &conn);
    // A line of the engine that says a table's data is done (backup) or begun (restore).
    static bool rigaDiTabella(const QString &riga);
};
