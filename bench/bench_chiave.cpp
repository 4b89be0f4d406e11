// A row read again by its key (the re-read of the current row, as after a post or when a look-up
// follows its source) at the first, middle and last place of the customers list ordered by name,
// on 10^4 to 10^6 customers, against the same row read by the plain client API by its key, both
// with their statements kept prepared. Rounds alternate; medians of 51.
// Usage: bench_chiave [--server HOST] [--folder DIR] [--sizes 10000,1000000]
#include "ArchivioBench.h"
#include "Attachment.h"
#include "Dataset.h"
#include "DbError.h"
#include "LetturaNuda.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

using Misure::median;
using Misure::ms;

constexpr int Rounds = 51;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const QList<int> sizes = opzioni.numeri(QStringLiteral("--sizes"), {10000, 1000000});
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    try {
        std::printf("a row read by its key, customers ordered by name, %s (medians of %d, ms)\n",
                    qPrintable(opzioni.descrizione()), Rounds);
        std::printf("%9s %9s %8s %8s %7s\n", "rows", "place", "bare", "program", "ratio");
        for (int rows : sizes) {
            const QString folder = ArchivioBench::cartellaClienti(root, rows);
            db::Attachment conn;
            conn.connect(opzioni.archivio(ArchivioBench::percorso(folder)));
            db::Transaction tran(conn);
            dataset::Dataset d(conn, tran);
            d.setSql(QStringLiteral("SELECT * FROM CLIENTI"));
            d.setKeyLinks({QStringLiteral("CODICE")});
            d.setOrderingItems({QStringLiteral("CODICE=CODICE;CODICE DESC"),
                                QStringLiteral("NOMINATIVO=NOMINATIVO;NOMINATIVO DESC")});
            d.setOrdering(2);
            d.open();
            LetturaNudaPerChiave bare(conn.handle(), "SELECT * FROM CLIENTI WHERE CODICE = ?");
            const std::pair<const char *, double> places[] = {
                {"first", 0.0}, {"middle", 0.5}, {"last", 1.0}};
            for (const auto &[place, fraction] : places) {
                if (!d.locateIncremental(ArchivioBench::nominativoA(rows, fraction))) {
                    std::fprintf(stderr, "no customer at %s\n", place);
                    return 1;
                }
                const int key = int(d.value(QStringLiteral("CODICE")).toInt());
                QVector<double> bareTimes, programTimes;
                for (int round = 0; round < Rounds; ++round) {
                    bareTimes.append(bare.leggi(key));
                    QElapsedTimer t;
                    t.start();
                    if (!d.refreshCurrentRow())
                        std::fprintf(stderr, "the row is gone\n");
                    programTimes.append(ms(t));
                }
                std::printf("%9d %9s %8.3f %8.3f %7.2f\n", rows, place, median(bareTimes),
                            median(programTimes), median(programTimes) / median(bareTimes));
                std::fflush(stdout);
            }
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
