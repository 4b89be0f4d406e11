// Spreadsheet export of every order line of the sample archive (factor 100 unless told: about
// 10^6 lines), as CSV and as an Excel workbook, against a bare fetch of the same rows through
// the plain client API, and the memory each export takes. Medians of three rounds.
// Usage: bench_esporta [--server HOST] [--folder DIR] [--fattore 100]
#include "ArchivioBench.h"
#include "CsvExport.h"
#include "XlsxExport.h"
#include "DbError.h"
#include "LetturaNuda.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "Statement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace
{
// With three rounds, a single slow one, such as a first read from a cold disk cache, cannot become
// the median.
constexpr int Rounds = 3;
// Kept as a plain char string because the bare fetch takes it in that form; the statement and the
// exporters get it through fromLatin1, so all of them read the same rows.
const char *const Righe = "SELECT * FROM ORDINI_DETTAGLI";
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const int factor = opzioni.fattore();
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    try {
        const QString folder = ArchivioBench::cartellaEsempio(root, factor);
        db::Attachment conn;
        conn.connect(opzioni.archivio(ArchivioBench::percorso(folder)));
        QVector<dataset::CsvExport::Column> colonne;
        {
            // The statement is never executed: its column metadata is enough to build the list,
            // with the alias used for both members of each entry. The block ends the statement and
            // its transaction before any timed work.
            db::Transaction t(conn, db::Transaction::Access::ReadOnly);
            db::Statement s(conn, t, QString::fromLatin1(Righe));
            for (int i = 0; i < s.columnCount(); ++i)
                colonne.append({s.column(i).alias, s.column(i).alias});
        }
        std::printf("export of every order line (%d columns), factor-%d sample archive, %s "
                    "(medians of %d rounds)\n",
                    int(colonne.size()), factor, qPrintable(opzioni.descrizione()), Rounds);
        std::printf("%-6s %9s %12s %12s %7s %10s %14s %14s\n", "format", "rows", "bare fetch",
                    "export", "ratio", "file MB", "RSS before", "RSS peak");
        for (const bool cartella : {false, true}) {
            const QString file =
                temporary.filePath(cartella ? QStringLiteral("righe.xlsx") : QStringLiteral("righe.csv"));
            QVector<double> bare, export_;
            qint64 rows = 0;
            // Taken once per format, ahead of its three rounds. The xlsx pass comes second, so its
            // starting figure includes whatever memory the CSV pass left resident.
            const long before = Misure::residentKb();
            long peak = before;
            const auto avanza = [&peak](qint64) {
                // Memory is sampled only when the export calls back, so a rise and fall between
                // two calls goes unseen. The peak starts from the figure before, so it can't come
                // out lower than that.
                peak = qMax(peak, Misure::residentKb());
                return true;
            };
            for (int round = 0; round < Rounds; ++round) {
                // The bare fetch runs in the same round as the export, just before its timer
                // starts, so both meet similar cache conditions.
                bare.append(letturaNuda(conn.handle(), Righe, {}));
                QElapsedTimer t;
                t.start();
                const dataset::SheetExport::Result r =
                    cartella ? dataset::XlsxExport::write(conn, {QString::fromLatin1(Righe), {}},
                                                          colonne, file,
                                                          QStringLiteral("ORDINI_DETTAGLI"), avanza)
                             : dataset::CsvExport::write(conn, {QString::fromLatin1(Righe), {}},
                                                         colonne, file, avanza);
                export_.append(Misure::ms(t));
                if (r.outcome != dataset::SheetExport::Outcome::Written) {
                    std::fprintf(stderr, "export failed: %s\n", qPrintable(r.error));
                    return 1;
                }
                rows = r.rows;
            }
            // The ratio divides the two medians and is not a median of per-round ratios: bare
            // times of 1000, 1200 and 5000 ms with exports of 3000, 3100 and 3200 ms give 3100 /
            // 1200 = 2.58. File size is in units of 10^6 bytes and comes from the last round's
            // file.
            std::printf("%-6s %9lld %9.0f ms %9.0f ms %7.2f %10.0f %11ld KB %11ld KB\n",
                        cartella ? "xlsx" : "csv", rows, Misure::median(bare),
                        Misure::median(export_), Misure::median(export_) / Misure::median(bare),
                        QFileInfo(file).size() / 1e6, before, peak);
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
