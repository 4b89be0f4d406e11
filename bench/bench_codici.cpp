// A code read at the counter, on 10^5 articles each with its bar code: finding the article by its
// bar code ("find"), or by its sigla when no bar code matches ("by sigla"), against one bare
// client-API read of an article by its indexed bar code (prepared once, as the program keeps its
// statements); and the whole scan in the orders window,
// from Enter in "Codice a barre" until the new line is painted (the previous line is posted on
// the way, as at the counter).
// Usage: bench_codici [--server HOST] [--folder DIR] [--articles 100000]
#include "ArchivioBench.h"
#include "AreaDiLavoro.h"
#include "CampoCodiceBarre.h"
#include "CartellaProgramma.h"
#include "CercaArticolo.h"
#include "Dataset.h"
#include "DbError.h"
#include "DbGrid.h"
#include "LetturaNuda.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "ProgrammaBench.h"
#include "ScriptedMessageService.h"
#include "TfrmMaster.h"
#include "TfrmOrdini.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace
{

using Misure::median;
using Misure::ms;

// Each round adds one sample to each of the four series and one line to the same order, so the
// order grows as the rounds go on.
constexpr int Rounds = 51;

// Must give the same text as the LPAD expression in folderWith's insert, or no look-up would
// match: "80" and the article number padded to 11 digits, so article 7 is 8000000000007.
QString barCode(int article)
{
    return QStringLiteral("80%1").arg(article, 11, 10, QLatin1Char('0'));
}

// A program folder whose archive holds `articles` articles with bar codes, and one order.
QString folderWith(const QString &root, int articles, int year)
{
    const QString folder = QStringLiteral("%1/codici_%2").arg(root).arg(articles);
    db::Attachment conn;
    // When crea returns false nothing is inserted and the folder is used as it stands. Its name
    // carries the article count, so runs of different sizes don't share an archive.
    if (!ArchivioBench::crea(folder, conn))
        return folder;
    auto run = [&](const QString &sql) { ArchivioBench::esegui(conn, sql); };
    // The order inserted below refers to this year and to customer 1, so both rows go in before
    // it.
    run(QStringLiteral("INSERT INTO ANNI (ANNO, INCREMENTALEORDINI) VALUES (%1, 2)").arg(year));
    run(QStringLiteral("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (1, 'S', "
                       "'CLIENTE')"));
    run(QStringLiteral("INSERT INTO ORDINI (ANNO, NUMERO, DATA, C_CLIENTE, DES_NOMINATIVO, "
                       "TIPOTRASPORTO) VALUES (%1, 1, CURRENT_DATE, 1, 'CLIENTE', 'M')")
            .arg(year));
    // Paired with the call passing true after the load: the articles have to go in between the
    // two.
    ArchivioBench::indiciOrdinamento(conn, QStringLiteral("ARTICOLI"), false);
    // The loop runs inside the server as one statement, with no round trip per article.
    // Multiplying by 7919 scatters the descriptions, so their order differs from that of the
    // codes: with 100000 articles, code 1 gets 007919 and code 2 gets 015838.
    run(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
            "INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, CODICEBARRE, "
            "PREZZOSCONTATO, PERC_IVA) VALUES (:I, 'S', 'S' || :I, 'ARTICOLO ' || LPAD(MOD(:I * "
            "7919, %1), 6, '0'), '80' || LPAD(:I, 11, '0'), 1 + MOD(:I, 97), 22); I = I + 1; "
            "END END")
            .arg(articles));
    // The codes above were given explicitly, so the generator is moved up to the last one; the
    // next step of one gives a code not yet taken.
    run(QStringLiteral("SET GENERATOR GEN_ARTICOLI TO %1").arg(articles));
    ArchivioBench::indiciOrdinamento(conn, QStringLiteral("ARTICOLI"), true);
    ArchivioBench::chiudi(folder, conn);
    return folder;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const int articles = opzioni.numero(QStringLiteral("--articles"), 100000);
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    const int year = QDate::currentDate().year();
    services::ScriptedMessageService messages;
    try {
        const QString folder = folderWith(root, articles, year);
        ProgrammaBench::usaCartella(folder, opzioni.server);
        TfrmMaster main;
        if (!ProgrammaBench::mostra(main, folder, year))
            return 1;
        main.voceMenu(QStringLiteral("mnuOrdini"))->trigger();
        auto *w = qobject_cast<TfrmOrdini *>(main.workspace()->activeSubWindow()->widget());
        w->PageControl1->setCurrentWidget(w->tsCatalogo);
        QApplication::processEvents();
        QLineEdit *field = w->CodiceCatalogo->campo();
        field->setFocus();

        QVector<double> bare, find, bySigla, scan;
        // kept prepared, as the program keeps its own, and run where its calls run
        LetturaNudaPerChiave byBarCode(main.Conn().handle(),
                                       "SELECT CODICE FROM ARTICOLI WHERE CODICEBARRE = ?");
        const bool embedded = main.Conn().params().isEmbedded();
        for (int round = 0; round < Rounds; ++round) {
            const int article = 1 + int((qint64(round) * 7919 * 13) % articles);
            const QByteArray code = barCode(article).toLatin1();
            bare.append(sulFiloDelProgramma([&] { return byBarCode.leggi(code); }, embedded));
            QElapsedTimer t;
            t.start();
            const std::optional<qint64> found =
                cercaArticoloPerCodice(main.Conn(), QString::fromLatin1(code));
            find.append(ms(t));
            if (found != article)
                std::fprintf(stderr, "article %d not found by its bar code\n", article);
            t.start();
            const std::optional<qint64> bySiglaFound =
                cercaArticoloPerCodice(main.Conn(), QStringLiteral("S%1").arg(article));
            bySigla.append(ms(t));
            if (bySiglaFound != article)
                std::fprintf(stderr, "article %d not found by its sigla\n", article);

            field->setText(QString::fromLatin1(code));
            t.start();
            QTest::keyClick(field, Qt::Key_Return);
            w->GrigliaRighe->viewport()->repaint();
            scan.append(ms(t));
            if (w->OrdiniDett->value(QStringLiteral("C_ARTICOLO")).toInt() != article)
                std::fprintf(stderr, "the scan of %d added no line\n", article);
        }
        w->OrdiniDett->cancel();
        const double b = median(bare);
        std::printf("bar-code reading, %s, %d articles (medians of %d rounds, ms)\n",
                    qPrintable(opzioni.descrizione()), articles, Rounds);
        std::printf("%10s | %8s %6s | %8s %6s | %8s %6s\n", "bare read", "find", "ratio",
                    "by sigla", "ratio", "scan", "ratio");
        std::printf("%10.3f | %8.3f %6.2f | %8.3f %6.2f | %8.2f %6.1f\n", b, median(find),
                    median(find) / b, median(bySigla), median(bySigla) / b, median(scan),
                    median(scan) / b);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
