// The orders window on years of 10^2 to 10^5 orders of ten lines each, against bare client-API
// reads of the same rows in the same order: (1) the list's first screen, against one fetch of the
// year's first 50 orders; (2) moving to another order with the lines page shown, against one
// fetch of its lines; (3) posting a line, with the re-read of the order that shows the new
// totals, against an insert of the line plus a read of the order by key. Each is timed twice:
// "work", everything the window does until the screen's rows are in hand (reads, models, state
// changes, fields), and "shown", when Qt has also painted what changed. "window" is opening the
// whole window until its list is painted, widgets built. Memory after. Then, with --esempio F,
// orders reached far from those held on the sample archive of factor F, with the lines page or the
// details page shown, against the rows the window then shows: the order (its customer's name and
// address are copied into it), and with the lines page its lines and the current line's article
// and unit. The yardsticks keep their
// statements prepared and run on the thread of the program's calls.
// Usage: bench_ordini [--server HOST] [--folder DIR] [--sizes 100,10000,100000] [--esempio 100]
#include "ArchivioBench.h"
#include "AreaDiLavoro.h"
#include "Attachment.h"
#include "CartellaProgramma.h"
#include "Dataset.h"
#include "DbError.h"
#include "DbGrid.h"
#include "LetturaNuda.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "ProgrammaBench.h"
#include "ScriptedMessageService.h"
#include "Statement.h"
#include "TfrmMaster.h"
#include "TfrmOrdini.h"
#include "Transaction.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QThread>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ibase.h>
#include <vector>

namespace
{

using Misure::median;
using Misure::ms;
using Misure::residentKb;

constexpr int LinesPerOrder = 10;
constexpr int Rounds = 25;
// far moves take well under a millisecond: more of them, for a median that holds still
constexpr int FarRounds = 101;

// An order's lines of `year` as the window reads them, the order's number the parameter.
QByteArray linesSql(int year)
{
    return "SELECT ORDINI_DETTAGLI.*, (SELECT DES_FORNITORE FROM ARTICOLI WHERE ARTICOLI.CODICE = "
           "ORDINI_DETTAGLI.C_ARTICOLO) FORNITORE FROM ORDINI_DETTAGLI WHERE ANNO = " +
           QByteArray::number(year) + " AND NUMERO = ? ORDER BY C_ARTICOLO, ANNO, NUMERO, CODICE";
}

// A program folder whose archive holds `orders` orders of the current year, ten lines each.
QString folderWith(const QString &root, int orders, int year)
{
    const QString folder = QStringLiteral("%1/ordini_%2").arg(root).arg(orders);
    db::Attachment conn;
    if (!ArchivioBench::crea(folder, conn))
        return folder;
    auto run = [&](const QString &sql) { ArchivioBench::esegui(conn, sql); };
    run(QStringLiteral("INSERT INTO ANNI (ANNO, INCREMENTALEORDINI) VALUES (%1, %2)")
            .arg(year)
            .arg(orders + 1));
    run(QStringLiteral("INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE) VALUES (1, 'PZ')"));
    run(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 200) DO BEGIN "
        "INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, INDIRIZZO) VALUES (:I + 1, 'S', "
        "'CLIENTE ' || LPAD(:I, 4, '0'), 'VIA ROMA ' || :I); I = I + 1; END END"));
    run(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) DO BEGIN "
        "INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, PREZZOSCONTATO, PERC_IVA, "
        "C_UNITAMISURA, DES_FORNITORE) VALUES (:I + 1, 'S', 'A' || :I, 'ARTICOLO ' || "
        "LPAD(MOD(:I * 7919, 1000), 4, '0'), 1 + MOD(:I, 97), 22, 1, 'FORNITORE'); I = I + 1; "
        "END END"));
    // loaded with the totals trigger and the list indexes off, then made whole at once
    run(QStringLiteral("ALTER TRIGGER ORDINI_DETTAGLI_TOTALI INACTIVE"));
    ArchivioBench::indiciOrdinamento(conn, QStringLiteral("ORDINI"), false);
    run(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE J INTEGER; BEGIN "
            "WHILE (I <= %1) DO BEGIN "
            "INSERT INTO ORDINI (ANNO, NUMERO, DATA, SIGLA, C_CLIENTE, DES_NOMINATIVO, "
            "TIPOTRASPORTO) VALUES (%2, :I, DATEADD(MOD(:I, 365) DAY TO DATE '%2-01-01'), 'O' || "
            ":I, 1 + MOD(:I, 200), 'CLIENTE ' || LPAD(MOD(:I, 200), 4, '0'), 'M'); "
            "J = 1; WHILE (J <= %3) DO BEGIN "
            "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, SIGLA, C_ARTICOLO, DES_ARTICOLO, "
            "C_UNITAMISURA, QUANTITA, PREZZOVENDITA, ALIQUOTAIVA, IMPONIBILE, IMPOSTA, TOTALE) "
            "VALUES (%2, :I, :J, 'A', 1 + MOD(:I * 13 + :J * 7, 1000), 'ARTICOLO', 1, :J, 2.5, "
            "22, 2.5 * :J, 0.55 * :J, 3.05 * :J); J = J + 1; END "
            "I = I + 1; END END")
            .arg(orders)
            .arg(year)
            .arg(LinesPerOrder));
    run(QStringLiteral("UPDATE ORDINI O SET IMPONIBILE = (SELECT SUM(IMPONIBILE) FROM "
                       "ORDINI_DETTAGLI D WHERE D.ANNO = O.ANNO AND D.NUMERO = O.NUMERO), "
                       "IMPOSTA = (SELECT SUM(IMPOSTA) FROM ORDINI_DETTAGLI D WHERE D.ANNO = "
                       "O.ANNO AND D.NUMERO = O.NUMERO), TOTALE = (SELECT SUM(TOTALE) FROM "
                       "ORDINI_DETTAGLI D WHERE D.ANNO = O.ANNO AND D.NUMERO = O.NUMERO)"));
    run(QStringLiteral("SET GENERATOR GEN_ORDINI_DETTAGLI TO %1").arg(LinesPerOrder + 1));
    run(QStringLiteral("ALTER TRIGGER ORDINI_DETTAGLI_TOTALI ACTIVE"));
    ArchivioBench::indiciOrdinamento(conn, QStringLiteral("ORDINI"), true);
    ArchivioBench::chiudi(folder, conn);
    return folder;
}

// An insert of a line and a read of its order by key, each committed, through the program's
// own thin client layer.
double bareInsertAndRead(db::Attachment &conn, int year, int order, int code)
{
    QElapsedTimer t;
    t.start();
    {
        db::Transaction w(conn);
        db::Statement insert(conn, w,
                             QStringLiteral("INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, "
                                            "C_ARTICOLO, DES_ARTICOLO, QUANTITA, PREZZOVENDITA, "
                                            "ALIQUOTAIVA, IMPONIBILE, IMPOSTA, TOTALE) VALUES "
                                            "(:A, :N, :C, 5, 'ARTICOLO', 1, 2.5, 22, 2.5, 0.55, "
                                            "3.05)"));
        insert.setParameter(QStringLiteral("A"), year);
        insert.setParameter(QStringLiteral("N"), order);
        insert.setParameter(QStringLiteral("C"), code);
        insert.execute();
        w.commit();
    }
    {
        db::Transaction r(conn, db::Transaction::Access::ReadOnly);
        db::Statement read(conn, r,
                           QStringLiteral("SELECT * FROM ORDINI WHERE ANNO = :A AND NUMERO = :N"));
        read.setParameter(QStringLiteral("A"), year);
        read.setParameter(QStringLiteral("N"), order);
        read.execute();
        read.fetch();
        r.commit();
    }
    return ms(t);
}

// Well past the codes the lines' generator will hand out while the benchmark runs.
int firstFreeLineCode(db::Attachment &conn)
{
    db::Transaction r(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, r,
                    QStringLiteral("SELECT COALESCE(MAX(CODICE), 0) FROM ORDINI_DETTAGLI"));
    s.execute();
    s.fetch();
    return int(s.value(0).toInt()) + 1000000;
}

// The two times of one step of the window: its own work, then with what changed painted.
struct Passo {
    double lavoro = 0, mostrato = 0;
};

template <typename Step> Passo cronometra(Step step)
{
    QElapsedTimer t;
    t.start();
    step();
    Passo p;
    p.lavoro = ms(t);
    QApplication::processEvents();
    p.mostrato = ms(t);
    return p;
}

struct Misura {
    QVector<double> nudo, lavoro, mostrato;

    void aggiungi(double bare, const Passo &p)
    {
        nudo.append(bare);
        lavoro.append(p.lavoro);
        mostrato.append(p.mostrato);
    }
};

struct Figures {
    double open = 0;
    Misura list, move, post;
    long memoryKb = 0;
};

TfrmOrdini *openOrders(TfrmMaster &main)
{
    main.voceMenu(QStringLiteral("mnuOrdini"))->trigger();
    auto *f = qobject_cast<TfrmOrdini *>(main.workspace()->activeSubWindow()->widget());
    f->Griglia->viewport()->repaint();
    return f;
}

// Takes away the lines earlier runs added, so that every run finds ten lines an order.
void removeAddedLines(db::Attachment &conn)
{
    db::Transaction w(conn);
    conn.executeImmediate(
        w, QStringLiteral("DELETE FROM ORDINI_DETTAGLI WHERE CODICE > %1").arg(LinesPerOrder));
    w.commit();
}

Figures measure(TfrmMaster &main, int orders, int year)
{
    removeAddedLines(main.Conn());
    Figures f;
    QVector<double> open;
    int nextCode = firstFreeLineCode(main.Conn());
    // the yardsticks keep their statements prepared, as the window does, and run where its
    // calls run
    const bool embedded = main.Conn().params().isEmbedded();
    LetturaNudaPerChiave firstScreen(main.Conn().handle(), "SELECT FIRST 50 * FROM ORDINI WHERE "
                                                           "ANNO = ? ORDER BY ANNO, NUMERO");
    LetturaNudaPerChiave linesOf(main.Conn().handle(), linesSql(year));
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer t;
        t.start();
        TfrmOrdini *w = openOrders(main);
        open.append(ms(t));

        // the list's first screen, in the window already made
        // (the list opens in a read transaction of its own, started for it)
        const double bare50 =
            sulFiloDelProgramma([&] { return firstScreen.leggiInTransazioneNuova(year); }, embedded);
        w->Principale->close();
        QApplication::processEvents();
        f.list.aggiungi(bare50, cronometra([&] { w->Principale->open(); }));

        w->PageControl1->setCurrentWidget(w->tsRighe);
        QApplication::processEvents();
        // orders spread over the year, reached from the first screen
        const int target = 1 + (round * 7919) % qMin(orders, 40);
        const double bareLines =
            sulFiloDelProgramma([&] { return linesOf.leggi(target); }, embedded);
        f.move.aggiungi(bareLines, cronometra([&] { w->Principale->moveTo(target - 1); }));

        const double bareInsert = bareInsertAndRead(main.Conn(), year, target, nextCode++);
        w->OrdiniDett->insert();
        w->OrdiniDett->setValue(QStringLiteral("C_ARTICOLO"), 5);
        w->OrdiniDett->setValue(QStringLiteral("DES_ARTICOLO"), QStringLiteral("ARTICOLO"));
        w->OrdiniDett->setValue(QStringLiteral("PREZZOVENDITA"), db::Money::fromUnits(25000));
        w->OrdiniDett->setValue(QStringLiteral("ALIQUOTAIVA"), 22.0);
        w->RicalcolaRiga();
        QApplication::processEvents();
        f.post.aggiungi(bareInsert, cronometra([&] {
                            if (!w->OrdiniDett->post())
                                std::fprintf(stderr, "the line was not posted\n");
                        }));

        main.workspace()->closeAllSubWindows();
        QApplication::processEvents();
    }
    f.open = median(open);

    TfrmOrdini *w = openOrders(main);
    w->PageControl1->setCurrentWidget(w->tsRighe);
    for (int i = 0; i < 50; ++i)
        w->Principale->next();
    const long before = residentKb();
    for (int i = 0; i < 500; ++i) {
        i % 100 == 99 ? w->Principale->first() : w->Principale->next();
        w->GrigliaDett->viewport()->repaint();
    }
    f.memoryKb = residentKb() - before;
    main.workspace()->closeAllSubWindows();
    QApplication::processEvents();
    return f;
}

// Orders spread over the whole year, never among those the window holds, reached by their
// number with the lines page or the details page shown. The bare reads are what the window then
// shows: the order, which holds its customer's name and address as they were copied into it;
// with the lines page, also its lines and the current line's article and unit (on the details
// page the lines are not read). The yardstick runs on the
// thread of the program's calls; "bareGUI" is the same reads made from the GUI thread. Moves
// come at once, one after the other, and then each after a pause of 5 ms, as a user's do.
Misura measureFar(TfrmMaster &main, int year, int orders, bool linesPage, int pauseMs,
                  QVector<double> *onGuiThread)
{
    TfrmOrdini *w = openOrders(main);
    w->PageControl1->setCurrentWidget(linesPage ? w->tsRighe : w->tsDettagli);
    QApplication::processEvents();
    isc_db_handle *h = main.Conn().handle();
    const QByteArray y = QByteArray::number(year);
    // the list is on a page not shown: the window reads the order alone, by its key
    LetturaNudaPerChiave order(h, "SELECT * FROM ORDINI WHERE ANNO = " + y + " AND NUMERO = ?");
    LetturaNudaPerChiave lines(h, linesSql(year));
    // the current line's article and unit, which the lines page shows in its boxes
    LetturaNudaPerChiave article(h, "SELECT * FROM ARTICOLI WHERE CODICE = ?");
    LetturaNudaPerChiave unit(h, "SELECT * FROM UNITAMISURA WHERE CODICE = ?");
    int unitaMostrata = -1;
    Misura m;
    for (int round = 0; round < FarRounds; ++round) {
        const int target = 1 + int((qint64(round) * 7919 + orders / 2) % orders);
        int articolo = 0, unita = 0;
        {
            db::Transaction r(main.Conn(), db::Transaction::Access::ReadOnly);
            // by parameters: the program's kept statements stay those it uses
            db::Statement first(
                main.Conn(), r,
                QStringLiteral("SELECT FIRST 1 C_ARTICOLO, C_UNITAMISURA FROM "
                               "ORDINI_DETTAGLI WHERE ANNO = :ANNO AND NUMERO = "
                               ":NUMERO ORDER BY C_ARTICOLO, ANNO, NUMERO, CODICE"));
            first.setParameter(QStringLiteral("ANNO"), db::Value(qint64(year)));
            first.setParameter(QStringLiteral("NUMERO"), db::Value(qint64(target)));
            first.execute();
            if (first.fetch()) {
                articolo = int(first.value(0).toInt());
                unita = int(first.value(1).toInt());
            }
        }
        // a look-up keeps its row while its key stays: the unit is read when it changes
        const bool unitChanged = unita != unitaMostrata;
        unitaMostrata = unita;
        auto bareReads = [&] {
            double taken = order.leggi(target);
            if (linesPage)
                taken += lines.leggi(target) + article.leggi(articolo) +
                         (unitChanged ? unit.leggi(unita) : 0.0);
            return taken;
        };
        // a user moves after a while, not at once: the helper thread has gone to sleep by then,
        // and the processors' caches have cooled for the yardstick as for the window
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
        const double bare = sulFiloDelProgramma(bareReads, main.Conn().params().isEmbedded());
        onGuiThread->append(bareReads());
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
        m.aggiungi(bare, cronometra([&] {
                       if (!w->Principale->locate(QStringLiteral("NUMERO"), target))
                           std::fprintf(stderr, "order %d not found\n", target);
                   }));
    }
    main.workspace()->closeAllSubWindows();
    QApplication::processEvents();
    return m;
}

QByteArray titoli(const char *bare)
{
    return QString::asprintf(" %8s %7s %6s %7s %6s ", bare, "work", "ratio", "shown", "ratio")
        .toLatin1();
}

// The medians of a step: the yardstick, the window's work and its ratio, then the same shown.
QByteArray colonne(const Misura &m)
{
    const double bare = median(m.nudo), lavoro = median(m.lavoro), mostrato = median(m.mostrato);
    return QString::asprintf(" %8.2f %7.2f %6.2f %7.2f %6.2f ", bare, lavoro, lavoro / bare,
                             mostrato, mostrato / bare)
        .toLatin1();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    QList<int> sizes{100, 10000, 100000};
    for (int i = 0; i + 1 < opzioni.rest.size(); ++i)
        if (opzioni.rest[i] == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &n : opzioni.rest[i + 1].split(QLatin1Char(',')))
                sizes.append(n.toInt());
        }
    // --esempio F alone: only the far moves on the sample archive of that factor
    const int factor = opzioni.numero(QStringLiteral("--esempio"), 0);
    if (factor > 0 && !opzioni.rest.contains(QStringLiteral("--sizes")))
        sizes.clear();
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    const int year = QDate::currentDate().year();
    services::ScriptedMessageService messages;
    try {
        std::printf("orders window, %s (medians of %d rounds, ms)\n",
                    qPrintable(opzioni.descrizione()), Rounds);
        std::printf("%8s |%s|%s|%s| %8s %8s\n", "orders", titoli("bare50").constData(),
                    titoli("bareLns").constData(), titoli("ins+read").constData(), "window",
                    "mem kB");
        for (int orders : sizes) {
            const QString folder = folderWith(root, orders, year);
            ProgrammaBench::usaCartella(folder, opzioni.server);
            TfrmMaster main;
            if (!ProgrammaBench::mostra(main, folder, year))
                return 1;
            const Figures f = measure(main, orders, year);
            std::printf("%8d |%s|%s|%s| %8.2f %8ld\n", orders, colonne(f.list).constData(),
                        colonne(f.move).constData(), colonne(f.post).constData(), f.open,
                        f.memoryKb);
            std::fflush(stdout);
        }
        if (factor > 0) {
            const QString folder = ArchivioBench::cartellaEsempio(root, factor);
            ProgrammaBench::usaCartella(folder, opzioni.server);
            TfrmMaster main;
            if (!ProgrammaBench::mostra(main, folder, year))
                return 1;
            int orders = 0;
            {
                db::Transaction r(main.Conn(), db::Transaction::Access::ReadOnly);
                db::Statement s(
                    main.Conn(), r,
                    QStringLiteral("SELECT COUNT(*) FROM ORDINI WHERE ANNO = %1").arg(year));
                s.execute();
                s.fetch();
                orders = int(s.value(0).toInt());
            }
            std::printf("\nfar moves, sample data factor %d (%d orders in %d)\n", factor, orders,
                        year);
            std::printf("%-18s%s %8s\n", "page", titoli("bare").constData(), "bareGUI");
            for (const int pauseMs : {0, 5})
                for (const bool linesPage : {true, false}) {
                    QVector<double> onGuiThread;
                    const Misura far =
                        measureFar(main, year, orders, linesPage, pauseMs, &onGuiThread);
                    const QByteArray page = QByteArray(linesPage ? "lines" : "details") +
                                            (pauseMs ? ", after 5 ms" : "");
                    std::printf("%-18s%s %8.2f\n", page.constData(), colonne(far).constData(),
                                median(onGuiThread));
                }
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
