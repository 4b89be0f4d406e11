#pragma once

#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "DatiEsempio.h"
#include "IndiciOrdinamento.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>

// The archive of a benchmark's program folder, made once and kept between runs: readable and
// writable by a Firebird server as well, so that the same folder serves both ways to it.
namespace ArchivioBench
{

inline QString percorso(const QString &folder)
{
    return folder + QStringLiteral("/Archivio.GDB");
}

// Creates the folder and an empty archive, and attaches `conn` to it; false, with nothing done,
// when the archive is already there.
inline bool crea(const QString &folder, db::Attachment &conn)
{
    if (QFile::exists(percorso(folder)))
        return false;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    db::ConnectionParams p;
    p.path = percorso(folder);
    CreazioneArchivio::crea(p);
    conn.connect(p);
    return true;
}

// One statement in a transaction of its own.
inline void esegui(db::Attachment &conn, const QString &sql)
{
    db::Transaction t(conn);
    conn.executeImmediate(t, sql);
    t.commit();
}

// The ordering indexes of a table off while it is loaded, on again (built once) after.
inline void indiciOrdinamento(db::Attachment &conn, const QString &tabella, bool attivi)
{
    if (attivi)
        IndiciOrdinamento::aggiungiMancanti(conn);
    else
        IndiciOrdinamento::sospendi(conn, {tabella});
}

// Detaches and leaves the archive open to the server.
inline void chiudi(const QString &folder, db::Attachment &conn)
{
    conn.disconnect();
    QFile::setPermissions(percorso(folder), QFileDevice::Permissions(0x6666));
}

// The folder of an archive filled with the program's own sample data of `factor`, made the first
// time it is asked for.
inline QString cartellaEsempio(const QString &root, int factor)
{
    const QString folder = QStringLiteral("%1/esempio_%2").arg(root).arg(factor);
    db::Attachment conn;
    if (crea(folder, conn)) {
        DatiEsempio::riempi(conn, factor);
        chiudi(folder, conn);
    }
    return folder;
}

// The name of the customer standing at `fraction` of the list ordered by name, in an archive of
// cartellaClienti().
inline QString nominativoA(int rows, double fraction)
{
    const int position = qMin(rows - 1, int(rows * fraction));
    return QStringLiteral("CLIENTE %1").arg(position, 8, 10, QLatin1Char('0'));
}

// A program folder whose archive holds `rows` customers, names in another order than codes,
// made the first time it is asked for.
inline QString cartellaClienti(const QString &root, int rows)
{
    const QString folder = QStringLiteral("%1/clienti_%2").arg(root).arg(rows);
    db::Attachment conn;
    if (!crea(folder, conn))
        return folder;
    // indexes are built once after the load rather than row by row
    indiciOrdinamento(conn, QStringLiteral("CLIENTI"), false);
    esegui(conn,
           QStringLiteral(
               "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
               "INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, INDIRIZZO, TELEFONO1, SALDO) "
               "VALUES (:I + 1, 'S', 'CLIENTE ' || LPAD(MOD(:I * 7919, %1), 8, '0'), 'VIA ROMA ' "
               "|| MOD(:I, 500), '0521 ' || :I, MOD(:I, 1000)); I = I + 1; END END")
               .arg(rows));
    esegui(conn, QStringLiteral("SET GENERATOR GEN_CLIENTI TO %1").arg(rows));
    indiciOrdinamento(conn, QStringLiteral("CLIENTI"), true);
    chiudi(folder, conn);
    return folder;
}

} // namespace ArchivioBench
