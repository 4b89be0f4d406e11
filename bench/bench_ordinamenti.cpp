// Every ordering of the customers window on archives of 10^2 to 10^6 customers with every column
// filled: for each one, the search by typing at 20, 50 and 99 % of the list (the value standing
// there typed whole), one keystroke with its painting and the rows the window holds afterwards,
// against one indexed 50-row seek on the same column through the bare client API.
// Usage: bench_ordinamenti [--server HOST] [--sizes 100,10000,1000000] [--folder DIR]
// With --server the program reaches the archives through that Firebird server (the folder must
// be one the server can open); otherwise through the embedded engine.
#include "ArchivioBench.h"
#include "AreaDiLavoro.h"
#include "Attachment.h"
#include "ColonneRicerca.h"
#include "Dataset.h"
#include "DbError.h"
#include "DbGrid.h"
#include "FinestraClienti.h"
#include "IncrementalSearchBox.h"
#include "LetturaNuda.h"
#include "Misure.h"
#include "NumberText.h"
#include "OpzioniBench.h"
#include "ProgrammaBench.h"
#include "ScriptedMessageService.h"
#include "Statement.h"
#include "TfrmArchivio.h"
#include "TfrmMaster.h"
#include "Transaction.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace
{

using Misure::median;
using Misure::ms;

const char *const Ordinamenti[] = {"CODICE",    "ATTIVO",      "SIGLA",     "NOMINATIVO",
                                   "INDIRIZZO", "DOCUMENTO",   "C_COMUNE",  "CAP",
                                   "TELEFONO1", "TELEFONO2",   "TELEFONO3", "FAX",
                                   "EMAIL",     "CODFISCPIVA", "NOTEBREVI", "SALDO"};

// A program folder whose archive holds `rows` customers, every column in an order of its own,
// texts not kept in capitals in both cases, a third of the notes missing.
QString folderWith(const QString &root, int rows)
{
    const QString folder = QStringLiteral("%1/ordinamenti_%2").arg(root).arg(rows);
    db::Attachment conn;
    if (!ArchivioBench::crea(folder, conn))
        return folder;
    auto run = [&](const QString &sql) { ArchivioBench::esegui(conn, sql); };
    run(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 100) DO BEGIN "
                       "INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA) VALUES (:I, "
                       "'COMUNE ' || :I, 'PR'); I = I + 1; END END"));
    ArchivioBench::indiciOrdinamento(conn, QStringLiteral("CLIENTI"), false);
    run(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO CLIENTI (CODICE, ATTIVO, SIGLA, NOMINATIVO, INDIRIZZO, DOCUMENTO, "
            "C_COMUNE, CAP, TELEFONO1, TELEFONO2, TELEFONO3, FAX, EMAIL, CODFISCPIVA, NOTEBREVI, "
            "SALDO) VALUES (:I + 1, IIF(MOD(:I, 10) = 0, 'N', 'S'), 'C' || LPAD(MOD(:I * 13, %1), "
            "8, '0'), 'CLIENTE ' || LPAD(MOD(:I * 7919, %1), 8, '0'), 'VIA ROMA ' || MOD(:I, "
            "500), IIF(MOD(:I, 2) = 0, 'ci ', 'CI ') || LPAD(MOD(:I * 104729, %1), 8, '0'), "
            "MOD(:I, 100) + 1, LPAD(10000 + MOD(:I * 31, 89999), 5, '0'), '0521 ' || :I, '333 "
            "' || LPAD(MOD(:I * 17, %1), 8, '0'), '02 ' || LPAD(MOD(:I * 19, %1), 8, '0'), "
            "'0521 9' || :I, 'CLIENTE' || MOD(:I * 23, %1) || '@POSTA.IT', LPAD(MOD(:I * 29, "
            "%1), 11, '0'), IIF(MOD(:I, 3) = 0, NULL, 'NOTA ' || MOD(:I, 1000)), MOD(:I * 37, "
            "100000) / 100.0); I = I + 1; END END")
            .arg(rows));
    run(QStringLiteral("SET GENERATOR GEN_CLIENTI TO %1").arg(rows));
    ArchivioBench::indiciOrdinamento(conn, QStringLiteral("CLIENTI"), true);
    ArchivioBench::chiudi(folder, conn);
    return folder;
}

// The column a list ordered by `colonna` is sorted by: its copy in capitals, or itself.
QString sortColumn(const QString &colonna)
{
    const QString item = ColonneRicerca::ordinamento(QStringLiteral("CLIENTI"), colonna);
    return item.section(QLatin1Char('='), 1).section(QLatin1Char(';'), 0, 0);
}

// The value standing at `fraction` of the list ordered by `colonna` (nulls included, as the
// list shows them), as the user would type it, and as the bare seek binds it.
struct Target {
    QString typed;
    QByteArray bound;
};

Target targetAt(db::Attachment &conn, const QString &colonna, double fraction)
{
    const QString sorted = sortColumn(colonna);
    db::Transaction t(conn, db::Transaction::Access::ReadOnly);
    db::Statement count(conn, t, QStringLiteral("SELECT COUNT(%1) FROM CLIENTI").arg(sorted));
    count.execute();
    const qint64 values = count.fetch() ? count.value(0).toInt() : 0;
    count.close();
    db::Statement s(conn, t,
                    QStringLiteral("SELECT FIRST 1 SKIP %1 %2 AS V, %3 AS S FROM CLIENTI WHERE "
                                   "%3 IS NOT NULL ORDER BY %3, CLIENTI.CODICE")
                        .arg(qMax<qint64>(0, qMin(values - 1, qint64(values * fraction))))
                        .arg(colonna, sorted));
    s.execute();
    Target target;
    if (s.fetch()) {
        const db::Value v = s.value(0);
        const db::Value key = s.value(1);
        switch (v.kind()) {
        case db::Value::Kind::Money:
            target.typed = dataset::numberEditText(v);
            target.bound = QByteArray::number(v.toMoney().toDouble(), 'f', 4);
            break;
        case db::Value::Kind::Integer:
            target.typed = QString::number(v.toInt());
            target.bound = QByteArray::number(v.toInt());
            break;
        default:
            target.typed = v.toString().trimmed();
            target.bound = key.toString().toUtf8();
        }
    }
    s.close();
    t.commit();
    return target;
}

struct Figures {
    double bare = 0, locate20 = 0, locate50 = 0, locate99 = 0, keystroke = 0;
    int held = 0;
};

Figures measure(TfrmMaster &main, Window &w, const QString &colonna)
{
    while (w.data->orderingColumn() != colonna || w.data->orderingDescending())
        w.data->toggleOrdering(colonna);
    const Target at[] = {targetAt(main.Conn(), colonna, 0.2), targetAt(main.Conn(), colonna, 0.5),
                         targetAt(main.Conn(), colonna, 0.99)};
    const QString sorted = sortColumn(colonna);
    const QByteArray bare =
        QStringLiteral("SELECT FIRST 50 * FROM CLIENTI WHERE %1 >= ? ORDER BY %1%2")
            .arg(sorted, sorted == QLatin1String("CODICE") ? QString() : QStringLiteral(", CODICE"))
            .toLatin1();
    QVector<double> b, l[3], key;
    Figures f;
    for (int round = 0; round < 5; ++round) {
        b.append(letturaNuda(main.Conn().handle(), bare.constData(), {at[1].bound}, 50));
        for (int k = 0; k < 3; ++k) {
            w.data->first();
            QElapsedTimer t;
            t.start();
            w.data->locateIncremental(at[k].typed);
            l[k].append(ms(t));
            f.held = qMax(f.held, w.data->fetchedRows());
        }
        w.search->clear();
        w.data->first();
        paint(w);
        QElapsedTimer t;
        t.start();
        w.search->insert(at[1].typed); // one change of the text: one jump, then paint
        paint(w);
        key.append(ms(t));
        f.held = qMax(f.held, w.data->fetchedRows());
    }
    f.bare = median(b);
    f.locate20 = median(l[0]);
    f.locate50 = median(l[1]);
    f.locate99 = median(l[2]);
    f.keystroke = median(key);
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
    const QList<int> sizes = opzioni.numeri(QStringLiteral("--sizes"), {100, 10000, 1000000});
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    services::ScriptedMessageService messages;
    try {
        std::printf("customers window, every ordering, %s (medians of 5 rounds, ms)\n",
                    qPrintable(opzioni.descrizione()));
        std::printf("%9s %-12s %8s %8s %8s %8s %8s %10s %8s %6s\n", "rows", "ordering", "bare",
                    "loc20%", "loc50%", "loc99%", "ratio", "keystroke", "open", "held");
        for (int rows : sizes) {
            const QString folder = folderWith(root, rows);
            ProgrammaBench::usaCartella(folder, server);
            TfrmMaster main;
            if (!ProgrammaBench::mostra(main, folder))
                return 1;
            QElapsedTimer t;
            t.start();
            Window w = openCustomers(main);
            const double open = ms(t);
            for (const char *c : Ordinamenti) {
                const Figures f = measure(main, w, QString::fromLatin1(c));
                std::printf("%9d %-12s %8.2f %8.2f %8.2f %8.2f %8.2f %10.2f %8.2f %6d\n", rows, c,
                            f.bare, f.locate20, f.locate50, f.locate99,
                            std::max({f.locate20, f.locate50, f.locate99}) / f.bare, f.keystroke,
                            open, f.held);
                std::fflush(stdout);
            }
            main.workspace()->closeAllSubWindows();
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
