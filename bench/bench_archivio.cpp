// Archive creation, sample-data loading, raw fetch rate of the client layer and order numbering.
// Usage: bench_archivio [--server HOST] [--folder DIR] [factor]   (factor 10 = 10^5 order lines)
#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "DatiEsempio.h"
#include "DbError.h"
#include "OpzioniBench.h"
#include "Statement.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

double seconds(const QElapsedTimer &t)
{
    // Dividing as a double keeps the fraction: 1,500,000,000 ns gives 1.5, and the rates printed
    // below divide by this value.
    return double(t.nsecsElapsed()) / 1e9;
}

// Reads every row of a query and every column value, as a grid that scrolls to the end would.
qint64 fetchAll(db::Attachment &conn, const QString &sql)
{
    // The statement is declared after its transaction, so on return it is destroyed first, while
    // the transaction still exists.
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
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    // Only what leggi() did not take with --server or --folder is left in `rest`, so "--server
    // HOST 100" gives factor 100. Text that is not a number gives 0.
    const int factor = opzioni.rest.isEmpty() ? 10 : opzioni.rest.first().toInt();
    // Declared outside the try block so that it outlives `conn`: the attachment is gone before the
    // temporary folder is deleted.
    QTemporaryDir temporary;
    const QString folder = opzioni.radice(temporary);
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)); // the server writes there too
    const db::ConnectionParams params =
        opzioni.archivio(folder + QStringLiteral("/Bench_%1.GDB").arg(factor));
    std::printf("%s\n", qPrintable(opzioni.descrizione()));
    try {
        QElapsedTimer t;
        t.start();
        // With --folder, a run with the same factor may have left an archive under this same name.
        // The removal goes through this machine's file system, so the server's path must be valid
        // here too; its time counts in the creation figure.
        if (!params.isEmbedded())
            QFile::remove(params.path);
        CreazioneArchivio::crea(params);
        std::printf("create archive                %8.2f s\n", seconds(t));

        db::Attachment conn;
        conn.connect(params);
        // Restarted after connecting, so the time to attach falls in neither the creation nor the
        // loading figure.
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

        // The ORDER BY makes this figure include the server's sorting as well as the transfer of
        // the rows.
        t.restart();
        const qint64 articles =
            fetchAll(conn, QStringLiteral("SELECT CODICE, SIGLA, DESCRIZIONE, PREZZOSCONTATO, "
                                          "PERC_IVA, QUANTITA, DES_FORNITORE "
                                          "FROM ARTICOLI ORDER BY DESCRIZIONE"));
        const double ordered = seconds(t);
        std::printf("fetch articles, 7 cols, sorted%8.2f s  %8.0f rows/s\n", ordered,
                    articles / ordered);

        // numbering the years that have orders, as a new order does
        QVector<int> years;
        {
            db::Transaction r(conn, db::Transaction::Access::ReadOnly);
            db::Statement s(conn, r, QStringLiteral("SELECT DISTINCT ANNO FROM ORDINI"));
            s.execute();
            while (s.fetch())
                years.append(int(s.value(0).toInt()));
        }
        // The loop below takes `i % years.size()`, which would divide by zero on an empty list.
        if (years.isEmpty()) {
            std::fprintf(stderr, "no year has orders\n");
            return 1;
        }
        const int calls = 2000;
        db::Transaction tr(conn);
        db::Statement number(conn, tr,
                             QStringLiteral("SELECT VALORE FROM LEGGI_GEN_ORDINI(:ANNO)"));
        t.restart();
        for (int i = 0; i < calls; ++i) {
            // The years are taken in turn: with 3 of them, calls 0, 1, 2, 3 use years 0, 1, 2, 0.
            number.setParameter(QStringLiteral("ANNO"), years[i % years.size()]);
            number.execute();
            number.fetch();
            // A single fetch leaves the cursor open, and it must be closed before the next turn
            // executes the statement again.
            number.close();
        }
        // Read before the rollback, so the figure covers the calls alone and not the end of their
        // shared transaction.
        const double numbering = seconds(t);
        number.close();
        tr.rollback();
        std::printf("order numbers (%d years)       %8.2f s  %8.0f calls/s\n", int(years.size()),
                    numbering, calls / numbering);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
