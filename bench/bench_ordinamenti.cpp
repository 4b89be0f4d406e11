// Every ordering of the customers or the articles window, ascending and descending, on archives of
// 10^2 to 10^6 rows with every column filled: for each one, the search by typing at 20, 50 and
// 99 % of the list (the value standing there typed whole, as the user types it), one keystroke
// with its painting and the rows the window holds afterwards, against one indexed 50-row seek on
// the same column at the same place through the bare client API ("bare" shows the one at 50 %).
// Usage: bench_ordinamenti [--finestra clienti|articoli] [--colonne A,B] [--server HOST]
//                          [--sizes 100,10000,1000000] [--folder DIR]
// With --server the program reaches the archives through that Firebird server (the folder must
// be one the server can open); otherwise through the embedded engine.
#include "ArchivioBench.h"
#include "AreaDiLavoro.h"
#include "DateText.h"
#include "Attachment.h"
#include "ColonneRicerca.h"
#include "Dataset.h"
#include "DbError.h"
#include "DbGrid.h"
#include "FinestraBench.h"
#include "IncrementalSearchBox.h"
#include "LetturaNuda.h"
#include "Misure.h"
#include "NumberText.h"
#include "OpzioniBench.h"
#include "ProgrammaBench.h"
#include "ScriptedMessageService.h"
#include "Statement.h"
#include "TfrmArchivio.h"
#include "TfrmArticoli.h"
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

// A window the benchmark opens: its table, its menu item, the orderings it offers and how its
// archive is filled.
struct Finestra {
    QString nome;
    QString tabella;
    QString menu;
    QStringList colonne;
    void (*riempi)(db::Attachment &conn, int rows);
};

void comuni(db::Attachment &conn)
{
    ArchivioBench::esegui(
        conn, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 100) DO "
                             "BEGIN INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA) VALUES "
                             "(:I, 'COMUNE ' || :I, 'PR'); I = I + 1; END END"));
}

// Customers, every column in an order of its own, texts not kept in capitals in both cases, a
// third of the notes missing.
void riempiClienti(db::Attachment &conn, int rows)
{
    comuni(conn);
    ArchivioBench::esegui(
        conn,
        QStringLiteral(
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
    ArchivioBench::esegui(conn, QStringLiteral("SET GENERATOR GEN_CLIENTI TO %1").arg(rows));
}

// Articles, every column filled in an order of its own: the texts the window keeps in capitals in
// capitals, the others in both cases, amounts, decimals, dates and a time of modification, a
// tenth of the notes, dates and bar codes missing.
void riempiArticoli(db::Attachment &conn, int rows)
{
    comuni(conn);
    ArchivioBench::esegui(
        conn, QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 100) DO BEGIN "
                  "INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (:I, 'CATEGORIA ' || :I); "
                  "INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE) VALUES (:I, 'U' || :I); "
                  "INSERT INTO FORNITORI (CODICE, ATTIVO, SIGLA, RAGIONESOCIALE) VALUES (:I, 'S', "
                  "'F' || :I, 'FORNITORE ' || LPAD(:I, 3, '0')); I = I + 1; END END"));
    ArchivioBench::esegui(
        conn,
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE K INTEGER; BEGIN WHILE (I < %1) DO "
            "BEGIN K = MOD(:I * 7919, %1); "
            "INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, CODICEBARRE, C_CATEGORIA, "
            "POSIZIONE, RIPIANO, PREZZOACQUISTO, RICARICO, PREZZOVENDITA, PERC_IVA, "
            "PREZZOPUBBLICO, PREZZOSCONTATO, DATAULTIMOACQUISTO, DATAULTIMAVENDITA, SCORTAMINIMA, "
            "QUANTITA, NOTEBREVI, QUANTITAACQ, QUANTITAVEN, VALOREACQ, VALOREVEN, "
            "VALOREMAGAZZINO, C_MAGAZZINO, C_SCAFFALE, C_FORNITORE, DES_FORNITORE, PERCORSOFOTO, "
            "SCONTO1, SCONTO2, SCONTO3, SPESETRASPORTO, SCONTOVENDITA, PREZZOACQUISTONETTO, "
            "AGGIORNAMENTOPREZZI, PREZZOCATALOGO, DATAULTIMAMODIFICA, C_UNITAMISURA, "
            "PEZZICONFEZIONE, PREZZONASCOSTO) VALUES (:I + 1, IIF(MOD(:I, 10) = 0, 'N', 'S'), "
            "'A' || LPAD(MOD(:I * 13, %1), 8, '0'), 'VITE ' || LPAD(:K, 8, '0'), IIF(MOD(:I, 10) = "
            "5, NULL, '80' || LPAD(MOD(:I * 17, %1), 11, '0')), MOD(:I, 100) + 1, IIF(MOD(:I, 2) "
            "= 0, 'scaffale ', 'SCAFFALE ') || LPAD(MOD(:I * 3, %1), 8, '0'), 'R' || MOD(:I * 5, "
            "991), "
            "MOD(:I * 37, 100000) / 100.0, MOD(:I * 41, 5000) / 100.0, MOD(:I * 43, 200000) / "
            "100.0, MOD(:I, 4) * 5 + 4, MOD(:I * 47, 300000) / 100.0, MOD(:I * 53, 150000) / "
            "100.0, IIF(MOD(:I, 10) = 3, NULL, DATEADD(MOD(:I * 59, 7000) DAY TO DATE "
            "'2000-01-01')), DATEADD(MOD(:I * 61, 7000) DAY TO DATE '2000-01-01'), MOD(:I * 67, "
            "1000) / 10.0, MOD(:I * 71, 100000) / 10.0 - 100, IIF(MOD(:I, 10) = 7, NULL, 'Nota "
            "' || MOD(:I * 73, %1)), MOD(:I * 79, 100000) / 10.0, MOD(:I * 83, 100000) / 10.0, "
            "MOD(:I * 89, 10000000) / 100.0, MOD(:I * 97, 10000000) / 100.0, MOD(:I * 101, "
            "10000000) / 100.0, MOD(:I * 103, 1000), MOD(:I * 107, 1000), MOD(:I, 100) + 1, "
            "'FORNITORE ' || LPAD(MOD(:I, 100) + 1, 3, '0'), '/foto/' || LPAD(MOD(:I * 109, %1), "
            "8, '0') || '.jpg', MOD(:I * 113, 5000) / 100.0, MOD(:I * 127, 5000) / 100.0, "
            "MOD(:I * 131, 5000) / 100.0, MOD(:I * 137, 100000) / 100.0, MOD(:I * 139, 5000) / "
            "100.0, MOD(:I * 149, 100000) / 100.0, IIF(MOD(:I, 2) = 0, 'S', 'N'), MOD(:I * 151, "
            "300000) / 100.0, DATEADD(MOD(:I * 157, 100000000) SECOND TO TIMESTAMP '2020-01-01 "
            "00:00:00'), MOD(:I, 100) + 1, MOD(:I * 163, 100), MOD(:I * 167, 300000) / 100.0); "
            "I = I + 1; END END")
            .arg(rows));
    ArchivioBench::esegui(conn, QStringLiteral("SET GENERATOR GEN_ARTICOLI TO %1").arg(rows));
}

QStringList colonneDi(const QStringList &ordinamenti)
{
    QStringList colonne;
    for (const QString &item : ordinamenti)
        colonne.append(item.section(QLatin1Char('='), 0, 0));
    return colonne;
}

Finestra finestra(const QString &nome)
{
    if (nome == QLatin1String("articoli"))
        return {nome, QStringLiteral("ARTICOLI"), QStringLiteral("mnuArticoli"),
                colonneDi(TfrmArticoli::ordinamentiArticoli()), riempiArticoli};
    return {QStringLiteral("clienti"),
            QStringLiteral("CLIENTI"),
            QStringLiteral("mnuClienti"),
            {"CODICE", "ATTIVO", "SIGLA", "NOMINATIVO", "INDIRIZZO", "DOCUMENTO", "C_COMUNE", "CAP",
             "TELEFONO1", "TELEFONO2", "TELEFONO3", "FAX", "EMAIL", "CODFISCPIVA", "NOTEBREVI",
             "SALDO"},
            riempiClienti};
}

// A program folder whose archive holds `rows` rows of the window's table.
QString folderWith(const QString &root, const Finestra &f, int rows)
{
    const QString folder = QStringLiteral("%1/ordinamenti_%2_%3").arg(root, f.nome).arg(rows);
    db::Attachment conn;
    if (!ArchivioBench::crea(folder, conn))
        return folder;
    ArchivioBench::indiciOrdinamento(conn, f.tabella, false);
    f.riempi(conn, rows);
    ArchivioBench::indiciOrdinamento(conn, f.tabella, true);
    ArchivioBench::chiudi(folder, conn);
    return folder;
}

// The column a list ordered by `colonna` is sorted by: its copy in capitals, or itself.
QString sortColumn(const QString &tabella, const QString &colonna)
{
    const QString item = ColonneRicerca::ordinamento(tabella, colonna);
    return item.section(QLatin1Char('='), 1).section(QLatin1Char(';'), 0, 0);
}

// The values standing at `fractions` of the list ordered by `colonna` (among the rows that
// have one), read in one ordered pass, as the user would type them and as the bare seek binds
// them.
struct Target {
    QString typed;
    QByteArray bound;
};

Target targetOf(const db::Value &v, const db::Value &key, bool descending)
{
    Target target;
    switch (v.kind()) {
    case db::Value::Kind::Money:
        target.typed = dataset::numberEditText(v);
        target.bound = QByteArray::number(v.toMoney().toDouble(), 'f', 4);
        break;
    case db::Value::Kind::Integer:
        target.typed = QString::number(v.toInt());
        target.bound = QByteArray::number(v.toInt());
        break;
    case db::Value::Kind::Double:
        target.typed = dataset::numberEditText(v);
        target.bound = QByteArray::number(v.toDouble(), 'g', 17);
        break;
    case db::Value::Kind::Date:
        target.typed = dataset::dateText(v.toDate());
        target.bound = v.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case db::Value::Kind::Timestamp: // a day typed: the first moment of it, or the last
        target.typed = dataset::dateText(v.toDateTime().date());
        target.bound = (v.toDateTime().date().toString(Qt::ISODate) +
                        (descending ? QStringLiteral(" 23:59:59") : QString()))
                           .toLatin1();
        break;
    default:
        target.typed = v.toString().trimmed();
        target.bound = key.toString().toUtf8();
    }
    return target;
}

QVector<Target> targetsAt(db::Attachment &conn, const QString &tabella, const QString &colonna,
                          bool descending, const QVector<double> &fractions)
{
    const QString sorted = sortColumn(tabella, colonna);
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    db::Transaction t(conn, db::Transaction::Access::ReadOnly);
    db::Statement count(conn, t, QStringLiteral("SELECT COUNT(%1) FROM %2").arg(sorted, tabella));
    count.execute();
    const qint64 values = count.fetch() ? count.value(0).toInt() : 0;
    count.close();
    QVector<qint64> positions;
    for (double f : fractions)
        positions.append(qMax<qint64>(0, qMin(values - 1, qint64(values * f))));
    db::Statement s(conn, t,
                    QStringLiteral("SELECT %1 AS V, %2 AS S FROM %3 WHERE %2 IS NOT NULL ORDER "
                                   "BY %2%4, %3.CODICE%4 ROWS %5")
                        .arg(colonna, sorted, tabella, direction)
                        .arg(*std::max_element(positions.begin(), positions.end()) + 1));
    s.execute();
    QVector<Target> targets(fractions.size());
    for (qint64 row = 0; s.fetch(); ++row)
        for (int k = 0; k < positions.size(); ++k)
            if (positions[k] == row)
                targets[k] = targetOf(s.value(0), s.value(1), descending);
    s.close();
    t.commit();
    return targets;
}

struct Figures {
    double bare = 0, locate20 = 0, locate50 = 0, locate99 = 0, keystroke = 0;
    double ratio = 0; // the slowest locate against the bare seek at the same place
    int held = 0;
    int missed = 0; // searches that did not land on a row showing the typed value
};

// Whether the current row shows `typed` in `colonna`, as the search promises.
bool shows(const dataset::Dataset &data, const QString &colonna, const QString &typed)
{
    const db::Value v = data.value(colonna);
    switch (v.kind()) {
    case db::Value::Kind::Money:
    case db::Value::Kind::Integer:
    case db::Value::Kind::Double:
        return dataset::numberEditText(v) == typed;
    case db::Value::Kind::Date:
        return dataset::dateText(v.toDate()) == typed;
    case db::Value::Kind::Timestamp:
        return dataset::dateText(v.toDateTime().date()) == typed;
    default:
        return v.toString().trimmed().startsWith(typed, Qt::CaseInsensitive);
    }
}

Figures measure(TfrmMaster &main, const Finestra &finestra, Window &w, const QString &colonna,
                bool descending)
{
    while (w.data->orderingColumn() != colonna || w.data->orderingDescending() != descending)
        w.data->toggleOrdering(colonna);
    const QVector<Target> at =
        targetsAt(main.Conn(), finestra.tabella, colonna, descending, {0.2, 0.5, 0.99});
    const QString sorted = sortColumn(finestra.tabella, colonna);
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    const QByteArray bare =
        QStringLiteral("SELECT FIRST 50 * FROM %1 WHERE %2 %3 ? ORDER BY %2%4%5")
            .arg(finestra.tabella, sorted, descending ? QStringLiteral("<=") : QStringLiteral(">="),
                 direction,
                 sorted == QLatin1String("CODICE") ? QString()
                                                   : QStringLiteral(", CODICE") + direction)
            .toLatin1();
    QVector<double> b[3], l[3], key;
    Figures f;
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 3; ++k) {
            // the bare seek at the same place first: both read the same pages of the index
            b[k].append(letturaNuda(main.Conn().handle(), bare.constData(), {at[k].bound}, 50));
            w.data->first();
            QElapsedTimer t;
            t.start();
            const bool found = w.data->locateIncremental(at[k].typed);
            l[k].append(ms(t));
            if (!qEnvironmentVariableIsEmpty("BENCH_TRACE"))
                std::fprintf(stderr, "%s typed '%s' found %d shows '%s'\n", qPrintable(colonna),
                             qPrintable(at[k].typed), found,
                             qPrintable(w.data->value(colonna).toString()));
            f.missed += found && shows(*w.data, colonna, at[k].typed) ? 0 : 1;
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
        f.missed += shows(*w.data, colonna, at[1].typed) ? 0 : 1;
        f.held = qMax(f.held, w.data->fetchedRows());
    }
    f.bare = median(b[1]);
    for (int k = 0; k < 3; ++k)
        f.ratio = std::max(f.ratio, median(l[k]) / median(b[k]));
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
    const int scelta = opzioni.rest.indexOf(QStringLiteral("--finestra"));
    Finestra f = finestra(scelta >= 0 && scelta + 1 < opzioni.rest.size()
                              ? opzioni.rest[scelta + 1]
                              : QStringLiteral("clienti"));
    const int solo = opzioni.rest.indexOf(QStringLiteral("--colonne"));
    if (solo >= 0 && solo + 1 < opzioni.rest.size())
        f.colonne = opzioni.rest[solo + 1].split(QLatin1Char(','));
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    services::ScriptedMessageService messages;
    try {
        std::printf("%s window, every ordering both ways, %s (medians of 3 rounds, ms)\n",
                    qPrintable(f.nome), qPrintable(opzioni.descrizione()));
        std::printf("%9s %-24s %8s %8s %8s %8s %8s %10s %8s %6s %6s\n", "rows", "ordering",
                    "bare", "loc20%", "loc50%", "loc99%", "ratio", "keystroke", "open", "held",
                    "missed");
        for (int rows : sizes) {
            const QString folder = folderWith(root, f, rows);
            ProgrammaBench::usaCartella(folder, server);
            TfrmMaster main;
            if (!ProgrammaBench::mostra(main, folder))
                return 1;
            QElapsedTimer t;
            t.start();
            Window w = openWindow(main, f.menu);
            const double open = ms(t);
            for (const QString &c : f.colonne)
                for (bool descending : {false, true}) {
                    const Figures m = measure(main, f, w, c, descending);
                    std::printf(
                        "%9d %-24s %8.2f %8.2f %8.2f %8.2f %8.2f %10.2f %8.2f %6d %6d\n", rows,
                        qPrintable(c + (descending ? QStringLiteral(" desc") : QString())), m.bare,
                        m.locate20, m.locate50, m.locate99,
                        m.ratio, m.keystroke, open,
                        m.held, m.missed);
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
