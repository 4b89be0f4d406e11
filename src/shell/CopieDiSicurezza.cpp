#include "CopieDiSicurezza.h"

#include "Attachment.h"
#include "CreazioneArchivio.h"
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

// `destinazione` is the new file the backup was being restored into.
QString comeRipristino(const db::DbError &e, const QString &destinazione)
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
    // the way to the engine or the place of the new file failed, not the backup
    if (e.isConnectionLost() || e.hasCode(db::isc::NetworkError) ||
        e.hasCode(db::isc::LoginFailed) || e.hasCode(db::isc::ConnectionRejected) ||
        m.contains(destinazione) || m.contains(QLatin1String("Permission denied")) ||
        m.contains(QLatin1String("non risponde")))
        return QStringLiteral("Il ripristino non è stato fatto: %1. L'archivio è rimasto com'era.")
            .arg(m);
    // anything else the engine says of the file it reads
    return VerificaArchivio::Danneggiata.arg(m);
}

// "Bk" + yyyymmdd + "_" + number of at least two digits + ".GBK", in `cartella`.
QString nomeCopia(const QString &cartella, const QDate &giorno, int numero)
{
    return QStringLiteral("%1/Bk%2_%3.GBK")
        .arg(cartella, giorno.toString(QStringLiteral("yyyyMMdd")))
        .arg(numero, 2, 10, QLatin1Char('0'));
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
    const QDate oggi = QDate::currentDate();
    for (int numero = 1; numero < 10000; ++numero) {
        const QString file = nomeCopia(cartella, oggi, numero);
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

// Every engine that has a database file open keeps a lock on it. Holding that lock ourselves
// tells that nobody has the archive open, and keeps anybody from opening it while it is
// swapped: an engine that tries meanwhile is refused, and writes nothing into the file that
// goes aside.
class BloccoArchivio
{
public:
    enum class Esito { Preso, InUso, Assente, Ignoto };

    explicit BloccoArchivio(const QString &percorso)
    {
        m_fd = ::open(QFile::encodeName(percorso).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            m_esito = errno == ENOENT ? Esito::Assente : Esito::Ignoto;
            return;
        }
        // a server lets a database go a moment after its last user detached
        for (int tentativo = 0; tentativo < 20; ++tentativo) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_esito = Esito::Preso;
                return;
            }
            if (errno != EWOULDBLOCK) {
                m_esito = Esito::Ignoto;
                return;
            }
            ::usleep(100 * 1000);
        }
        m_esito = Esito::InUso;
    }
    ~BloccoArchivio()
    {
        if (m_fd >= 0)
            ::close(m_fd); // the lock goes with it
    }
    BloccoArchivio(const BloccoArchivio &) = delete;
    BloccoArchivio &operator=(const BloccoArchivio &) = delete;

    Esito esito() const { return m_esito; }

private:
    int m_fd = -1;
    Esito m_esito = Esito::Ignoto;
};

// Users the server has on the archive. The server's service tells which databases it has open,
// without anybody opening the archive (which may be damaged); one of the same file name counts
// (an alias or another spelling of the path must not let a restore through), and only then is
// the archive opened to count who else is on it.
bool inUsoSulServer(const db::ConnectionParams &archivio)
{
    const QString nome = QFileInfo(archivio.path).fileName();
    bool aperto = false;
    for (const QString &database : db::BackupService::databasesInUse(archivio))
        aperto = aperto || QFileInfo(database).fileName() == nome;
    if (!aperto)
        return false;
    try {
        db::Attachment conn;
        conn.connect(archivio);
        db::Transaction lettura(conn, db::Transaction::Access::ReadOnly);
        db::Statement s(conn, lettura,
                        QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                       "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                       "MON$SYSTEM_FLAG = 0"));
        s.execute();
        const qint64 altri = s.fetch() ? s.value(0).toInt() : 0;
        lettura.commit();
        conn.disconnect();
        return altri > 0;
    } catch (const db::DbError &) {
        return true; // open on the server and not to be looked into: somebody is there
    }
}

// Refuses a restore while anybody has the archive open.
void nessunAltro(const db::ConnectionParams &archivio)
{
    bool preso = false;
    try {
        preso = !archivio.isEmbedded() && inUsoSulServer(archivio);
    } catch (const db::DbError &e) {
        throw errore(QStringLiteral("Il ripristino non è stato fatto: impossibile sapere se "
                                    "l'archivio è in uso (%1).")
                         .arg(e.message()));
    }
    if (!preso) {
        const BloccoArchivio blocco(archivio.path);
        // a server's file this user cannot open: the server's answer above stands alone
        if (blocco.esito() == BloccoArchivio::Esito::Ignoto && archivio.isEmbedded())
            throw errore(QStringLiteral("Il ripristino non è stato fatto: impossibile sapere se "
                                        "l'archivio è in uso (il file %1 non si lascia "
                                        "bloccare).")
                             .arg(archivio.path));
        preso = blocco.esito() == BloccoArchivio::Esito::InUso;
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
    for (int numero = 1;; ++numero) {
        const QString file = nomeCopia(cartella, giorno, numero);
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
    const bool qui = archivio.isEmbedded() || QFileInfo(QFileInfo(archivio.path).absolutePath()).isDir();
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
        for (const QString &tabella : CreazioneArchivio::richiesti().tabelle)
            if (!fatto.rows.contains(tabella))
                throw errore(QStringLiteral("La copia di sicurezza non è stata fatta: il motore "
                                            "non ha scritto i dati della tabella %1.")
                                 .arg(tabella));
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
    const bool conProva = !prova.sha256.isEmpty();
    for (const QString &tabella : CreazioneArchivio::richiesti().tabelle)
        if (conProva && !prova.righe.contains(tabella))
            throw errore(VerificaArchivio::Danneggiata.arg(
                QStringLiteral("la sua prova (%1) non conta le righe della tabella %2.")
                    .arg(ProvaCopia::fileDi(file), tabella)));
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
        throw errore(comeRipristino(e, nuovo.path));
    }
    try {
        VerificaArchivio::verifica(nuovo, fatto, conProva ? &prova : nullptr);
    } catch (const db::DbError &) {
        QFile::remove(nuovo.path);
        throw;
    }

    // The archive goes aside under a dated name, never deleted: a damaged one is kept for
    // whoever can still save something from it, a sound one undoes a restore made by mistake.
    if (!archivio.isEmbedded()) {
        try {
            nessunAltro(archivio);
        } catch (const db::DbError &) {
            QFile::remove(nuovo.path);
            throw;
        }
    }
    const BloccoArchivio blocco(archivio.path);
    const bool senzaBlocco = blocco.esito() == BloccoArchivio::Esito::Ignoto && !archivio.isEmbedded();
    if (blocco.esito() == BloccoArchivio::Esito::InUso ||
        (blocco.esito() == BloccoArchivio::Esito::Ignoto && !senzaBlocco)) {
        QFile::remove(nuovo.path);
        throw errore(blocco.esito() == BloccoArchivio::Esito::InUso
                         ? ArchivioInUso
                         : QStringLiteral("Il ripristino non è stato fatto: il file %1 non si "
                                          "lascia bloccare.")
                               .arg(archivio.path));
    }
    const bool cera = blocco.esito() == BloccoArchivio::Esito::Preso ||
                      (senzaBlocco && QFileInfo::exists(archivio.path));
    const QString daParte = daParteDi(archivio.path);
    const QFile::Permissions permessi =
        cera ? QFileInfo(archivio.path).permissions() : QFile::Permissions();
    if (cera && !QFile::rename(archivio.path, daParte)) {
        QFile::remove(nuovo.path);
        throw errore(QStringLiteral("Il ripristino non è stato fatto: impossibile mettere da "
                                    "parte l'archivio."));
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
}

QString CopieDiSicurezza::daParteDi(const QString &archivio)
{
    const QString base =
        archivio + QStringLiteral(".prima-del-ripristino-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString nome = base;
    for (int n = 2; QFileInfo::exists(nome); ++n)
        nome = base + QStringLiteral("-%1").arg(n);
    return nome;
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
