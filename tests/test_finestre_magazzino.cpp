// The warehouse's windows, offscreen on a real embedded archive: goods received by the scanner,
// the articles' stock and its correction, the articles to reorder and the status bar's count.
#include "CampoCodiceBarre.h"
#include "DbGrid.h"
#include "ProgrammaDiProva.h"
#include "ScriptedMessageService.h"
#include "TfrmArticoli.h"
#include "TfrmCarichi.h"
#include "TfrmMaster.h"
#include "TfrmSottoScorta.h"
#include "TfrmStampaAnagrafica.h"

#include <QApplication>
#include <QTimer>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

using dataset::State;

class TestFinestreMagazzino : public QObject, private ProgrammaDiProva
{
    Q_OBJECT

    double giacenza(int articolo)
    {
        return scalar("SELECT QUANTITA FROM ARTICOLI WHERE CODICE = :A", {{"A", articolo}})
            .toDouble();
    }

    QString statoScorta() const
    {
        return w->statusBar()->findChild<QLabel *>("StatusBarScorta")->text();
    }

private slots:
    void init()
    {
        preparaProgramma();
        exec("INSERT INTO FORNITORI (CODICE, RAGIONESOCIALE) VALUES (1, 'GROSSISTA SPA')");
        exec("INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, CODICEBARRE, "
             "PREZZOACQUISTO, QUANTITA, SCORTAMINIMA) VALUES (1, 'S', 'VITI', 'VITI 4X40', "
             "'8001234567890', 2.5, 3, 10)");
        exec("INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, QUANTITA, SCORTAMINIMA) "
             "VALUES (2, 'S', 'DADI', 'DADI M4', 50, 10)");
        QVERIFY(avviaProgramma());
    }

    void cleanup() { chiudiProgramma(); }

    // A receipt saved, two scans of one code and one of another: two lines, the first of two
    // at the last purchase price; Enter alone saves the line; the stock and the receipt's total
    // follow, and the status bar counts what is still below its minimum.
    void scannedGoodsLoadTheStock()
    {
        QTRY_COMPARE(statoScorta(), TfrmMaster::StatoUnoSottoScorta);
        auto *f = open<TfrmCarichi>("mnuCarichi");
        QVERIFY(f);
        f->LeggiCodice("8001234567890"); // no receipt yet: said in the field
        QCOMPARE(f->CodiceRighe->etichetta()->text(), TfrmCarichi::NessunCaricoPronto);

        f->Principale->insert();
        QCOMPARE(f->Principale->value("DATA").toDate(), QDate::currentDate());
        // a receipt being written shows no lines of the one shown before, and needs a supplier
        QVERIFY(f->GrigliaRighe->parentWidget()->isHidden());
        QVERIFY(!f->Principale->post());
        QCOMPARE(messages->texts(),
                 QStringList{"Il campo \"Fornitore\" è obbligatorio: scriverlo prima di confermare."});
        messages->clear();
        f->Principale->setValue("C_FORNITORE", 1);
        f->Principale->setValue("RIFERIMENTO", "DDT 44");
        QVERIFY(f->Principale->post());
        QVERIFY(!f->GrigliaRighe->parentWidget()->isHidden());

        f->LeggiCodice("8001234567890");
        f->LeggiCodice("8001234567890");
        QCOMPARE(f->Righe->state(), State::Insert);
        QCOMPARE(f->Righe->value("QUANTITA").toDouble(), 2.0);
        QCOMPARE(f->Righe->value("PREZZOACQUISTO").toMoney(), db::Money::fromDouble(2.5));
        f->LeggiCodice("dadi"); // a sigla, however typed
        QCOMPARE(f->Righe->state(), State::Insert);
        f->Righe->setValue("PREZZOACQUISTO", db::Money::fromDouble(1.2));
        f->LeggiCodice("NONESISTE");
        QVERIFY(f->CodiceRighe->etichetta()->text().startsWith(CampoCodiceBarre::NonTrovato));
        emit f->CodiceRighe->confermato();
        QCOMPARE(f->Righe->state(), State::Browse);

        QCOMPARE(giacenza(1), 5.0);
        QCOMPARE(giacenza(2), 51.0);
        QCOMPARE(f->Principale->value("TOTALE").toMoney(), db::Money::fromDouble(6.2));
        QCOMPARE(scalar("SELECT COUNT(*) FROM CARICHI_DETTAGLI").toInt(), qint64(2));
        QVERIFY2(messages->shown().isEmpty(), qPrintable(messages->texts().join('\n')));

        // the articles to reorder: VITI still, 5 of 10
        auto *s = open<TfrmSottoScorta>("mnuSottoScorta");
        QVERIFY(s && s->Principale->isOpen());
        s->Principale->fetchAll();
        QCOMPARE(s->Principale->fetchedRows(), 1);
        QCOMPARE(s->Principale->value("SIGLA").toString(), QStringLiteral("VITI"));
        QCOMPARE(s->Principale->value("DAORDINARE").toDouble(), 5.0);
        QCOMPARE(TfrmSottoScorta::quanti(*other), qint64(1));

        // printed as a list: the article to order, not the one in stock
        QTimer::singleShot(0, this, [] {
            if (auto *conferma = qobject_cast<TfrmStampaAnagrafica *>(
                    QApplication::activeModalWidget()))
                conferma->accept();
        });
        s->btnStampaClick(false);
        QCOMPARE(printed.size(), 1);
        const QStringList testi = printed[0].texts(0);
        QVERIFY2(testi.contains("VITI 4X40"), qPrintable(testi.join('|')));
        QVERIFY(!testi.contains("DADI M4"));
        QVERIFY(testi.contains("Articoli Sotto Scorta"));
    }

    // The count typed with its reason, after the question, sets the stock; the movement shows
    // among the article's latest; a count that cannot be read or a missing reason moves nothing.
    void aCorrectionSetsTheStockToTheCount()
    {
        auto *f = open<TfrmArticoli>("mnuArticoli");
        f->PageControl1->setCurrentIndex(1);
        QVERIFY(f->Principale->locate("CODICE", 1));
        f->edtContata->setText("dodici");
        f->edtCausale->setText("inventario");
        f->btnRettifica->click();
        QCOMPARE(messages->texts(), QStringList{TfrmArticoli::MessaggioContataIllegibile});
        messages->clear();
        f->edtContata->setText("-3");
        f->btnRettifica->click();
        QCOMPARE(messages->texts(), QStringList{TfrmArticoli::MessaggioContataNegativa});
        messages->clear();
        f->edtContata->setText("12,5");
        f->edtCausale->clear();
        f->btnRettifica->click();
        QCOMPARE(messages->texts(), QStringList{TfrmArticoli::MessaggioCausaleMancante});
        QCOMPARE(giacenza(1), 3.0);

        messages->clear();
        f->edtCausale->setText("inventario");
        messages->answer({false});
        f->btnRettifica->click();
        QCOMPARE(giacenza(1), 3.0);
        messages->answer({true});
        f->btnRettifica->click();
        QCOMPARE(messages->questions().last(),
                 TfrmArticoli::DomandaRettifica.arg("VITI 4X40", "3", "12,5"));
        QCOMPARE(giacenza(1), 12.5);
        QCOMPARE(f->Principale->value("QUANTITA").toDouble(), 12.5);
        QCOMPARE(scalar("SELECT QUANTITA FROM MOVIMENTI_MAGAZZINO").toDouble(), 9.5);
        QCOMPARE(scalar("SELECT CAUSALE FROM MOVIMENTI_MAGAZZINO").toString(),
                 QStringLiteral("INVENTARIO"));
        QTRY_COMPARE(f->Movimenti->fetchedRows(), 1);
        QCOMPARE(f->Movimenti->value("MOVIMENTO").toString(), QStringLiteral("Rettifica"));
        // the article is no longer below its minimum
        QCOMPARE(TfrmSottoScorta::quanti(*other), qint64(0));
    }

    // "Ricalcola giacenze" sets every stock to what the movements give, after its question;
    // answered no, nothing changes.
    void recomputingTheStockFromTheMovements()
    {
        exec("INSERT INTO CARICHI (CODICE, DATA) VALUES (1, CURRENT_DATE)");
        exec("INSERT INTO CARICHI_DETTAGLI (C_CARICO, C_ARTICOLO, QUANTITA, PREZZOACQUISTO) "
             "VALUES (1, 1, 5, 2)");
        QCOMPARE(giacenza(1), 8.0); // 3 from before the warehouse, 5 received
        messages->answer({false});
        w->voceMenu("mnuRicalcolaGiacenze")->trigger();
        QCOMPARE(messages->questions(), QStringList{TfrmMaster::DomandaRicalcoloGiacenze});
        QCOMPARE(giacenza(1), 8.0);
        messages->answer({true});
        w->voceMenu("mnuRicalcolaGiacenze")->trigger();
        QCOMPARE(giacenza(1), 5.0);
        QCOMPARE(giacenza(2), 0.0);
        QCOMPARE(messages->texts().last(), TfrmMaster::RicalcoloRiuscito);
        QCOMPARE(statoScorta(), QStringLiteral("2 articoli sotto scorta"));
    }
};

QTEST_MAIN(TestFinestreMagazzino)
#include "test_finestre_magazzino.moc"
