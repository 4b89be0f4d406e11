// An order of 1,000 lines and lists of 10,000 to 100,000 customers: the queries, preparing, the
// first preview page painted, the memory of an open preview and what is left once it is closed, the
// PDF against a bare PDF-writer loop drawing the same items.
// Usage: bench_stampa [--server HOST] [--folder DIR] [--sizes 10000,50000,100000]
#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "DbError.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "ReportPreview.h"
#include "Statement.h"
#include "TfrmFastReport.h"
#include "Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace
{

using Misure::ms;

// Reads one figure of the process from Linux's /proc, in kB. The field is passed with its colon,
// so "VmRSS:" on a line "VmRSS:   51200 kB" leaves "51200 kB" after the cut and trim, and 51200 is
// returned. Where the file can't be opened or no line matches the result is 0, so growth figures
// come out as 0 rather than failing.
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

// Reads every row and throws it away, giving the cost of the query alone. Each call starts its own
// transaction and statement, so their set-up is part of the time too.
void fetch(db::Attachment &conn, const QString &sql)
{
    db::Transaction tr(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, tr, sql);
    s.execute();
    while (s.fetch()) {
    }
}

// Commits each statement by itself, so the next one, and the connection opened later for the
// timings, finds its rows. A database error leaves through the exception that main catches.
void exec(db::Attachment &conn, const QString &sql)
{
    db::Transaction t(conn);
    conn.executeImmediate(t, sql);
    t.commit();
}

// The same texts, frames and fills drawn straight on a PDF writer: what Qt's engine costs alone.
void barePdf(const report::PreparedReport &r, const QString &path)
{
    QPdfWriter writer(path);
    // One painter unit becomes 1/96 inch, and the margins below are zero, so the items' rectangles
    // are used as they are, from the page's corner.
    writer.setResolution(96);
    writer.setPageSize(QPageSize(r.pageSize, QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    QPainter p(&writer);
    QPen frame(Qt::black, 1.0);
    frame.setCosmetic(true);
    // Carried from item to item and across pages, so a font is built only when family, size or
    // weight changes: Arial 9 bold gives "Arial9b", regular "Arial9r".
    QString fontKey;
    for (int page = 0; page < r.pageCount(); ++page) {
        // The writer starts with a page already open; asking for one before the first would leave
        // it blank.
        if (page > 0)
            writer.newPage();
        for (const report::DrawItem &item : r.page(page)) {
            // Fill, then text, then frame: a later fill would cover the item's own text. The text
            // sets its pen each time because a frame drawn before it leaves its own pen set.
            if (item.fill.isValid())
                p.fillRect(item.rect, item.fill);
            if (!item.text.isEmpty()) {
                const QString key = item.fontFamily + QString::number(item.fontSize) +
                                    (item.bold ? QLatin1Char('b') : QLatin1Char('r'));
                if (key != fontKey) {
                    QFont f(item.fontFamily);
                    f.setPointSizeF(item.fontSize);
                    f.setBold(item.bold);
                    p.setFont(f);
                    fontKey = key;
                }
                p.setPen(Qt::black);
                // The text keeps 2 units from the sides and 1 from top and bottom: a 100 by 20
                // cell leaves it 96 by 18.
                p.drawText(item.rect.adjusted(2, 1, -2, -1), item.alignment, item.text);
            }
            if (item.frame) {
                p.setPen(frame);
                p.drawRect(item.rect);
            }
        }
    }
    // Ended here, within the caller's timing, so finishing the document is counted.
    p.end();
}

// The median time of doing `work` that many times.
template <typename Work> double medianTime(int times, Work work)
{
    QVector<double> v;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        v.append(ms(t));
    }
    std::sort(v.begin(), v.end());
    // Needs at least one run. With 5 runs this is index 2, with 3 index 1; with an even count it
    // is the upper of the two middle times.
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when built. A value already
    // set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    QTemporaryDir temporary;
    const QString folder = opzioni.radice(temporary);
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    const db::ConnectionParams p =
        opzioni.archivio(folder + QStringLiteral("/BenchStampa100k.GDB"));
    const QList<int> sizes = opzioni.numeri(QStringLiteral("--sizes"), {10000, 50000, 100000});
    std::printf("%s, medians of 5 warm runs\n", qPrintable(opzioni.descrizione()));
    try {
        // The archive is filled only when its file is missing, so a folder kept between runs skips
        // the long load. Changes to the data below take effect only once the old file is deleted.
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
            // Codes run from 0 to 999. The amounts agree with each other: 2 x 10 = 20, 22% of it
            // is 4.4, total 24.4.
            exec(conn,
                 QStringLiteral(
                     "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) DO BEGIN "
                     "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, SIGLA, DES_ARTICOLO, "
                     "QUANTITA, PREZZOVENDITA, "
                     "ALIQUOTAIVA, IMPONIBILE, IMPOSTA, TOTALE) VALUES (2030, 1, :I, 'A' || :I, "
                     "'ARTICOLO ' || :I, 2, 10, 22, "
                     "20, 4.4, 24.4); I = I + 1; END END"));
            // 7919 shares no factor with 100000, so every customer gets a different number, out of
            // code order: code 1 gives 007919, code 13 gives 002947. Sorting by name therefore has
            // real work to do, and the zero padding makes text order match number order. Sizes
            // above 100,000 would find no more rows than these.
            exec(conn,
                 QStringLiteral(
                     "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                     "INSERT INTO CLIENTI (CODICE, SIGLA, NOMINATIVO, INDIRIZZO, TELEFONO1) VALUES "
                     "(:I, 'C' || :I, "
                     "'CLIENTE ' || LPAD(MOD(:I * 7919, 100000), 6, '0'), 'VIA ROMA ' || :I, '0521 "
                     "' || :I); I = I + 1; END END"));
        }
        db::Attachment conn;
        conn.connect(p);
        TfrmFastReport stampa(conn);
        // Taken with the connection and the print form already made, so the closing figure leaves
        // them out.
        const long before = kb("VmRSS:");

        // the order document: its four queries, then preparing, then writing
        const QStringList queries{
            QStringLiteral("SELECT * FROM VALORIDEFAULT"),
            QStringLiteral("SELECT * FROM STAMPA_FR_ORDINI (2030, 1)"),
            QStringLiteral("SELECT * FROM STAMPA_ORDINI_DETTAGLI (2030, 1, 20)"),
            QStringLiteral("SELECT * FROM VALORIDEFAULT")};
        auto fetchOrder = [&] {
            for (const QString &q : queries)
                fetch(conn, q);
        };
        fetchOrder(); // warm
        const double orderFetch = medianTime(5, fetchOrder);
        // Each timed run replaces the report; the last one is then drawn by both PDF timings, so
        // they work on the same pages.
        std::optional<report::PreparedReport> order;
        const double orderPrepare =
            medianTime(5, [&] { order = stampa.preparaDocumentoOrdine(2030, 1); });
        const double orderPdf =
            medianTime(5, [&] { order->writePdf(folder + QStringLiteral("/ordine.pdf")); });
        const double orderBare =
            medianTime(5, [&] { barePdf(*order, folder + QStringLiteral("/ordine-bare.pdf")); });
        std::printf("order, 1,000 lines, %d pages: 4 queries %.1f ms, queries + prepare %.1f ms, "
                    "PDF %.1f ms (bare loop %.1f ms, ratio %.2f)\n",
                    order->pageCount(), orderFetch, orderPrepare, orderPdf, orderBare,
                    orderPdf / orderBare);

        // the customers list as the user gets it: from the print command to the preview's first
        // page on screen, the memory while the preview is open and once it is closed; then the
        // whole PDF
        for (int rows : sizes) {
            const QString list =
                QStringLiteral("SELECT * FROM CLIENTI ORDER BY NOMINATIVO ROWS %1").arg(rows);
            fetch(conn, list);
            const double listFetch = medianTime(5, [&] { fetch(conn, list); });
            const QStringList columns{QStringLiteral("Sigla|SIGLA|L|70"),
                                      QStringLiteral("Nominativo|NOMINATIVO|L|160"),
                                      QStringLiteral("Indirizzo|INDIRIZZO|L|200"),
                                      QStringLiteral("Tel.|TELEFONO1|L|100")};
            QVector<double> preparing;
            // Returns the open window and the time up to its painted page, and adds the preparing
            // share to the list above. The caller must close the window.
            auto preview = [&](const QString &sql) {
                QElapsedTimer t;
                t.start();
                auto prepared = stampa.preparaElenco({sql, {}}, false, QStringLiteral("T"),
                                                     QStringLiteral("Anagrafica Clienti"), columns);
                preparing.append(ms(t));
                report::ReportPreview *window = stampa.apriAnteprima(*prepared);
                // Drops this copy of the report before the memory is read, so only what the window
                // itself keeps is counted.
                prepared.reset();
                window->resize(1024, 768);
                QApplication::processEvents();
                window->grab(); // the page painted as the screen shows it
                return std::make_pair(window, ms(t));
            };
            auto close = [](report::ReportPreview *window) {
                window->close();
                // Plain processEvents doesn't carry out deletions deferred at this level, with no
                // event loop running; without this line a window deleted on close would still
                // weigh on the "closed" figure.
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QApplication::processEvents();
            };
            close(preview(QStringLiteral("SELECT * FROM CLIENTI ROWS 10")).first); // fonts, windows
            // Read after the trial preview, so one-time costs such as loading fonts don't count as
            // growth.
            const long base = kb("VmRSS:");
            // Removes the trial preview's time, which would otherwise enter the median as a sixth
            // value.
            preparing.clear();
            QVector<double> firstPages;
            QVector<double> lastPages;
            // Each keeps the worst of the rounds. Starting from 0, a round that ends below the
            // base never shows as negative.
            long open = 0, openAll = 0, closed = 0;
            for (int round = 0; round < 5; ++round) {
                const auto [window, elapsed] = preview(list);
                firstPages.append(elapsed);
                // Read before the jump to the last page, which lays out the rest.
                open = std::max(open, kb("VmRSS:") - base);
                QElapsedTimer t;
                t.start();
                window->goToPage(window->report().pageCount() - 1); // every page laid out
                window->grab();
                lastPages.append(ms(t));
                openAll = std::max(openAll, kb("VmRSS:") - base);
                close(window);
                closed = std::max(closed, kb("VmRSS:") - base);
            }
            // Sorted for the printout, which takes index 2 as the median and the last as the
            // worst; both the index and the "worst of 5" text depend on the five rounds above.
            std::sort(firstPages.begin(), firstPages.end());
            std::optional<report::PreparedReport> customers =
                stampa.preparaElenco({list, {}}, false, QStringLiteral("T"),
                                     QStringLiteral("Anagrafica Clienti"), columns);
            const double listPdf = medianTime(
                3, [&] { customers->writePdf(folder + QStringLiteral("/clienti.pdf")); });
            const double listBare = medianTime(
                3, [&] { barePdf(*customers, folder + QStringLiteral("/clienti-bare.pdf")); });
            const int pages = customers->pageCount();
            std::printf("list, %d customers, %d pages: query %.1f ms, print command to first "
                        "preview page painted %.1f ms (worst of 5 %.1f ms), of which query and "
                        "preparing %.1f ms\n",
                        rows, pages, listFetch, firstPages[2], firstPages.last(),
                        Misure::median(preparing));
            std::printf(
                "  to the last page %.1f ms; preview open: +%ld kB above the base, +%ld kB "
                "with every page laid out, closed: +%ld kB (worst of 5); pages kept in %lld "
                "kB\n",
                Misure::median(lastPages), open, openAll, closed,
                customers->pages.bytesReserved() / 1024);
            std::printf("  PDF %.1f ms = %.3f ms/page (bare loop %.3f ms/page, ratio %.2f)\n",
                        listPdf, listPdf / pages, listBare / pages, listPdf / listBare);
            // Shows each size as soon as it is done, even when the output goes to a file or a
            // pipe.
            std::fflush(stdout);
        }
        // The first figure is growth since the start of the timings; the peak is absolute and
        // covers the whole process, including the loading of the archive.
        std::printf("resident memory: +%ld kB now, peak %ld kB\n", kb("VmRSS:") - before,
                    kb("VmHWM:"));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
