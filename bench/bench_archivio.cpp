// Archive creation, sample-data loading, raw fetch rate of the client layer and order numbering.
// Usage: bench_archivio [factor] [folder]   (embedded engine; factor 10 = 10^5 order lines)
#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "DatiEsempio.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Reads every row of a query and every column value, as a grid that scrolls to the end would.
qint64 fetchAll(db::Attachment &conn, const QString &sql)
{
    db::Transaction t(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, t, sql);
    s.execute();
    qint64 rows = 0;
    while (s.fetch())
        ++rows;
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int factor = argc > 1 ? std::atoi(argv[1]) : 10;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();

    db::ConnectionParams params;
    params.path = folder + QStringLiteral("/Bench.GDB");
    try {
        QElapsedTimer t;
        t.start();
        CreazioneArchivio::crea(params);
        std::printf("create archive                %8.2f s\n", seconds(t));

        db::Attachment conn;
        conn.connect(params);
        t.restart();
        const DatiEsempio::Quantita q = DatiEsempio::riempi(conn, factor);
        const double load = seconds(t);
        const qint64 written = q.clienti + q.fornitori + q.articoli + q.ordini + q.righe;
        std::printf("sample data, factor %-4d      %8.2f s  %8.0f rows/s (%lld rows)\n", factor,
                    load, written / load, static_cast<long long>(written));

        t.restart();
        const qint64 lines = fetchAll(conn, QStringLiteral("SELECT * FROM ORDINI_DETTAGLI"));
        const double fetch = seconds(t);
        std::printf("fetch order lines (20 cols)   %8.2f s  %8.0f rows/s\n", fetch, lines / fetch);

        t.restart();
        const qint64 articles =
            fetchAll(conn, QStringLiteral("SELECT CODICE, SIGLA, DESCRIZIONE, PREZZOSCONTATO, "
                                          "PERC_IVA, QUANTITA, DES_FORNITORE "
                                          "FROM ARTICOLI ORDER BY DESCRIZIONE"));
        const double ordered = seconds(t);
        std::printf("fetch articles, 7 cols, sorted%8.2f s  %8.0f rows/s\n", ordered,
                    articles / ordered);

        const int calls = 2000;
        db::Transaction tr(conn);
        db::Statement number(conn, tr,
                             QStringLiteral("SELECT VALORE FROM LEGGI_GEN_ORDINI(:ANNO)"));
        t.restart();
        for (int i = 0; i < calls; ++i) {
            number.setParameter(QStringLiteral("ANNO"), 2000 + i % 3); // years without a row
            number.execute();
            number.fetch();
            number.close();
        }
        std::printf("order numbers                 %8.2f s  %8.0f calls/s\n", seconds(t),
                    calls / seconds(t));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
