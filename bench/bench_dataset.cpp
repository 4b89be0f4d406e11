// The customers window on archives of 10^2 to 10^6 customers, against a bare client-API query
// that reads one screen of rows from an index: incremental search, one keystroke with its
// painting, going to the last row, opening the window, and memory after many jumps. Then a
// customer look-up box on the same archives: a name typed key by key (the slowest key, the
// whole name), the list dropped down as it opens and on the name found.
// Usage: bench_dataset [--server HOST] [--sizes 100,10000,1000000] [--folder DIR]
// With --server the program reaches the archives through that Firebird server (the folder must
// be one the server can open); otherwise through the embedded engine.
#include "ArchivioBench.h"
#include "AreaDiLavoro.h"
#include "Attachment.h"
#include "CartellaProgramma.h"
#include "Dataset.h"
#include "DbError.h"
#include "DbGrid.h"
#include "FinestraBench.h"
#include "DbLookupCombo.h"
#include "IncrementalSearchBox.h"
#include "LetturaNuda.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "ProgrammaBench.h"
#include "ScriptedMessageService.h"
#include "TfrmArchivio.h"
#include "TfrmMaster.h"
#include "Transaction.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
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

// The dataset alone, on its own transaction, with the customers window's ordering.
double bareDatasetLocate(db::Attachment &conn, int rows, double fraction)
{
    db::Transaction tran(conn);
    dataset::Dataset d(conn, tran);
    d.setSql(QStringLiteral("SELECT *\nFROM CLIENTI\nFOR UPDATE"));
    d.setKeyLinks({QStringLiteral("CLIENTI.CODICE")});
    d.setOrderingItems({QStringLiteral("NOMINATIVO=NOMINATIVO;NOMINATIVO DESC")});
    d.setOrdering(1);
    d.setUpperCaseColumns({QStringLiteral("NOMINATIVO")});
    d.open();
    QElapsedTimer t;
    t.start();
    d.locateIncremental(ArchivioBench::nominativoA(rows, fraction));
    return ms(t);
}

struct Figures {
    double alone = 0;
    double bare = 0, locate20 = 0, locate50 = 0, locate99 = 0, keystroke = 0, last = 0, open = 0;
    long memoryKb = 0;
    int heldAfterJumps = 0;
};

Figures measure(TfrmMaster &main, int rows)
{
    Figures f;
    QVector<double> b, l20, l50, l99, key, last, open;
    for (int round = 0; round < 9; ++round) {
        // one indexed query reading a screen of rows
        b.append(letturaNuda(main.Conn().handle(),
                             "SELECT FIRST 50 * FROM CLIENTI WHERE NOMINATIVO >= ? ORDER BY "
                             "NOMINATIVO",
                             {ArchivioBench::nominativoA(rows, 0.5).toLatin1()}, 50));

        QElapsedTimer t;
        t.start();
        Window w = openCustomers(main);
        open.append(ms(t));

        for (auto [fraction, into] : {std::pair{0.2, &l20}, {0.5, &l50}, {0.99, &l99}}) {
            w.data->first();
            t.start();
            w.data->locateIncremental(ArchivioBench::nominativoA(rows, fraction));
            into->append(ms(t));
        }

        w.search->clear();
        w.data->first();
        paint(w);
        t.start();
        w.search->insert(ArchivioBench::nominativoA(rows, 0.5)); // one change of the text: one jump, then paint
        paint(w);
        key.append(ms(t));

        w.data->first();
        paint(w);
        t.start();
        w.data->last();
        paint(w);
        last.append(ms(t));
        closeAll(main);
    }
    QVector<double> alone;
    for (int round = 0; round < 9; ++round)
        alone.append(bareDatasetLocate(main.Conn(), rows, 0.5));
    f.alone = median(alone);
    f.bare = median(b);
    f.locate20 = median(l20);
    f.locate50 = median(l50);
    f.locate99 = median(l99);
    f.keystroke = median(key);
    f.last = median(last);
    f.open = median(open);

    Window w = openCustomers(main);
    for (int i = 0; i < 20; ++i) { // settle allocations before counting
        w.data->last();
        w.data->locateIncremental(ArchivioBench::nominativoA(rows, (i % 10) / 10.0));
    }
    const long before = residentKb();
    for (int i = 0; i < 300; ++i) {
        w.data->last();
        paint(w);
        w.data->locateIncremental(ArchivioBench::nominativoA(rows, (i % 97) / 97.0));
        paint(w);
    }
    f.memoryKb = residentKb() - before;
    f.heldAfterJumps = w.data->fetchedRows();
    closeAll(main);
    return f;
}

// A customer look-up box, as an order's "Cliente": the look-up follows an order being written.
struct LookupFigures {
    double bare = 0;        // one indexed read of a screen of names from the match
    double open = 0;        // dropping the list down, painted
    double slowestKey = 0;  // the slowest key of a name typed key by key, box painted
    double typed = 0;       // the whole name, key by key
    double dropOnMatch = 0; // the list dropped down on the match, painted
};

LookupFigures measureLookup(db::Attachment &conn, int rows)
{
    db::Transaction tran(conn);
    dataset::Dataset order(conn, tran);
    order.setSql(QStringLiteral("SELECT CODICE, C_COMUNE FROM CLIENTI FOR UPDATE"));
    order.setKeyLinks({QStringLiteral("CLIENTI.CODICE")});
    dataset::Dataset customers(conn, tran);
    customers.setSql(QStringLiteral("SELECT * FROM CLIENTI"));
    customers.setKeyLinks({QStringLiteral("CLIENTI.CODICE")});
    customers.setOrderingItems({QStringLiteral("NOMINATIVO=NOMINATIVO;NOMINATIVO DESC")});
    customers.setOrdering(1);
    customers.setUpperCaseColumns({QStringLiteral("NOMINATIVO")});
    customers.setReadOnly(true);
    // the look-up's key is the order's C_COMUNE column here: any integer column serves
    customers.setKeySource(&order, QStringLiteral("C_COMUNE"), QStringLiteral("CODICE"));
    order.open();
    customers.open();
    QWidget window;
    auto *box = new controls::DbLookupCombo(&customers, QStringLiteral("NOMINATIVO"), &window);
    box->resize(400, 24);
    window.resize(420, 40);
    window.show();
    order.edit();
    box->setFocus();
    QApplication::processEvents();

    LookupFigures f;
    QVector<double> bare, open, slowest, typed, drop;
    QElapsedTimer t;
    for (int round = 0; round < 9; ++round) {
        const double fraction = QVector<double>{0.2, 0.5, 0.99}[round % 3];
        const QString name = ArchivioBench::nominativoA(rows, fraction);
        bare.append(letturaNuda(conn.handle(),
                                "SELECT FIRST 50 * FROM CLIENTI WHERE NOMINATIVO >= ? ORDER BY "
                                "NOMINATIVO",
                                {name.toLatin1()}, 50));
        t.start();
        box->showPopup();
        box->view()->viewport()->repaint();
        open.append(ms(t));
        box->hidePopup();

        double slowestKey = 0;
        QElapsedTimer all;
        all.start();
        for (const QChar c : name) {
            t.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
            box->repaint();
            slowestKey = qMax(slowestKey, ms(t));
        }
        typed.append(ms(all));
        slowest.append(slowestKey);
        t.start();
        box->showPopup();
        box->view()->viewport()->repaint();
        drop.append(ms(t));
        box->hidePopup();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    }
    order.cancel();
    f.bare = median(bare);
    f.open = median(open);
    f.slowestKey = median(slowest);
    f.typed = median(typed);
    f.dropOnMatch = median(drop);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const QString server = opzioni.server;
    const QList<int> sizes =
        opzioni.numeri(QStringLiteral("--sizes"), {100, 10000, 100000, 1000000});
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    services::ScriptedMessageService messages;
    try {
        std::printf("customers window, %s (medians of 9 rounds, ms)\n",
                    qPrintable(opzioni.descrizione()));
        std::printf("%9s %8s %8s %8s %8s %8s %8s %10s %8s %8s %10s %6s\n", "rows", "bare",
                    "alone50%", "loc20%", "loc50%", "loc99%", "ratio", "keystroke", "last", "open",
                    "mem kB", "held");
        QVector<QPair<int, LookupFigures>> lookups;
        for (int rows : sizes) {
            const QString folder = ArchivioBench::cartellaClienti(root, rows);
            ProgrammaBench::usaCartella(folder, server);
            TfrmMaster main;
            if (!ProgrammaBench::mostra(main, folder))
                return 1;
            const Figures f = measure(main, rows);
            std::printf("%9d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %10.2f %8.2f %8.2f %10ld %6d\n",
                        rows, f.bare, f.alone, f.locate20, f.locate50, f.locate99,
                        std::max({f.locate20, f.locate50, f.locate99}) / f.bare, f.keystroke,
                        f.last, f.open, f.memoryKb, f.heldAfterJumps);
            std::fflush(stdout);
            lookups.append({rows, measureLookup(main.Conn(), rows)});
        }
        std::printf("\ncustomer look-up box, a name typed key by key at 20/50/99%% of the list "
                    "(medians of 9 rounds, ms)\n");
        std::printf("%9s %8s %10s %10s %8s %10s %10s\n", "rows", "bare", "slowestKey", "key/bare",
                    "typed", "dropOpen", "dropOnMatch");
        for (const auto &[rows, l] : lookups)
            std::printf("%9d %8.2f %10.2f %10.2f %8.2f %10.2f %10.2f\n", rows, l.bare, l.slowestKey,
                        l.slowestKey / l.bare, l.typed, l.open, l.dropOnMatch);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
