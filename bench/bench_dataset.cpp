// First screen of a dataset and its grid against a bare ordered fetch of 50 rows, at several table
// sizes; incremental search latency; resident memory after opening the biggest table.
// Usage: bench_dataset [sizes, e.g. 100,10000,1000000] [folder to keep the archives in]
#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "Dataset.h"
#include "DbError.h"
#include "DbGrid.h"
#include "Statement.h"
#include "Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace
{

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// An archive whose ARTICOLI holds `rows` articles with descriptions in another order than codes.
db::ConnectionParams archiveWith(const QString &folder, int rows)
{
    db::ConnectionParams p;
    p.path = QStringLiteral("%1/Bench_%2.GDB").arg(folder).arg(rows);
    if (QFile::exists(p.path))
        return p;
    CreazioneArchivio::crea(p);
    db::Attachment conn;
    conn.connect(p);
    db::Transaction t(conn);
    conn.executeImmediate(
        t,
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                       "INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, PREZZOSCONTATO, "
                       "PERC_IVA, QUANTITA, DES_FORNITORE) VALUES (:I + 1, 'S', 'A' || :I, "
                       "'ARTICOLO ' || LPAD(MOD(:I * 7919, %1), 8, '0'), MOD(:I, 1000) / 10.0, 22, "
                       "MOD(:I, 50), 'FORNITORE ' || MOD(:I, 300)); I = I + 1; END END")
            .arg(rows));
    t.commit();
    return p;
}

double bareFirstRows(db::Attachment &conn)
{
    QElapsedTimer t;
    t.start();
    db::Transaction tr(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, tr, QStringLiteral("SELECT * FROM ARTICOLI ORDER BY DESCRIZIONE"));
    s.execute();
    for (int i = 0; i < 50 && s.fetch(); ++i) {
    }
    return ms(t);
}

std::unique_ptr<dataset::Dataset> articoli(db::Attachment &conn, db::Transaction &tran)
{
    auto d = std::make_unique<dataset::Dataset>(conn, tran);
    d->setSql(QStringLiteral("SELECT *\nFROM ARTICOLI\nFOR UPDATE"));
    d->setKeyLinks({QStringLiteral("ARTICOLI.CODICE")});
    d->setOrderingItems(
        {QStringLiteral("CODICE"), QStringLiteral("SIGLA"), QStringLiteral("DESCRIZIONE")});
    d->setOrdering(3);
    d->setUpperCaseColumns({QStringLiteral("DESCRIZIONE")});
    return d;
}

// Opens the articles; with `paint` also shows a grid on them and paints its first screen.
double firstScreen(db::Attachment &conn, bool paint, int *fetched)
{
    QElapsedTimer t;
    t.start();
    db::Transaction tran(conn);
    auto d = articoli(conn, tran);
    d->setFetchBatch(50);
    d->open();
    if (paint) {
        controls::DbGrid grid(d.get());
        grid.resize(1000, 700);
        grid.show();
        grid.grab();
    }
    *fetched = d->fetchedRows();
    return ms(t);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes{100, 10000, 1000000};
    if (argc > 1) {
        sizes.clear();
        for (const QByteArray &n : QByteArray(argv[1]).split(','))
            sizes.append(n.toInt());
    }
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();

    try {
        std::printf("%10s %12s %12s %14s %8s %8s\n", "rows", "bare 50 ms", "open ms",
                    "first screen", "ratio", "fetched");
        for (int rows : sizes) {
            const db::ConnectionParams p = archiveWith(folder, rows);
            db::Attachment conn;
            conn.connect(p);
            bareFirstRows(conn); // warm the cache once
            int ignored = 0;
            firstScreen(conn, true, &ignored);
            QVector<double> bare, opened, screen;
            int fetched = 0;
            for (int i = 0; i < 7; ++i) {
                bare.append(bareFirstRows(conn));
                opened.append(firstScreen(conn, false, &fetched));
                screen.append(firstScreen(conn, true, &fetched));
            }
            std::printf("%10d %12.2f %12.2f %14.2f %8.2f %8d\n", rows, median(bare), median(opened),
                        median(screen), median(screen) / median(bare), fetched);
        }

        // incremental search over 10^5 rows: each prefix on a freshly opened dataset
        const db::ConnectionParams p = archiveWith(folder, 100000);
        db::Attachment conn;
        conn.connect(p);
        db::Transaction tran(conn);
        std::printf("\nincremental search, 100000 rows\n");
        for (const char *prefix :
             {"ARTICOLO 0000", "ARTICOLO 0002", "ARTICOLO 0005", "ARTICOLO 00099"}) {
            auto d = articoli(conn, tran);
            d->open();
            QElapsedTimer t;
            t.start();
            const bool found = d->locateIncremental(QString::fromLatin1(prefix));
            std::printf("  %-16s %8.2f ms  found %d, fetched %d rows\n", prefix, ms(t), found,
                        d->fetchedRows());
        }

        const int biggest = *std::max_element(sizes.begin(), sizes.end());
        const db::ConnectionParams big = archiveWith(folder, biggest);
        db::Attachment bigConn;
        bigConn.connect(big);
        db::Transaction bigTran(bigConn);
        const long before = residentKb();
        auto d = articoli(bigConn, bigTran);
        d->open();
        controls::DbGrid grid(d.get());
        grid.resize(1000, 700);
        grid.show();
        grid.grab();
        std::printf("\nresident memory after opening %d rows: +%ld kB (%d rows fetched)\n", biggest,
                    residentKb() - before, d->fetchedRows());
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
