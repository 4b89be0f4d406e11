// What keeping an order's document figures costs. (1) Posting a line (insert and commit) into an
// order already holding N lines, with the program's routines against the earlier ones that kept
// only the totals to the ten-thousandth: two archives of the same rows, alternating rounds.
// (2) Bringing an archive of the earlier version up to date (columns, routines, every order's
// figures) against one plain UPDATE writing every order from the sums of its lines.
// Usage: bench_totali [--server HOST] [--folder DIR] [--lines 1,20,100] [--orders 1000,10000]
#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "DbError.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "Statement.h"
#include "TotaliDocumento.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

constexpr int Rounds = 51;

// The routine of the earlier version: the totals to the ten-thousandth, nothing else.
const char *const RicalcoloPrecedente =
    "CREATE OR ALTER PROCEDURE RICALCOLA_TOTALI_ORDINE (ANNO INTEGER, NUMERO INTEGER) AS "
    "DECLARE VARIABLE V_IMPONIBILE NUMERIC(18,4); DECLARE VARIABLE V_IMPOSTA NUMERIC(18,4); "
    "DECLARE VARIABLE V_TOTALE NUMERIC(18,4); BEGIN "
    "SELECT COALESCE(SUM(IMPONIBILE), 0), COALESCE(SUM(IMPOSTA), 0), COALESCE(SUM(TOTALE), 0) "
    "FROM ORDINI_DETTAGLI WHERE ANNO = :ANNO AND NUMERO = :NUMERO "
    "INTO :V_IMPONIBILE, :V_IMPOSTA, :V_TOTALE; "
    "UPDATE ORDINI SET IMPONIBILE = :V_IMPONIBILE, IMPOSTA = :V_IMPOSTA, TOTALE = :V_TOTALE "
    "WHERE ANNO = :ANNO AND NUMERO = :NUMERO AND (IMPONIBILE IS DISTINCT FROM :V_IMPONIBILE OR "
    "IMPOSTA IS DISTINCT FROM :V_IMPOSTA OR TOTALE IS DISTINCT FROM :V_TOTALE); END";

void esegui(db::Attachment &conn, const QString &sql)
{
    db::Transaction t(conn);
    conn.executeImmediate(t, sql);
    t.commit();
}

// A new archive holding `ordini` orders of `righe` lines each, of three rates.
void riempi(db::Attachment &conn, int ordini, int righe)
{
    esegui(conn, QStringLiteral("INSERT INTO ANNI (ANNO) VALUES (2030)"));
    esegui(conn,
           QStringLiteral(
               "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE J INTEGER; BEGIN "
               "WHILE (I < %1) DO BEGIN I = I + 1; "
               "INSERT INTO ORDINI (ANNO, NUMERO, DATA) VALUES (2030, :I, DATE '2030-01-01'); "
               "J = 0; WHILE (J < %2) DO BEGIN J = J + 1; "
               "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, QUANTITA, PREZZOVENDITA, "
               "IMPONIBILE, ALIQUOTAIVA, IMPOSTA, TOTALE) VALUES (2030, :I, :J, 1, "
               "0.3333 * :J, 0.3333 * :J, DECODE(MOD(:J, 3), 0, 22, 1, 10, 4), "
               "0.0733 * :J, 0.4066 * :J); END END END")
               .arg(ordini)
               .arg(righe));
}

// The archive as the earlier version made it: no document figures, the earlier routines.
void rendiPrecedente(db::Attachment &conn)
{
    esegui(conn, QString::fromLatin1(RicalcoloPrecedente));
    esegui(conn, QStringLiteral("CREATE OR ALTER PROCEDURE STAMPA_FR_ORDINI (ANNO INTEGER, "
                                "NUMERO INTEGER) RETURNS (NUMERODOC INTEGER) AS BEGIN END"));
    esegui(conn, QStringLiteral("DROP PROCEDURE RIEPILOGO_IVA"));
    esegui(conn, QStringLiteral("DROP INDEX XA_ORDINI_TOTALEDOC"));
    esegui(conn, QStringLiteral("DROP INDEX XD_ORDINI_TOTALEDOC"));
    for (const char *colonna : {"IMPONIBILEDOC", "IMPOSTADOC", "TOTALEDOC"})
        esegui(conn, QStringLiteral("ALTER TABLE ORDINI DROP %1").arg(colonna));
}

QString nuovoArchivio(const OpzioniBench &opzioni, const QString &root, const QString &nome)
{
    const QString path = QDir(root).filePath(nome + QStringLiteral(".fdb"));
    QFile::remove(path);
    CreazioneArchivio::crea(opzioni.archivio(path));
    return path;
}

double postaRiga(db::Attachment &conn, int codice)
{
    QElapsedTimer t;
    t.start();
    db::Transaction tran(conn);
    db::Statement s(conn, tran,
                    QStringLiteral("INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, QUANTITA, "
                                   "PREZZOVENDITA, IMPONIBILE, ALIQUOTAIVA, IMPOSTA, TOTALE) "
                                   "VALUES (2030, 1, :C, 3, 35.216, 105.648, 22, 23.2426, "
                                   "128.8906)"));
    s.setParameter(QStringLiteral("C"), codice);
    s.execute();
    tran.commit();
    return Misure::ms(t);
}

void righe(const OpzioniBench &opzioni, const QString &root)
{
    std::printf("posting a line into an order of N lines, %s (medians of %d, ms)\n",
                qPrintable(opzioni.descrizione()), Rounds);
    std::printf("%7s %9s %9s %7s\n", "N", "earlier", "program", "ratio");
    for (int n : opzioni.numeri(QStringLiteral("--lines"), {1, 20, 100})) {
        db::Attachment programma, precedente;
        programma.connect(opzioni.archivio(nuovoArchivio(opzioni, root, QStringLiteral("p"))));
        precedente.connect(opzioni.archivio(nuovoArchivio(opzioni, root, QStringLiteral("e"))));
        riempi(programma, 1, n);
        riempi(precedente, 1, n);
        esegui(precedente, QString::fromLatin1(RicalcoloPrecedente));
        QVector<double> tempiProgramma, tempiPrecedente;
        for (int r = 0; r < Rounds + 3; ++r) {
            const double e = postaRiga(precedente, 1000 + r);
            const double p = postaRiga(programma, 1000 + r);
            if (r >= 3) { // the first rounds warm the caches
                tempiPrecedente.append(e);
                tempiProgramma.append(p);
            }
        }
        const double e = Misure::median(tempiPrecedente), p = Misure::median(tempiProgramma);
        std::printf("%7d %9.3f %9.3f %7.2f\n", n, e, p, p / e);
        programma.disconnect();
        precedente.disconnect();
    }
}

void aggiornamento(const OpzioniBench &opzioni, const QString &root)
{
    std::printf("\nan earlier archive brought up to date, 10 lines an order, %s (s)\n",
                qPrintable(opzioni.descrizione()));
    std::printf("%9s %9s %9s %7s\n", "orders", "bare", "program", "ratio");
    for (int ordini : opzioni.numeri(QStringLiteral("--orders"), {1000, 10000})) {
        db::Attachment conn;
        conn.connect(opzioni.archivio(nuovoArchivio(opzioni, root, QStringLiteral("u"))));
        riempi(conn, ordini, 10);
        rendiPrecedente(conn);
        QElapsedTimer t;
        t.start();
        // every order written once from the sums of its lines, in plain SQL
        esegui(conn, QStringLiteral("UPDATE ORDINI O SET TOTALE = (SELECT COALESCE(SUM(D.TOTALE), "
                                    "0) FROM ORDINI_DETTAGLI D WHERE D.ANNO = O.ANNO AND "
                                    "D.NUMERO = O.NUMERO)"));
        const double bare = Misure::ms(t) / 1000;
        t.restart();
        TotaliDocumento::aggiungiMancanti(conn);
        const double programma = Misure::ms(t) / 1000;
        if (!TotaliDocumento::completi(conn)) {
            std::fprintf(stderr, "the archive was not brought up to date\n");
            std::exit(1);
        }
        std::printf("%9d %9.2f %9.2f %7.2f\n", ordini, bare, programma, programma / bare);
        conn.disconnect();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    try {
        righe(opzioni, root);
        aggiornamento(opzioni, root);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
