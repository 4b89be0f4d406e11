// What keeping the warehouse costs, on the program's sample archive (factor 100 unless told:
// 10^5 articles, about 10^6 order lines and their movements), work only, through the client API:
// (1) posting an order line with an article (insert and commit) and a received line, with the
// warehouse's triggers on (the program) and off (nothing moves the stock), alternating rounds;
// (2) the count of the articles below their minimum and the first screen of their list, against
// a bare read of 50 articles by key; (3) an article's latest 50 movements, against the same bare
// read. Medians of 51 rounds, ms.
// Usage: bench_magazzino [--server HOST] [--folder DIR] [--fattore 100]
#include "ArchivioBench.h"
#include "Attachment.h"
#include "DbError.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "Statement.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace
{

using ArchivioBench::esegui;

constexpr int Rounds = 51;

// First column of the first row, or 0 when the query returns no row. Each call opens its own
// read-only transaction, so it sees what the earlier steps have committed.
qint64 numero(db::Attachment &conn, const QString &sql)
{
    db::Transaction t(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, t, sql);
    s.execute();
    const qint64 n = s.fetch() ? s.value(0).toInt() : 0;
    s.close();
    t.commit();
    return n;
}

// Every row of `sql` read, in ms.
double leggi(db::Attachment &conn, const QString &sql, const QMap<QString, db::Value> &valori = {})
{
    // The timer covers opening the transaction, the prepare, the fetches and the commit, so very
    // short queries carry that fixed cost too. The bare read used for comparison goes through this
    // same function and carries it as well.
    QElapsedTimer t;
    t.start();
    db::Transaction tr(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, tr, sql);
    for (auto v = valori.cbegin(); v != valori.cend(); ++v)
        s.setParameter(v.key(), v.value());
    s.execute();
    while (s.fetch()) {
    }
    s.close();
    tr.commit();
    return Misure::ms(t);
}

// ALTER TRIGGER changes the archive's stored definition, not just this connection, so the state
// lasts until it is switched again. The caller does this outside the timed parts.
void triggers(db::Attachment &conn, bool attivi)
{
    for (const char *t : {"ORDINI_DETTAGLI_MOVIMENTO", "CARICHI_DETTAGLI_MOVIMENTO",
                          "MOVIMENTI_MAGAZZINO_ARTICOLO"})
        esegui(conn, QStringLiteral("ALTER TRIGGER %1 %2")
                         .arg(QString::fromLatin1(t),
                              attivi ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const int factor = opzioni.fattore();
    QTemporaryDir temporary;
    try {
        const QString folder = ArchivioBench::cartellaEsempio(opzioni.radice(temporary), factor);
        db::Attachment conn;
        conn.connect(opzioni.archivio(ArchivioBench::percorso(folder)));
        // Also the upper limit for the random article codes below, which relies on the codes
        // running from 1 to this count without gaps.
        const qint64 articoli = numero(conn, "SELECT COUNT(*) FROM ARTICOLI");
        const qint64 movimenti = numero(conn, "SELECT COUNT(*) FROM MOVIMENTI_MAGAZZINO");
        std::printf("warehouse, factor-%d sample archive, %s: %lld articles, %lld movements "
                    "(medians of %d rounds, ms)\n",
                    factor, qPrintable(opzioni.descrizione()), articoli, movimenti, Rounds);
        // The latest year, its highest order number and the highest receipt code give existing
        // parents, so the inserted lines satisfy their foreign keys. All the posted lines go to
        // this one order and this one receipt.
        const qint64 anno = numero(conn, "SELECT MAX(ANNO) FROM ORDINI");
        const qint64 ordine = numero(conn, QStringLiteral("SELECT MAX(NUMERO) FROM ORDINI WHERE "
                                                          "ANNO = %1").arg(anno));
        const qint64 carico = numero(conn, "SELECT MAX(CODICE) FROM CARICHI");
        // A fixed seed makes every run on an archive of the same size draw the same articles in
        // the same order.
        std::mt19937 rng(7);
        std::uniform_int_distribution<qint64> qualunque(1, articoli);

        // (1) posts, alternating the triggers on and off round by round
        QVector<double> rigaOn, rigaOff, caricoOn, caricoOff;
        // Each round posts once with the triggers on and once with them off, so drift such as a
        // growing file or a warming cache weighs on both sides alike. The committed lines stay in
        // the archive: 102 order lines and 102 received lines a run.
        for (int round = 0; round < Rounds; ++round) {
            for (bool attivi : {true, false}) {
                triggers(conn, attivi);
                QElapsedTimer t;
                t.start();
                {
                    db::Transaction tr(conn);
                    // The literal amounts agree with each other: 2 pieces at 1.5 make 3, 22 per
                    // cent of that is 0.66, and the total is 3.66. The line's code is drawn from
                    // the generator inside the INSERT, so that cost is timed too.
                    db::Statement s(conn, tr,
                                    "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, "
                                    "C_ARTICOLO, QUANTITA, PREZZOVENDITA, IMPONIBILE, "
                                    "ALIQUOTAIVA, IMPOSTA, TOTALE) VALUES (:A, :N, "
                                    "GEN_ID(GEN_ORDINI_DETTAGLI, 1), :ART, 2, 1.5, 3, 22, 0.66, "
                                    "3.66)");
                    s.setParameter("A", anno);
                    s.setParameter("N", ordine);
                    s.setParameter("ART", qualunque(rng));
                    s.execute();
                    tr.commit();
                }
                (attivi ? rigaOn : rigaOff).append(Misure::ms(t));
                // Restarted only once the order line's time is stored, so the received line is
                // measured alone, with its own transaction and commit.
                t.restart();
                {
                    db::Transaction tr(conn);
                    db::Statement s(conn, tr,
                                    "INSERT INTO CARICHI_DETTAGLI (C_CARICO, C_ARTICOLO, "
                                    "QUANTITA, PREZZOACQUISTO) VALUES (:K, :ART, 10, 1.25)");
                    s.setParameter("K", carico);
                    s.setParameter("ART", qualunque(rng));
                    s.execute();
                    tr.commit();
                }
                (attivi ? caricoOn : caricoOff).append(Misure::ms(t));
            }
        }
        // The last round leaves the triggers off, so they are switched back on before the reads
        // and for whoever opens the archive next.
        triggers(conn, true);
        auto riga = [](const char *nome, const QVector<double> &on, const QVector<double> &off) {
            std::printf("%-34s %8.3f %8.3f %6.2f\n", nome, Misure::median(on), Misure::median(off),
                        Misure::median(on) / Misure::median(off));
        };
        std::printf("%-34s %8s %8s %6s\n", "post and commit", "program", "no stock", "ratio");
        riga("an order line with an article", rigaOn, rigaOff);
        riga("a received line", caricoOn, caricoOff);

        // (2) and (3) reads, against 50 articles by key
        const QString sotto = QStringLiteral(
            "IIF(ATTIVO = 'S' AND SCORTAMINIMA > 0 AND COALESCE(QUANTITA, 0) < SCORTAMINIMA, 1, "
            "0) = 1");
        // A missing quantity counts as 0, so an article with minimum 5 and no quantity is below
        // it; a minimum of 0 or null never is. The test is a single expression compared with 1, a
        // form that a Firebird index computed by the same expression can serve, so its text should
        // stay identical wherever it is used.
        const qint64 quanti = numero(conn, "SELECT COUNT(*) FROM ARTICOLI WHERE " + sotto);
        // The result is the code of the article with the most movements, the heaviest case for the
        // latest-movements read. This grouping goes through the whole table, so it is done once,
        // outside the timed rounds.
        const qint64 indaffarato = numero(
            conn, "SELECT FIRST 1 C_ARTICOLO FROM MOVIMENTI_MAGAZZINO GROUP BY C_ARTICOLO ORDER "
                  "BY COUNT(*) DESC");
        QVector<double> nudo, conta, elenco, ultimi;
        for (int round = 0; round < Rounds; ++round) {
            // With 100000 articles the remainder lies between 0 and 99949, so the range of 50
            // codes ends at 99998 at most: a draw of 99970 gives 20, hence codes 20 to 69. The
            // qMax keeps the divisor at 1 or more when there are 50 articles or fewer.
            const qint64 da = qualunque(rng) % qMax<qint64>(1, articoli - 50);
            nudo.append(leggi(conn, "SELECT * FROM ARTICOLI WHERE CODICE BETWEEN :A AND :B",
                              {{"A", da}, {"B", da + 49}}));
            conta.append(leggi(conn, "SELECT COUNT(*) FROM ARTICOLI WHERE " + sotto));
            // The sort applies before FIRST cuts the list, so without a usable index every
            // matching article is read and sorted to return 50.
            elenco.append(leggi(conn, "SELECT FIRST 50 * FROM ARTICOLI WHERE " + sotto +
                                          " ORDER BY DES_FORNITORE, CODICE"));
            // C_ARTICOLO is fixed by the filter, so sorting on it doesn't change the order; naming
            // it lets an index descending on these three columns serve both filter and sort.
            // CODICE settles the order of movements with the same date.
            ultimi.append(leggi(conn,
                                "SELECT FIRST 50 * FROM MOVIMENTI_MAGAZZINO WHERE C_ARTICOLO = "
                                ":A ORDER BY C_ARTICOLO DESC, DATA DESC, CODICE DESC",
                                {{"A", indaffarato}}));
        }
        std::printf("\n%-34s %8s %8s %6s   (%lld articles below their minimum; the busiest "
                    "article has %lld movements)\n",
                    "read", "program", "bare", "ratio", quanti,
                    numero(conn, QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_MAGAZZINO WHERE "
                                                "C_ARTICOLO = %1")
                                     .arg(indaffarato)));
        // All three ratios have the same divisor, the median of the 50-article read by key, so
        // they can be compared with one another.
        riga("count below minimum", conta, nudo);
        riga("first 50 below minimum", elenco, nudo);
        riga("an article's latest 50 movements", ultimi, nudo);
        conn.disconnect();
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
