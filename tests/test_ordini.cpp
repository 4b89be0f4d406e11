// The orders window and the arithmetic of an order line, offscreen on a real embedded archive.
#include "AreaDiLavoro.h"
#include "CampoCodiceBarre.h"
#include "CartellaDiProva.h"
#include "CartellaProgramma.h"
#include "DbDateEdit.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"
#include "FoldButton.h"
#include "FotoArticolo.h"
#include "Interroga.h"
#include "KeyActions.h"
#include "ProgrammaDiProva.h"
#include "RecordBar.h"
#include "RigaOrdine.h"
#include "ScriptedMessageService.h"
#include "TfrmFastReport.h"
#include "TfrmMaster.h"
#include "TfrmOrdini.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

using dataset::State;

// Drives the real orders window through keys, clicks and look-up choices, then checks the result
// twice: in the window's datasets and controls, and by SQL on the archive. QtTest runs init()
// before each test function and each data row, so every case starts from the same two orders,
// customers and articles, and cleanup() shuts the program down. The helpers at the top open the
// window, reach a page and type or double click, and the tests build on them. Fixtures and
// expected values hang on the current year `anno` and the year before it.
class TestOrdini : public QObject, private ProgrammaDiProva
{
    Q_OBJECT

    const int anno = QDate::currentDate().year();

    // Opens the window by the name of its menu item and waits until it can receive keys. QVERIFY
    // cannot be used in a function that returns a value, because it leaves with a plain return, so
    // a window that does not become active gives just a warning. A focus check that fails later in
    // the same test should be read together with that warning.
    TfrmOrdini *ordini()
    {
        auto *f = open<TfrmOrdini>("mnuOrdini");
        // keys reach the window only once it is on screen and active
        if (!QTest::qWaitForWindowExposed(w.get()) || !QTest::qWaitForWindowActive(w.get()))
            qWarning("the main window is not active");
        return f;
    }

    // The position of a page, for calls such as isTabEnabled() that want an index. A widget that
    // is not a page of the control gives -1.
    int page(TfrmOrdini *f, QWidget *p) { return f->PageControl1->indexOf(p); }

    // A new line on the current order, on the lines page.
    void newLine(TfrmOrdini *f)
    {
        // The lines page comes first, so that the key goes to a field in view. Shift directs the
        // record keys to the lines: F3 alone would ask for a new order.
        f->PageControl1->setCurrentWidget(f->tsRighe);
        QTest::keyClick(f->IB_Edit1, Qt::Key_F3, Qt::ShiftModifier);
        // A failed check leaves this helper but not the test that called it. The test then goes on
        // without a new line, so the first failure reported is the one to look at.
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
    }

    // Picks an article as a user would, from the open list. An article missing from the list stops
    // the helper before anything is chosen.
    void chooseArticle(TfrmOrdini *f, const QString &description)
    {
        // The list must be open before the text is searched: a closed box does not read its rows,
        // and findText() would have nothing to find.
        f->LUArticoli->showPopup();
        const int row = f->LUArticoli->findText(description);
        QVERIFY2(row >= 0, qPrintable(description));
        f->LUArticoli->setCurrentIndex(row);
        // A combo box emits activated for a user's choice and not for setCurrentIndex(). Without
        // this signal the index would change but nothing would be copied into the line.
        emit f->LUArticoli->activated(row);
        f->LUArticoli->hidePopup();
    }

    // Replaces the whole text of a field with real key events, which the live arithmetic listens
    // to. With an empty text the Backspace is the one key sent, so the field ends empty and its
    // change is still seen as typed.
    void typeInto(controls::DbEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }

    // The catalogue page, on the order `numero`.
    TfrmOrdini *catalogo(int numero)
    {
        // The order is chosen before the page is shown, so the catalogue opens with that order's
        // lines. The number alone identifies it because the list holds one year at a time. A
        // missing order gives a warning and the test continues on whichever order is current.
        auto *f = ordini();
        if (!f->Principale->locate("NUMERO", numero))
            qWarning("no order %d", numero);
        f->PageControl1->setCurrentWidget(f->tsCatalogo);
        return f;
    }

    // A double click on the catalogue's row of the article `sigla`.
    void doubleClickArticle(TfrmOrdini *f, const QString &sigla)
    {
        // locate() makes the article's row the current one, which is how the row to click is
        // found. It needs the catalogue in browse: a test that has it searching must aim at a cell
        // directly.
        QVERIFY(f->ArticoliCat->locate("SIGLA", sigla));
        const QRect cell = f->GrigliaCat->visualRect(
            f->GrigliaCat->model()->index(f->GrigliaCat->currentIndex().row(), 1));
        // The cell's centre is in viewport coordinates, the same that doubleClick() expects.
        doubleClick(f->GrigliaCat, cell.center());
    }

    // As a mouse gives it: a click, then the second press that makes it double.
    static void doubleClick(QAbstractItemView *view, const QPoint &where)
    {
        // Item views receive the mouse on their viewport, so the events go there and not to the
        // view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, where);
    }

    // Keys as the keyboard gives them: each to the control that has the focus at that moment.
    static void typeAtFocus(const QString &text)
    {
        // The focus is asked for again between press and release because the press may move it,
        // for instance when the first character typed in a grid cell opens an editor. Some control
        // must have the focus, and the characters must belong to Latin-1, since others turn into a
        // null character.
        for (const QChar c : text) {
            QTest::keyPress(QApplication::focusWidget(), c.toLatin1());
            QTest::keyRelease(QApplication::focusWidget(), c.toLatin1());
        }
    }

    // Sends a single key such as Enter or Tab to whatever has the focus, be it the grid or an
    // editor opened inside it by typeAtFocus().
    static void keyAtFocus(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    // The lines of an order as "SIGLA:quantity" in the order they were written.
    QString linesOf(int numero)
    {
        // The quantity is cast to an integer, so fractions are not told apart here. An order
        // without lines gives a null, read as an empty text, which is what the tests expect for
        // "no line saved". A line with a null SIGLA makes a null item, which LIST leaves out.
        return scalar(QStringLiteral("SELECT LIST(R, ',') FROM (SELECT SIGLA || ':' || "
                                     "CAST(QUANTITA AS INTEGER) R FROM ORDINI_DETTAGLI WHERE "
                                     "ANNO = %1 AND NUMERO = %2 ORDER BY CODICE)")
                          .arg(anno)
                          .arg(numero))
            .toString();
    }

    QString totalOf(int numero)
    {
        // Joining an empty text makes the database itself write the amount, with its four decimals
        // and a point: 41,25 comes back as "41.2500". The comparison then depends neither on
        // floating point nor on the language of the machine.
        return scalar(
                   QStringLiteral("SELECT TOTALE || '' FROM ORDINI WHERE ANNO = %1 AND NUMERO = %2")
                       .arg(anno)
                       .arg(numero))
            .toString();
    }

    // Suppliers for the catalogue's filter, and a photo for the first article.
    QString suppliersAndPhoto()
    {
        // Must run before the window opens, so that the catalogue reads these rows. Supplier 1
        // gets article VIT and supplier 2 gets BUL, because each article takes its own key as
        // supplier, and the added VIB also goes to supplier 2. A filter on supplier 2 therefore
        // has two rows to find and one to hide.
        exec("INSERT INTO FORNITORI (CODICE, ATTIVO, RAGIONESOCIALE) VALUES (1, 'S', 'ACME')");
        exec("INSERT INTO FORNITORI (CODICE, ATTIVO, RAGIONESOCIALE) VALUES (2, 'S', 'BETA')");
        exec("UPDATE ARTICOLI SET C_FORNITORE = CODICE");
        exec("INSERT INTO ARTICOLI (CODICE, SIGLA, DESCRIZIONE, PREZZOSCONTATO, PERC_IVA, "
             "C_FORNITORE) VALUES (3, 'VIB', 'VITI BRUNITE', 2, 20, 2)");
        const QString foto = m_dir->filePath("viti.jpg");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        if (!image.save(foto))
            qWarning("the photo was not written");
        // The path ends inside an SQL literal, so a quote in the temporary folder's name must be
        // doubled or the statement would break.
        exec(QStringLiteral("UPDATE ARTICOLI SET PERCORSOFOTO = '%1' WHERE CODICE = 1")
                 .arg(QString(foto).replace(QLatin1Char('\''), QStringLiteral("''"))));
        // The path is returned so that the test can compare it with the one shown and later remove
        // the file.
        return foto;
    }

private slots:
    // The table fixes how three typed texts become amounts. Results are kept to four decimals and
    // ties go to the even digit: 0,5 x 0,0003 = 0,00015 becomes 0,0002, and 0,5 x 0,0005 = 0,00025
    // becomes 0,0002 too. The VAT is rounded the same way: 10 % of 0,0135 is 0,00135 and gives
    // 0,0014.
    void lineArithmetic_data()
    {
        QTest::addColumn<QString>("quantita");
        QTest::addColumn<QString>("prezzo");
        QTest::addColumn<QString>("iva");
        // How many amounts could be computed, in order: 0 none, 1 the taxable amount, 3 the
        // taxable amount, the VAT and the total. An empty rate stops at 1, while a missing or
        // unreadable quantity or price stops at 0.
        QTest::addColumn<int>("passi");
        QTest::addColumn<QString>("imponibile");
        QTest::addColumn<QString>("imposta");
        QTest::addColumn<QString>("totale");
        // True where the amount does not fit. The limit lies just above 99999999999999,9999, which
        // is accepted, while 10000000000000 at 1000 % would give a VAT of 100000000000000 and is
        // refused after the taxable amount has been computed.
        QTest::addColumn<bool>("troppo");
        // A plain row type that keeps the table readable. The texts stay C strings, and QtTest
        // turns them into QString when they are streamed into the columns. Inputs show both
        // decimal signs: in "1.5" the point is decimal, but in "1.234,5" the comma is, so the
        // point groups thousands and 2 x 1234,5 gives 2469.
        struct Caso {
            const char *nome, *quantita, *prezzo, *iva;
            int passi;
            const char *imponibile, *imposta, *totale;
            bool troppo;
        };
        // clang-format off
        const Caso casi[] = {
            {"3 x 12,5 at 20",          "3", "12,5", "20",          3, "37,5", "7,5", "45", false},
            {"0,333 x 1 at 21",         "0,333", "1", "21",         3, "0,333", "0,0699", "0,4029", false},
            {"tie rounds up to even",   "0,5", "0,0003", "0",       3, "0,0002", "0", "0,0002", false},
            {"tie rounds down to even", "0,5", "0,0005", "0",       3, "0,0002", "0", "0,0002", false},
            {"VAT tie up to even",      "1", "0,0135", "10",        3, "0,0135", "0,0014", "0,0149", false},
            {"VAT tie down to even",    "1", "0,0125", "10",        3, "0,0125", "0,0012", "0,0137", false},
            {"a return",                "-2", "12,5", "20",         3, "-25", "-5", "-30", false},
            {"negative tie",            "-0,5", "0,0005", "0",      3, "-0,0002", "0", "-0,0002", false},
            {"four decimals kept",      "1,5", "0,3333", "22",      3, "0,5", "0,11", "0,61", false},
            {"empty VAT: taxable only", "3", "12,5", "",            1, "37,5", "", "", false},
            {"text in the quantity",    "tre", "12,5", "20",        0, "", "", "", false},
            {"empty price",             "3", "", "20",              0, "", "", "", false},
            {"exponent",                "1,5E2", "2", "0",          3, "300", "0", "300", false},
            {"point as decimal sign",   "1.5", "12.5", "20",        3, "18,75", "3,75", "22,5", false},
            {"points group thousands",  "2", "1.234,5", "10",       3, "2469", "246,9", "2715,9", false},
            {"overflow of the product", "1000000000000000", "1000000", "20", 0, "", "", "", true},
            {"overflow of the VAT",     "10000000000000", "1", "1000", 1, "10000000000000", "", "", true},
            {"largest amount",          "99999999999999,9999", "1", "0", 3, "99999999999999,9999", "0",
                                        "99999999999999,9999", false},
        };
        // clang-format on
        for (const Caso &k : casi)
            QTest::newRow(k.nome) << k.quantita << k.prezzo << k.iva << k.passi << k.imponibile
                                  << k.imposta << k.totale << k.troppo;
    }

    // Checks the arithmetic alone, through RigaOrdine and without opening the orders window.
    void lineArithmetic()
    {
        QFETCH(QString, quantita);
        QFETCH(QString, prezzo);
        QFETCH(QString, iva);
        QFETCH(int, passi);
        QFETCH(QString, imponibile);
        QFETCH(QString, imposta);
        QFETCH(QString, totale);
        QFETCH(bool, troppo);
        const RigaOrdine::Risultato r = RigaOrdine::ricalcola(quantita, prezzo, iva);
        QCOMPARE(r.passi, passi);
        // An error text is expected for amounts that are too large and for nothing else. Text in
        // the quantity or an empty price also ends at step 0, but with no message, because these
        // are normal while a user is still typing.
        QCOMPARE(!r.errore.isEmpty(), troppo);
        // Amounts past the last step reached are not compared: the result promises nothing about
        // them here.
        if (passi >= 1)
            QCOMPARE(r.testoImponibile(), imponibile);
        if (passi >= 2)
            QCOMPARE(r.testoImposta(), imposta);
        if (passi >= 3)
            QCOMPARE(r.testoTotale(), totale);
    }

    // Fills the archive before the program starts, so that the program finds the rows at its first
    // reading. Customer 1 has an address and a municipality, customer 2 no municipality; article 1
    // carries every detail to be copied, article 2 has no unit, bar code or supplier. These gaps
    // are what several tests rely on.
    void init()
    {
        // Creates the archive that the following statements write to, so it must come first.
        preparaProgramma();
        // The previous year starts its numbering at 1, although an order 7 is added to it below.
        // The tests use this to show that a new number comes from the year's counter and not from
        // the highest order present.
        exec(QStringLiteral("INSERT INTO ANNI (ANNO, INCREMENTALEORDINI) VALUES (%1, 1)")
                 .arg(anno - 1));
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (1, 'PARMA', "
             "'PR', '43100')");
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, SIGLA, NOMINATIVO, INDIRIZZO, CAP, C_COMUNE) "
             "VALUES (1, 'S', 'ROS', 'ROSSI MARIO', 'VIA ROMA 1', '43100', 1)");
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, SIGLA, NOMINATIVO, INDIRIZZO) VALUES (2, 'S', "
             "'VER', 'VERDI ANNA', 'VIA PO 2')");
        // The two customers were given their keys by hand, so the generator is moved past them.
        // Otherwise the next customer created by the program would collide with key 1.
        exec("SET GENERATOR GEN_CLIENTI TO 2");
        exec("INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE) VALUES (1, 'PZ')");
        exec("INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE) VALUES (2, 'KG')");
        // Price 12,5 at 10 % makes the figures met throughout the tests: one piece is 12,5 + 1,25
        // = 13,75, three are 37,5 + 3,75 = 41,25.
        exec("INSERT INTO ARTICOLI (CODICE, SIGLA, DESCRIZIONE, PREZZOSCONTATO, PERC_IVA, "
             "CODICEBARRE, NOTEBREVI, DES_FORNITORE, C_UNITAMISURA) VALUES (1, 'VIT', 'VITI', "
             "12.5, 10, '8001', 'INOX', 'ACME', 2)");
        // Price 0,333 at 21 % is chosen for its rounding: the VAT is 0,06993, kept as 0,0699, and
        // the total is 0,4029.
        exec("INSERT INTO ARTICOLI (CODICE, SIGLA, DESCRIZIONE, PREZZOSCONTATO, PERC_IVA) VALUES "
             "(2, 'BUL', 'BULLONI', 0.333, 21)");
        // As for the customers, the next generated key must follow the ones written by hand.
        exec("SET GENERATOR GEN_ARTICOLI TO 2");
        exec(QStringLiteral("INSERT INTO ORDINI (ANNO, NUMERO, DATA, C_CLIENTE, DES_NOMINATIVO, "
                            "DES_INDIRIZZO) VALUES (%1, 1, CURRENT_DATE, 1, 'ROSSI MARIO', "
                            "'VIA ROMA 1')")
                 .arg(anno));
        exec(QStringLiteral("INSERT INTO ORDINI (ANNO, NUMERO, DATA, C_CLIENTE, DES_NOMINATIVO) "
                            "VALUES (%1, 2, CURRENT_DATE, 2, 'VERDI ANNA')")
                 .arg(anno));
        // The one order of the previous year. Its name differs from the others so that a change of
        // year shows at once.
        exec(QStringLiteral("INSERT INTO ORDINI (ANNO, NUMERO, DATA, DES_NOMINATIVO) VALUES "
                            "(%1, 7, CURRENT_DATE, 'ANNO PRIMA')")
                 .arg(anno - 1));
        // An update and not an insert: the current year's row must already exist after
        // preparaProgramma(). Orders 1 and 2 are taken, so the next number to hand out is 3.
        exec(QStringLiteral("UPDATE ANNI SET INCREMENTALEORDINI = 3 WHERE ANNO = %1").arg(anno));
        QVERIFY(avviaProgramma());
        // Puts the program on the current year, on which the orders list and the numbering of new
        // orders depend.
        QVERIFY(w->Anni().locate("ANNO", anno));
    }

    // Runs after a failed test too, so a window left in insert or edit does not reach the next
    // one.
    void cleanup() { chiudiProgramma(); }

    // F3 on the list opens a new order with its number, year, date and time already filled in, and
    // moves to the details page.
    void newOrderTakesTheNextNumberDateAndTime()
    {
        auto *f = ordini();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->pnlHelp()->text(),
                 TfrmArchivio::RigaAiutoTasti +
                     QStringLiteral(" -- Usare Maiuscolo per le registrazioni in basso"));
        QCOMPARE(f->PageControl1->currentIndex(), 0);
        f->Griglia->setFocus();
        QTest::keyClick(f->Griglia, Qt::Key_F3);
        QCOMPARE(f->Principale->state(), State::Insert);
        QCOMPARE(f->PageControl1->currentWidget(), f->tsDettagli);
        // The focus reaches the number field after the key has been handled, so the check waits
        // for it instead of looking once.
        QTRY_VERIFY(f->IB_Edit2->hasFocus());
        QCOMPARE(f->IB_Edit2->text(), QStringLiteral("3"));
        QCOMPARE(f->Principale->value("DATA").toDate(), QDate::currentDate());
        const QTime ora = QTime::fromString(f->Principale->value("ORA").toString(), "hh:mm");
        QVERIFY(ora.isValid());
        // The time is stored to the minute, so it may lag by almost sixty seconds even when right.
        // Two minutes leave room for that and for a slow machine.
        QVERIFY(qAbs(ora.secsTo(QTime::currentTime())) < 120);
        QCOMPARE(f->Principale->value("ANNO").toInt(), qint64(anno));

        // cancelled: the number is spent, the next order gets the following one
        QTest::keyClick(f->IB_Edit2, Qt::Key_F6);
        // F6 cancels the insert. The number 3 it had taken is not given back, so the order after
        // it gets 4.
        QCOMPARE(f->Principale->state(), State::Browse);
        QTest::keyClick(f->IB_Edit2, Qt::Key_F3);
        QCOMPARE(f->IB_Edit2->text(), QStringLiteral("4"));
        QVERIFY(f->Principale->post());
        // The transport type and the zero total were not set by the test: they are defaults that
        // must be in the saved row.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ORDINI WHERE ANNO = %1 AND NUMERO "
                                       "= 4 AND TIPOTRASPORTO = 'M' AND TOTALE = 0")
                            .arg(anno))
                     .toInt(),
                 qint64(1));
        // Orders 1 and 2 from the fixtures plus the new 4. The cancelled order left no row behind.
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM ORDINI WHERE ANNO = %1").arg(anno)).toInt(),
            qint64(3));
    }

    // Another user holds the year's numbering (an order being numbered elsewhere, an editor on
    // the years): F3 waits a limited time, then says the record is in use and leaves the list as
    // it was; once the hold ends the next F3 numbers the order.
    void numberingHeldByAnotherUserWaitsALimitedTime()
    {
        // The second attachment plays the other user. Its transaction is declared after it and is
        // therefore destroyed first, even when a check fails halfway.
        auto *f = ordini();
        db::Attachment altro;
        altro.connect(w->configurazione().parametriArchivio(CartellaProgramma::archivio()));
        db::Transaction presa(altro);
        // Writing the counter with its own value changes nothing but locks the row until the
        // transaction ends, which is all the test needs.
        altro.executeImmediate(presa, QStringLiteral("UPDATE ANNI SET INCREMENTALEORDINI = "
                                                     "INCREMENTALEORDINI WHERE ANNO = %1")
                                          .arg(anno));
        messages->clear();
        f->Griglia->setFocus();
        QElapsedTimer attesa;
        attesa.start();
        QTest::keyClick(f->Griglia, Qt::Key_F3);
        // The timeout is in seconds and elapsed() in milliseconds, hence the factor 1000. The 20
        // extra seconds allow for a slow machine, while an endless wait would still be caught.
        QVERIFY2(attesa.elapsed() < (db::Transaction::DefaultLockTimeout + 20) * 1000,
                 "the wait has a limit");
        QCOMPARE(messages->texts(), QStringList{dataset::Dataset::MessageInUse});
        // Two outcomes are accepted: no insert at all, or an insert without a number. An order
        // holding a number it could not reserve is the case ruled out.
        QVERIFY(f->Principale->state() != State::Insert || f->Principale->value("NUMERO").isNull());
        f->Principale->cancel();
        // Ends the hold. The order can be numbered only after this, and it gets 3: the refused
        // attempt spent no number.
        presa.rollback();
        QTest::keyClick(f->Griglia, Qt::Key_F3);
        QCOMPARE(f->Principale->state(), State::Insert);
        QCOMPARE(f->Principale->value("NUMERO").toInt(), qint64(3));
        f->Principale->cancel();
    }

    // The order keeps its own copy of the customer's data. Reading, editing and saving must leave
    // the copy as it was, and only a choice in the look-up renews it.
    void customerCopiedOnlyOnAChoiceWhileEditing()
    {
        // The customer's name is changed after the order was written, so that the copy and the
        // original differ and an unwanted refresh would show.
        exec("UPDATE CLIENTI SET NOMINATIVO = 'ROSSI MARIO S.R.L.' WHERE CODICE = 1");
        auto *f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 1));
        // browsing keeps the name the order was made with
        QVERIFY(f->Principale->next());
        QVERIFY(f->Principale->prior());
        QCOMPARE(f->eCliente->text(), QStringLiteral("ROSSI MARIO"));
        // Visibility is asked relative to the page, because the page itself may not be the one on
        // screen and isVisible() would then be false for both controls.
        QVERIFY(f->eCliente->isVisibleTo(f->tsDettagli));
        QVERIFY(!f->LUCliente->isVisibleTo(f->tsDettagli));
        // In edit the look-up takes the place of the read-only name. The focus policies follow, so
        // that the keyboard reaches the control that can be changed.
        f->Principale->edit();
        QVERIFY(!f->eCliente->isVisibleTo(f->tsDettagli));
        QVERIFY(f->LUCliente->isVisibleTo(f->tsDettagli));
        QCOMPARE(f->LUCliente->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(f->eCliente->focusPolicy(), Qt::NoFocus);
        QVERIFY(f->Principale->post());
        QCOMPARE(scalar(QStringLiteral("SELECT DES_NOMINATIVO FROM ORDINI WHERE ANNO = %1 AND "
                                       "NUMERO = 1")
                            .arg(anno))
                     .toString(),
                 QStringLiteral("ROSSI MARIO"));

        // a choice copies all five; a customer without municipality gives empty texts
        f->Principale->edit();
        f->LUCliente->showPopup();
        const int verdi = f->LUCliente->findText("VERDI ANNA");
        QVERIFY(verdi >= 0);
        f->LUCliente->setCurrentIndex(verdi);
        // The signal stands for the user's choice and is what starts the copy, as in
        // chooseArticle().
        emit f->LUCliente->activated(verdi);
        f->LUCliente->hidePopup();
        QCOMPARE(f->Principale->value("C_CLIENTE").toInt(), qint64(2));
        QCOMPARE(f->Principale->value("DES_NOMINATIVO").toString(), QStringLiteral("VERDI ANNA"));
        QCOMPARE(f->Principale->value("DES_INDIRIZZO").toString(), QStringLiteral("VIA PO 2"));
        QVERIFY(f->Principale->post());
        // The five copied texts in one value. In SQL a single null would make the whole result
        // null, so the comparison with "VERDI ANNA|VIA PO 2|||" also proves that the missing
        // details are stored as empty texts and not as nulls.
        const QString stored = QStringLiteral(
            "SELECT DES_NOMINATIVO || '|' || DES_INDIRIZZO || '|' || DES_CAP || '|' || DES_COMUNE "
            "|| '|' || DES_SIGLAPROVINCIA FROM ORDINI WHERE ANNO = %1 AND NUMERO = 1");
        QCOMPARE(scalar(stored.arg(anno)).toString(), QStringLiteral("VERDI ANNA|VIA PO 2|||"));

        f->Principale->edit();
        f->LUCliente->showPopup();
        const int rossi = f->LUCliente->findText("ROSSI MARIO S.R.L.");
        f->LUCliente->setCurrentIndex(rossi);
        emit f->LUCliente->activated(rossi);
        f->LUCliente->hidePopup();
        QVERIFY(f->Principale->post());
        // Going back to customer 1 brings the new name too, since a choice reads the customer as
        // it is now. The details of the municipality are filled in again instead of staying empty.
        QCOMPARE(scalar(stored.arg(anno)).toString(),
                 QStringLiteral("ROSSI MARIO S.R.L.|VIA ROMA 1|43100|PARMA|PR"));
    }

    // The lines are read only on the pages that show them: the list scrolls without them.
    void linesAreReadOnlyWhereTheyAreShown()
    {
        // Each text supplies three values at once: the line's key, its article and its
        // description. Both lines belong to order 2, so order 1 can serve as the empty one.
        for (const char *riga : {"1, 1, 'VITI'", "2, 2, 'BULLONI'"})
            exec(QStringLiteral("INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, C_ARTICOLO, "
                                "DES_ARTICOLO, QUANTITA) VALUES (%1, 2, %2, 1)")
                     .arg(anno)
                     .arg(QLatin1String(riga)));
        auto *f = ordini();
        QVERIFY(f->OrdiniDett->isAsleep());
        QVERIFY(f->Principale->next());
        QCOMPARE(f->Principale->value("NUMERO").toInt(), qint64(2));
        // Order 2 has two lines, yet none is loaded: the dataset is still asleep. Code that reads
        // the lines from these pages must not take this for an order without lines.
        QVERIFY(f->OrdiniDett->isEmpty());
        f->PageControl1->setCurrentWidget(f->tsRighe);
        QVERIFY(!f->OrdiniDett->isAsleep());
        QCOMPARE(f->GrigliaDett->model()->rowCount(), 2);
        QVERIFY(f->Principale->prior()); // in sight, the lines follow at once: order 1 has none
        QCOMPARE(f->GrigliaDett->model()->rowCount(), 0);
        QVERIFY(f->Principale->next());
        QCOMPARE(f->GrigliaDett->model()->rowCount(), 2);
        f->PageControl1->setCurrentWidget(f->tsCatalogo);
        QVERIFY(!f->OrdiniDett->isAsleep());
        QCOMPARE(f->GrigliaRighe->model()->rowCount(), 2);
        f->PageControl1->setCurrentWidget(f->tsDettagli);
        QVERIFY(f->OrdiniDett->isAsleep());

        // a search begun on the list and given up on the lines page shows the order's lines
        f->PageControl1->setCurrentIndex(0);
        QVERIFY(f->Principale->first());
        QVERIFY(f->Principale->next());
        // The search starts while the lines are asleep and is given up once they are in sight.
        // Waking and cancelling must together bring back order 2 with both lines.
        f->Principale->search();
        f->PageControl1->setCurrentWidget(f->tsRighe);
        f->Principale->cancel();
        QCOMPARE(f->Principale->value("NUMERO").toInt(), qint64(2));
        QCOMPARE(f->GrigliaDett->model()->rowCount(), 2);
    }

    // Moving to an order whose line shows an article far down the articles' list reads that
    // article by its key, and no list of articles for the closed box that shows it.
    void aLineShowsItsArticleWithoutReadingTheirList()
    {
        // Adds the articles with keys 3 to 3000 in a single statement. The padded number makes the
        // descriptions sort in the same order as the keys, so article 2500 really lies far down
        // the list.
        exec("EXECUTE BLOCK AS DECLARE I INTEGER = 3; BEGIN WHILE (I <= 3000) DO BEGIN "
             "INSERT INTO ARTICOLI (CODICE, SIGLA, DESCRIZIONE) VALUES (:I, 'A' || :I, "
             "'ARTICOLO ' || LPAD(:I, 5, '0')); I = I + 1; END END");
        exec(QStringLiteral("INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, C_ARTICOLO, "
                            "DES_ARTICOLO, QUANTITA) VALUES (%1, 2, 1, 2500, 'ARTICOLO 02500', 1)")
                 .arg(anno));
        auto *f = ordini();
        f->PageControl1->setCurrentWidget(f->tsRighe);
        QVERIFY(f->Principale->locate("NUMERO", db::Value(qint64(2))));
        // Lets work queued in the event loop run, so that a late reading of the list would be
        // counted as well.
        QTest::qWait(50);
        QCOMPARE(f->OrdiniDett->value("C_ARTICOLO").toInt(), qint64(2500));
        QCOMPARE(f->Articoli->value("CODICE").toInt(), qint64(2500));
        // One row at most: the article of the line. A higher count means that the closed box has
        // started to walk the list to find its text.
        QVERIFY2(f->Articoli->fetchedRows() <= 1,
                 qPrintable(QString::number(f->Articoli->fetchedRows())));
    }

    // The lines page is open to the user in browse and in search, but not while the order itself
    // is edited or inserted, nor when there is no order.
    void pagesFollowTheStateAndTheFilter()
    {
        auto *f = ordini();
        const int righe = page(f, f->tsRighe);
        QCOMPARE(f->PageControl1->count(), 4);
        QCOMPARE(f->PageControl1->tabText(2), QStringLiteral("&Catalogo"));
        QVERIFY(f->PageControl1->isTabEnabled(righe));
        f->PageControl1->setCurrentWidget(f->tsRighe);
        f->Principale->edit();
        // Editing from the lines page moves to the details page, because the lines page is being
        // disabled and cannot stay current.
        QCOMPARE(f->PageControl1->currentWidget(), f->tsDettagli);
        QVERIFY(!f->PageControl1->isTabEnabled(righe));
        f->Principale->cancel();
        QVERIFY(f->PageControl1->isTabEnabled(righe));
        f->Principale->insert();
        QVERIFY(!f->PageControl1->isTabEnabled(righe));
        f->Principale->cancel();
        // the orders closing under the lines page show the list, never the catalogue
        f->PageControl1->setCurrentWidget(f->tsRighe);
        // Closing the orders disables the current page. A tab control left to itself would pass to
        // a neighbouring one, and the catalogue would open its articles for nothing, which the
        // check on ArticoliCat rules out.
        f->Principale->close();
        QCOMPARE(f->PageControl1->currentIndex(), 0);
        QVERIFY(!f->ArticoliCat->isOpen());
        f->Principale->open();
        QVERIFY(f->PageControl1->isTabEnabled(righe));

        // search: Enter runs it
        QVERIFY(!f->lblFiltro->isVisible());
        f->Principale->search();
        QVERIFY(f->PageControl1->isTabEnabled(righe));
        f->IB_Edit2->setFocus();
        QTest::keyClicks(f->IB_Edit2, "2");
        // While searching, Enter runs the search with the number typed as criterion. The filter
        // label then appears and stays until the criteria are cleared.
        QTest::keyClick(f->IB_Edit2, Qt::Key_Return);
        QCOMPARE(f->Principale->state(), State::Browse);
        QVERIFY(f->lblFiltro->isVisible());
        QCOMPARE(f->Principale->value("NUMERO").toInt(), qint64(2));
        f->Principale->clearCriteria();
        QVERIFY(!f->lblFiltro->isVisible());

        // Enter elsewhere moves the focus
        f->Principale->edit();
        f->IB_Edit2->setFocus();
        QTest::keyClick(f->IB_Edit2, Qt::Key_Return);
        QVERIFY(!f->IB_Edit2->hasFocus());
        f->Principale->cancel();

        // a year without orders: no lines page
        QVERIFY(w->Anni().locate("ANNO", anno - 1));
        QCOMPARE(f->Principale->value("NUMERO").toInt(), qint64(7));
        exec(QStringLiteral("DELETE FROM ORDINI WHERE ANNO = %1").arg(anno - 1));
        f->Principale->refresh();
        QVERIFY(f->Principale->isEmpty());
        QVERIFY(!f->PageControl1->isTabEnabled(righe));
    }

    // The list holds the orders of the year chosen in the main window and is queried again when
    // that year changes.
    void yearChangeRequeriesTheList()
    {
        auto *f = ordini();
        QCOMPARE(f->Principale->value("DES_NOMINATIVO").toString(), QStringLiteral("ROSSI MARIO"));
        QVERIFY(w->Anni().locate("ANNO", anno - 1));
        QCOMPARE(f->Principale->value("DES_NOMINATIVO").toString(), QStringLiteral("ANNO PRIMA"));
        // fetchedRows() counts the rows read so far, so the whole list is fetched before its
        // length is compared.
        f->Principale->fetchAll();
        QCOMPARE(f->Principale->fetchedRows(), 1);
        // a new order goes to the year shown, numbered in it
        f->Principale->insert();
        QCOMPARE(f->Principale->value("ANNO").toInt(), qint64(anno - 1));
        // Number 1 comes from the counter of the year shown, even though that year has an order 7
        // and the current year has reached 3.
        QCOMPARE(f->Principale->value("NUMERO").toInt(), qint64(1));
        f->Principale->cancel();
        QVERIFY(w->Anni().locate("ANNO", anno));
        f->Principale->fetchAll();
        QCOMPARE(f->Principale->fetchedRows(), 2);
    }

    // Follows one line from insert to deletion: defaults, copy from the article, amounts computed
    // at each key, saving, and the order's totals after each change.
    void lineFromAnArticleAndLiveArithmetic()
    {
        auto *f = ordini();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(f->Principale->locate("NUMERO", 2));
        newLine(f);
        QTRY_VERIFY(f->LUArticoli->hasFocus()); // the keyboard goes on from the article
        // A new line starts with quantity 1 and a rate of 20, both of which the chosen article or
        // the user may then replace.
        QCOMPARE(f->OrdiniDett->value("QUANTITA").toDouble(), 1.0);
        QCOMPARE(f->OrdiniDett->value("ALIQUOTAIVA").toDouble(), 20.0);
        QCOMPARE(f->OrdiniDett->value("ANNO").toInt(), qint64(anno));
        QCOMPARE(f->OrdiniDett->value("NUMERO").toInt(), qint64(2));
        QVERIFY(f->IB_Edit24->isReadOnly());
        QCOMPARE(f->IB_Edit24->focusPolicy(), Qt::NoFocus);
        // while a line is edited the orders' bars and the lines grid rest
        QVERIFY(!f->pnlMaster->isEnabled());
        QVERIFY(!f->GrigliaDett->isEnabled());
        QTest::keyClick(f->IB_Edit1, Qt::Key_F2); // the order's own keys rest too
        QCOMPARE(f->Principale->state(), State::Browse);

        // The article's details, unit and rate are copied into the line, and the amounts follow at
        // once: 12,5, then 10 % of it, 1,25, and 13,75 in all.
        chooseArticle(f, "VITI");
        QCOMPARE(f->OrdiniDett->value("DES_ARTICOLO").toString(), QStringLiteral("VITI"));
        QCOMPARE(f->OrdiniDett->value("SIGLA").toString(), QStringLiteral("VIT"));
        QCOMPARE(f->OrdiniDett->value("CODICEBARRE").toString(), QStringLiteral("8001"));
        QCOMPARE(f->OrdiniDett->value("NOTERIGHE").toString(), QStringLiteral("INOX"));
        QCOMPARE(f->OrdiniDett->value("FORNITORE").toString(), QStringLiteral("ACME"));
        QCOMPARE(f->OrdiniDett->value("C_UNITAMISURA").toInt(), qint64(2));
        QCOMPARE(f->OrdiniDett->value("ALIQUOTAIVA").toDouble(), 10.0);
        QCOMPARE(f->IB_Edit24->text(), QStringLiteral("12,5"));
        QCOMPARE(f->IB_Edit14->text(), QStringLiteral("1,25"));
        QCOMPARE(f->IB_Edit19->text(), QStringLiteral("13,75"));

        // typing follows at every key; Tab and Enter do not compute
        typeInto(f->IB_Edit1, "3");
        // 3 x 12,5 gives 37,5. With the rate then typed as 20 the VAT is 7,5 and the total 45.
        QCOMPARE(f->IB_Edit24->text(), QStringLiteral("37,5"));
        typeInto(f->IB_Edit25, "20");
        QCOMPARE(f->IB_Edit14->text(), QStringLiteral("7,5"));
        QCOMPARE(f->IB_Edit19->text(), QStringLiteral("45"));
        // A value set from code shows in its field but leaves the amounts at 37,5. Tab and Enter
        // do not renew them either, whereas the Left key does, and 4 x 12,5 gives 50.
        f->OrdiniDett->setValue("QUANTITA", 4.0); // not typed: nothing follows until a key
        QCOMPARE(f->IB_Edit1->text(), QStringLiteral("4"));
        f->IB_Edit1->setFocus();
        QTest::keyClick(f->IB_Edit1, Qt::Key_Tab);
        QCOMPARE(f->IB_Edit24->text(), QStringLiteral("37,5"));
        f->IB_Edit1->setFocus();
        QTest::keyClick(f->IB_Edit1, Qt::Key_Return);
        QCOMPARE(f->IB_Edit24->text(), QStringLiteral("37,5"));
        f->IB_Edit1->setFocus();
        QTest::keyClick(f->IB_Edit1, Qt::Key_Left);
        QCOMPARE(f->IB_Edit24->text(), QStringLiteral("50"));

        // an empty rate: only the taxable amount follows
        typeInto(f->IB_Edit25, "");
        typeInto(f->IB_Edit1, "2");
        QCOMPARE(f->IB_Edit24->text(), QStringLiteral("25"));
        QCOMPARE(f->IB_Edit14->text(), QStringLiteral("10")); // as it was
        typeInto(f->IB_Edit25, "20");
        QCOMPARE(f->IB_Edit14->text(), QStringLiteral("5"));

        // leaving "Note" posts; the totals come from the database, the order stays current
        f->IB_Edit4->setFocus();
        QTest::keyClick(f->IB_Edit4, Qt::Key_Tab);
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        QVERIFY(f->pnlMaster->isEnabled());
        QVERIFY(f->GrigliaDett->isEnabled());
        QCOMPARE(f->Principale->value("NUMERO").toInt(), qint64(2));
        QCOMPARE(f->edtTotale->text(), QStringLiteral("30,00"));
        // Money is counted in ten-thousandths, so 250000 units are 25.
        QCOMPARE(f->Principale->value("IMPONIBILE").toMoney(), db::Money::fromUnits(250000));
        const QString totals =
            QStringLiteral("SELECT IMPONIBILE || '|' || IMPOSTA || '|' || TOTALE FROM ORDINI "
                           "WHERE ANNO = %1 AND NUMERO = 2")
                .arg(anno);
        QCOMPARE(scalar(totals).toString(), QStringLiteral("25.0000|5.0000|30.0000"));

        // a new line asked for from "Note": leaving it for the article posts nothing
        f->IB_Edit4->setFocus();
        QTest::keyClick(f->IB_Edit4, Qt::Key_F3, Qt::ShiftModifier);
        QTRY_VERIFY(f->LUArticoli->hasFocus());
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
        f->OrdiniDett->cancel();
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM ORDINI_DETTAGLI WHERE ANNO = %1").arg(anno))
                .toInt(),
            qint64(1));

        // an article without unit keeps the line's unit; a new line after one with an article
        // starts from the defaults all the same
        newLine(f);
        QCOMPARE(f->OrdiniDett->value("ALIQUOTAIVA").toDouble(), 20.0);
        QCOMPARE(f->OrdiniDett->value("PREZZOVENDITA").toMoney(), db::Money());
        QVERIFY(f->OrdiniDett->value("DES_ARTICOLO").isNull());
        QCOMPARE(f->IB_Edit25->text(), QStringLiteral("20"));
        // The unit is chosen before the article on purpose: BULLONI has none, and a missing unit
        // must not wipe out the one already there.
        f->LUUnita->showPopup();
        const int pz = f->LUUnita->findText("PZ");
        f->LUUnita->setCurrentIndex(pz);
        emit f->LUUnita->activated(pz);
        f->LUUnita->hidePopup();
        chooseArticle(f, "BULLONI");
        QCOMPARE(f->OrdiniDett->value("C_UNITAMISURA").toInt(), qint64(1));
        QCOMPARE(f->IB_Edit24->text(), QStringLiteral("0,333"));
        QCOMPARE(f->IB_Edit14->text(), QStringLiteral("0,0699"));
        QCOMPARE(f->IB_Edit19->text(), QStringLiteral("0,4029"));
        QTest::keyClick(f->IB_Edit1, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        // The totals add the exact amounts of both lines: 25 + 0,333, 5 + 0,0699 and 30 + 0,4029.
        // The panel shows the VAT to the cent, 5,07.
        QCOMPARE(scalar(totals).toString(), QStringLiteral("25.3330|5.0699|30.4029"));
        QCOMPARE(f->edtImposta->text(), QStringLiteral("5,07")); // as the lists show amounts

        // deleting a line brings the totals back
        QTest::keyClick(f->GrigliaDett, Qt::Key_F4, Qt::ShiftModifier);
        QCOMPARE(f->OrdiniDett->state(), State::DeletePending);
        messages->answer({true});
        QTest::keyClick(f->GrigliaDett, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(messages->questions(), QStringList{TfrmOrdini::DomandaCancellazione});
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        // With the second line gone the total returns to 30, that is 300000 ten-thousandths.
        QCOMPARE(f->Principale->value("TOTALE").toMoney(), db::Money::fromUnits(300000));
    }

    // "Which orders has ROSSI placed?": searching, the customer's name copied into the order is
    // a criterion like any other field, and the list has its incremental search box.
    void ordersAreFoundByTheirCustomer()
    {
        auto *f = ordini();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(f->IncSearch);
        QVERIFY(f->eCliente->isReadOnly());
        // While browsing, the name cannot take the focus by a click. In search the same field
        // becomes writable and a click must reach it.
        QCOMPARE(f->eCliente->focusPolicy() & Qt::ClickFocus, 0);
        QTest::keyClick(f->Griglia, Qt::Key_F8);
        QCOMPARE(f->Principale->state(), State::Search);
        QTRY_VERIFY(f->eCliente->isVisible());
        QVERIFY(!f->eCliente->isReadOnly());
        QTest::mouseClick(f->eCliente, Qt::LeftButton);
        QTRY_VERIFY(f->eCliente->hasFocus());
        // Part of the name in small letters is enough to find the order saved in capitals.
        QTest::keyClicks(f->eCliente, "verdi");
        QTest::keyClick(f->eCliente, Qt::Key_Return); // Enter runs the search
        QCOMPARE(f->Principale->state(), State::Browse);
        QVERIFY(f->Principale->hasCriteria());
        f->Principale->fetchAll();
        QCOMPARE(f->Principale->fetchedRows(), 1);
        QCOMPARE(f->Principale->value("DES_NOMINATIVO").toString(), QStringLiteral("VERDI ANNA"));
        QVERIFY(f->eCliente->isReadOnly()); // browsing again: a copy, not a field to edit
    }

    // A line added to an order found by a search its new totals no longer meet: the order stays
    // in view with its lines until the user leaves it.
    // The list's code column is as wide as its longest code: none shows cut short.
    void theListShowsWholeCodes()
    {
        exec(QStringLiteral("UPDATE ORDINI SET SIGLA = 'ORD-2026-00042' WHERE ANNO = %1 AND "
                            "NUMERO = 2")
                 .arg(anno));
        auto *f = ordini();
        const int column = f->Griglia->datasetModel()->modelColumn(QStringLiteral("SIGLA"));
        // modelColumn() gives -1 for a column the grid does not have, so this must hold before the
        // width is asked.
        QVERIFY(column >= 0);
        // Strictly wider than the text, because a cell also needs some room around it.
        QVERIFY(f->Griglia->columnWidth(column) >
                f->Griglia->fontMetrics().horizontalAdvance(QStringLiteral("ORD-2026-00042")));
    }

    // The window shows the figures its document prints: 3 x 0,3333 at 22 % is 0,99 + 0,22 on
    // paper, so 1,21 in the totals panel and in the list, not the 1,22 of the lines' 1,2199.
    void theTotalsAreTheDocumentsFigures()
    {
        // The three equal lines are written straight to the archive, so nothing rounds them on the
        // way. Each shows as 0,33 to the cent, three make 0,99, and 22 % of that is 0,2178, shown
        // as 0,22.
        for (int codice = 1; codice <= 3; ++codice)
            exec(QStringLiteral("INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, QUANTITA, "
                                "PREZZOVENDITA, IMPONIBILE, ALIQUOTAIVA, IMPOSTA, TOTALE) VALUES "
                                "(%1, 1, %2, 1, 0.3333, 0.3333, 22, 0.0733, 0.4066)")
                     .arg(anno)
                     .arg(codice));
        auto *f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 1));
        QCOMPARE(f->edtImponibile->text(), QStringLiteral("0,99"));
        QCOMPARE(f->edtImposta->text(), QStringLiteral("0,22"));
        QCOMPARE(f->edtTotale->text(), QStringLiteral("1,21"));
        const int column = f->Griglia->datasetModel()->modelColumn(QStringLiteral("TOTALEDOC"));
        QVERIFY(column >= 0);
        QCOMPARE(f->Griglia->model()->headerData(column, Qt::Horizontal).toString(),
                 QStringLiteral("Totale"));
        // The list must agree with the totals panel, so its cell for the same order is read
        // through the model as the user sees it.
        QCOMPARE(f->Griglia->model()->index(f->Principale->currentRow(), column).data().toString(),
                 QStringLiteral("1,21"));

        // the list of an earlier version, saved on closing, named the lines' total: the
        // document's takes its place
        QPointer<TfrmOrdini> closing = f;
        w->mnuComuniClick(w->voceMenu("mnuChiudiTutteFinestre"));
        QTRY_VERIFY(closing.isNull());
        QFile grd(CartellaProgramma::percorso("Ordini.grd"));
        // The layout file is replaced while no orders window is open, and the window opened
        // afterwards reads it. It names TOTALE with a width of 90.
        QVERIFY(grd.open(QIODevice::WriteOnly | QIODevice::Truncate));
        grd.write("NUMERO=WIDTH=60\nDES_NOMINATIVO=WIDTH=200\nTOTALE=WIDTH=90\n");
        grd.close();
        f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 1));
        const int again = f->Griglia->datasetModel()->modelColumn(QStringLiteral("TOTALEDOC"));
        QVERIFY(again >= 0);
        // The old column must be gone and its successor must keep its width of 90, so a user's
        // layout survives the change.
        QCOMPARE(f->Griglia->datasetModel()->modelColumn(QStringLiteral("TOTALE")), -1);
        QCOMPARE(f->Griglia->columnWidth(again), 90);
        QCOMPARE(f->Griglia->model()->index(f->Principale->currentRow(), again).data().toString(),
                 QStringLiteral("1,21"));

        // a line: the quantity with its decimals, the unit price with those beyond two, the
        // amount to the cent as printed
        exec(QStringLiteral("UPDATE ORDINI_DETTAGLI SET QUANTITA = 1.5, PREZZOVENDITA = 1605.6045 "
                            "WHERE ANNO = %1 AND NUMERO = 1 AND CODICE = 1")
                 .arg(anno));
        f->OrdiniDett->refresh();
        QVERIFY(f->OrdiniDett->locate("CODICE", 1));
        // Reads a cell of the current line as displayed. The pointer is captured here, after it
        // has been set to the reopened window.
        auto cell = [f](const char *name) {
            const auto *model = f->GrigliaDett->datasetModel();
            return model->index(f->OrdiniDett->currentRow(), model->modelColumn(name))
                .data()
                .toString();
        };
        QCOMPARE(cell("QUANTITA"), QStringLiteral("1,5"));
        QCOMPARE(cell("PREZZOVENDITA"), QStringLiteral("1.605,6045"));
        QCOMPARE(cell("IMPONIBILE"), QStringLiteral("0,33"));
        // shown whole in its column, once its page is shown
        f->PageControl1->setCurrentWidget(f->tsRighe);
        const int price = f->GrigliaDett->datasetModel()->modelColumn("PREZZOVENDITA");
        QVERIFY(f->GrigliaDett->columnWidth(price) >
                f->GrigliaDett->fontMetrics().horizontalAdvance(QStringLiteral("1.605,6045")));
    }

    // An order that was found by a search stays current after a change that makes it fail the
    // criterion.
    void theOrderWorkedOnStaysInView()
    {
        auto *f = ordini();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::keyClick(f->Griglia, Qt::Key_F8);
        f->Principale->setValue("TOTALE", "0");
        // In search state post() runs the search. Both fixture orders have a total of 0 and meet
        // it.
        QVERIFY(f->Principale->post());
        QVERIFY(f->Principale->locate("NUMERO", 2));
        f->PageControl1->setCurrentWidget(f->tsCatalogo);
        QTRY_VERIFY(f->GrigliaCat->isVisible());
        doubleClickArticle(f, "VIT");
        keyAtFocus(Qt::Key_Return);
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        QCOMPARE(f->Principale->value("NUMERO").toInt(), qint64(2));
        // 12,5 + 1,25: the order no longer has the total that was searched for, yet it is still
        // the current one and shows its new line.
        QCOMPARE(f->edtTotale->text(), QStringLiteral("13,75"));
        QCOMPARE(f->GrigliaRighe->model()->rowCount(), 1);
        doubleClickArticle(f, "BUL"); // and the next line goes to the same order
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
        QCOMPARE(f->OrdiniDett->value("NUMERO").toInt(), qint64(2));
        f->OrdiniDett->cancel();
    }

    // What the window refuses it says: a double click on the catalogue with no order ready, an
    // order without its number.
    void refusalsAreToldInWords()
    {
        auto *f = catalogo(2);
        QTRY_VERIFY(f->GrigliaCat->isVisible());
        // An order being edited cannot take lines, so the double click has to be refused and the
        // lines stay in browse.
        f->Principale->edit();
        doubleClickArticle(f, "VIT");
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        QCOMPARE(messages->beeps, 1);
        QCOMPARE(f->CodiceCatalogo->etichetta()->text(), TfrmOrdini::ArticoloNonAggiunto);
        f->Principale->cancel();

        QTest::keyClick(f->Griglia, Qt::Key_F3);
        QCOMPARE(f->Principale->state(), State::Insert);
        // The number is removed from code to reach a state that F3 does not produce. The failed
        // save leaves the order in insert, so what was typed is kept.
        f->Principale->setValue("NUMERO", db::Value());
        messages->clear();
        QVERIFY(!f->Principale->post());
        QCOMPARE(messages->texts(), QStringList{TfrmOrdini::MessaggioNumeroObbligatorio});
        QCOMPARE(f->Principale->state(), State::Insert);
        f->Principale->cancel();
    }

    // A look-up whose key is null shows nothing: a new order has no customer until one is
    // chosen, a new line no unit.
    void aNewRowShowsNoChoiceItHasNot()
    {
        auto *f = ordini();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The test starts from an order that has a customer, because the danger is that the
        // look-up keeps showing the previous row's choice.
        QVERIFY(f->Principale->locate("NUMERO", 2)); // an order with a customer, browsed
        QTest::keyClick(f->Griglia, Qt::Key_F3);
        QCOMPARE(f->Principale->state(), State::Insert);
        QTRY_VERIFY(f->LUCliente->isVisible());
        // No row selected, not merely an empty text: the customer's key of a new order is null.
        QCOMPARE(f->LUCliente->currentIndex(), -1);
        QCOMPARE(f->LUCliente->currentText(), QString());
        f->Principale->cancel();

        QVERIFY(f->Principale->locate("NUMERO", 2));
        newLine(f);
        QCOMPARE(f->LUUnita->currentText(), QString());
        QCOMPARE(f->LUArticoli->currentText(), QString());
        f->LUUnita->showPopup(); // the list read, the box still on no unit
        f->LUUnita->hidePopup();
        QCOMPARE(f->LUUnita->currentText(), QString());
        f->OrdiniDett->cancel();
    }

    // A line is computed from its three texts before every post, whatever brought them there; a
    // line whose quantity or price is missing is refused with the field's message and stays.
    void aLineIsSavedAsItsTextsSay()
    {
        auto *f = ordini();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(f->Principale->locate("NUMERO", 2));
        newLine(f);
        chooseArticle(f, "VITI"); // 12,5 at 10%
        const QString line =
            QStringLiteral(
                "SELECT CAST(QUANTITA AS INTEGER) || '|' || IMPONIBILE || '|' || TOTALE FROM "
                "ORDINI_DETTAGLI WHERE ANNO = %1 AND NUMERO = 2")
                .arg(anno);
        // pasted with the mouse: no key is typed, the text changes all the same
        f->IB_Edit1->selectAll();
        // insert() changes the text without a key event, as a paste by mouse does. 4 x 12,5 must
        // come out as 50, and 55 with the VAT, though no key told the line to recompute.
        f->IB_Edit1->insert(QStringLiteral("4"));
        QTest::keyClick(f->IB_Edit1, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        QCOMPARE(scalar(line).toString(), QStringLiteral("4|50.0000|55.0000"));

        // The three fields that a line cannot do without, each with the message its absence must
        // bring. While typing, an empty rate is tolerated and just stops the arithmetic, but at
        // the save it is refused.
        const struct {
            controls::DbEdit *field;
            QString message;
        } missing[] = {
            {f->IB_Edit1, QStringLiteral("La quantità della riga manca o non è un numero.")},
            {f->IB_Edit20, QStringLiteral("Il prezzo della riga manca o non è un numero.")},
            {f->IB_Edit25, QStringLiteral("L'aliquota IVA della riga manca o non è un numero.")}};
        for (const auto &m : missing) {
            QTest::keyClick(f->GrigliaDett, Qt::Key_F2, Qt::ShiftModifier);
            QCOMPARE(f->OrdiniDett->state(), State::Edit);
            m.field->selectAll();
            m.field->del();
            messages->clear();
            QTest::keyClick(m.field, Qt::Key_F5, Qt::ShiftModifier);
            QCOMPARE(messages->texts(), QStringList{m.message});
            QCOMPARE(f->OrdiniDett->state(), State::Edit);
            // Cancelling restores the saved line, so the next field is tested with the other two
            // intact.
            QTest::keyClick(m.field, Qt::Key_F6, Qt::ShiftModifier);
            QCOMPARE(f->OrdiniDett->state(), State::Browse);
        }
        // The archive still holds the line as first saved: none of the three refused attempts
        // wrote anything.
        QCOMPARE(scalar(line).toString(), QStringLiteral("4|50.0000|55.0000"));
    }

    // In the catalogue page a line is typed directly in the grid's cells. Its fields on the lines
    // page follow every cell, and Enter in the quantity saves the line.
    void catalogueAddsALineTypedInItsGrid()
    {
        auto *f = catalogo(2);
        QTRY_VERIFY(f->GrigliaCat->isVisible());
        // the article under a double click becomes a new line with quantity 1, the cursor on
        // its quantity
        doubleClickArticle(f, "VIT");
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
        QCOMPARE(f->OrdiniDett->value("DES_ARTICOLO").toString(), QStringLiteral("VITI"));
        QCOMPARE(f->OrdiniDett->value("C_UNITAMISURA").toInt(), qint64(2));
        QCOMPARE(f->OrdiniDett->value("QUANTITA").toDouble(), 1.0);
        QCOMPARE(f->GrigliaRighe->currentColumnName(), QStringLiteral("QUANTITA"));
        QTRY_VERIFY(f->GrigliaRighe->hasFocus());
        const QModelIndex shown = f->GrigliaRighe->currentIndex();
        // The unsaved line has a row of its own in the grid, given by pendingRow(), and the cursor
        // must stand on that one.
        QCOMPARE(shown.row(), f->GrigliaRighe->datasetModel()->pendingRow());
        QCOMPARE(f->GrigliaRighe->model()->index(shown.row(), 0).data().toString(),
                 QStringLiteral("VITI"));

        // "3" and Enter in the quantity cell: saved with its amounts, the totals from the archive
        typeAtFocus("3");
        QCOMPARE(f->IB_Edit1->text(), QStringLiteral("3")); // mirrored while typed
        // Typing in a cell marks the line as still to be computed. The save does the arithmetic
        // and clears the mark, as checked after Enter.
        QVERIFY(f->RigaDaRicalcolare);
        keyAtFocus(Qt::Key_Return);
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        QCOMPARE(linesOf(2), QStringLiteral("VIT:3"));
        QCOMPARE(scalar(QStringLiteral("SELECT IMPONIBILE || '|' || TOTALE FROM ORDINI_DETTAGLI "
                                       "WHERE ANNO = %1 AND NUMERO = 2")
                            .arg(anno))
                     .toString(),
                 QStringLiteral("37.5000|41.2500"));
        // 3 x 12,5 = 37,5 and 10 % of it is 3,75, so the line and the order both come to 41,25.
        QCOMPARE(totalOf(2), QStringLiteral("41.2500"));
        QCOMPARE(f->edtTotale->text(), QStringLiteral("41,25"));
        QVERIFY(!f->RigaDaRicalcolare);
        // Enter never takes the focus away from the line grid
        QCOMPARE(QApplication::focusWidget(), f->GrigliaRighe);
        keyAtFocus(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f->GrigliaRighe);

        // a price typed in its cell, then the quantity cell and Enter: the typed price is saved
        doubleClickArticle(f, "BUL");
        const auto *model = f->GrigliaRighe->datasetModel();
        // The cursor is put on the price of the pending row. Tab from there has to land on the
        // quantity, where Enter saves.
        f->GrigliaRighe->setCurrentIndex(
            model->index(model->pendingRow(), model->modelColumn("PREZZOVENDITA")));
        typeAtFocus("2");
        QCOMPARE(f->IB_Edit20->text(), QStringLiteral("2"));
        keyAtFocus(Qt::Key_Tab);
        QCOMPARE(f->GrigliaRighe->currentColumnName(), QStringLiteral("QUANTITA"));
        keyAtFocus(Qt::Key_Return);
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        // BULLONI costs 0,333 in its article. The saved 2 proves that the typed price won and that
        // the amount was computed from it.
        QCOMPARE(scalar(QStringLiteral("SELECT PREZZOVENDITA || '|' || IMPONIBILE FROM "
                                       "ORDINI_DETTAGLI WHERE ANNO = %1 AND NUMERO = 2 AND SIGLA "
                                       "= 'BUL'")
                            .arg(anno))
                     .toString(),
                 QStringLiteral("2.0000|2.0000"));
        QCOMPARE(QApplication::focusWidget(), f->GrigliaRighe);
    }

    // A double click on another article closes the line in hand before opening a new one. If that
    // line cannot be saved, the new one is not added.
    void catalogueSavesAPendingLineFirst()
    {
        auto *f = catalogo(2);
        // a double click with a new line unsaved: that one is saved, then the next one added
        doubleClickArticle(f, "VIT");
        doubleClickArticle(f, "BUL");
        // Just the first line is in the archive: the second is still pending in the window.
        QCOMPARE(linesOf(2), QStringLiteral("VIT:1"));
        // the same article twice makes two whole lines
        doubleClickArticle(f, "BUL");
        QCOMPARE(f->OrdiniDett->value("DES_ARTICOLO").toString(), QStringLiteral("BULLONI"));
        f->OrdiniDett->cancel();
        // Removes the BUL line saved a moment ago behind the window's back, so the lines are
        // refreshed before the next double click.
        exec(QStringLiteral("DELETE FROM ORDINI_DETTAGLI WHERE ANNO = %1 AND SIGLA = 'BUL'")
                 .arg(anno));
        f->OrdiniDett->refresh();
        doubleClickArticle(f, "BUL");
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
        QCOMPARE(f->OrdiniDett->value("SIGLA").toString(), QStringLiteral("BUL"));

        // a pending line that cannot be saved: its message, and no other line
        f->OrdiniDett->setValue("QUANTITA", 1e15);
        f->OrdiniDett->setValue("PREZZOVENDITA", db::Money::fromUnits(Q_INT64_C(10000000000)));
        // Values set from code are not typed, so the mark that asks for the arithmetic is set by
        // hand as the grid would do.
        f->RigaDaRicalcolare = true;
        doubleClickArticle(f, "VIT");
        QCOMPARE(messages->texts(), QStringList{RigaOrdine::MessaggioTroppoGrande});
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
        QCOMPARE(f->OrdiniDett->value("SIGLA").toString(), QStringLiteral("BUL"));
        f->OrdiniDett->cancel();
        QCOMPARE(linesOf(2), QStringLiteral("VIT:1"));

        // nothing is added while the lines or the catalogue search
        QTest::keyClick(f->GrigliaCat, Qt::Key_F8);
        QCOMPARE(f->OrdiniDett->state(), State::Search);
        f->PageControl1->setCurrentWidget(f->tsCatalogo);
        doubleClickArticle(f, "VIT");
        QCOMPARE(f->OrdiniDett->state(), State::Search);
        f->Principale->cancel();
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        f->XFoldButton1->setFolded(false);
        QCOMPARE(f->ArticoliCat->state(), State::Search);
        // The catalogue is itself in search here, so the click aims straight at the first row
        // instead of using doubleClickArticle(), which would have to locate an article.
        doubleClick(f->GrigliaCat,
                    f->GrigliaCat->visualRect(f->GrigliaCat->model()->index(0, 1)).center());
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        QCOMPARE(linesOf(2), QStringLiteral("VIT:1"));
    }

    // Unfolding the search panel puts the catalogue in search and folding it runs the search, so
    // the fold button is the user's start and end of a filter.
    void catalogueFilterAndPhoto()
    {
        const QString foto = suppliersAndPhoto();
        auto *f = catalogo(1);
        QCOMPARE(f->ArticoliCat->orderingColumn(), QStringLiteral("DESCRIZIONE"));
        QVERIFY(f->XFoldButton1->isFolded());
        QVERIFY(!f->LUFornitoreCat->isVisible());
        QVERIFY(f->lblDatiFiltratiCat->text().isEmpty());

        // a supplier chosen in the unfolded search, then folded: only that supplier's articles
        f->XFoldButton1->setFolded(false);
        QCOMPARE(f->ArticoliCat->state(), State::Search);
        QTRY_VERIFY(f->LUFornitoreCat->isVisible());
        f->LUFornitoreCat->showPopup();
        const int beta = f->LUFornitoreCat->findText("BETA");
        QVERIFY(beta >= 0);
        f->LUFornitoreCat->setCurrentIndex(beta);
        emit f->LUFornitoreCat->activated(beta);
        f->LUFornitoreCat->hidePopup();
        // Opening the list again reads its rows anew. The choice must be found among them by its
        // key, or the box would fall back to empty.
        f->LUFornitoreCat->showPopup(); // read again, the choice stays in view
        f->LUFornitoreCat->hidePopup();
        QCOMPARE(f->LUFornitoreCat->currentText(), QStringLiteral("BETA"));
        f->XFoldButton1->setFolded(true);
        QCOMPARE(f->ArticoliCat->state(), State::Browse);
        f->ArticoliCat->fetchAll();
        QStringList shown;
        for (int r = 0; r < f->ArticoliCat->fetchedRows(); ++r)
            shown << f->ArticoliCat->rowValue(r, f->ArticoliCat->columnIndex("SIGLA")).toString();
        // The two articles of supplier 2 in the order of their descriptions: BULLONI before VITI
        // BRUNITE.
        QCOMPARE(shown, (QStringList{"BUL", "VIB"}));
        QCOMPARE(f->lblDatiFiltratiCat->text(), QStringLiteral("DATI FILTRATI"));
        // browsing the catalogue never touches the order's lines
        QCOMPARE(f->OrdiniDett->state(), State::Browse);

        // a description typed in small letters, Enter runs the search
        f->XFoldButton1->setFolded(false);
        f->ArticoliCat->clearCriteria();
        f->ArticoliCat->search();
        typeInto(f->IB_Edit10, "viti");
        // The text is turned into capitals while it is typed, as the descriptions are stored, so
        // small letters still find the article.
        QCOMPARE(f->ArticoliCat->value("DESCRIZIONE").toString(), QStringLiteral("VITI"));
        QTest::keyClick(f->IB_Edit10, Qt::Key_Return);
        QVERIFY(f->XFoldButton1->isFolded());
        QCOMPARE(f->ArticoliCat->state(), State::Browse);
        QCOMPARE(f->ArticoliCat->value("SIGLA").toString(), QStringLiteral("VIT"));
        QCOMPARE(f->lblDatiFiltratiCat->text(), QStringLiteral("DATI FILTRATI"));

        // the criteria removed: every article again, and the label says so
        f->XFoldButton1->setFolded(false);
        QTRY_VERIFY(f->LUFornitoreCat->isVisible());
        // Delete clears the look-up, which has no empty row to choose. With the description
        // emptied too, folding runs a search without criteria and all three articles return.
        QTest::keyClick(f->LUFornitoreCat, Qt::Key_Delete);
        QVERIFY(f->LUFornitoreCat->currentText().isEmpty());
        typeInto(f->IB_Edit10, "");
        f->XFoldButton1->setFolded(true);
        QCOMPARE(f->ArticoliCat->state(), State::Browse);
        QVERIFY(!f->ArticoliCat->hasCriteria());
        QVERIFY(f->lblDatiFiltratiCat->text().isEmpty());
        f->ArticoliCat->fetchAll();
        QCOMPARE(f->ArticoliCat->fetchedRows(), 3);

        // the photo follows the article; none clears it; stretched until the first click
        QVERIFY(f->Foto->riempi());
        QVERIFY(!f->cbRidimensione->isChecked());
        QVERIFY(f->ArticoliCat->locate("SIGLA", "VIT"));
        QCOMPARE(f->Foto->percorso(), foto);
        // The path is known at once but the image arrives later, so the check waits for it.
        QTRY_VERIFY(!f->Foto->immagine().isNull());
        QVERIFY(f->ArticoliCat->locate("SIGLA", "BUL"));
        QVERIFY(f->Foto->percorso().isEmpty());
        QVERIFY(f->Foto->immagine().isNull());
        QVERIFY(f->ArticoliCat->locate("SIGLA", "VIT"));
        QTRY_VERIFY(!f->Foto->immagine().isNull());
        f->cbRidimensione->click();
        QVERIFY(f->Foto->riempi());
        f->cbRidimensione->click();
        QVERIFY(!f->Foto->riempi());
        // a photo file gone: an empty picture, no message
        QVERIFY(QFile::remove(foto));
        // Passing over another article makes the photo be asked for again: staying on VIT would
        // just keep the picture already loaded.
        QVERIFY(f->ArticoliCat->locate("SIGLA", "BUL"));
        QVERIFY(f->ArticoliCat->locate("SIGLA", "VIT"));
        // Waits for the end of the loading first. A null image before that moment would prove
        // nothing, since it might still be on its way.
        QTRY_VERIFY(!f->Foto->inCaricamento());
        QVERIFY(f->Foto->immagine().isNull());
        QVERIFY(messages->texts().isEmpty());
    }

    // Each row gives the codes scanned in turn and what must remain after one last Enter: the
    // saved lines, the number of beeps and the label beside the field.
    void barCodeReader_data()
    {
        QTest::addColumn<QStringList>("scans");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QString>("label");
        const QString ok = CampoCodiceBarre::Etichetta;
        // clang-format off
        QTest::newRow("bar code")        << QStringList{"8001"}             << "VIT:1"       << 0 << ok;
        QTest::newRow("sigla")           << QStringList{"BUL"}              << "BUL:1"       << 0 << ok;
        QTest::newRow("unknown")         << QStringList{"999"}              << ""            << 1 << "Articolo non trovato: 999";
        // A repeated code raises the quantity of the line still pending instead of adding a second
        // one.
        QTest::newRow("same twice")      << QStringList{"8001", "8001"}     << "VIT:2"       << 0 << ok;
        QTest::newRow("blanks round")    << QStringList{"  8001 "}          << "VIT:1"       << 0 << ok;
        QTest::newRow("empty Enter")     << QStringList{""}                 << ""            << 0 << ok;
        // The quantity grows only while the same article is on the pending line. BUL saved the
        // first VIT line, so the third scan starts a new one.
        QTest::newRow("another between") << QStringList{"8001", "BUL", "8001"} << "VIT:1,BUL:1,VIT:1" << 0 << ok;
        QTest::newRow("bar code first")  << QStringList{"X1"}               << "BUL:1"       << 0 << ok;
        // An unknown code beeps but leaves the pending line open, which is why the next 8001 still
        // makes it 2. The label goes back to normal with the good scan.
        QTest::newRow("unknown, then ok") << QStringList{"8001", "7", "8001"} << "VIT:2"     << 1 << ok;
        QTest::newRow("sigla in small")  << QStringList{"bul"}              << "BUL:1"       << 0 << ok;
        // An empty Enter saves the pending line, so the same code afterwards begins a new line.
        QTest::newRow("Enter closes it") << QStringList{"8001", "", "8001"} << "VIT:1,VIT:1" << 0 << ok;
        // clang-format on
    }

    void barCodeReader()
    {
        QFETCH(QStringList, scans);
        QFETCH(QString, lines);
        QFETCH(int, beeps);
        QFETCH(QString, label);
        // "X1" is one article's sigla and another's bar code: the bar code wins
        exec("UPDATE ARTICOLI SET CODICEBARRE = 'X1' WHERE CODICE = 2");
        // Together with the bar code just given to article 2, this makes X1 ambiguous. The row
        // "bar code first" expects BUL and would get this article if the sigla were looked up
        // first.
        exec("INSERT INTO ARTICOLI (CODICE, SIGLA, DESCRIZIONE) VALUES (3, 'X1', 'ALTRO')");
        auto *f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 2));
        f->PageControl1->setCurrentWidget(f->tsRighe);
        QLineEdit *field = f->CodiceRighe->campo();
        QCOMPARE(field->focusPolicy(), Qt::ClickFocus); // never by Tab or by itself
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
        for (const QString &code : scans) {
            QTest::keyClicks(field, code);
            // A reader sends the code as keystrokes followed by Enter, which is what these two
            // calls imitate.
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(field->hasFocus());           // ready for the next scan
            QVERIFY(messages->texts().isEmpty()); // no box ever
        }
        QCOMPARE(f->CodiceRighe->etichetta()->text(), label);
        QCOMPARE(messages->beeps, beeps);
        // Enter alone saves the line read last
        const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM ORDINI_DETTAGLI WHERE "
                                                 "ANNO = %1 AND NUMERO = 2")
                                      .arg(anno))
                               .toInt();
        // Whether a line is waiting has to be noted before the last Enter, since that key saves
        // it. After an unknown code alone nothing is pending and the count must not change.
        const bool pending = f->OrdiniDett->state() == State::Insert;
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ORDINI_DETTAGLI WHERE ANNO = %1 AND "
                                       "NUMERO = 2")
                            .arg(anno))
                     .toInt(),
                 before + (pending ? 1 : 0));
        QCOMPARE(linesOf(2), lines);
    }

    // The line dropped under the counter: the scan says so in its field (no box, no engine
    // words), the next scan attaches again and adds the line, and the window stays on the lines
    // of the same order.
    void scanAfterALostConnectionStaysOnTheLines()
    {
        auto *f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 2));
        f->PageControl1->setCurrentWidget(f->tsRighe);
        QLineEdit *field = f->CodiceRighe->campo();
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
        // In Firebird, deleting rows of this monitoring table closes those connections. The
        // statement spares its own connection and so cuts off the program's, like a lost network
        // line.
        exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");

        QTest::keyClicks(field, "8001");
        // The scan that meets the lost connection adds nothing and has to be repeated: the final
        // check finds VIT:1 and not VIT:2.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(f->CodiceRighe->etichetta()->text(), dataset::Dataset::MessageConnectionLost);
        QCOMPARE(messages->beeps, 1);
        QVERIFY(messages->texts().isEmpty());

        QTest::keyClicks(field, "8001");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
        // Gives queued work time to run, because a late refresh could still move the window to
        // another page or order.
        QTest::qWait(50); // what the reconnection left for later
        QCOMPARE(f->PageControl1->currentWidget(), f->tsRighe);
        QCOMPARE(f->Principale->value("NUMERO").toInt(), 2);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        QCOMPARE(linesOf(2), QStringLiteral("VIT:1"));
        QCOMPARE(f->PageControl1->currentWidget(), f->tsRighe);
        QVERIFY(messages->texts().isEmpty());
    }

    void barCodeWaitsForAnOrderReady()
    {
        auto *f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 2));
        // An order in edit is not ready for lines, so the scan must be turned away with a beep and
        // a label, without opening a message.
        f->Principale->edit(); // the order itself being written
        f->PageControl1->setCurrentWidget(f->tsCatalogo);
        QLineEdit *field = f->CodiceCatalogo->campo();
        QTRY_VERIFY(field->isVisible());
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, "8001");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(messages->beeps, 1);
        QCOMPARE(f->CodiceCatalogo->etichetta()->text(), TfrmOrdini::NessunOrdinePronto);
        QVERIFY(messages->texts().isEmpty());
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        f->Principale->cancel();
        // the next code goes in, and the label is the field's name again
        f->PageControl1->setCurrentWidget(f->tsCatalogo);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, "8001");
        // The label is back as soon as the next code is being typed, before Enter, so the old
        // refusal does not stand beside a new scan.
        QCOMPARE(f->CodiceCatalogo->etichetta()->text(), CampoCodiceBarre::Etichetta);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
    }

    // The reader works here as on the lines page, and its pending line must show in the grid while
    // the focus stays in the code field.
    void barCodeOnTheCataloguePage()
    {
        auto *f = catalogo(2);
        QLineEdit *field = f->CodiceCatalogo->campo();
        QTRY_VERIFY(field->isVisible());
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, "8001");
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, "8001");
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(field->hasFocus());
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
        // the line shows in the grid with its amounts, the cursor on its quantity
        const auto *model = f->GrigliaRighe->datasetModel();
        const int row = model->pendingRow();
        QCOMPARE(f->GrigliaRighe->currentIndex().row(), row);
        QCOMPARE(model->index(row, model->modelColumn("QUANTITA")).data().toString(),
                 QStringLiteral("2"));
        // Two scans of the same code make quantity 2, and 2 x 12,5 gives 25 before anything is
        // saved.
        QCOMPARE(f->IB_Edit24->text(), QStringLiteral("25"));
        QTest::keyClicks(field, "BUL");
        QTest::keyClick(field, Qt::Key_Return);
        // Scanning BUL saved the line before it. BUL itself is still pending, so the archive has
        // just VIT:2, with a total of 25 + 2,5.
        QCOMPARE(linesOf(2), QStringLiteral("VIT:2"));
        QCOMPARE(totalOf(2), QStringLiteral("27.5000"));
    }

    // The order and its lines are not written at the same time: an order in edit refuses a new
    // line, and a line in insert locks the list of orders.
    void linesWaitForTheOrderAndHoldIt()
    {
        exec("INSERT INTO ARTICOLI (CODICE, SIGLA, DESCRIZIONE) VALUES (3, 'SEN', 'SENZA "
             "PREZZO')");
        auto *f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 1));
        // while the order itself is written its lines keep still
        f->Principale->edit();
        QTest::keyClick(f->IB_Edit2, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(f->OrdiniDett->state(), State::Browse);
        f->Principale->cancel();

        // while a line is written no other order can be chosen
        newLine(f);
        QVERIFY(!f->Griglia->isEnabled());
        // an article without price or rate gives 0, not the figures the line had
        typeInto(f->IB_Edit20, "7");
        QCOMPARE(f->IB_Edit24->text(), QStringLiteral("7"));
        chooseArticle(f, "SENZA PREZZO");
        QCOMPARE(f->OrdiniDett->value("PREZZOVENDITA").toMoney(), db::Money());
        QCOMPARE(f->OrdiniDett->value("ALIQUOTAIVA").toDouble(), 0.0);
        QCOMPARE(f->IB_Edit24->text(), QStringLiteral("0"));
        QCOMPARE(f->IB_Edit19->text(), QStringLiteral("0"));
        f->OrdiniDett->cancel();
        QVERIFY(f->Griglia->isEnabled());

        // a line computed only at its post (the catalogue's way) is refused all the same when
        // too large
        newLine(f);
        f->OrdiniDett->setValue("QUANTITA", 1e15);
        f->OrdiniDett->setValue("PREZZOVENDITA", db::Money::fromUnits(Q_INT64_C(10000000000)));
        // Stands for a line filled without typing, whose arithmetic waits for the save. The
        // refusal must then come from the save itself.
        f->RigaDaRicalcolare = true;
        QVERIFY(!f->OrdiniDett->post());
        QCOMPARE(messages->texts(), QStringList{RigaOrdine::MessaggioTroppoGrande});
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
        f->OrdiniDett->cancel();
    }

    void anAmountTooLargeIsRefused()
    {
        auto *f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 1));
        newLine(f);
        // 1000000 x 1000000000000000 cannot be held as an amount. The values stay as typed after
        // the refusal, so the user can correct one of them instead of starting again.
        typeInto(f->IB_Edit20, "1000000");
        typeInto(f->IB_Edit1, "1000000000000000");
        QVERIFY(!f->OrdiniDett->post());
        QCOMPARE(messages->texts(), QStringList{RigaOrdine::MessaggioTroppoGrande});
        QCOMPARE(f->OrdiniDett->state(), State::Insert);
        QCOMPARE(f->IB_Edit1->text(), QStringLiteral("1000000000000000"));
        QCOMPARE(f->OrdiniDett->value("PREZZOVENDITA").toMoney(),
                 db::Money::fromUnits(Q_INT64_C(10000000000)));
        // mended, the line goes in
        typeInto(f->IB_Edit1, "2");
        QVERIFY(f->OrdiniDett->post());
        // 2 x 1000000 at the default rate of 20 is 2400000, or 24000000000 ten-thousandths.
        QCOMPARE(scalar(QStringLiteral("SELECT TOTALE FROM ORDINI WHERE ANNO = %1 AND NUMERO = 1")
                            .arg(anno))
                     .toMoney(),
                 db::Money::fromUnits(Q_INT64_C(24000000000)));
    }

    // Closing is refused while the order or a line is unsaved, with one warning for each of the
    // two.
    void closeGuardWarnsForEachBusyDataset()
    {
        auto *f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 1));
        newLine(f);
        QVERIFY(!w->workspace()->activeSubWindow()->close());
        QCOMPARE(messages->count(TfrmArchivio::MessaggioChiusura), 1);
        f->OrdiniDett->cancel();
        f->Principale->edit();
        QVERIFY(f->Principale->state() == State::Edit);
        // the lines of an order being edited: put into insert from code, as the catalogue does
        f->OrdiniDett->insert();
        QVERIFY(!w->workspace()->activeSubWindow()->close());
        // One warning from the first attempt and two from this one, for the order and for its
        // line.
        QCOMPARE(messages->count(TfrmArchivio::MessaggioChiusura), 3);
        f->OrdiniDett->cancel();
        f->Principale->cancel();
        // With both datasets back in browse the window closes.
        QVERIFY(w->workspace()->activeSubWindow()->close());
    }

    // A save must fail when the row has changed in the archive since it was read. The user's own
    // text stays in the field and the other's value stays in the archive.
    void anotherUsersChangeIsNeverOverwritten()
    {
        auto *f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 1));
        newLine(f);
        chooseArticle(f, "VITI");
        QVERIFY(f->OrdiniDett->post());
        f->OrdiniDett->edit();
        typeInto(f->IB_Edit1, "5");
        // meanwhile another user changes the same line
        exec(QStringLiteral("UPDATE ORDINI_DETTAGLI SET QUANTITA = 9 WHERE ANNO = %1 AND NUMERO "
                            "= 1")
                 .arg(anno));
        // The line was read with quantity 1, the user typed 5 and the archive now says 9, so
        // writing the 5 would silently erase the other change.
        QVERIFY(!f->OrdiniDett->post());
        QCOMPARE(messages->texts(), QStringList{dataset::Dataset::MessageChangedByOther});
        QCOMPARE(f->OrdiniDett->state(), State::Edit);
        QCOMPARE(f->IB_Edit1->text(), QStringLiteral("5"));
        QCOMPARE(scalar(QStringLiteral("SELECT QUANTITA FROM ORDINI_DETTAGLI WHERE ANNO = %1 AND "
                                       "NUMERO = 1")
                            .arg(anno))
                     .toDouble(),
                 9.0);
        f->OrdiniDett->cancel();

        // the order header the same way
        f->Principale->edit();
        f->Principale->setValue("NOTEBREVI", "MIA");
        exec(QStringLiteral("UPDATE ORDINI SET NOTEBREVI = 'SUA' WHERE ANNO = %1 AND NUMERO = 1")
                 .arg(anno));
        // Clears the message of the line's refusal, or the comparison below would find two texts.
        messages->clear();
        QVERIFY(!f->Principale->post());
        QCOMPARE(messages->texts(), QStringList{dataset::Dataset::MessageChangedByOther});
        QCOMPARE(f->Principale->state(), State::Edit);
        QCOMPARE(f->Principale->value("NOTEBREVI").toString(), QStringLiteral("MIA"));
        QCOMPARE(scalar(QStringLiteral("SELECT NOTEBREVI FROM ORDINI WHERE ANNO = %1 AND NUMERO "
                                       "= 1")
                            .arg(anno))
                     .toString(),
                 QStringLiteral("SUA"));
        f->Principale->cancel();
    }

    // Two connections take numbers in turn from the same year. Starting from the counter's 3, each
    // must see what the other has taken, so the six calls give 3 to 8 with no repeat and no gap.
    void twoSessionsNeverShareANumber()
    {
        db::Attachment second;
        second.connect(w->Conn().params());
        QVector<qint64> numbers;
        for (int i = 0; i < 3; ++i) {
            numbers.append(Interroga::scalar(w->Conn(), QStringLiteral("SELECT VALORE FROM "
                                                                       "LEGGI_GEN_ORDINI (%1)")
                                                            .arg(anno))
                               .toInt());
            numbers.append(Interroga::scalar(second, QStringLiteral("SELECT VALORE FROM "
                                                                    "LEGGI_GEN_ORDINI (%1)")
                                                         .arg(anno))
                               .toInt());
        }
        QCOMPARE(numbers, (QVector<qint64>{3, 4, 5, 6, 7, 8}));
    }

    // Printing is caught by the test program, so the document's texts can be read back page by
    // page.
    void printsTheCurrentOrder()
    {
        auto *f = ordini();
        QVERIFY(f->Principale->locate("NUMERO", 2));
        f->btnStampa->click();
        QCOMPARE(printed.size(), 1);
        QString all;
        // The texts of all pages are joined because the check does not care where the customer's
        // name is placed, and they are shown if it is missing.
        for (int p = 0; p < printed[0].pageCount(); ++p)
            all += printed[0].texts(p).join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("VERDI ANNA")), qPrintable(all));
        // editing the order leaves the button alone; editing a line does not
        f->Principale->edit();
        QVERIFY(f->btnStampa->isEnabled());
        f->Principale->cancel();
        newLine(f);
        QVERIFY(!f->btnStampa->isEnabled());
        f->OrdiniDett->cancel();
        QVERIFY(f->btnStampa->isEnabled());
    }
};

// Builds the application object and runs the test slots. The moc output is included after it
// because a Q_OBJECT class defined in a source file has its generated code compiled along with it.
QTEST_MAIN(TestOrdini)
#include "test_ordini.moc"
