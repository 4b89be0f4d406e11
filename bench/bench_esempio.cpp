// The sample data of a factor (100: 10^5 articles, 10^5 orders, about 10^6 lines) loaded by the
// program into a new archive, against a plain loop of prepared INSERTs writing the same rows into
// another new archive, also in one transaction, with the same keys, foreign keys and triggers but
// no ordering index: the cost of writing the rows alone. The ordering indexes of the plain loop's
// archive are then built once ("indexes after"), which the program's load has to do as well.
// Disk writes are what the kernel counted for the process that writes the archive (this one on
// the embedded engine, the server's otherwise).
// Usage: bench_esempio [--server HOST] [--folder DIR] [--fattore 100]
#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "DatiEsempio.h"
#include "DbError.h"
#include "IndiciOrdinamento.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "Statement.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

// Bytes written to disk so far by the processes whose command name holds `name` (this process
// when empty).
qint64 bytesWritten(const QString &name)
{
    auto ofProcess = [](const QString &ioFile) -> qint64 {
        QFile io(ioFile);
        if (!io.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith("write_bytes:"))
                return line.mid(12).trimmed().toLongLong();
        return 0;
    };
    if (name.isEmpty())
        return ofProcess(QStringLiteral("/proc/self/io"));
    qint64 total = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && QString::fromLatin1(comm.readAll()).contains(name))
            total += ofProcess(QStringLiteral("/proc/%1/io").arg(pid));
    }
    return total;
}

struct Table {
    QString name;
    QStringList columns; // stored ones, computed columns left out
    QVector<QVector<db::Value>> rows;
};

const QStringList Tables{"COMUNI",  "CATEGORIE", "UNITAMISURA", "FORNITORI",      "CLIENTI",
                         "ARTICOLI", "ANNI",      "ORDINI",      "ORDINI_DETTAGLI"};

Table readTable(db::Attachment &conn, const QString &name)
{
    Table t{name, {}, {}};
    db::Transaction read(conn, db::Transaction::Access::ReadOnly);
    {
        db::Statement columns(
            conn, read,
            QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF JOIN "
                           "RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE "
                           "RF.RDB$RELATION_NAME = :T AND F.RDB$COMPUTED_BLR IS NULL ORDER BY "
                           "RF.RDB$FIELD_POSITION"));
        columns.setParameter(QStringLiteral("T"), name);
        columns.execute();
        while (columns.fetch())
            t.columns.append(columns.value(0).toString());
    }
    db::Statement rows(conn, read,
                       QStringLiteral("SELECT %1 FROM %2")
                           .arg(t.columns.join(QStringLiteral(", ")), name));
    rows.execute();
    while (rows.fetch())
        t.rows.append(rows.row());
    return t;
}

void insertAll(db::Attachment &conn, db::Transaction &tr, const Table &t)
{
    QStringList markers;
    for (int i = 0; i < t.columns.size(); ++i)
        markers.append(QStringLiteral("?"));
    db::Statement insert(conn, tr,
                         QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(t.name, t.columns.join(QStringLiteral(", ")),
                                  markers.join(QStringLiteral(", "))));
    for (const QVector<db::Value> &row : t.rows) {
        for (int i = 0; i < row.size(); ++i)
            insert.setParameter(i, row[i]);
        insert.execute();
    }
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const int factor = opzioni.fattore();
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary) + QStringLiteral("/esempio_confronto");
    QDir().mkpath(root);
    QFile::setPermissions(root, QFileDevice::Permissions(0x7777)); // the server writes there too
    const QString writer = opzioni.server.isEmpty() ? QString() : QStringLiteral("firebird");
    std::printf("sample data, factor %d, %s\n", factor, qPrintable(opzioni.descrizione()));
    try {
        const db::ConnectionParams program =
            opzioni.archivio(root + QStringLiteral("/Programma_%1.GDB").arg(factor));
        const db::ConnectionParams plain =
            opzioni.archivio(root + QStringLiteral("/Semplice_%1.GDB").arg(factor));
        for (const db::ConnectionParams &p : {program, plain})
            QFile::remove(p.path);
        CreazioneArchivio::crea(program);
        CreazioneArchivio::crea(plain);

        db::Attachment conn;
        conn.connect(program);
        qint64 written = bytesWritten(writer);
        QElapsedTimer t;
        t.start();
        const DatiEsempio::Quantita q = DatiEsempio::riempi(conn, factor);
        const double load = seconds(t);
        const double loadWritten = double(bytesWritten(writer) - written);
        std::printf("%-34s %9.1f s  %8.2f GB written  (%d articles, %d orders, %lld lines)\n",
                    "program's load", load, loadWritten / 1e9, q.articoli, q.ordini,
                    static_cast<long long>(q.righe));

        QVector<Table> tables;
        for (const QString &name : Tables)
            tables.append(readTable(conn, name));
        conn.disconnect();

        conn.connect(plain);
        IndiciOrdinamento::sospendi(conn, Tables);
        written = bytesWritten(writer);
        t.restart();
        {
            db::Transaction tr(conn);
            for (const Table &table : tables)
                insertAll(conn, tr, table);
            tr.commit();
        }
        const double loop = seconds(t);
        const double loopWritten = double(bytesWritten(writer) - written);
        std::printf("%-34s %9.1f s  %8.2f GB written\n", "plain INSERT loop, no ordering index",
                    loop, loopWritten / 1e9);
        written = bytesWritten(writer);
        t.restart();
        IndiciOrdinamento::aggiungiMancanti(conn);
        const double indexes = seconds(t);
        std::printf("%-34s %9.1f s  %8.2f GB written\n", "its ordering indexes built after",
                    indexes, double(bytesWritten(writer) - written) / 1e9);
        conn.disconnect();
        std::printf("%-34s %9.2f x the plain loop, %.2f x loop and indexes\n", "program's load",
                    load / loop, load / (loop + indexes));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
