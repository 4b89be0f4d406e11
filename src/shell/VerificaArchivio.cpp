#include "VerificaArchivio.h"

#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "DbError.h"
#include "ProvaCopia.h"
#include "Statement.h"
#include "Transaction.h"

#include <QSet>

namespace VerificaArchivio
{

const QString Danneggiata = QStringLiteral("La copia è danneggiata: %1");
const QString NonDelProgramma =
    QStringLiteral("La copia di sicurezza non è di questo programma: %1");

namespace
{

QStringList colonna(db::Attachment &conn, db::Transaction &t, const QString &sql)
{
    db::Statement s(conn, t, sql);
    s.execute();
    QStringList valori;
    while (s.fetch())
        valori.append(s.value(0).toString().trimmed());
    return valori;
}

qint64 righeDi(db::Attachment &conn, db::Transaction &t, const QString &tabella)
{
    // the name comes from our own schema or from a proof, where only identifiers are read
    db::Statement s(conn, t, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(tabella));
    s.execute();
    return s.fetch() ? s.value(0).toInt() : 0;
}

void mancanti(const QStringList &attesi, const QStringList &presenti, const QString &cosa,
              QStringList &difetti)
{
    const QSet<QString> ci(presenti.begin(), presenti.end());
    for (const QString &nome : attesi)
        if (!ci.contains(nome))
            difetti.append(NonDelProgramma.arg(QStringLiteral("manca %1 %2").arg(cosa, nome)));
}

} // namespace

QStringList difetti(const db::ConnectionParams &archivio, const QMap<QString, qint64> &righe)
{
    QStringList trovati;
    db::Attachment conn;
    try {
        conn.connect(archivio);
    } catch (const db::DbError &errore) {
        return {Danneggiata.arg(QStringLiteral("l'archivio ripristinato non si apre (%1)")
                                    .arg(errore.message()))};
    }
    db::Transaction t(conn, db::Transaction::Access::ReadOnly);
    if (colonna(conn, t, QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE")) !=
        QStringList{QStringLiteral("0")})
        trovati.append(Danneggiata.arg(QStringLiteral("l'archivio ripristinato non è in linea")));
    for (const QString &indice :
         colonna(conn, t, QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES "
                                         "WHERE COALESCE(RDB$INDEX_INACTIVE, 0) <> 0")))
        trovati.append(Danneggiata.arg(QStringLiteral("l'indice %1 non è attivo").arg(indice)));

    const CreazioneArchivio::Oggetti schema = CreazioneArchivio::richiesti();
    const QStringList tabelle =
        colonna(conn, t, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE "
                                        "RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"));
    mancanti(schema.tabelle, tabelle, QStringLiteral("la tabella"), trovati);
    mancanti(schema.procedure,
             colonna(conn, t, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES")),
             QStringLiteral("la procedura"), trovati);
    mancanti(schema.trigger,
             colonna(conn, t, QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE "
                                             "COALESCE(RDB$SYSTEM_FLAG, 0) = 0")),
             QStringLiteral("il trigger"), trovati);
    if (!trovati.isEmpty())
        return trovati;

    if (righeDi(conn, t, QStringLiteral("VALORIDEFAULT")) < 1)
        trovati.append(NonDelProgramma.arg(QStringLiteral("non contiene i valori predefiniti")));
    for (auto i = righe.cbegin(); i != righe.cend(); ++i) {
        if (!tabelle.contains(i.key())) {
            trovati.append(Danneggiata.arg(QStringLiteral("manca la tabella %1").arg(i.key())));
            continue;
        }
        const qint64 n = righeDi(conn, t, i.key());
        if (n != i.value())
            trovati.append(Danneggiata.arg(QStringLiteral("la tabella %1 ha %2 righe invece "
                                                          "delle %3 della copia")
                                               .arg(i.key())
                                               .arg(n)
                                               .arg(i.value())));
    }
    t.commit();
    conn.disconnect();
    return trovati;
}

void verifica(const db::ConnectionParams &ripristinato, const db::BackupService::Report &ripristino,
              const ProvaCopia *prova)
{
    if (!ripristino.troubles.isEmpty())
        throw db::DbError({}, Danneggiata.arg(QStringLiteral("il ripristino ha segnalato «%1»")
                                                  .arg(ripristino.troubles.first())));
    QStringList validazione;
    try {
        validazione = db::BackupService::validate(ripristinato);
    } catch (const db::DbError &e) {
        throw db::DbError({}, QStringLiteral("Il ripristino non è stato fatto: l'archivio "
                                             "ripristinato non si è potuto verificare (%1). "
                                             "L'archivio è rimasto com'era.")
                                  .arg(e.message()));
    }
    if (!validazione.isEmpty())
        throw db::DbError({}, Danneggiata.arg(QStringLiteral("la verifica dell'archivio "
                                                             "ripristinato ha trovato «%1»")
                                                  .arg(validazione.first())));
    const QStringList trovati = difetti(ripristinato, prova ? prova->righe : QMap<QString, qint64>());
    if (!trovati.isEmpty())
        throw db::DbError({}, trovati.first());
}

} // namespace VerificaArchivio
