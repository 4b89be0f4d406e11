#pragma once

#include "BackupService.h"
#include "ConnectionParams.h"

#include <QDate>
#include <QString>

namespace db
{
class Attachment;
}

// The archive's backups, kept in the folder "BAK" beside the archive as "Bk" + yyyymmdd + "_" +
// number + ".GBK", the first free number of the day (at least two digits), claimed where the file
// lands (by the server, when a server writes it): earlier backups are never overwritten.
//
// Each backup carries its proof beside it (ProvaCopia): its checksum and the rows of every
// table. A restore never puts the archive at risk: a backup that no longer matches its proof is
// refused before anything is touched; otherwise it is restored into a new file beside the
// archive, that file is checked whole (VerificaArchivio), and only then does it take the
// archive's place, with the archive locked so that nobody opens it meanwhile. Until then the
// archive stays as it was, byte for byte. The archive replaced is kept aside under a dated name,
// never deleted; one that cannot be opened (damaged, truncated, missing) does not stop a restore.
class CopieDiSicurezza
{
public:
    static const QString Cartella;
    static const QString ArchivioInUso;
    static const QString ArchivioEsclusivo;

    // The first free backup file of `giorno` in `cartella`.
    static QString nomeLibero(const QString &cartella, const QDate &giorno);
    // The backup folder of the archive `archivio`.
    static QString cartellaDi(const QString &archivio);

    // Backs up the archive into a new file of its backup folder (made when missing), writes its
    // proof, refreshes the archive's index statistics and gives the file. A failure leaves no
    // file behind and throws db::DbError with the reason in Italian.
    static QString crea(const db::ConnectionParams &archivio,
                        const db::BackupService::LineHandler &riga = {});
    // Puts the backup `file` in the archive's place. Nobody may be attached to the archive. A
    // failure leaves the archive as it was and nothing else behind, and throws db::DbError with
    // the reason in Italian.
    static void ripristina(const QString &file, const db::ConnectionParams &archivio,
                           const db::BackupService::LineHandler &riga = {});
    // Where the archive `archivio` goes when a restore takes its place: a new dated name.
    static QString daParteDi(const QString &archivio);
    // The backup `file` has a proof of its own (a backup made by hand, or by an earlier version,
    // has none and can only be checked by restoring it).
    static bool haProva(const QString &file);

    // Tables whose data a backup or a restore goes through, for its progress (0 when it cannot
    // be told).
    static int tabelle(db::Attachment &conn);
    // A line of the engine that says a table's data is done (backup) or begun (restore).
    static bool rigaDiTabella(const QString &riga);
};
