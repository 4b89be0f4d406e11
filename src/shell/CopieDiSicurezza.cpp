#include "CopieDiSicurezza.h"

#include "Attachment.h"
#include "DbError.h"
#include "ProvaCopia.h"
#include "Statement.h"
#include "StatisticheIndici.h"
#include "Transaction.h"
#include "VerificaArchivio.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString CopieDiSicurezza::Cartella = QStringLiteral("BAK");
const QString CopieDiSicurezza::ArchivioEsclusivo = QStringLiteral(
    "l'archivio è aperto in modo esclusivo da un altro programma (per esempio gbak o isql "
    "avviati a mano senza la configurazione del programma): chiuderlo e riprovare.");
const QString CopieDiSicurezza::ArchivioInUso =
    QStringLiteral("L'archivio è aperto da un altro collegamento: chiuderlo e riprovare.");

namespace
{

db::DbError errore(const QString &testo)
{
    return db::DbError({}, testo);
}

bool discoPieno(const db::DbError &e)
{
    return e.systemError() == ENOSPC || e.systemError() == EFBIG ||
           e.message().contains(QLatin1String("No space left")) ||
           e.message().contains(QLatin1String("disk space exhausted")) ||
           e.message().contains(QLatin1String("File too large"));
}

// The engine's own words inside a sentence a shop understands.
QString comeCopia(const db::DbError &e)
{
    if (e.isHeldExclusively())
        return QStringLiteral("La copia di sicurezza non è stata fatta: %1").arg(CopieDiSicurezza::ArchivioEsclusivo);
    if (discoPieno(e))
        return QStringLiteral("La copia di sicurezza non è stata fatta: non c'è più spazio per "
                              "il file (disco pieno).");
    return QStringLiteral("La copia di sicurezza non è stata fatta: %1").arg(e.message());
}

QString comeRipristino(const db::DbError &e)
{
    const QString &m = e.message();
    if (e.isHeldExclusively())
        return CopieDiSicurezza::ArchivioEsclusivo;
    if (m.contains(QLatin1String("expected backup description record")) ||
        m.contains(QLatin1String("not a valid backup")) ||
        m.contains(QLatin1String("not a valid database")))
        return QStringLiteral("Il file scelto non è una copia di sicurezza di Firebird.");
    if (discoPieno(e))
        return QStringLiteral("Il ripristino non è stato fatto: il disco è pieno. L'archivio è "
                              "rimasto com'era.");
    return VerificaArchivio::Danneggiata.arg(m);
}

bool visibile(const QString &cartella)
{
    return QFileInfo(cartella).isDir();
}

// Gives the backup file the permissions of the archive it copies (owner-only when the archive
// is): a backup holds the same customers.
void comeLArchivio(const QString &file, const QString &archivio)
{
    const QFileInfo origine(archivio);
    if (origine.exists())
        QFile::setPermissions(file, origine.permissions() &
                                        ~(QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                          QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

bool esisteGia(const db::DbError &e)
{
    return e.systemError() == EEXIST || e.message().contains(QLatin1String("File exists"));
}

// Claims the first free name of the day where the file will land: on this disk with a file made
// only if absent, on the server by having it create the file (it refuses an existing one).
QString riservaNome(const db::ConnectionParams &archivio, const QString &cartella)
{
    const QString base = QStringLiteral("Bk") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    for (int numero = 1; numero < 10000; ++numero) {
        const QString file = QStringLiteral("%1/%2_%3.GBK")
                                 .arg(cartella, base)
                                 .arg(numero, 2, 10, QLatin1Char('0'));
        if (QFileInfo::exists(file))
            continue;
        if (archivio.isEmbedded()) {
            QFile nuovo(file);
            if (nuovo.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                nuovo.close();
                comeLArchivio(file, archivio.path);
                return file;
            }
            if (QFileInfo::exists(file))
                continue; // taken meanwhile by another backup
            throw errore(QStringLiteral("La copia di sicurezza non è stata fatta: impossibile "
                                        "creare il file %1 (%2).")
                             .arg(file, nuovo.errorString()));
        }
        db::ConnectionParams posto = archivio;
        posto.path = file;
        try {
            db::Attachment segnaposto;
            segnaposto.create(posto);
            segnaposto.disconnect();
            return file;
        } catch (const db::DbError &e) {
            if (!esisteGia(e))
                throw errore(comeCopia(e));
        }
    }
    throw errore(QStringLiteral("La copia di sicurezza non è stata fatta: nessun nome libero "
                                "nella cartella %1.")
                     .arg(cartella));
}

// Somebody has the archive open: on the server, as its service tells; here, as the file's lock
// tells (every engine holding a database file keeps a lock on it), without opening the archive,
// which may be the very file that cannot be opened any more.
bool inUso(const db::ConnectionParams &archivio)
{
    if (!archivio.isEmbedded()) {
        const QString cercato = QDir::cleanPath(archivio.path);
        for (const QString &aperto : db::BackupService::databasesInUse(archivio))
            if (QDir::cleanPath(aperto) == cercato)
                return true;
        return false;
    }
    const int fd = ::open(QFile::encodeName(archivio.path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false; // missing or unreadable: nobody works on it
    const bool preso = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // closing lets the lock go
    return preso;
}

void nessunAltro(const db::ConnectionParams &archivio)
{
    bool preso = false;
    try {
        preso = inUso(archivio);
    } catch (const db::DbError &e) {
        throw errore(QStringLiteral("Il ripristino non è stato fatto: impossibile sapere se "
                                    "l'archivio è in uso (%1).")
                         .arg(e.message()));
    }
    if (preso)
        throw errore(CopieDiSicurezza::ArchivioInUso);
}

void aggiornaStatistiche(const db::ConnectionParams &archivio)
{
    try {
        db::Attachment conn;
        conn.connect(archivio);
        StatisticheIndici::aggiorna(conn);
        conn.disconnect();
    } catch (const db::DbError &) {
        // the figures stay as they were: the next backup tries again
    }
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

bool CopieDiSicurezza::haProva(const QString &file)
{
    return QFileInfo::exists(ProvaCopia::fileDi(file));
}

QString CopieDiSicurezza::crea(const db::ConnectionParams &archivio,
                             const db::BackupService::LineHandler &riga)
{
    const QString cartella = cartellaDi(archivio.path);
    const bool qui = archivio.isEmbedded() || visibile(QFileInfo(archivio.path).absolutePath());
    if (qui) {
        if (!QDir().mkpath(cartella))
            throw errore(QStringLiteral("La copia di sicurezza non è stata fatta: impossibile "
                                        "creare la cartella %1.")
                             .arg(cartella));
        if (!archivio.isEmbedded()) {
            // the server writes the file: its folder lets in whoever the archive's folder lets in
            QFile::setPermissions(cartella, QFileInfo(QFileInfo(archivio.path).absolutePath())
                                                .permissions());
        }
    }
    const QString file = riservaNome(archivio, cartella);
    const auto togli = [&file] {
        QFile::remove(file);
        QFile::remove(ProvaCopia::fileDi(file));
    };
    db::BackupService::Report fatto;
    try {
        fatto = db::BackupService::backup(archivio, file, riga);
    } catch (const db::DbError &e) {
        togli();
        throw errore(comeCopia(e));
    }
    try {
        if (!fatto.troubles.isEmpty())
            throw errore(QStringLiteral("La copia di sicurezza non è stata fatta: il motore ha "
                                        "segnalato «%1».")
                             .arg(fatto.troubles.first()));
        if (QFileInfo::exists(file)) {
            comeLArchivio(file, archivio.path);
            if (!ProvaCopia::di(file, fatto.rows).scrivi(file))
                throw errore(QStringLiteral("La copia di sicurezza non è stata fatta: impossibile "
                                            "scriverne la prova %1.")
                                 .arg(ProvaCopia::fileDi(file)));
            comeLArchivio(ProvaCopia::fileDi(file), archivio.path);
        }
    } catch (const db::DbError &) {
        togli();
        throw;
    }
    aggiornaStatistiche(archivio);
    return file;
}

void CopieDiSicurezza::ripristina(const QString &file, const db::ConnectionParams &archivio,
                                const db::BackupService::LineHandler &riga)
{
    if (!QFileInfo(file).isFile())
        throw errore(QStringLiteral("Il file %1 non esiste.").arg(file));
    ProvaCopia prova;
    switch (ProvaCopia::controlla(file, &prova)) {
    case ProvaCopia::Esito::Valida:
    case ProvaCopia::Esito::Assente:
        break;
    case ProvaCopia::Esito::Illeggibile:
        throw errore(VerificaArchivio::Danneggiata.arg(
            QStringLiteral("la sua prova (%1) è illeggibile.").arg(ProvaCopia::fileDi(file))));
    case ProvaCopia::Esito::NonCorrisponde:
        throw errore(VerificaArchivio::Danneggiata.arg(
            QStringLiteral("il file non è più quello di quando la copia è stata fatta "
                           "(la sua impronta non corrisponde alla prova).")));
    }
    const bool conProva = haProva(file);
    nessunAltro(archivio);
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
    db::BackupService::Report fatto;
    try {
        fatto = db::BackupService::restore(file, nuovo, riga);
    } catch (const db::DbError &e) {
        QFile::remove(nuovo.path);
        throw errore(comeRipristino(e));
    }
    try {
        VerificaArchivio::verifica(nuovo, fatto, conProva ? &prova : nullptr);
        // somebody may have started the program while the backup was being restored
        nessunAltro(archivio);
    } catch (const db::DbError &) {
        QFile::remove(nuovo.path);
        throw;
    }

    // an archive that cannot be read whole is kept aside rather than replaced
    const bool sano = VerificaArchivio::leggibile(archivio);
    const QString daParte =
        sano ? archivio.path + QStringLiteral(".prima-del-ripristino")
             : QStringLiteral("%1.danneggiato-%2")
                   .arg(archivio.path,
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const bool cera = QFileInfo::exists(archivio.path);
    const QFile::Permissions permessi =
        cera ? QFileInfo(archivio.path).permissions() : QFile::Permissions();
    if (cera) {
        QFile::remove(daParte);
        if (!QFile::rename(archivio.path, daParte)) {
            QFile::remove(nuovo.path);
            throw errore(QStringLiteral("Il ripristino non è stato fatto: impossibile mettere "
                                        "da parte l'archivio."));
        }
    }
    if (!QFile::rename(nuovo.path, archivio.path)) {
        if (cera)
            QFile::rename(daParte, archivio.path);
        QFile::remove(nuovo.path);
        throw errore(QStringLiteral("Il ripristino non è stato fatto: impossibile mettere al suo "
                                    "posto l'archivio ripristinato."));
    }
    // whoever could open the archive can open the restored one (not possible for a file the
    // server made as its own user, which keeps the server's permissions)
    if (cera)
        QFile::setPermissions(archivio.path, permessi);
    if (sano)
        QFile::remove(daParte);
}

int CopieDiSicurezza::tabelle(db::Attachment &conn)
{
    if (!conn.isConnected())
        return 0;
    try {
        db::Transaction lettura(conn, db::Transaction::Access::ReadOnly);
        db::Statement s(conn, lettura,
                        QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                       "RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"));
        s.execute();
        const int n = s.fetch() ? int(s.value(0).toInt()) : 0;
        lettura.commit();
        return n;
    } catch (const db::DbError &) {
        return 0; // the progress then only moves, without a total
    }
}

bool CopieDiSicurezza::rigaDiTabella(const QString &riga)
{
    return riga.contains(QLatin1String("writing data for table")) ||
           riga.contains(QLatin1String("restoring data for table"));
}
