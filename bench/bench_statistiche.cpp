// The three statistics routines against the plain aggregate statements that give the same
// figures, on the sample archive (factor 100 unless told: 10^5 articles, about 10^6 order lines),
// for both operations, over the busiest fiscal year and over one month of it. Every row is
// fetched; the two results are compared row by row. Medians of five rounds, ms.
// Usage: bench_statistiche [--server HOST] [--folder DIR] [--fattore 100]
#include "ArchivioBench.h"
#include "DbError.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "Statement.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

using Misure::median;

// An odd count, so the median can be one of the measured times: with five rounds, the third in
// order.
constexpr int Rounds = 5;

// One routine serves both operations through its OPERAZIONE parameter, while plain SQL needs a
// statement for each. The two sides must give the same columns in the same order, since main
// compares the rows as joined texts.
struct Confronto {
    const char *nome;
    QString routine;
    QString scarico; // the plain statement for "S"
    QString carico;  // and for "C"
};

// This fragment and the two below start and end with a blank because they are glued between other
// pieces of SQL. The aliases O, D, M and A are used by the pieces around them, so renaming one
// means changing confronti() too.
const QString DaOrdini = QStringLiteral(
    " FROM ORDINI O JOIN ORDINI_DETTAGLI D ON D.ANNO = O.ANNO AND D.NUMERO = O.NUMERO ");
const QString DaCarichi = QStringLiteral(
    " FROM MOVIMENTI_MAGAZZINO M JOIN ARTICOLI A ON A.CODICE = M.C_ARTICOLO ");
// It opens with WHERE, so a further join has to go before it, as the categories statement does
// with CATEGORIE. The year is taken from the movement's date, where an order has its own ANNO
// column.
const QString NelPeriodo = QStringLiteral(
    " WHERE M.TIPO = 'C' AND M.DATA BETWEEN :DAL AND :AL AND EXTRACT(YEAR FROM M.DATA) = :ANNO ");

QVector<Confronto> confronti()
{
    // Row order is part of the comparison. The plain statements sort by their first column, or for
    // "classifica" by value downwards and then by SIGLA, as the routine's call does. The calls for
    // "categorie" and "movimenti" have no ORDER BY and rely on the order in which the routine
    // returns its rows. Order lines without an article drop out through the inner join on
    // ARTICOLI; "movimenti" has no such join and tests C_ARTICOLO instead.
    return {
        {"categorie", QStringLiteral("SELECT * FROM STAT_CATEGORIE_ART (:ANNO, :OPERAZIONE, :DAL, :AL)"),
         QStringLiteral("SELECT COALESCE(C.DESCRIZIONE, 'SENZA CATEGORIA'), COUNT(DISTINCT "
                        "D.C_ARTICOLO)") +
             DaOrdini +
             QStringLiteral("JOIN ARTICOLI A ON A.CODICE = D.C_ARTICOLO LEFT JOIN CATEGORIE C ON "
                            "C.CODICE = A.C_CATEGORIA WHERE O.ANNO = :ANNO AND O.DATA BETWEEN "
                            ":DAL AND :AL GROUP BY 1 ORDER BY 1"),
         QStringLiteral("SELECT COALESCE(C.DESCRIZIONE, 'SENZA CATEGORIA'), COUNT(DISTINCT "
                        "M.C_ARTICOLO)") +
             DaCarichi + QStringLiteral("LEFT JOIN CATEGORIE C ON C.CODICE = A.C_CATEGORIA") +
             NelPeriodo + QStringLiteral("GROUP BY 1 ORDER BY 1")},
        {"movimenti", QStringLiteral("SELECT * FROM STAT_MOVIMENTI_ART (:ANNO, :OPERAZIONE, :DAL, :AL)"),
         QStringLiteral("SELECT EXTRACT(MONTH FROM O.DATA), COUNT(*)") + DaOrdini +
             QStringLiteral("WHERE O.ANNO = :ANNO AND O.DATA BETWEEN :DAL AND :AL AND "
                            "D.C_ARTICOLO IS NOT NULL GROUP BY 1 ORDER BY 1"),
         QStringLiteral("SELECT EXTRACT(MONTH FROM M.DATA), COUNT(*) FROM MOVIMENTI_MAGAZZINO M") +
             NelPeriodo + QStringLiteral("GROUP BY 1 ORDER BY 1")},
        {"classifica",
         QStringLiteral("SELECT * FROM STAT_CLASSIFICA_ART (:ANNO, :OPERAZIONE, :DAL, :AL) ORDER "
                        "BY VALORE_OUT DESC, SIGLA_OUT"),
         QStringLiteral("SELECT A.SIGLA, A.DESCRIZIONE, SUM(COALESCE(D.QUANTITA, 0)), "
                        "SUM(COALESCE(D.IMPONIBILE, 0))") +
             DaOrdini +
             QStringLiteral("JOIN ARTICOLI A ON A.CODICE = D.C_ARTICOLO WHERE O.ANNO = :ANNO AND "
                            "O.DATA BETWEEN :DAL AND :AL GROUP BY A.CODICE, A.SIGLA, "
                            "A.DESCRIZIONE ORDER BY 4 DESC, 1"),
         QStringLiteral("SELECT A.SIGLA, A.DESCRIZIONE, SUM(M.QUANTITA), "
                        "SUM(COALESCE(M.VALORE, 0))") +
             DaCarichi + NelPeriodo +
             QStringLiteral("GROUP BY A.CODICE, A.SIGLA, A.DESCRIZIONE ORDER BY 4 DESC, 1")}};
}

// Every row of the statement, as texts, and how long reading them took.
QStringList leggi(db::Attachment &conn, const QString &sql, const QMap<QString, db::Value> &valori,
                  double *ms)
{
    db::Transaction tr(conn, db::Transaction::Access::ReadOnly);
    QElapsedTimer t;
    // The clock covers preparing, executing, fetching and turning the cells into text; opening the
    // transaction and committing it stay outside.
    t.start();
    db::Statement s(conn, tr, sql);
    // The names come from the statement itself, so one map serves both sides: the plain statements
    // have no :OPERAZIONE and that entry goes unused.
    for (const QString &nome : s.parameterNames())
        s.setParameter(nome, valori.value(nome));
    s.execute();
    QStringList righe;
    while (s.fetch()) {
        QStringList celle;
        for (const db::Value &v : s.row())
            celle.append(v.toString());
        righe.append(celle.join(QLatin1Char('|')));
    }
    *ms = Misure::ms(t);
    tr.commit();
    return righe;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const int factor = opzioni.fattore();
    // Declared before the try block so that the folder outlives the connection opened inside it.
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    try {
        const QString folder = ArchivioBench::cartellaEsempio(root, factor);
        db::Attachment conn;
        conn.connect(opzioni.archivio(ArchivioBench::percorso(folder)));
        double ignored = 0;
        // The year with most order lines comes back as one text such as "2024|98000": section 0 is
        // the year, section 1 the count printed in the heading.
        const QStringList piena = leggi(
            conn,
            QStringLiteral("SELECT FIRST 1 O.ANNO, COUNT(*) FROM ORDINI O JOIN ORDINI_DETTAGLI D "
                           "ON D.ANNO = O.ANNO AND D.NUMERO = O.NUMERO GROUP BY 1 ORDER BY 2 DESC"),
            {}, &ignored);
        const int anno = piena.value(0).section('|', 0, 0).toInt();
        std::printf("statistics routines against plain aggregate SQL, factor-%d sample archive, "
                    "%s; year %d has %s order lines (medians of %d rounds, ms)\n",
                    factor, qPrintable(opzioni.descrizione()), anno,
                    qPrintable(piena.value(0).section('|', 1, 1)), Rounds);
        std::printf("%-11s %-3s %-7s %6s %10s %10s %6s %5s\n", "routine", "op", "period", "rows",
                    "routine", "plain SQL", "ratio", "same");
        const QVector<std::pair<const char *, std::pair<QDate, QDate>>> periodi = {
            {"year", {QDate(anno, 1, 1), QDate(anno, 12, 31)}},
            {"month", {QDate(anno, 3, 1), QDate(anno, 3, 31)}}};
        // A difference is remembered rather than ending the run, so the whole table is printed
        // before the program returns 1.
        bool diversi = false;
        for (const Confronto &c : confronti())
            for (const QString &lettera : {QStringLiteral("S"), QStringLiteral("C")})
                for (const auto &[nome, periodo] : periodi) {
                    const QMap<QString, db::Value> valori{
                        {QStringLiteral("ANNO"), anno},
                        {QStringLiteral("OPERAZIONE"), lettera},
                        {QStringLiteral("DAL"), periodo.first},
                        {QStringLiteral("AL"), periodo.second}};
                    const QString piano = lettera == QLatin1String("S") ? c.scarico : c.carico;
                    QVector<double> routine, semplice;
                    QStringList daRoutine, daSql;
                    // The routine and the plain statement take turns within a round, so a slow
                    // spell of the machine tends to fall on both. The row lists are overwritten,
                    // and the ones compared below are from the last round.
                    for (int round = 0; round < Rounds; ++round) {
                        double ms = 0;
                        daRoutine = leggi(conn, c.routine, valori, &ms);
                        routine.append(ms);
                        daSql = leggi(conn, piano, valori, &ms);
                        semplice.append(ms);
                    }
                    // A ratio above 1 means the routine is slower: 30 ms against 20 ms prints
                    // 1.50. The floor of 0.001 keeps a zero time from becoming the divisor.
                    std::printf("%-11s %-3s %-7s %6lld %10.1f %10.1f %6.2f %5s\n", c.nome,
                                qPrintable(lettera), nome, qint64(daRoutine.size()),
                                median(routine), median(semplice),
                                median(routine) / qMax(0.001, median(semplice)),
                                daRoutine == daSql ? "yes" : "NO");
                    if (daRoutine != daSql)
                        diversi = true;
                }
        if (diversi) {
            std::fprintf(stderr, "a routine and its plain statement gave different figures\n");
            return 1;
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
