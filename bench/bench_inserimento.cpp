// What the ordering indexes cost a write: articles inserted one at a time, each in its own
// transaction as the articles window writes them, into a table already holding 10^4 or 10^5
// articles, with every ordering index on and with all of them off (the key, the unique bar code
// and the foreign keys stay). Then the same row changed (a price and a note), as an edit is.
// Usage: bench_inserimento [--server HOST] [--sizes 10000,100000] [--folder DIR]
#include "ArchivioBench.h"
#include "Attachment.h"
#include "DbError.h"
#include "IndiciOrdinamento.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "Statement.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

using Misure::median;

// Returns the folder of the archive with `rows` articles, filling it only when crea returns true;
// otherwise the folder is handed back as it stands. The size is part of the folder name, so each
// size has an archive of its own.
QString folderWith(const QString &root, int rows)
{
    const QString folder = QStringLiteral("%1/inserimento_%2").arg(root).arg(rows);
    db::Attachment conn;
    if (!ArchivioBench::crea(folder, conn))
        return folder;
    // Off during the fill and on again after it, so that the block below does not have to maintain
    // every ordering index row by row.
    ArchivioBench::indiciOrdinamento(conn, QStringLiteral("ARTICOLI"), false);
    // Codes run from 1 to `rows`. The multiplication by 7919 scatters the descriptions: with 10000
    // rows, article 1 gets 0007919 and article 2 gets 0005838 (15838 modulo 10000). Bar codes must
    // be unique, so they are built from the code itself: article 1 gets 80 followed by
    // 00000000001.
    ArchivioBench::esegui(
        conn, QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                  "INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, CODICEBARRE, "
                  "POSIZIONE, PREZZOACQUISTO, PREZZOSCONTATO, PERC_IVA, QUANTITA, NOTEBREVI, "
                  "DATAULTIMOACQUISTO, DATAULTIMAMODIFICA) VALUES (:I, 'S', 'A' || :I, "
                  "'ARTICOLO ' || LPAD(MOD(:I * 7919, %1), 7, '0'), '80' || LPAD(:I, 11, '0'), "
                  "'S' || MOD(:I, 40), MOD(:I, 997), MOD(:I, 1009), 22, MOD(:I, 50), 'nota ' || "
                  "MOD(:I, 300), DATEADD(MOD(:I, 900) DAY TO DATE '2024-01-01'), "
                  "CURRENT_TIMESTAMP); I = I + 1; END END")
                  .arg(rows));
    // The block wrote its codes itself without drawing on the generator, which is therefore moved
    // up to the last code used.
    ArchivioBench::esegui(conn, QStringLiteral("SET GENERATOR GEN_ARTICOLI TO %1").arg(rows));
    ArchivioBench::indiciOrdinamento(conn, QStringLiteral("ARTICOLI"), true);
    ArchivioBench::chiudi(folder, conn);
    return folder;
}

// Microseconds for one row, its transaction included.
struct Figures {
    double insertUs = 0, updateUs = 0;
};

// `count` articles written after `first`, one transaction each; microseconds a row (median of
// ten runs of count/10 rows).
Figures write(db::Attachment &conn, int first, int count)
{
    QVector<double> inserts, updates;
    // `count` has to be at least 10, since the times are divided by this; a remainder is dropped,
    // so 2005 would still write 2000 rows.
    const int piece = count / 10;
    for (int run = 0; run < 10; ++run) {
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < piece; ++k) {
            // Codes follow on without gaps or repeats across the runs: with first 10001 and pieces
            // of 200, run 3 and k 5 give 10606.
            const int code = first + run * piece + k;
            // Transaction and statement are made anew for each row, so their setup and the commit
            // are part of the time measured.
            db::Transaction tr(conn);
            db::Statement s(conn, tr,
                            QStringLiteral("INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, "
                                           "DESCRIZIONE, CODICEBARRE, POSIZIONE, PREZZOACQUISTO, "
                                           "PREZZOSCONTATO, PERC_IVA, QUANTITA, NOTEBREVI, "
                                           "DATAULTIMAMODIFICA) VALUES (:C, 'S', :S, :D, :B, "
                                           "'S1', 10, 12.5, 22, 0, 'nuovo', CURRENT_TIMESTAMP)"));
            s.setParameter(QStringLiteral("C"), code);
            s.setParameter(QStringLiteral("S"), QStringLiteral("N%1").arg(code));
            s.setParameter(QStringLiteral("D"), QStringLiteral("NUOVO ARTICOLO %1").arg(code));
            // The prefix 90 keeps these bar codes apart from the filled ones, which start with 80,
            // so the unique index accepts them: code 10001 gives 9000000010001.
            s.setParameter(QStringLiteral("B"),
                           QStringLiteral("90%1").arg(code, 11, 10, QLatin1Char('0')));
            s.execute();
            tr.commit();
        }
        // Nanoseconds to microseconds, then per row: 40,000,000 ns over 200 rows is 200.
        inserts.append(t.nsecsElapsed() / 1000.0 / piece);
        t.start();
        // Goes over the rows this same run has just inserted, so each of them is changed exactly
        // once.
        for (int k = 0; k < piece; ++k) {
            db::Transaction tr(conn);
            db::Statement s(conn, tr,
                            QStringLiteral("UPDATE ARTICOLI SET PREZZOSCONTATO = PREZZOSCONTATO + "
                                           "1, NOTEBREVI = 'cambiato', DATAULTIMAMODIFICA = "
                                           "CURRENT_TIMESTAMP WHERE CODICE = :C"));
            s.setParameter(QStringLiteral("C"), first + run * piece + k);
            s.execute();
            tr.commit();
        }
        updates.append(t.nsecsElapsed() / 1000.0 / piece);
    }
    return {median(inserts), median(updates)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const QList<int> sizes = opzioni.numeri(QStringLiteral("--sizes"), {10000, 100000});
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    int ordering = 0;
    // Only the indexes with _ARTICOLI_ in their name count, as those are the ones switched below;
    // the total is the divisor of both "per index" columns, so it must not be zero.
    for (const IndiciOrdinamento::Indice &i : IndiciOrdinamento::indici())
        ordering += i.nome.contains(QStringLiteral("_ARTICOLI_")) ? 1 : 0;
    try {
        std::printf("an article written in its own transaction, %s (medians, microseconds)\n",
                    qPrintable(opzioni.descrizione()));
        std::printf("%9s %8s %12s %12s %10s %12s %12s %10s\n", "rows", "indexes", "insert none",
                    "insert all", "per index", "update none", "update all", "per index");
        for (int rows : sizes) {
            const QString folder = folderWith(root, rows);
            db::Attachment conn;
            conn.connect(opzioni.archivio(ArchivioBench::percorso(folder)));
            // The archive's own codes end at `rows`, so new ones start just after: for 10000 rows
            // the first measure takes 10001 to 12000 and the second 12001 to 14000, and the key
            // never meets a duplicate.
            int next = rows + 1;
            ArchivioBench::indiciOrdinamento(conn, QStringLiteral("ARTICOLI"), false);
            const Figures none = write(conn, next, 2000);
            next += 2000;
            // Switched on between the two measures, outside the timed loops, so building the
            // indexes is not charged to any row.
            ArchivioBench::indiciOrdinamento(conn, QStringLiteral("ARTICOLI"), true);
            const Figures all = write(conn, next, 2000);
            // The extra time is shared equally among the indexes: 200 without and 500 with 20 of
            // them prints 15.00 per index.
            std::printf("%9d %8d %12.1f %12.1f %10.2f %12.1f %12.1f %10.2f\n", rows, ordering,
                        none.insertUs, all.insertUs, (all.insertUs - none.insertUs) / ordering,
                        none.updateUs, all.updateUs, (all.updateUs - none.updateUs) / ordering);
            // A large size can take long, so each line is pushed out as soon as it is ready, even
            // when the output goes to a file or a pipe.
            std::fflush(stdout);
            // the archive as it was made, for the next run
            ArchivioBench::esegui(
                conn, QStringLiteral("DELETE FROM ARTICOLI WHERE CODICE > %1").arg(rows));
            conn.disconnect();
        }
    } catch (const db::DbError &e) {
        // An error at one size ends the whole run; the lines of the sizes already finished have
        // been printed by then.
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
