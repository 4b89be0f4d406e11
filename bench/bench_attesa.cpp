// What it costs to keep the windows painting while the archive answers, and how soon a line gone
// silent is found.
//
// 1. Every line of ORDINI_DETTAGLI of the sample archive (factors 1, 10, 100: about 10^4, 10^5,
//    10^6 lines) and 2,000 orders read one by one by key, through the program's statements:
//    called from the windows' thread (each call handed to the helper thread while the windows
//    paint) and from a plain thread (called where it is). The bare client API read of the same
//    rows, prepared once, is the yardstick. Medians of three rounds.
// 2. With --server: a line through a proxy that goes silent (bytes taken, nothing answered) at
//    each moment a request can be caught — a query prepared, a fetch in the middle of a cursor
//    (the next batch), a commit, a transaction started — from the windows' thread and from a
//    plain thread: time until the request fails as a lost connection, against the limit
//    (--limite N seconds, the program's 8 unless told; the worst case is twice the limit).
// Usage: bench_attesa [--server HOST] [--folder DIR] [--fattori 1,10,100] [--limite 8]
#include "ArchivioBench.h"
#include "DbError.h"
#include "LetturaNuda.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "RequestRunner.h"
#include "Statement.h"
#include "TcpProxy.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <thread>

namespace
{
constexpr int Rounds = 3;
constexpr int ByKey = 2000;
const char *const Righe = "SELECT * FROM ORDINI_DETTAGLI";

// Runs `work` on this thread or on a plain one, and gives its milliseconds.
double timed(bool onWindowsThread, const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    if (onWindowsThread)
        work();
    else
        std::thread(work).join();
    return Misure::ms(t);
}

qint64 readAll(db::Attachment &conn)
{
    db::Transaction t(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, t, QString::fromLatin1(Righe));
    s.execute();
    qint64 rows = 0;
    while (s.fetch())
        ++rows;
    return rows;
}

using Key = QPair<int, int>; // year, number

void readByKey(db::Attachment &conn, const QVector<Key> &keys)
{
    db::Transaction t(conn, db::Transaction::Access::ReadOnly);
    for (const Key &key : keys) {
        db::Statement s(
            conn, t,
            QStringLiteral("SELECT * FROM ORDINI WHERE ANNO = :ANNO AND NUMERO = :NUMERO"));
        s.setParameter(QStringLiteral("ANNO"), key.first);
        s.setParameter(QStringLiteral("NUMERO"), key.second);
        s.execute();
        s.fetch();
    }
}

// Orders spread over the whole table, not only its first ones.
QVector<Key> someOrders(db::Attachment &conn)
{
    db::Transaction t(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, t, QStringLiteral("SELECT ANNO, NUMERO FROM ORDINI"));
    s.execute();
    QVector<Key> all;
    while (s.fetch())
        all.append({int(s.value(0).toInt()), int(s.value(1).toInt())});
    QVector<Key> keys;
    for (int i = 0; i < ByKey && !all.isEmpty(); ++i)
        keys.append(all[int((qint64(i) * 7919) % all.size())]);
    return keys;
}

// Microseconds for handing an empty call over to the helper and back.
double emptyHandOver()
{
    constexpr int Calls = 100000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Calls; ++i)
        db::RequestRunner::run([] { return ISC_STATUS(0); });
    return Misure::ms(t) * 1000.0 / Calls;
}

void costOfPainting(const OpzioniBench &opzioni, const QString &root)
{
    std::printf("\nAn empty call handed over and back: %.2f us\n", emptyHandOver());
    std::printf("\n1. Cost of keeping the windows painting (%s), medians of %d, ms\n",
                qPrintable(opzioni.descrizione()), Rounds);
    std::printf("%-8s %10s | %10s %10s %10s %8s | %12s %12s\n", "factor", "lines", "bare",
                "plain thr", "windows", "ratio", "by key plain", "by key win");
    QStringList factors =
        opzioni.rest.contains(QStringLiteral("--fattori"))
            ? opzioni.rest[opzioni.rest.indexOf(QStringLiteral("--fattori")) + 1].split(
                  QLatin1Char(','))
            : QStringList{"1", "10", "100"};
    for (const QString &f : factors) {
        const int factor = f.toInt();
        const QString folder = ArchivioBench::cartellaEsempio(root, factor);
        db::Attachment conn;
        conn.connect(opzioni.archivio(ArchivioBench::percorso(folder)));
        const QVector<Key> keys = someOrders(conn);
        QVector<double> bare, plain, windows, keyPlain, keyWindows;
        qint64 rows = 0;
        for (int round = 0; round < Rounds; ++round) {
            bare.append(letturaNuda(conn.handle(), Righe, {}));
            plain.append(timed(false, [&] { rows = readAll(conn); }));
            windows.append(timed(true, [&] { rows = readAll(conn); }));
            keyPlain.append(timed(false, [&] { readByKey(conn, keys); }));
            keyWindows.append(timed(true, [&] { readByKey(conn, keys); }));
        }
        std::printf("%-8d %10lld | %10.1f %10.1f %10.1f %8.2f | %12.1f %12.1f\n", factor,
                    qlonglong(rows), Misure::median(bare), Misure::median(plain),
                    Misure::median(windows), Misure::median(windows) / Misure::median(plain),
                    Misure::median(keyPlain), Misure::median(keyWindows));
        std::fflush(stdout);
    }
}

struct Moment {
    const char *name;
    // gets the request ready (may use the line), then `silence()`, then the request that waits
    std::function<void(db::Attachment &, const std::function<void()> &silence)> run;
};

QVector<Moment> moments()
{
    return {
        {"prepare+execute",
         [](db::Attachment &conn, const std::function<void()> &silence) {
             db::Transaction t(conn, db::Transaction::Access::ReadOnly);
             t.start();
             silence();
             db::Statement s(conn, t, QStringLiteral("SELECT COUNT(*) FROM CLIENTI"));
             s.execute();
             s.fetch();
         }},
        {"fetch, next batch",
         [](db::Attachment &conn, const std::function<void()> &silence) {
             db::Transaction t(conn, db::Transaction::Access::ReadOnly);
             db::Statement s(conn, t, QString::fromLatin1(Righe));
             s.execute();
             s.fetch();
             silence();
             while (s.fetch()) {
             }
         }},
        {"commit",
         [](db::Attachment &conn, const std::function<void()> &silence) {
             db::Transaction t(conn);
             conn.executeImmediate(t, QStringLiteral("UPDATE ANNI SET NOTEBREVI = NOTEBREVI"));
             silence();
             t.commit();
         }},
        {"start transaction",
         [](db::Attachment &conn, const std::function<void()> &silence) {
             silence();
             db::Transaction t(conn);
             t.start();
         }},
    };
}

void silentLine(const OpzioniBench &opzioni, const QString &root, int limit)
{
    const QString folder = ArchivioBench::cartellaEsempio(root, 1);
    db::ConnectionParams direct = opzioni.archivio(ArchivioBench::percorso(folder));
    const quint16 port = direct.server.contains(QLatin1Char('/'))
                             ? quint16(direct.server.section(QLatin1Char('/'), 1).toUInt())
                             : 3050;
    const QString host = direct.server.section(QLatin1Char('/'), 0, 0);
    std::printf("\n2. A line gone silent (proxy before %s), limit %d s, seconds until the request "
                "fails\n",
                qPrintable(opzioni.descrizione()), limit);
    std::printf("%-20s %-14s %10s %s\n", "moment", "thread", "seconds", "outcome");
    for (const Moment &moment : moments()) {
        for (bool onWindowsThread : {true, false}) {
            TcpProxy proxy(port);
            db::ConnectionParams viaProxy = direct;
            viaProxy.server = QStringLiteral("%1/%2").arg(host).arg(proxy.port());
            viaProxy.silenceLimit = limit;
            db::Attachment conn;
            conn.connect(viaProxy);
            QElapsedTimer clock;
            QString outcome = QStringLiteral("completed (not cut)");
            const auto silence = [&] {
                proxy.silence();
                clock.start();
            };
            timed(onWindowsThread, [&] {
                try {
                    moment.run(conn, silence);
                } catch (const db::DbError &e) {
                    outcome = e.isConnectionLost() ? QStringLiteral("connection lost")
                                                   : QStringLiteral("error: ") + e.message();
                }
            });
            std::printf("%-20s %-14s %10.1f %s\n", moment.name,
                        onWindowsThread ? "windows" : "plain", Misure::ms(clock) / 1000.0,
                        qPrintable(outcome));
            std::fflush(stdout);
            conn.markLost();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the calls of its thread are those the windows make
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    try {
        costOfPainting(opzioni, root);
        if (!opzioni.server.isEmpty())
            silentLine(opzioni, root, opzioni.numero(QStringLiteral("--limite"), 8));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
