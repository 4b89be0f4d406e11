// The article statistics: their rules, the window on a real embedded archive, and the chart
// report as it prints.
#include "AreaDiLavoro.h"
#include "DateBox.h"
#include "DbGrid.h"
#include "ProgrammaDiProva.h"
#include "RegoleStatistiche.h"
#include "ReportEngine.h"
#include "TQRGrafici.h"
#include "TfrmStatArticoli.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QCalendarWidget>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPieSeries>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QtTest>

// Checks the article statistics on three levels: the rules in RegoleStatistiche as plain
// functions, the window on an archive filled for the purpose, and the reports it prints. init()
// runs before every test function and every data row, so each starts from the same articles, loads
// and orders, and cleanup() closes the program again. A window test gets its window from
// statistiche(), chooses with periodo(), calls Visualizza or clicks its button, and reads the
// result back as lists of strings through the small helpers. Printing ends in `printed`, two
// reports a time, charts first and ranking second, and what the user is told ends in `messages`.
class TestStatistiche : public QObject, private ProgrammaDiProva
{
    Q_OBJECT

    TfrmStatArticoli *statistiche()
    {
        // Each call opens one more window, which becomes the active one; a test that works on a
        // single window calls this once and keeps the pointer. The cast gives null if the active
        // window is of another type.
        w->voceMenu(QStringLiteral("mnuStatisticheArticoli"))->trigger();
        return qobject_cast<TfrmStatArticoli *>(w->workspace()->activeSubWindow()->widget());
    }

    // Goes before Visualizza(), not after it: a change to any of the three choices empties the
    // charts already drawn.
    static void periodo(TfrmStatArticoli *f, QDate dal, QDate al, const QString &operazione)
    {
        f->Dal->setDate(dal);
        f->Al->setDate(al);
        f->cbTipo->setCurrentText(operazione);
    }

    // The list is empty both when there is no series and when the series has no slices. A test
    // that must tell the two apart looks at the series itself.
    static QStringList etichetteFette(TfrmStatArticoli *f)
    {
        QStringList etichette;
        if (f->serieCategorie)
            for (QPieSlice *s : f->serieCategorie->slices())
                etichette.append(s->label());
        return etichette;
    }

    // One label for each bar set, in the order the sets were added; as with the slices, a missing
    // series gives an empty list.
    static QStringList etichetteBarre(TfrmStatArticoli *f)
    {
        QStringList etichette;
        if (f->serieMovimenti)
            for (QBarSet *b : f->serieMovimenti->barSets())
                etichette.append(b->label());
        return etichette;
    }

    // Joins the display text of each row's cells, so amounts are compared as the user reads them,
    // for example "A01|ARTICOLO 01|3|21,00".
    static QStringList righeClassifica(TfrmStatArticoli *f)
    {
        QStringList righe;
        dataset::DatasetModel *m = f->GrigliaClassifica->datasetModel();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList celle;
            for (int c = 0; c < m->columnCount(); ++c)
                celle.append(m->index(r, c).data().toString());
            righe.append(celle.join(QLatin1Char('|')));
        }
        return righe;
    }

    // Writes the report to `percorso` and has pdftotext send the page text to standard output,
    // which is what "-" asks for. A report that cannot be written gives an empty string, so the
    // callers' searches for words fail.
    static QString testoPdf(const report::PreparedReport &r, const QString &percorso)
    {
        if (!r.writePdf(percorso))
            return {};
        QProcess testo;
        testo.start(QStringLiteral("pdftotext"), {percorso, QStringLiteral("-")});
        testo.waitForFinished(30000);
        return QString::fromUtf8(testo.readAllStandardOutput());
    }

private slots:
    void operationLetters_data()
    {
        QTest::addColumn<QString>("operazione");
        QTest::addColumn<QString>("lettera");
        QTest::newRow("carico") << "Carico"
                                << "C";
        QTest::newRow("scarico") << "Scarico"
                                 << "S";
    }
    void operationLetters()
    {
        QFETCH(QString, operazione);
        QFETCH(QString, lettera);
        QCOMPARE(RegoleStatistiche::letteraOperazione(operazione), lettera);
    }

    // The colour depends on the position modulo nine: 9 gives 0 and is red again, 19 gives 1 and
    // is yellow.
    void colourCycleRestartsAfterNine_data()
    {
        QTest::addColumn<int>("voce");
        QTest::addColumn<QColor>("colore");
        QTest::newRow("0 red") << 0 << QColor(255, 0, 0);
        QTest::newRow("1 yellow") << 1 << QColor(255, 255, 0);
        QTest::newRow("2 white") << 2 << QColor(255, 255, 255);
        QTest::newRow("3 navy") << 3 << QColor(0, 0, 128);
        QTest::newRow("4 aqua") << 4 << QColor(0, 255, 255);
        QTest::newRow("5 green") << 5 << QColor(0, 128, 0);
        QTest::newRow("6 teal") << 6 << QColor(0, 128, 128);
        QTest::newRow("7 fuchsia") << 7 << QColor(255, 0, 255);
        QTest::newRow("8 silver") << 8 << QColor(192, 192, 192);
        QTest::newRow("9 red again") << 9 << QColor(255, 0, 0);
        QTest::newRow("19 yellow") << 19 << QColor(255, 255, 0);
    }
    void colourCycleRestartsAfterNine()
    {
        QFETCH(int, voce);
        QFETCH(QColor, colore);
        QCOMPARE(RegoleStatistiche::coloreVoce(voce), colore);
    }

    // Numbers outside 1 to 12 have no name and come back as their own digits, hence the rows for 0
    // and 13.
    void monthNames_data()
    {
        QTest::addColumn<int>("mese");
        QTest::addColumn<QString>("nome");
        QTest::newRow("1") << 1 << "Gennaio";
        QTest::newRow("3") << 3 << "Marzo";
        QTest::newRow("9") << 9 << "Settembre";
        QTest::newRow("12") << 12 << "Dicembre";
        QTest::newRow("0 as itself") << 0 << "0";
        QTest::newRow("13 as itself") << 13 << "13";
    }
    void monthNames()
    {
        QFETCH(int, mese);
        QFETCH(QString, nome);
        QCOMPARE(RegoleStatistiche::nomeMese(mese), nome);
    }

    // The four placeholders are replaced by literals written into the statement: the year bare,
    // the operation letter and the dates in quotes. The result holds a value only when every
    // literal passed its check, so the refusals below test it as false.
    void rankingStatementGetsCheckedLiterals()
    {
        const QString sql = QStringLiteral("SELECT * FROM STAT_CLASSIFICA_ART (:ANNO, :OPERAZIONE, "
                                           ":DAL, :AL) ORDER BY VALORE_OUT DESC");
        // Day and month are both below 13 and differ, so a swap would show: 5 March must become
        // '03/05/2024', month first, in the statement.
        const QDate dal(2024, 3, 5), al(2024, 4, 9);
        QCOMPARE(RegoleStatistiche::istruzioneConValori(sql, db::Value(2024), dal, al, "S").value(),
                 QStringLiteral("SELECT * FROM STAT_CLASSIFICA_ART (2024, 'S', '03/05/2024', "
                                "'04/09/2024') ORDER BY VALORE_OUT DESC"));
        // lower-case names are the same names
        QCOMPARE(RegoleStatistiche::istruzioneConValori("P (:anno, :operazione, :dal, :al)",
                                                        db::Value(2024), dal, al, "C")
                     .value(),
                 QStringLiteral("P (2024, 'C', '03/05/2024', '04/09/2024')"));

        // values the program would never produce stop before the statement
        QVERIFY(
            !RegoleStatistiche::istruzioneConValori(sql, db::Value("2024) OR (1=1"), dal, al, "S"));
        // A year must be a whole number; a fraction is refused, not rounded.
        QVERIFY(!RegoleStatistiche::istruzioneConValori(sql, db::Value(2024.5), dal, al, "S"));
        // A null year is refused too, which is what stops the ranking when the archive has no
        // fiscal year.
        QVERIFY(!RegoleStatistiche::istruzioneConValori(sql, db::Value(), dal, al, "S"));
        QVERIFY(!RegoleStatistiche::istruzioneConValori(sql, db::Value(2024), QDate(), al, "S"));
        // 2024 is a leap year, yet February ends on the 29th, so this QDate is invalid just like
        // the default-built one above.
        QVERIFY(!RegoleStatistiche::istruzioneConValori(sql, db::Value(2024), dal,
                                                        QDate(2024, 2, 30), "S"));
        QVERIFY(!RegoleStatistiche::istruzioneConValori(sql, db::Value(2024), dal, al, "S'--"));
    }

    // The same two dates as in the statement test, but written day first for the reader: 5 March
    // is 05/03/2024 here and '03/05/2024' in the SQL. Both titles end with a line break.
    void titlesShowTheDatesDayFirst()
    {
        const QDate dal(2024, 3, 5), al(2024, 4, 9);
        QCOMPARE(RegoleStatistiche::titoloGrafici("Scarico", dal, al),
                 QStringLiteral("Statistiche Articoli Magazzino\nOperazione : Scarico\n"
                                "Periodo : dal 05/03/2024 al 09/04/2024\n"));
        QCOMPARE(RegoleStatistiche::titoloClassifica("Carico", dal, al),
                 QStringLiteral("Classifica Articoli\nTipo Operazione : Carico\n"
                                "Periodo : dal 05/03/2024 al 09/04/2024\n"));
    }

    // The edge is (210 - width) / 2 cut toward zero: 101 gives 54.5 and so 54, 99.9 gives 55.05
    // and so 55. The wide row tells cutting from rounding down: 251 gives -20.5, which must become
    // -20 and not -21.
    void companyLineLeftEdge_data()
    {
        QTest::addColumn<double>("larghezza");
        QTest::addColumn<int>("sinistra");
        QTest::newRow("even") << 100.0 << 55;
        QTest::newRow("half toward zero") << 101.0 << 54;
        QTest::newRow("fraction") << 99.9 << 55;
        QTest::newRow("wider than the page") << 251.0 << -20;
    }
    void companyLineLeftEdge()
    {
        QFETCH(double, larghezza);
        QFETCH(int, sinistra);
        QCOMPARE(RegoleStatistiche::sinistraIntestazione(210, larghezza), sinistra);
    }

    // The data goes in between preparaProgramma() and avviaProgramma(), so the main window opens
    // on an archive that is already complete.
    void init()
    {
        preparaProgramma();
        exec("INSERT INTO ANNI (ANNO, INCREMENTALEORDINI) VALUES (2024, 4)");
        exec("UPDATE VALORIDEFAULT SET RAGIONESOCIALE = 'FERRAMENTA BIANCHI', "
             "INDIRIZZO = 'VIA EMILIA 7'");
        for (int k = 1; k <= 10; ++k) {
            // The number is padded to two digits, CAT01 to CAT10, so that sorting by text and
            // sorting by number give the same order.
            exec(QStringLiteral("INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (%1, 'CAT%2')")
                     .arg(k)
                     .arg(k, 2, 10, QLatin1Char('0')));
            // Article k belongs to category k, one article in each, which makes ten equal shares
            // when all of them are sold.
            exec(QStringLiteral("INSERT INTO ARTICOLI (CODICE, SIGLA, DESCRIZIONE, C_CATEGORIA) "
                                "VALUES (%1, 'A%2', 'ARTICOLO %2', %1)")
                     .arg(k)
                     .arg(k, 2, 10, QLatin1Char('0')));
        }
        // bought: two articles in the spring, one of them again in the summer
        exec("INSERT INTO CARICHI (CODICE, DATA) VALUES (1, '2024-03-06')");
        exec("INSERT INTO CARICHI_DETTAGLI (C_CARICO, C_ARTICOLO, QUANTITA, PREZZOACQUISTO) "
             "VALUES (1, 1, 5, 10)");
        exec("INSERT INTO CARICHI (CODICE, DATA) VALUES (2, '2024-04-01')");
        exec("INSERT INTO CARICHI_DETTAGLI (C_CARICO, C_ARTICOLO, QUANTITA, PREZZOACQUISTO) "
             "VALUES (2, 3, 7, 10)");
        // Falls outside the period 5 March to 9 April used for the loads. If it were counted
        // there, A01 would show 14 pieces instead of 5.
        exec("INSERT INTO CARICHI (CODICE, DATA) VALUES (3, '2024-07-01')");
        exec("INSERT INTO CARICHI_DETTAGLI (C_CARICO, C_ARTICOLO, QUANTITA, PREZZOACQUISTO) "
             "VALUES (3, 1, 9, 10)");
        // sold: every article in January, more in March and December
        exec("INSERT INTO ORDINI (ANNO, NUMERO, DATA, DES_NOMINATIVO) VALUES (2024, 1, "
             "'2024-01-15', 'ROSSI')");
        exec("INSERT INTO ORDINI (ANNO, NUMERO, DATA, DES_NOMINATIVO) VALUES (2024, 2, "
             "'2024-03-10', 'VERDI')");
        exec("INSERT INTO ORDINI (ANNO, NUMERO, DATA, DES_NOMINATIVO) VALUES (2024, 3, "
             "'2024-12-20', 'NERI')");
        // Adds one order line. The amount is passed as text, so it enters the statement exactly as
        // written, and it is the amount of the whole line, not of one piece.
        auto riga = [this](int numero, int codice, int articolo, double quantita,
                           const QString &imponibile) {
            exec(QStringLiteral("INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, C_ARTICOLO, "
                                "QUANTITA, IMPONIBILE) VALUES (2024, %1, %2, %3, %4, %5)")
                     .arg(numero)
                     .arg(codice)
                     .arg(articolo)
                     .arg(quantita)
                     .arg(imponibile));
        };
        // Order 1 has one line for each article, one piece each, with article k worth k. Alone it
        // would rank the articles from A10 down to A01.
        for (int k = 1; k <= 10; ++k)
            riga(1, k, k, 1, QString::number(k));
        // These two lines upset that ranking: A01 reaches 1 + 20 = 21 with three pieces, and A02
        // reaches 2 + 1234.5 = 1236.5 with two.
        riga(2, 1, 1, 2, QStringLiteral("20"));
        riga(3, 1, 2, 1, QStringLiteral("1234.5"));
        QVERIFY(avviaProgramma());
        // Puts the program on 2024, the year of the orders above. The ranking needs a current
        // fiscal year and is refused without one.
        QVERIFY(w->Anni().locate("ANNO", 2024));
    }

    // Also runs after a failed check, so the next test does not inherit an open program.
    void cleanup() { chiudiProgramma(); }

    // Opening the window asks the archive for nothing: until "Visualizza" is used the chart has no
    // series and the ranking dataset stays closed.
    void opensWithTodayAndCarico()
    {
        auto *f = statistiche();
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), TfrmStatArticoli::Caption);
        QCOMPARE(f->Dal->date(), QDate::currentDate());
        QCOMPARE(f->Al->date(), QDate::currentDate());
        QCOMPARE(f->cbTipo->currentText(), QStringLiteral("Carico"));
        QCOMPARE(f->cbTipo->count(), 2);
        QVERIFY(w->workspace()->activeSubWindow()->isMaximized());
        QVERIFY(f->ChartCategorie->chart()->series().isEmpty());
        QVERIFY(!f->ClassificaArticoli->isOpen());
    }

    // Follows one year of sales through the pie, the bars and the ranking. The expected numbers
    // all come from the three orders entered by init().
    void showsCategoriesMonthsAndRanking()
    {
        auto *f = statistiche();
        periodo(f, QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("Scarico"));
        f->btnVisualizza->click();

        // ten categories in order, each with its share; the tenth back on red
        const QStringList fette = etichetteFette(f);
        QCOMPARE(fette.size(), 10);
        QCOMPARE(fette.first(), QStringLiteral("CAT01 10 %")); // one article of ten
        QVERIFY(fette[9].startsWith(QStringLiteral("CAT10 ")));
        const QList<QPieSlice *> slices = f->serieCategorie->slices();
        QCOMPARE(slices[0]->color(), QColor(255, 0, 0));
        QCOMPARE(slices[1]->color(), QColor(255, 255, 0));
        QCOMPARE(slices[9]->color(), QColor(255, 0, 0));
        QCOMPARE(slices[0]->value(), 1.0); // articles, not lines: A01 counts once

        // the months in the routine's order, named, the colours starting again at red
        QCOMPARE(etichetteBarre(f), (QStringList{"Gennaio", "Marzo", "Dicembre"}));
        // Colours go by position and not by month number: December is the third bar, so it takes
        // the third colour, white.
        const QList<QBarSet *> barre = f->serieMovimenti->barSets();
        QCOMPARE(barre[0]->color(), QColor(255, 0, 0));
        QCOMPARE(barre[2]->color(), QColor(255, 255, 255));
        // January has ten order lines, so its bar is 10.
        QCOMPARE(barre[0]->at(0), 10.0);
        // Each month is a bar set of its own, with its value at the index of its own category;
        // March is the second set, so its value stands at index 1. It is 1 although two pieces
        // were sold, so pieces are not what the bars count.
        QCOMPARE(barre[1]->at(1), 1.0);
        // value(0) gives null when the chart has no horizontal axis, and the cast gives null for
        // an axis of another kind; the check below catches both.
        auto *asse = qobject_cast<QBarCategoryAxis *>(
            f->ChartMovimenti->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(asse);
        QCOMPARE(asse->categories(), (QStringList{"Gennaio", "Marzo", "Dicembre"}));

        // the ranking by value, amounts as money
        const QStringList classifica = righeClassifica(f);
        QCOMPARE(classifica.size(), 10);
        // 2 from January plus 1234.50 from December, two pieces in all. Amounts are shown the
        // Italian way, with a point for thousands and a comma for decimals.
        QCOMPARE(classifica[0], QStringLiteral("A02|ARTICOLO 02|2|1.236,50"));
        QCOMPARE(classifica[1], QStringLiteral("A01|ARTICOLO 01|3|21,00"));
        QCOMPARE(classifica[2], QStringLiteral("A10|ARTICOLO 10|1|10,00"));
        QCOMPARE(f->GrigliaClassifica->model()->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("Totale"));
        // The role may also carry a vertical flag, so only the right-hand bit is compared.
        QCOMPARE(f->GrigliaClassifica->model()
                         ->index(0, 3)
                         .data(Qt::TextAlignmentRole)
                         .value<Qt::Alignment>() &
                     Qt::AlignRight,
                 Qt::AlignRight);
    }

    // One row for each of the three choices; the number selects which of them the test changes
    // after the charts are drawn.
    void changingThePeriodEmptiesTheChartsOnly_data()
    {
        QTest::addColumn<int>("cambio");
        QTest::newRow("operation") << 0;
        QTest::newRow("from") << 1;
        QTest::newRow("to") << 2;
    }
    void changingThePeriodEmptiesTheChartsOnly()
    {
        QFETCH(int, cambio);
        auto *f = statistiche();
        periodo(f, QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("Scarico"));
        f->Visualizza();
        // Makes sure there was something to empty, otherwise the checks after the change would
        // prove nothing.
        QVERIFY(!f->ChartCategorie->chart()->series().isEmpty());
        if (cambio == 0)
            f->cbTipo->setCurrentText(QStringLiteral("Carico"));
        else if (cambio == 1)
            f->Dal->setDate(QDate(2024, 2, 1));
        else
            f->Al->setDate(QDate(2024, 11, 30));
        QVERIFY(f->ChartCategorie->chart()->series().isEmpty());
        QVERIFY(f->ChartMovimenti->chart()->series().isEmpty());
        // The axes must go together with the series, or the month names of the old period would
        // stay under an empty chart.
        QVERIFY(f->ChartMovimenti->chart()->axes().isEmpty());
        // The ten rows still belong to the sales of the whole year: the list does not follow the
        // new choice by itself.
        QCOMPARE(righeClassifica(f).size(), 10); // until the next "Visualizza"
    }

    // The period is typed whole, as every date of the program; a date that does not exist is
    // refused in words and the previous one stays.
    void periodDatesAreTypedWhole()
    {
        auto *f = statistiche();
        // Ctrl+A selects what is there, so the typed text replaces it instead of being added to
        // it, and Return makes the box take the date.
        auto retype = [](controls::DateBox *box, const char *text) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, text);
            QTest::keyClick(box, Qt::Key_Return);
        };
        retype(f->Dal, "01/01/2026");
        QCOMPARE(f->Dal->date(), QDate(2026, 1, 1));
        // Separators may be left out and the year shortened: six digits are read as day, month and
        // year, and the text is then rewritten in full.
        retype(f->Al, "311226");
        QCOMPARE(f->Al->date(), QDate(2026, 12, 31));
        QCOMPARE(f->Al->text(), QStringLiteral("31/12/2026"));
        // Nothing was said for the two valid dates, so the comparison below can demand exactly one
        // message.
        QVERIFY(messages->texts().isEmpty());

        retype(f->Al, "31/02/2026");
        QCOMPARE(f->Al->date(), QDate(2026, 12, 31));
        QCOMPARE(f->Al->text(), QStringLiteral("31/12/2026"));
        QCOMPARE(messages->texts(),
                 QStringList{QStringLiteral("\"31/02/2026\" non è una data valida: scrivere "
                                            "giorno, mese e anno, per esempio 31/01/2026.")});

        // Stands for the user choosing a day in the drop-down calendar: the box must take the date
        // and rewrite its text, day first.
        emit f->Dal->calendar()->activated(QDate(2025, 5, 6));
        QCOMPARE(f->Dal->date(), QDate(2025, 5, 6));
        QCOMPARE(f->Dal->text(), QStringLiteral("06/05/2025"));
    }

    // The period holds the loads of 6 March and 1 April. Two articles of two categories give 50 %
    // each, and an amount is quantity times purchase price: 7 x 10 = 70 and 5 x 10 = 50, so A03
    // comes before A01.
    void loadsComeFromTheGoodsReceivedInThePeriod()
    {
        auto *f = statistiche();
        periodo(f, QDate(2024, 3, 5), QDate(2024, 4, 9), QStringLiteral("Carico"));
        f->Visualizza();
        QCOMPARE(etichetteFette(f), (QStringList{"CAT01 50 %", "CAT03 50 %"}));
        QCOMPARE(etichetteBarre(f), (QStringList{"Marzo", "Aprile"}));
        QCOMPARE(righeClassifica(f),
                 (QStringList{"A03|ARTICOLO 03|7|70,00", "A01|ARTICOLO 01|5|50,00"}));
    }

    // Printing does not reuse what is on the screen: titles and ranking follow the choices at the
    // moment of the click, even though "Visualizza" was last used for other ones.
    void printsChartsThenRankingForTheChoiceOfThatMoment()
    {
        auto *f = statistiche();
        periodo(f, QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("Scarico"));
        f->Visualizza();
        // the period and the operation change after "Visualizza": empty charts, and a ranking
        // for what is chosen now
        periodo(f, QDate(2024, 3, 5), QDate(2024, 4, 9), QStringLiteral("Carico"));
        f->btnStampa->click();
        QCOMPARE(printed.size(), 2);

        const report::PreparedReport &grafici = printed[0];
        QCOMPARE(grafici.pageCount(), 1);
        const QStringList testi = grafici.texts(0);
        QVERIFY(testi.contains(QStringLiteral("FERRAMENTA BIANCHI - VIA EMILIA 7")));
        QVERIFY(testi.contains(QStringLiteral("Statistiche Articoli Magazzino\nOperazione : "
                                              "Carico\nPeriodo : dal 05/03/2024 al 09/04/2024\n")));
        QVERIFY(testi.contains(QStringLiteral("Carnovelta - Gestione Ordini v1,03")));

        const report::PreparedReport &classifica = printed[1];
        const QString lista = classifica.texts(0).join(QLatin1Char('\n'));
        QVERIFY(lista.contains(QStringLiteral("Classifica Articoli\nTipo Operazione : Carico\n"
                                              "Periodo : dal 05/03/2024 al 09/04/2024")));
        // The first check finds A03 at all; without it a missing A03, with index -1, would pass as
        // standing before A01.
        QVERIFY2(lista.indexOf(QStringLiteral("A03")) >= 0 &&
                     lista.indexOf(QStringLiteral("A03")) < lista.indexOf(QStringLiteral("A01")),
                 qPrintable(lista));
        QVERIFY(lista.contains(QStringLiteral("70,00")));
        QVERIFY(!lista.contains(QStringLiteral("A02"))); // sold, not bought
        // the ranking's columns are wider together than portrait paper: they narrow to fit it
        for (const report::DrawItem &i : classifica.page(0))
            QVERIFY2(i.rect.right() <= classifica.pageSize.width() - 36 + 0.01, qPrintable(i.text));

        // amounts printed as the screen shows them, thousands grouped
        periodo(f, QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("Scarico"));
        // The earlier reports stay in `printed`, so the second printing adds numbers 2 and 3, and
        // the new ranking is printed[3].
        f->btnStampa->click();
        QCOMPARE(printed.size(), 4);
        QVERIFY2(printed[3].texts(0).contains(QStringLiteral("1.236,50")),
                 qPrintable(printed[3].texts(0).join('|')));
        QVERIFY(messages->texts().isEmpty());
    }

    // Follows the chart report through all its forms: positions on the prepared page, the recorded
    // drawings replayed as pixels, the text and images of the PDF, and the saved copy.
    void chartReportPrintsVectorsOnOnePage()
    {
        auto *f = statistiche();
        w->workspace()->activeSubWindow()->resize(900, 700);
        periodo(f, QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("Scarico"));
        f->Visualizza();
        // Lets the pending resize and layout events run, so the visible page has its final size
        // before the charts are recorded.
        QApplication::processEvents();
        f->Stampa(); // the monthly page was never shown
        QCOMPARE(printed.size(), 2);
        const report::PreparedReport &r = printed[0];

        // the pictures stand where the layout puts them, stretched to their boxes
        const double mm = 96.0 / 25.4;
        // The page is kept in a variable because `figure` and `intestazione` hold pointers to its
        // items.
        const report::PreparedPage prima = r.page(0);
        QVector<const report::DrawItem *> figure;
        for (const report::DrawItem &i : prima)
            if (i.drawing)
                figure.append(&i);
        QCOMPARE(figure.size(), 2);
        QCOMPARE(qRound(figure[0]->rect.left() / mm * 10), 211);
        QCOMPARE(qRound(figure[0]->rect.top() / mm * 10), 354);
        QCOMPARE(qRound(figure[1]->rect.top() / mm * 10), 1497);
        QCOMPARE(qRound(figure[1]->rect.width() / mm * 10), 1691);
        QCOMPARE(qRound(figure[1]->rect.height() / mm * 10), 1040);

        // both charts drawn at the size of the page showing them: January's red bar fills a
        // good part of the monthly picture, not a corner of it
        const QSize pagina = f->PageControl1->currentWidget()->size();
        QCOMPARE(figure[1]->drawing->boundingRect().size(), pagina);
        QImage mesi(pagina, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so it is filled before the picture is drawn over
        // it.
        mesi.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&mesi);
            p.drawPicture(0, 0, *figure[1]->drawing);
        }
        qint64 rossi = 0;
        // Counts only pure red, so blended pixels along the edges do not add to it. More than one
        // fortieth of the picture, 2.5 %, must be red; the product is made in 64 bits.
        for (int y = 0; y < mesi.height(); ++y)
            for (int x = 0; x < mesi.width(); ++x)
                rossi += mesi.pixel(x, y) == qRgb(255, 0, 0);
        QVERIFY2(rossi > qint64(pagina.width()) * pagina.height() / 40,
                 qPrintable(QString::number(rossi)));

        // the company line, Courier bold 10 points: 33 characters of 6 points are 69.85 mm,
        // so 10 mm of margin and (210 - 69.85) / 2 rounded down: its text starts 80 mm in
        const report::DrawItem *intestazione = nullptr;
        for (const report::DrawItem &i : prima)
            if (i.text == QStringLiteral("FERRAMENTA BIANCHI - VIA EMILIA 7"))
                intestazione = &i;
        QVERIFY(intestazione);
        // The text begins two units inside its box, so they are added before the comparison with
        // 80.0 mm.
        QCOMPARE(qRound((intestazione->rect.left() + 2) / mm * 10), 800);
        QVERIFY(intestazione->bold);
        QCOMPARE(intestazione->fontFamily, QStringLiteral("Courier New"));

        // The folder and the PDF in it disappear when the test ends.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("grafici.pdf"));
        const QString testo = testoPdf(r, pdf);
        QVERIFY2(testo.contains(QStringLiteral("FERRAMENTA BIANCHI - VIA EMILIA 7")),
                 qPrintable(testo));
        QVERIFY(testo.contains(QStringLiteral("Statistiche Articoli Magazzino")));
        QVERIFY(testo.contains(QStringLiteral("Operazione : Scarico")));
        QVERIFY(testo.contains(QStringLiteral("Periodo : dal 01/01/2024 al 31/12/2024")));
        QVERIFY(testo.contains(QStringLiteral("Carnovelta - Gestione Ordini v1,03")));
        // the charts' own texts are in the page as text, not as pixels
        QVERIFY(testo.contains(QStringLiteral("Movimenti mensili")));
        QVERIFY(testo.contains(QStringLiteral("Dicembre")));
        QVERIFY(testo.contains(QStringLiteral("CAT10")));
        QProcess immagini;
        // pdfimages lists the bitmaps in the PDF under two heading lines, so exactly two lines of
        // output mean there are none.
        immagini.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(immagini.waitForFinished(30000));
        const QStringList righe =
            QString::fromUtf8(immagini.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(righe.size(), 2); // the heading lines only: no image in the page

        // the saved form keeps the pictures
        QBuffer salvato;
        QVERIFY(salvato.open(QIODevice::ReadWrite));
        QVERIFY(r.save(salvato));
        // After saving, the buffer stands at its end; without going back to the start, load()
        // would find nothing to read.
        salvato.seek(0);
        report::PreparedReport letto;
        QVERIFY(letto.load(salvato));
        int figureLette = 0;
        // A drawing counts only if it has content, so one that came back empty from the saved form
        // makes the total fall short.
        for (const report::DrawItem &i : letto.page(0))
            figureLette += i.drawing && i.drawing->size() > 0;
        QCOMPARE(figureLette, 2);
    }

    // No order is dated 2023. Here the series exist and are empty, unlike after a change of
    // period, when the charts have no series at all.
    void emptyResultsPrintEmptyChartsAndList()
    {
        auto *f = statistiche();
        periodo(f, QDate(2023, 1, 1), QDate(2023, 12, 31), QStringLiteral("Scarico"));
        f->Visualizza();
        QVERIFY(f->serieCategorie->slices().isEmpty());
        QVERIFY(f->serieMovimenti->barSets().isEmpty());
        QVERIFY(righeClassifica(f).isEmpty());
        f->Stampa();
        QCOMPARE(printed.size(), 2);
        QCOMPARE(printed[0].pageCount(), 1);
        int figure = 0;
        for (const report::DrawItem &i : printed[0].page(0))
            figure += bool(i.drawing);
        QCOMPARE(figure, 2); // the charts' titles on white, nothing else
        QCOMPARE(printed[1].pageCount(), 1);
        QVERIFY(!printed[1].texts(0).join('\n').contains(QStringLiteral("ARTICOLO")));
    }

    // The years are deleted after the program has started, so the dataset in memory is refreshed
    // to lose its current row. The charts depend only on dates and operation and still print; the
    // ranking has no year to put in its statement, and the user is told so.
    void withoutAFiscalYearTheRankingIsNotPrinted()
    {
        exec("DELETE FROM ANNI");
        w->Anni().refresh();
        auto *f = statistiche();
        f->Stampa();
        QCOMPARE(printed.size(), 1); // the charts only
        QCOMPARE(messages->texts(), QStringList{TfrmStatArticoli::MessaggioValoriNonValidi});
    }

    void everyRequestOpensAnIndependentWindow()
    {
        auto *primo = statistiche();
        auto *secondo = statistiche();
        QVERIFY(primo && secondo && primo != secondo);
        QCOMPARE(w->workspace()->subWindowList().size(), 2);
        periodo(primo, QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("Scarico"));
        primo->Visualizza();
        QCOMPARE(secondo->cbTipo->currentText(), QStringLiteral("Carico"));
        QVERIFY(secondo->ChartCategorie->chart()->series().isEmpty());
        QVERIFY(!secondo->ClassificaArticoli->isOpen());
        // no close guard: each closes at once, the other stays as it was
        QPointer<TfrmStatArticoli> chiuso = primo;
        // subWindowList() gives the windows in order of creation, so the first one is `primo`.
        QVERIFY(w->workspace()->subWindowList().first()->close());
        QTest::qWait(0);
        // Closing only schedules the deletion; this carries it out now, so that the pointer can be
        // checked on the next line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!chiuso);
        QCOMPARE(w->workspace()->subWindowList().size(), 1);
        QCOMPARE(w->workspace()->subWindowList().first()->widget(), secondo);
        QCOMPARE(secondo->cbTipo->currentText(), QStringLiteral("Carico"));
        // the last one closed leaves the title panel empty
        w->workspace()->subWindowList().first()->close();
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w->workspace()->subWindowList().isEmpty());
        QCOMPARE(w->pnlAbout()->text(), QString());
    }

    void shortcutAndMenuStayHiddenButReachTheWindow()
    {
        QVERIFY(!w->voceMenu(QStringLiteral("mnuStatisticheArticoli"))->isVisible());
        // Key presses reach a shortcut only in the active window, so the test activates it and
        // waits before typing.
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w->workspace()->subWindowList().size(), 1);
        QVERIFY(
            qobject_cast<TfrmStatArticoli *>(w->workspace()->subWindowList().first()->widget()));
    }
};

QTEST_MAIN(TestStatistiche)
#include "test_statistiche.moc"
