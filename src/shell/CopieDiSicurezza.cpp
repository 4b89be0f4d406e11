#include "CopieDiSicurezza.h"

#include "Attachment.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString CopieDiSicurezza::Cartella = QStringLiteral("BAK");

namespace
{

qint64 conta(db::Attachment &conn, const QString &sql)
{
    db::Transaction lettura(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, lettura, sql);
    s.execute();
    const qint64 n = s.fetch() ? s.value(0).toInt() : 0;
    lettura.commit();
    return n;
}

// The restored archive opens and holds what the program needs to start.
void verifica(const db::ConnectionParams &nuovo)
{
    db::Attachment conn;
    conn.connect(nuovo);
    conta(conn, QStringLiteral("SELECT COUNT(*) FROM ANNI"));
    if (conta(conn, QStringLiteral("SELECT COUNT(*) FROM VALORIDEFAULT")) < 1)
        throw db::DbError({}, QStringLiteral("la copia non contiene i valori predefiniti"));
    conn.disconnect();
}

// Nobody else may be working on the archive when it is replaced.
void nessunAltro(const db::ConnectionParams &archivio)
{
    db::Attachment conn;
    conn.connect(archivio);
    const qint64 altri = conta(conn, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                                    "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                                    "MON$SYSTEM_FLAG = 0"));
    conn.disconnect();
    if (altri > 0)
        throw db::DbError({}, QStringLiteral("l'archivio è aperto da un altro collegamento: "
                                             "chiuderlo e riprovare"));
}

} // namespace

QString CopieDiSicurezza::cartellaDi(const QString &archivio)
{
    return QFileInfo(archivio).absolutePath() + QLatin1Char('/') + Cartella;
}

QString CopieDiSicurezza::nomeLibero(const QString &cartella, const QDate &giorno)
{
    const QString base = QStringLiteral("Bk") + giorno.toString(QStringLiteral("yyyyMMdd"));
    for (int numero = 1;; ++numero) {
        const QString file = QStringLiteral("%1/%2_%3.GBK")
                                 .arg(cartella, base)
                                 .arg(numero, 2, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(file))
            return file;
    }
}

QString CopieDiSicurezza::crea(const db::ConnectionParams &archivio,
                             const db::BackupService::LineHandler &riga)
{
    const QString cartella = cartellaDi(archivio.path);
    if (!QDir().mkpath(cartella))
        throw db::DbError({}, QStringLiteral("impossibile creare la cartella %1").arg(cartella));
    if (!archivio.isEmbedded()) {
        // the server writes the file: its folder lets in whoever the archive's folder lets in
        QFile::setPermissions(cartella, QFileInfo(QFileInfo(archivio.path).absolutePath())
                                            .permissions());
    }
    const QString file = nomeLibero(cartella, QDate::currentDate());
    try {
        db::BackupService::backup(archivio, file, riga);
    } catch (...) {
        QFile::remove(file);
        throw;
    }
    return file;
}

void CopieDiSicurezza::ripristina(const QString &file, const db::ConnectionParams &archivio,
                                const db::BackupService::LineHandler &riga)
{
    if (!QFileInfo(file).isFile())
        throw db::DbError({}, QStringLiteral("il file %1 non esiste").arg(file));
    // what an interrupted restore left
    const QFileInfo posto(archivio.path);
    for (const QFileInfo &resto :
         posto.dir().entryInfoList({posto.fileName() + QStringLiteral(".ripristino-*")}, QDir::Files))
        QFile::remove(resto.absoluteFilePath());
    // a name of its own each time: a server may still hold a failed attempt's file for a while
    db::ConnectionParams nuovo = archivio;
    nuovo.path = QStringLiteral("%1.ripristino-%2")
                     .arg(archivio.path)
                     .arg(QDateTime::currentMSecsSinceEpoch());
    const QString prima = archivio.path + QStringLiteral(".prima-del-ripristino");
    try {
        db::BackupService::restore(file, nuovo, riga);
        verifica(nuovo);
        nessunAltro(archivio);
    } catch (...) {
        QFile::remove(nuovo.path);
        throw;
    }
    QFile::remove(prima);
    if (!QFile::rename(archivio.path, prima)) {
        QFile::remove(nuovo.path);
        throw db::DbError({}, QStringLiteral("impossibile mettere da parte l'archivio"));
    }
    if (!QFile::rename(nuovo.path, archivio.path)) {
        QFile::rename(prima, archivio.path);
        QFile::remove(nuovo.path);
        throw db::DbError({}, QStringLiteral("impossibile mettere al suo posto l'archivio "
                                             "ripristinato"));
    }
    // whoever could open the archive can open the restored one (not possible for a file the
    // server made as its own user, which keeps the server's permissions)
    QFile::setPermissions(archivio.path, QFileInfo(prima).permissions());
    QFile::remove(prima);
}

int CopieDiSicurezza::tabelle(db::Attachment &conn)
{
    if (!conn.isConnected())
        return 0;
    try {
        return int(conta(conn, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                              "RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL")));
    } catch (const db::DbError &) {
        return 0; // the progress then only moves, without a total
    }
}

bool CopieDiSicurezza::rigaDiTabella(const QString &riga)
{
    return riga.contains(QLatin1String("writing data for table")) ||
           riga.contains(QLatin1String("restoring data for table"));
}
