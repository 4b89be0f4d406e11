// An order of 1,000 lines and a list of 50,000 customers to PDF, beside the time to fetch the
// same rows alone; resident memory. Usage: bench_stampa [folder]
#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "DbError.h"
#include "Statement.h"
#include "TfrmFastReport.h"
#include "Transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

long kb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return 0;
}

double fetch(db::Attachment &conn, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    db::Transaction tr(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, tr, sql);
    s.execute();
    while (s.fetch()) {
    }
    return ms(t);
}

void exec(db::Attachment &conn, const QString &sql)
{
    db::Transaction t(conn);
    conn.executeImmediate(t, sql);
    t.commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    db::ConnectionParams p;
    p.path = folder + QStringLiteral("/BenchStampa.GDB");
    try {
        if (!QFile::exists(p.path)) {
            CreazioneArchivio::crea(p);
            db::Attachment conn;
            conn.connect(p);
            exec(conn, QStringLiteral("EXECUTE PROCEDURE INIZIALIZZA_DB"));
            exec(conn,
                 QStringLiteral(
                     "UPDATE VALORIDEFAULT SET RAGIONESOCIALE = 'BOTTEGA', NUMERORIGHE = 20"));
            exec(conn, QStringLiteral("INSERT INTO ANNI (ANNO) VALUES (2030)"));
            exec(conn, QStringLiteral("INSERT INTO ORDINI (ANNO, NUMERO, DATA, DES_NOMINATIVO) "
                                      "VALUES (2030, 1, '2030-01-01', 'CLIENTE')"));
            exec(conn,
                 QStringLiteral(
                     "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) DO BEGIN "
                     "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, SIGLA, DES_ARTICOLO, "
                     "QUANTITA, PREZZOVENDITA, "
                     "ALIQUOTAIVA, IMPONIBILE, IMPOSTA, TOTALE) VALUES (2030, 1, :I, 'A' || :I, "
                     "'ARTICOLO ' || :I, 2, 10, 22, "
                     "20, 4.4, 24.4); I = I + 1; END END"));
            exec(conn,
                 QStringLiteral(
                     "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 50000) DO BEGIN "
                     "INSERT INTO CLIENTI (CODICE, SIGLA, NOMINATIVO, INDIRIZZO, TELEFONO1) VALUES "
                     "(:I, 'C' || :I, "
                     "'CLIENTE ' || LPAD(MOD(:I * 7919, 50000), 6, '0'), 'VIA ROMA ' || :I, '0521 "
                     "' || :I); I = I + 1; END END"));
        }
        db::Attachment conn;
        conn.connect(p);
        TfrmFastReport stampa(conn);

        const long before = kb("VmRSS:");
        const double fetchOrder =
            fetch(conn, QStringLiteral("SELECT * FROM STAMPA_ORDINI_DETTAGLI(2030, 1, 20)"));
        QElapsedTimer t;
        t.start();
        const auto order = stampa.preparaDocumentoOrdine(2030, 1);
        order->writePdf(folder + QStringLiteral("/ordine.pdf"));
        const double orderPdf = ms(t);
        std::printf("order, 1,000 lines:      fetch %8.1f ms   prepare + PDF %8.1f ms   ratio "
                    "%5.1f   %d pages\n",
                    fetchOrder, orderPdf, orderPdf / fetchOrder, order->pageCount());

        const QString list = QStringLiteral("SELECT * FROM CLIENTI ORDER BY NOMINATIVO");
        const double fetchList = fetch(conn, list);
        t.restart();
        const auto customers = stampa.preparaElenco(
            {list, {}}, false, QStringLiteral("T"), QStringLiteral("Anagrafica Clienti"),
            {QStringLiteral("Sigla|SIGLA|L|70"), QStringLiteral("Nominativo|NOMINATIVO|L|160"),
             QStringLiteral("Indirizzo|INDIRIZZO|L|200"), QStringLiteral("Tel.|TELEFONO1|L|100")});
        const double listPrepared = ms(t);
        customers->writePdf(folder + QStringLiteral("/clienti.pdf"));
        const double listPdf = ms(t);
        std::printf("  (prepare alone %.1f ms)\n", listPrepared);
        std::printf("list, 50,000 customers:  fetch %8.1f ms   prepare + PDF %8.1f ms   ratio "
                    "%5.1f   %d pages\n",
                    fetchList, listPdf, listPdf / fetchList, customers->pageCount());
        std::printf("resident memory: +%ld kB now, peak %ld kB\n", kb("VmRSS:") - before,
                    kb("VmHWM:"));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
