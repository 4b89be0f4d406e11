// The articles window and the photo assignment window, offscreen on a real embedded archive.
#include "AreaDiLavoro.h"
#include "CaricatoreFoto.h"
#include "CodiciABarre.h"
#include "VersioneArchivio.h"
#include "CartellaDiProva.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"
#include "DesktopService.h"
#include "FotoArticolo.h"
#include "IncrementalSearchBox.h"
#include "Interroga.h"
#include "PercorsoFoto.h"
#include "ProgrammaDiProva.h"
#include "ScriptedMessageService.h"
#include "TfrmArticoli.h"
#include "TfrmAssegnaFoto.h"
#include "TfrmFastReport.h"
#include "TfrmMaster.h"
#include "TfrmStampaAnagrafica.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <functional>
#include <memory>

using dataset::State;

// Operates the articles window and the photo assignment window through their real widgets, then
// reads the archive back to see what was stored. Before a test, init() prepares the archive,
// inserts fixed rows and starts the program; cleanup() closes it. A test opens a window by its
// menu action, works on the dataset or the widgets, and compares the window's value with what
// scalar() finds in the table. Dialogs and questions go to scripted services, so file names,
// folders and answers must be set before the click that asks for them, and are inspected
// afterwards.
class TestArticoli : public QObject, private ProgrammaDiProva
{
    Q_OBJECT

    TfrmArticoli *articoli()
    {
        // Tests that type into fields or move the focus need the details page in front. The
        // defaults test opens the window itself instead, because it checks that insert() brings
        // that page forward.
        auto *f = open<TfrmArticoli>("mnuArticoli");
        f->PageControl1->setCurrentIndex(1);
        return f;
    }

    // A picture file of the given size in the test folder.
    QString picture(const QString &name, QSize size = {64, 48})
    {
        // RGB32 has no alpha channel, so the image can be written as a JPEG. The format follows
        // the suffix of the name, since save() is given none.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = m_dir->filePath(name);
        const bool saved = image.save(path);
        // A failed save gives an empty path and does not stop the test here, so the checks that
        // follow have to notice it.
        return saved ? path : QString();
    }

    // Writes raw bytes under any name, for files that look like pictures but are not. The QFile
    // closes on return, so the bytes are written out before the caller uses the path.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir->filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return path;
    }

    // Stands in for a mouse drag by sending the events straight to the target, which for a grid is
    // its viewport. The enter must come first: Qt delivers a drop to the widget that accepted the
    // enter. Both events are handled before the function returns, so the result can be checked at
    // once. The mime data stays the caller's.
    static void drop(QWidget *target, const QMimeData *data, const QPoint &at)
    {
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent ev(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &ev);
    }

    // Call this before the code that opens the confirmation, because that call blocks until the
    // dialog closes. The zero timer fires inside the dialog's own event loop and answers it there.
    // It serves one dialog, and does nothing if the active modal widget is of another type.
    void answerConfirmation(bool proceed)
    {
        QTimer::singleShot(0, this, [proceed] {
            auto *dialog = qobject_cast<TfrmStampaAnagrafica *>(QApplication::activeModalWidget());
            if (dialog)
                proceed ? dialog->accept() : dialog->reject();
        });
    }

    // Turns a prepared report into text by writing a PDF and running the external pdftotext on it.
    // With -layout the text follows the page, so the position of a word shows the order of the
    // printed rows. If the file cannot be written or the tool does not run, the result is empty; a
    // test should therefore look for an expected word before checking that others are absent.
    static QString pdfText(const report::PreparedReport &r, const QString &path)
    {
        if (!r.writePdf(path))
            return {};
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), path, QStringLiteral("-")});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }

private slots:
    void init()
    {
        // The archive has to be ready before the rows go in, and the rows have to be there before
        // the program starts, so that its windows find them on their first read.
        preparaProgramma();
        exec("INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (1, 'FERRAMENTA')");
        exec("INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (2, 'GIARDINO')");
        exec("INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE) VALUES (1, 'PEZZI')");
        exec("INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE) VALUES (2, 'METRI')");
        exec("INSERT INTO FORNITORI (CODICE, ATTIVO, RAGIONESOCIALE) VALUES (1, 'S', 'ACME "
             "S.R.L.')");
        exec("INSERT INTO FORNITORI (CODICE, ATTIVO, RAGIONESOCIALE) VALUES (2, 'S', 'ZETA "
             "S.P.A.')");
        // The suppliers above were inserted with their own codes, which does not move the
        // generator. Setting it to 2 makes 3 the next code instead of one already taken.
        exec("SET GENERATOR GEN_FORNITORI TO 2");
        // Tests rely on this layout. Descriptions sort in the same order as the codes, so RAS01 is
        // the third row of a list ordered by description. Articles 1 and 3 belong to ACME, 2 and 4
        // to ZETA. Bar code and photo path are not in the column list and start as NULL.
        const char *rows[] = {
            "(1, 'S', 'CHI01', 'CHIODI 3 CM', 1, 1, 'ACME S.R.L.', 2.5, 'SCATOLA')",
            "(2, 'S', 'MAR01', 'MARTELLO', 1, 2, 'ZETA S.P.A.', 12.9, NULL)",
            "(3, 'S', 'RAS01', 'RASTRELLO', 2, 1, 'ACME S.R.L.', 18, NULL)",
            "(4, 'S', 'VAN01', 'VANGA', 2, 2, 'ZETA S.P.A.', 22, NULL)"};
        for (const char *r : rows)
            exec(QStringLiteral("INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, "
                                "C_CATEGORIA, C_FORNITORE, DES_FORNITORE, PREZZOSCONTATO, "
                                "NOTEBREVI) VALUES %1")
                     .arg(QString::fromLatin1(r)));
        exec("SET GENERATOR GEN_ARTICOLI TO 4");
        // A failure here makes Qt Test skip the test function, so no test runs against a program
        // that did not start.
        QVERIFY(avviaProgramma());
    }

    void cleanup() { chiudiProgramma(); }

    void newArticleTakesTheDefaultsRow_data()
    {
        // The first two columns are pasted into the SQL as they are, so "NULL" means a real NULL
        // there and not a text.
        QTest::addColumn<QString>("aliquota");
        QTest::addColumn<QString>("unita");
        QTest::addColumn<double>("iva");
        QTest::addColumn<int>("unitaAttesa"); // 0: none
        QTest::newRow("rate and unit") << "10"
                                       << "2" << 10.0 << 2;
        QTest::newRow("no rate, no unit") << "NULL"
                                          << "NULL" << 0.0 << 0;
        QTest::newRow("rate 4, no unit") << "4"
                                         << "NULL" << 4.0 << 0;
    }

    void newArticleTakesTheDefaultsRow()
    {
        QFETCH(QString, aliquota);
        QFETCH(QString, unita);
        QFETCH(double, iva);
        QFETCH(int, unitaAttesa);
        // The defaults row is changed before the window is opened and the article inserted, so the
        // new values are in place whenever the window reads them.
        exec(QStringLiteral("UPDATE VALORIDEFAULT SET ALIQUOTAIVA = %1, C_UNITAMISURA = %2")
                 .arg(aliquota, unita));
        auto *f = open<TfrmArticoli>("mnuArticoli");
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(f->PageControl1->currentIndex(), 0);
        f->Principale->insert();
        QCOMPARE(f->PageControl1->currentIndex(), 1); // the details page comes forward
        // The focus may arrive through the event loop after insert() has returned, hence a check
        // that keeps trying.
        QTRY_VERIFY(f->edtDescrizione->hasFocus());
        // Tested apart from the number, because a rate missing from the defaults must become a
        // real 0 in the new article. The unit is treated differently: with no default it stays
        // NULL.
        QVERIFY(!f->Principale->value("PERC_IVA").isNull());
        QCOMPARE(f->Principale->value("PERC_IVA").toDouble(), iva);
        QCOMPARE(f->Principale->value("C_UNITAMISURA").isNull(), unitaAttesa == 0);
        QTest::keyClicks(f->edtDescrizione, "pinza");
        QVERIFY(f->Principale->post());
        const QString row = QStringLiteral(
            "SELECT %1 FROM ARTICOLI WHERE DESCRIZIONE = 'PINZA'"); // typed in capitals
        // COALESCE to -1 keeps NULL and 0 apart: an expected rate of 0 fails if the column was
        // left empty.
        QCOMPARE(scalar(row.arg("COALESCE(PERC_IVA, -1)")).toDouble(), iva);
        QCOMPARE(scalar(row.arg("COALESCE(C_UNITAMISURA, 0)")).toInt(), qint64(unitaAttesa));
        QCOMPARE(scalar(row.arg("ATTIVO")).toString(), QStringLiteral("S"));
        QCOMPARE(scalar(row.arg("AGGIORNAMENTOPREZZI")).toString(), QStringLiteral("S"));
        // These amounts must be stored as 0 and not left NULL. A NULL would come back as -1 and
        // fail, with the column name as the message.
        for (const char *zero :
             {"QUANTITA", "PREZZOVENDITA", "PREZZOACQUISTO", "RICARICO", "PREZZOPUBBLICO",
              "QUANTITAACQ", "QUANTITAVEN", "VALOREACQ", "VALOREVEN", "VALOREMAGAZZINO", "SCONTO1",
              "SCONTO2", "SCONTO3", "SPESETRASPORTO", "SCONTOVENDITA", "PREZZOSCONTATO",
              "PREZZOACQUISTONETTO", "PREZZOCATALOGO"})
            QVERIFY2(scalar(row.arg(QStringLiteral("COALESCE(%1, -1)").arg(zero))).toDouble() == 0,
                     zero);
        QCOMPARE(scalar(row.arg("CAST(DATAULTIMAMODIFICA AS DATE)")).toDate(),
                 QDate::currentDate());
        QCOMPARE(scalar(row.arg("CODICE")).toInt(), qint64(5)); // from the generator
    }

    void editStampIsTheMomentTheEditBegan()
    {
        // A stamp far in the past makes any new one clearly later, and gives the cancelled edit an
        // exact value to return to.
        exec("UPDATE ARTICOLI SET DATAULTIMAMODIFICA = '2020-01-02 03:04:05'");
        auto *f = articoli();
        QVERIFY(f->Principale->locate("SIGLA", "MAR01"));
        const QString stored = "SELECT DATAULTIMAMODIFICA FROM ARTICOLI WHERE CODICE = 2";

        // cancelled: the stored moment stays
        const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 5));
        f->Principale->edit();
        QVERIFY(f->Principale->value("DATAULTIMAMODIFICA").toDateTime() > old); // stamped
        f->Principale->setValue("NOTEBREVI", "PROVA");
        f->Principale->cancel();
        QCOMPARE(f->Principale->value("DATAULTIMAMODIFICA").toDateTime(), old);
        QCOMPARE(scalar(stored).toDateTime(), old);

        // The two clock readings enclose edit(), and the wait puts post() at least 300 ms later.
        // If edit() ran between 10:00:00.000 and 10:00:00.010, a stamp taken at post() would be
        // 10:00:00.310 or later and fall outside.
        const QDateTime before = QDateTime::currentDateTime();
        f->Principale->edit();
        const QDateTime began = QDateTime::currentDateTime();
        QTest::qWait(300);
        f->Principale->setValue("NOTEBREVI", "PROVA");
        QVERIFY(f->Principale->post());
        const QDateTime stamp = scalar(stored).toDateTime();
        // One millisecond on either side leaves room for rounding between the clock readings and
        // the stored timestamp.
        QVERIFY2(stamp >= before.addMSecs(-1) && stamp <= began.addMSecs(1),
                 qPrintable(stamp.toString(Qt::ISODateWithMs)));
    }

    void supplierNameOnlyOnAChoiceWhileEditing()
    {
        auto *f = articoli();
        QVERIFY(f->Principale->locate("SIGLA", "CHI01"));
        // The look-up follows the article: placing the main dataset on CHI01 has put the supplier
        // dataset on ACME.
        QCOMPARE(f->Fornitori->value("RAGIONESOCIALE").toString(), QStringLiteral("ACME S.R.L."));
        // moving the look-up while browsing writes nothing
        QVERIFY(f->Fornitori->locate("CODICE", 2));
        QCOMPARE(f->Principale->value("DES_FORNITORE").toString(), QStringLiteral("ACME S.R.L."));
        // The article must not have slipped into editing as a side effect of the look-up moving,
        // or a later post would write a change nobody made.
        QCOMPARE(f->Principale->state(), State::Browse);
        QCOMPARE(scalar("SELECT DES_FORNITORE FROM ARTICOLI WHERE CODICE = 1").toString(),
                 QStringLiteral("ACME S.R.L."));
        QCOMPARE(scalar("SELECT C_FORNITORE FROM ARTICOLI WHERE CODICE = 1").toInt(), qint64(1));

        // a choice in the box while editing writes key and name at once
        f->Principale->edit();
        f->LUFornitori->showPopup();
        const int zeta = f->LUFornitori->findText("ZETA S.P.A.");
        QVERIFY(zeta >= 0);
        // The key goes to the combo while its list is open and steps from ACME to ZETA. Key and
        // name are both checked before post(), which shows that the choice itself wrote them.
        QTest::keyClick(f->LUFornitori, Qt::Key_Down);
        f->LUFornitori->hidePopup();
        QCOMPARE(f->Principale->value("C_FORNITORE").toInt(), qint64(2));
        QCOMPARE(f->Principale->value("DES_FORNITORE").toString(), QStringLiteral("ZETA S.P.A."));
        QVERIFY(f->Principale->post());
        QCOMPARE(scalar("SELECT DES_FORNITORE FROM ARTICOLI WHERE CODICE = 1").toString(),
                 QStringLiteral("ZETA S.P.A."));

        // a new article: opening the list and leaving it chooses nothing; the first supplier of
        // the list can be chosen
        f->Principale->insert();
        f->LUFornitori->showPopup();
        // With no supplier in the new article the box must select nothing. If it opened on the
        // first entry, choosing that entry would be no change of index and could be missed.
        QCOMPARE(f->LUFornitori->currentIndex(), -1);
        f->LUFornitori->hidePopup();
        QVERIFY(f->Principale->value("C_FORNITORE").isNull());
        QVERIFY(f->Principale->value("DES_FORNITORE").isNull());
        f->LUFornitori->showPopup();
        f->LUFornitori->setCurrentIndex(0);
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
        // user, so the test emits it to stand for the click.
        emit f->LUFornitori->activated(0);
        f->LUFornitori->hidePopup();
        QCOMPARE(f->Principale->value("C_FORNITORE").toInt(), qint64(1));
        QCOMPARE(f->Principale->value("DES_FORNITORE").toString(), QStringLiteral("ACME S.R.L."));
        f->Principale->cancel();
    }

    void enterRunsTheSearchOrMovesAndIsConsumed()
    {
        auto *f = articoli();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // In search state the fields take criteria instead of data, and Enter runs the search.
        // "ma" can match only MARTELLO among the four descriptions, so one row must remain.
        f->Principale->search();
        f->edtDescrizione->setFocus();
        QTest::keyClicks(f->edtDescrizione, "ma");
        QTest::keyClick(f->edtDescrizione, Qt::Key_Return);
        QCOMPARE(f->Principale->state(), State::Browse);
        QVERIFY(f->lblFiltro->isVisible());
        QCOMPARE(f->Principale->value("SIGLA").toString(), QStringLiteral("MAR01"));
        // fetchedRows() counts what has been read so far, so it stands for the size of the result
        // only once everything is fetched.
        QVERIFY(f->Principale->allFetched());
        QCOMPARE(f->Principale->fetchedRows(), 1);
        QVERIFY(f->edtDescrizione->hasFocus()); // the search did not move the focus

        // otherwise Enter moves to the next field, also from the search box
        QTest::keyClick(f->edtDescrizione, Qt::Key_Return);
        QVERIFY(!f->edtDescrizione->hasFocus());
        f->IncSearch->setFocus();
        QTest::keyClick(f->IncSearch, Qt::Key_Return);
        QVERIFY(!f->IncSearch->hasFocus());
    }

    void leavingTheShortNotesPosts()
    {
        auto *f = articoli();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(f->Principale->locate("SIGLA", "VAN01"));
        f->Principale->edit();
        f->edtNoteBrevi->setFocus();
        QTest::keyClicks(f->edtNoteBrevi, "manico lungo");
        // Tab out of the short notes is what posts the record: no post() is called here, yet the
        // state returns to Browse and the text is in the table.
        QTest::keyClick(f->edtNoteBrevi, Qt::Key_Tab);
        QCOMPARE(f->Principale->state(), State::Browse);
        QCOMPARE(scalar("SELECT NOTEBREVI FROM ARTICOLI WHERE CODICE = 4").toString(),
                 QStringLiteral("manico lungo"));
        // a further change needs a new edit
        QVERIFY(f->edtNoteBrevi->isReadOnly());

        // another window or a menu taking the focus is not leaving the field
        f->edtNoteBrevi->setFocus(); // from the notes memo, which posts nothing in browse
        f->Principale->edit();
        // The events are made by hand with the two reasons that must not post, while the real
        // focus is not moved by them. The dataset has to stay in Edit after both.
        for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
            QFocusEvent away(QEvent::FocusOut, reason);
            QCoreApplication::sendEvent(f->edtNoteBrevi, &away);
            QCOMPARE(f->Principale->state(), State::Edit);
        }
        f->Principale->cancel();

        // F3 with the focus in the field starts a new article there: leaving the field for
        // "Descrizione" posts nothing
        f->edtNoteBrevi->setFocus();
        QCOMPARE(f->Principale->state(), State::Browse);
        QTest::keyClick(f->edtNoteBrevi, Qt::Key_F3);
        QCOMPARE(f->Principale->state(), State::Insert);
        QTRY_VERIFY(f->edtDescrizione->hasFocus());
        // Checked again once the focus has moved. Had leaving the short notes posted the new
        // article, the state would no longer be Insert.
        QCOMPARE(f->Principale->state(), State::Insert);
        f->Principale->cancel();
        QCOMPARE(scalar("SELECT COUNT(*) FROM ARTICOLI").toInt(), qint64(4));

        // F6 in the field cancels: the focus never left, nothing is posted
        f->Principale->edit();
        // The added words never reach the table: after F6 it still holds the text posted by the
        // Tab above, not "manico lungo e corto".
        QTest::keyClicks(f->edtNoteBrevi, " e corto");
        QTest::keyClick(f->edtNoteBrevi, Qt::Key_F6);
        QCOMPARE(f->Principale->state(), State::Browse);
        QCOMPARE(scalar("SELECT NOTEBREVI FROM ARTICOLI WHERE CODICE = 4").toString(),
                 QStringLiteral("manico lungo"));
    }

    // "Codice a barre" is written on the details page and belongs to one article only: a second
    // one given the same code is refused in words naming the first, whether the window sees it
    // first or the archive's index does (another user saving it meanwhile). No code is no code:
    // any number of articles may have none.
    void barCodeBelongsToOneArticle()
    {
        auto *f = articoli();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Replaces the code as a user would, by selecting the old text and typing over it. Typing
        // an empty string would send no key and leave the old code, so that case presses Delete.
        auto retype = [f](const QString &code) {
            f->edtCodiceBarre->setFocus();
            f->edtCodiceBarre->selectAll();
            if (code.isEmpty())
                QTest::keyClick(f->edtCodiceBarre, Qt::Key_Delete);
            else
                QTest::keyClicks(f->edtCodiceBarre, code);
        };
        // Reads the table rather than the window, since a refused code may still be shown in the
        // field while the archive must not have it.
        auto storedCode = [this](int article) {
            return scalar(QStringLiteral("SELECT CODICEBARRE FROM ARTICOLI WHERE CODICE = %1")
                              .arg(article));
        };
        QVERIFY(f->Principale->locate("SIGLA", "MAR01"));
        f->Principale->edit();
        retype(QStringLiteral("8001234567890"));
        QVERIFY(f->Principale->post());
        QCOMPARE(storedCode(2).toString(), QStringLiteral("8001234567890"));

        QVERIFY(f->Principale->locate("SIGLA", "VAN01"));
        f->Principale->edit();
        retype(QStringLiteral("8001234567890"));
        QVERIFY(!f->Principale->post());
        // A refused post leaves the record in Edit with what was typed, so the code can be
        // corrected and posted again, as happens a few lines below.
        QCOMPARE(f->Principale->state(), State::Edit);
        QCOMPARE(messages->texts().last(),
                 TfrmArticoli::MessaggioCodiceBarreDoppio.arg(QStringLiteral("8001234567890"),
                                                              QStringLiteral("MAR01 - MARTELLO")));
        QVERIFY(storedCode(4).isNull());
        // An emptied field must be stored as NULL and not as an empty text. The count of three
        // then covers articles 1, 3 and 4, with MAR01 alone holding a code.
        retype(QString());
        QVERIFY(f->Principale->post());
        QCOMPARE(scalar("SELECT COUNT(*) FROM ARTICOLI WHERE CODICEBARRE IS NULL").toInt(),
                 qint64(3));

        f->Principale->edit();
        retype(QStringLiteral("8009"));
        // While post() is under way the hook gives 8009 to article 1, as another user would. The
        // code was free when it was typed, so here the refusal has to come from the unique index,
        // and the different message shows that it did.
        const QMetaObject::Connection meanwhile =
            connect(f->Principale, &dataset::Dataset::beforePost, this,
                    [this] { exec("UPDATE ARTICOLI SET CODICEBARRE = '8009' WHERE CODICE = 1"); });
        messages->clear();
        QVERIFY(!f->Principale->post());
        // Left connected, the hook would repeat its update at any later post of this dataset.
        disconnect(meanwhile);
        QCOMPARE(messages->texts(), QStringList{TfrmArticoli::MessaggioCodiceBarreGiaUsato});
        QCOMPARE(f->Principale->state(), State::Edit);
        QVERIFY(storedCode(4).isNull());
        f->Principale->cancel();
    }

    // A code read into the search box goes to its article whatever the list is ordered by, and
    // stays selected for the next one; F8 finds it in its own field.
    void barCodeFindsItsArticle()
    {
        exec("UPDATE ARTICOLI SET CODICEBARRE = '8000000000031' WHERE CODICE = 3");
        auto *f = articoli();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The list is ordered by description, so finding the article by its bar code cannot come
        // from the usual search on the ordering column.
        QCOMPARE(f->Principale->orderingColumn(), QStringLiteral("DESCRIZIONE"));
        f->IncSearch->setFocus();
        QTest::keyClicks(f->IncSearch, "8000000000031");
        QTest::keyClick(f->IncSearch, Qt::Key_Return);
        QCOMPARE(f->Principale->value("SIGLA").toString(), QStringLiteral("RAS01"));
        QVERIFY(f->IncSearch->hasFocus());
        QCOMPARE(f->IncSearch->selectedText(), QStringLiteral("8000000000031"));
        // These digits replace the selected ones. Without the selection they would be added to the
        // previous code and the box would hold 26 digits.
        QTest::keyClicks(f->IncSearch, "8000000000099"); // no article has it
        QTest::keyClick(f->IncSearch, Qt::Key_Return);
        QCOMPARE(f->Principale->value("SIGLA").toString(), QStringLiteral("RAS01"));
        QVERIFY(!f->IncSearch->hasFocus()); // Enter as ever: on to the next field

        // Moves away from RAS01 first, so that ending on it again proves the search in the field
        // worked.
        QVERIFY(f->Principale->first());
        f->Principale->search();
        f->edtCodiceBarre->setFocus();
        QTest::keyClicks(f->edtCodiceBarre, "8000000000031");
        QTest::keyClick(f->edtCodiceBarre, Qt::Key_Return);
        QCOMPARE(f->Principale->state(), State::Browse);
        QCOMPARE(f->Principale->fetchedRows(), 1);
        QCOMPARE(f->Principale->value("SIGLA").toString(), QStringLiteral("RAS01"));
    }

    // An archive from an earlier version: a plain index, blank codes, one code on two articles.
    // The blanks become no code; the unique index waits for the codes to allow it, the window
    // says which they are, and an article keeping its old double can still be changed.
    void archiveWithDoubledBarCodes()
    {
        exec("DROP SEQUENCE GEN_VERSIONE_ARCHIVIO"); // earlier versions kept no number
        // The unique index has to go before the codes are written: it would refuse 8001 on both
        // article 1 and article 3.
        exec("DROP INDEX UX_ARTICOLI_CODICEBARRE");
        exec("CREATE INDEX IX_ARTICOLI_CODICEBARRE ON ARTICOLI (CODICEBARRE)");
        exec("UPDATE ARTICOLI SET CODICEBARRE = '8001' WHERE CODICE IN (1, 3)");
        exec("UPDATE ARTICOLI SET CODICEBARRE = ' ' WHERE CODICE IN (2, 4)");
        // The result is false because 8001 is still on two articles, yet the call has done part of
        // its work: the blank codes of articles 2 and 4 are now NULL, as the count below shows.
        QVERIFY(!CodiciABarre::rendiUnici(*other));
        QVERIFY(!CodiciABarre::sonoUnici(*other));
        QCOMPARE(scalar("SELECT COUNT(*) FROM ARTICOLI WHERE CODICEBARRE IS NULL").toInt(),
                 qint64(2));
        const QVector<CodiciABarre::Doppione> doubles = CodiciABarre::doppioni(*other);
        QCOMPARE(doubles.size(), 1);
        QCOMPARE(doubles[0].codice, QStringLiteral("8001"));
        QCOMPARE(doubles[0].articoli, (QStringList{"CHI01", "RAS01"}));

        messages->clear();
        auto *f = articoli();
        const QString doublesTold =
            TfrmArticoli::AvvisoCodiciDoppi.arg(QStringLiteral("8001: CHI01, RAS01"));
        // Opening the window must give this one warning, with the code and the articles that share
        // it.
        QCOMPARE(messages->texts(), QStringList{doublesTold});
        // not yet up to date: the next start tries again
        QCOMPARE(scalar("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                        "'GEN_VERSIONE_ARCHIVIO'")
                     .toInt(),
                 qint64(0));
        QVERIFY(f->Principale->locate("SIGLA", "CHI01"));
        // CHI01 still shares 8001 with RAS01. The post must pass because the code itself was not
        // changed; otherwise no article with an old double could be edited.
        f->Principale->edit();
        f->Principale->setValue("NOTEBREVI", db::Value("SFUSI"));
        QVERIFY(f->Principale->post());
        QVERIFY(f->Principale->locate("SIGLA", "RAS01"));
        f->Principale->edit();
        f->edtCodiceBarre->setFocus();
        f->edtCodiceBarre->selectAll();
        // Giving RAS01 another code removes the last double, which lets the next start create the
        // unique index.
        QTest::keyClicks(f->edtCodiceBarre, "8003");
        QVERIFY(f->Principale->post());

        // the program opening the archive next time
        w.reset();
        QVERIFY(avviaProgramma());
        QVERIFY(CodiciABarre::sonoUnici(*other));
        // the plain index goes once nobody else has the table in use; until then the archive is
        // not up to date
        const QString plainIndex = QStringLiteral(
            "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_ARTICOLI_CODICEBARRE'");
        const QString numbered = QStringLiteral(
            "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
            "'GEN_VERSIONE_ARCHIVIO'");
        // The program has started, but the test's own attachment is still open on the archive, so
        // the plain index stays and no version number is recorded yet.
        QCOMPARE(scalar(plainIndex).toInt(), qint64(1));
        QCOMPARE(scalar(numbered).toInt(), qint64(0));
        w.reset();
        // The parameters are copied before the attachment is destroyed, as they are needed to
        // connect again. Both the program and this attachment must be closed for the next start to
        // have the archive to itself.
        const db::ConnectionParams archive = other->params();
        other.reset();
        QVERIFY(avviaProgramma());
        // The queries below need an attachment of the test again, opened after the program has
        // finished its start.
        other = std::make_unique<db::Attachment>();
        other->connect(archive);
        QCOMPARE(scalar(plainIndex).toInt(), qint64(0));
        // GEN_ID with a step of 0 reads the generator without advancing it.
        QCOMPARE(scalar("SELECT GEN_ID(GEN_VERSIONE_ARCHIVIO, 0) FROM RDB$DATABASE").toInt(),
                 qint64(VersioneArchivio::Attuale));
    }

    void vatFieldTakesDigitsOnly_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        // One beep for each refused key: "1a 0" loses the letter and the blank, so it shows 10 and
        // beeps twice.
        QTest::addColumn<int>("beeps");
        QTest::newRow("digits") << "22"
                                << "22" << 0;
        QTest::newRow("comma") << "2,5"
                               << "25" << 1;
        QTest::newRow("point") << "2.5"
                               << "25" << 1;
        QTest::newRow("letter and blank") << "1a 0"
                                          << "10" << 2;
        QTest::newRow("sign") << "-4"
                              << "4" << 1;
    }

    void vatFieldTakesDigitsOnly()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(int, beeps);
        auto *f = articoli();
        QVERIFY(f->Principale->locate("SIGLA", "CHI01"));
        f->Principale->edit();
        f->edtIva->setFocus();
        f->edtIva->clear();
        QTest::keyClicks(f->edtIva, keys);
        QCOMPARE(f->edtIva->text(), shown);
        QCOMPARE(messages->beeps, beeps);
        // Backspace is not a digit but must pass the filter. "22" becomes "2"; "-4" was shown as
        // "4" and becomes empty, which reads as 0, so the stored rate must read as 0 too.
        QTest::keyClick(f->edtIva, Qt::Key_Backspace);
        QCOMPARE(f->edtIva->text(), shown.chopped(1));
        QVERIFY(f->Principale->post());
        QCOMPARE(scalar("SELECT PERC_IVA FROM ARTICOLI WHERE CODICE = 1").toDouble(),
                 shown.chopped(1).toDouble());
    }

    void photoButtonPicksOrDropsThePhoto()
    {
        auto *f = articoli();
        const QString jpeg = picture("trapano.jpg");
        QVERIFY(f->Principale->locate("SIGLA", "CHI01"));

        // browsing: nothing at all
        desktop->nextFileName = jpeg;
        // The file name is already set, so a dialog opened by mistake would return a path and the
        // checks below would catch it.
        f->btnFoto->click();
        QVERIFY(desktop->dialogTitles.isEmpty());
        QVERIFY(f->Principale->value("PERCORSOFOTO").isNull());

        // a file picked: its full path, shown at once
        f->Principale->edit();
        f->btnFoto->click();
        QCOMPARE(desktop->dialogTitles, QStringList{TfrmArticoli::TitoloScelta});
        QCOMPARE(f->Principale->value("PERCORSOFOTO").toString(), jpeg);
        // The picture is loaded in the background; its size means something only after loading has
        // ended.
        QTRY_VERIFY(!f->Foto->inCaricamento());
        QCOMPARE(f->Foto->immagine().size(), QSize(64, 48)); // small: at its own size

        // cancelled with a path: asked; No keeps it, Yes drops it
        desktop->nextFileName.clear();
        // Answers are used in order: the first click gets No and keeps the path, the second gets
        // Yes and clears both the field and the picture. An empty file name stands for a cancelled
        // dialog.
        messages->answer({false, true});
        f->btnFoto->click();
        QCOMPARE(f->Principale->value("PERCORSOFOTO").toString(), jpeg);
        f->btnFoto->click();
        QCOMPARE(messages->questions(),
                 (QStringList{TfrmArticoli::DomandaAnnulla, TfrmArticoli::DomandaAnnulla}));
        QVERIFY(f->Principale->value("PERCORSOFOTO").isNull());
        QVERIFY(f->Foto->immagine().isNull());

        // cancelled with no path: nothing asked
        f->btnFoto->click();
        // Still the two questions from before: with no path there is nothing to drop, so
        // cancelling asks nothing.
        QCOMPARE(messages->questions().size(), 2);
        QVERIFY(f->Principale->post());
        QVERIFY(scalar("SELECT PERCORSOFOTO FROM ARTICOLI WHERE CODICE = 1").isNull());
        QVERIFY(QFile::exists(jpeg)); // files are never touched
    }

    void photosShownByTheRule()
    {
        const QString good = picture("buona.jpg", {2000, 1000});
        const QString corrupt = file("rotta.jpg", QByteArray("\xff\xd8\xff\xe0 non una foto", 18));
        const QString missing = m_dir->filePath("sparita.jpg");
        exec(QStringLiteral("UPDATE ARTICOLI SET PERCORSOFOTO = '%1' WHERE CODICE = 1").arg(good));
        exec(QStringLiteral("UPDATE ARTICOLI SET PERCORSOFOTO = '%1' WHERE CODICE = 2")
                 .arg(corrupt));
        exec(QStringLiteral("UPDATE ARTICOLI SET PERCORSOFOTO = '%1' WHERE CODICE = 3")
                 .arg(missing));
        auto *f = articoli();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // A known window size gives the photo box a definite size, so that a picture 2000 pixels
        // wide has to be reduced.
        f->resize(1000, 800);
        QVERIFY(f->Principale->locate("SIGLA", "CHI01"));
        QTRY_VERIFY(!f->Foto->inCaricamento());
        // larger than its box: read already reduced, proportions kept
        const QSize box = f->Foto->size();
        QSize got = f->Foto->immagine().size();
        QVERIFY2(got.width() <= box.width() && got.height() <= box.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(got.width()).arg(got.height())));
        // The source is twice as wide as it is high. Rounding to whole pixels may shift that
        // slightly, for example 301 x 150 gives a difference of 1, hence the allowance of 2.
        QVERIFY(qAbs(got.width() - 2 * got.height()) <= 2);

        f->cbRidimensione->setChecked(true); // stretched to the whole box
        QTRY_VERIFY(!f->Foto->inCaricamento());
        // Stretched, the picture takes the exact size of the box and the 2 to 1 proportion is
        // given up.
        QCOMPARE(f->Foto->immagine().size(), f->Foto->size());
        f->cbRidimensione->setChecked(false);

        for (const char *sigla : {"MAR01", "RAS01", "VAN01"}) { // corrupt, missing, none
            QVERIFY(f->Principale->locate("SIGLA", sigla));
            // Checked before any waiting: the previous article's photo must be gone at once, not
            // stay beside the wrong article while the next one loads.
            QVERIFY(f->Foto->immagine().isNull()); // cleared on the move
            QTRY_VERIFY(!f->Foto->inCaricamento());
            QVERIFY2(f->Foto->immagine().isNull(), sigla);
        }
        // back to the first: held, shown without reading again
        QVERIFY(f->Principale->locate("SIGLA", "CHI01"));
        // No wait here on purpose. If the file were being read again, loading would still be under
        // way at this point.
        QVERIFY(!f->Foto->inCaricamento());
        QCOMPARE(f->Foto->immagine().size(), got);
        // Corrupt and missing photos leave the box empty without interrupting the user with a
        // message.
        QVERIFY(messages->boxes().isEmpty());

        // a file deleted meanwhile is not shown from memory for long
        QVERIFY(f->Principale->locate("SIGLA", "MAR01"));
        QVERIFY(QFile::remove(good));
        QVERIFY(f->Principale->locate("SIGLA", "CHI01"));
        // The held copy may appear for a moment after the move, so the check keeps trying until
        // the deletion has been noticed.
        QTRY_VERIFY(f->Foto->immagine().isNull());
        QVERIFY(QFile::exists(corrupt)); // the program removes nothing itself
    }

    void photoReaderReducesAtReadTime()
    {
        const QString big = picture("grande.jpg", {1600, 1200});
        // With false the proportions are kept: 1600 x 1200 into 400 x 400 is scaled by 0.25 and
        // gives 400 x 300. With true the size asked for is filled exactly, 200 x 50.
        const QImage fitted = CaricatoreFoto::leggi(big, {400, 400}, false);
        QCOMPARE(fitted.size(), QSize(400, 300));
        QCOMPARE(CaricatoreFoto::leggi(big, {200, 50}, true).size(), QSize(200, 50));
        // A box larger than the picture does not enlarge it.
        QCOMPARE(CaricatoreFoto::leggi(big, {4000, 4000}, false).size(), QSize(1600, 1200));
        QVERIFY(CaricatoreFoto::leggi(m_dir->filePath("nessuna.jpg"), {100, 100}, false).isNull());
        QVERIFY(CaricatoreFoto::leggi(m_dir->path(), {100, 100}, false).isNull()); // a folder
    }

    void printButtonOnlyWhileBrowsing()
    {
        auto *f = articoli();
        // The four ways of leaving Browse. deleteRow() belongs here too, as it waits in a state of
        // its own until confirmed; cancel() ends it, and the final count of 4 shows that nothing
        // was deleted.
        const std::function<void()> starts[] = {
            [f] { f->Principale->edit(); }, [f] { f->Principale->insert(); },
            [f] { f->Principale->search(); }, [f] { f->Principale->deleteRow(); }};
        for (const auto &start : starts) {
            // Checked at the start of each round, so the button must also have come back after the
            // previous cancel().
            QVERIFY(f->btnStampa->isEnabled());
            start();
            QVERIFY(f->Principale->state() != State::Browse);
            QVERIFY(!f->btnStampa->isEnabled());
            f->Principale->cancel();
        }
        QVERIFY(f->btnStampa->isEnabled());
        QCOMPARE(scalar("SELECT COUNT(*) FROM ARTICOLI").toInt(), qint64(4));
    }

    void filteredDescendingPrintHoldsTheShownRows()
    {
        auto *f = articoli();
        f->Principale->search();
        f->Principale->setValue("DES_FORNITORE", "ACME S.R.L.");
        // In search state post() runs the search instead of writing a row. Articles 1 and 3
        // remain, the two supplied by ACME.
        QVERIFY(f->Principale->post());
        // The list already starts ordered by description, so one toggle turns it to descending.
        f->Principale->toggleOrdering("DESCRIZIONE");
        QVERIFY(f->Principale->orderingDescending());
        // The statement for the print is built from what the window shows, its filter and its
        // order, and adds the category description to the article columns.
        const dataset::BoundStatement s = f->statementoStampa();
        QVERIFY(s.sql.contains("ARTICOLI.*"));
        QVERIFY(s.sql.contains("AS CATEGORIA"));
        QVERIFY(!s.sql.contains("ACME")); // the criterion stays a parameter
        QVERIFY(s.sql.trimmed().endsWith("ORDER BY DESCRIZIONE DESC"));

        // Scheduled before the click, because btnStampaClick() does not return until the
        // confirmation is closed.
        answerConfirmation(true);
        f->btnStampaClick(false);
        QCOMPARE(printed.size(), 1);
        QVERIFY(!printed[0].landscape);
        const QString text = pdfText(printed[0], m_dir->filePath("articoli.pdf"));
        QVERIFY2(text.contains("Anagrafica Articoli"), qPrintable(text));
        const int rastrello = text.indexOf("RASTRELLO");
        const int chiodi = text.indexOf("CHIODI 3 CM");
        // RASTRELLO must come before CHIODI on paper, the reverse of the alphabet. Finding both
        // first also proves that the text is not empty, so the absence checks below mean
        // something.
        QVERIFY2(rastrello >= 0 && chiodi > rastrello, qPrintable(text));
        QVERIFY(!text.contains("MARTELLO"));
        QVERIFY(!text.contains("VANGA"));
        QVERIFY(text.contains("GIARDINO")); // the category's description
        QVERIFY(text.contains("FERRAMENTA"));
        // a price of one unit with the decimals it has, as the window shows it
        exec("UPDATE ARTICOLI SET PREZZOSCONTATO = 35.216 WHERE CODICE = 3");
        answerConfirmation(true);
        // The window has not been refreshed since the price changed, so 35,216 can appear only if
        // the print reads the rows from the archive again.
        f->btnStampaClick(false);
        QCOMPARE(printed.size(), 2);
        const QString prices = pdfText(printed[1], m_dir->filePath("prezzi.pdf"));
        // Prices have a decimal comma, at least two decimals and no rounding to two: 2.5 prints as
        // 2,50 and 35.216 keeps its third decimal.
        QVERIFY2(prices.contains("35,216") && prices.contains("2,50"), qPrintable(prices));
        // Drops the extra report so that the details print below is again the second one, at index
        // 1.
        printed.removeLast();

        answerConfirmation(true);
        f->btnStampaClick(true); // details: landscape
        QCOMPARE(printed.size(), 2);
        QVERIFY(printed[1].landscape);
        answerConfirmation(false);
        f->btnStampaClick(false);
        // A rejected confirmation prints nothing, so the count stays where it was.
        QCOMPARE(printed.size(), 2);
    }

    void pictureFilesOfAFolder()
    {
        QTemporaryDir folder;
        // The files are empty, so a name is accepted by its suffix alone, in any case. The gif,
        // the png and the name ending in .txt are left out, the hidden file is kept.
        for (const char *name : {"b.jpg", "A.JPG", "c.jpeg", "d.gif", "e.png", "f.Bmp", "g.jpg.txt",
                                 ".nascosta.jpg"}) {
            QFile f(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A folder with a picture's suffix must not be listed as a file.
        QVERIFY(QDir(folder.path()).mkdir("x.jpg"));
        QCOMPARE(TfrmAssegnaFoto::fileImmagine(folder.path()),
                 (QStringList{".nascosta.jpg", "A.JPG", "b.jpg", "c.jpeg", "f.Bmp"}));

        auto *f = open<TfrmAssegnaFoto>("mnuAssegnaFoto");
        QVERIFY(f->dEdit->isReadOnly());
        QCOMPARE(f->LVFoto->count(), 0); // nothing until a folder is chosen
        desktop->nextFolder = folder.path();
        f->btnCartella->click();
        QCOMPARE(desktop->dialogTitles, QStringList{TfrmAssegnaFoto::TitoloCartella});
        // With no folder chosen yet, the dialog starts at the program's own folder.
        QCOMPARE(desktop->dialogFolders, QStringList{QCoreApplication::applicationDirPath()});
        QCOMPARE(f->dEdit->text(), folder.path());
        QCOMPARE(f->LVFoto->count(), 5);
        QCOMPARE(f->LVFoto->item(1)->text(), QStringLiteral("A.JPG"));
        QVERIFY(!f->LVFoto->item(1)->icon().isNull());
        QVERIFY(f->LVFoto->isEnabled());

        // cancelled: the folder it started at, listed again; an empty one says so
        QTemporaryDir empty;
        desktop->nextFolder = empty.path();
        f->btnCartella->click();
        // An empty folder gives one line of explanation in place of files. The list is disabled so
        // that this line cannot be dragged or opened as if it were a photo.
        QCOMPARE(f->LVFoto->count(), 1);
        QCOMPARE(f->LVFoto->item(0)->text(), TfrmAssegnaFoto::NessunFile);
        QVERIFY(!f->LVFoto->isEnabled());
        desktop->nextFolder.clear();
        f->btnCartella->click();
        // The dialog starts from the folder chosen last, and an empty answer, which stands for
        // cancelling, keeps that folder.
        QCOMPARE(desktop->dialogFolders.last(), empty.path());
        QCOMPARE(f->dEdit->text(), empty.path());
    }

    void cancellingTheFirstBrowseTakesTheProgramFolder()
    {
        auto *f = open<TfrmAssegnaFoto>("mnuAssegnaFoto");
        desktop->nextFolder.clear();
        f->btnCartella->click();
        QCOMPARE(f->dEdit->text(), QCoreApplication::applicationDirPath());
        QStringList shown;
        for (int i = 0; i < f->LVFoto->count(); ++i)
            shown.append(f->LVFoto->item(i)->text());
        // What the program folder contains depends on the build, so the expected list is read from
        // it here and not written out.
        const QStringList pictures = TfrmAssegnaFoto::fileImmagine(f->dEdit->text());
        QCOMPARE(shown, pictures.isEmpty() ? QStringList{TfrmAssegnaFoto::NessunFile} : pictures);
    }

    void desktopDropsGiveTheHighlightedArticleTheFirstFile_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("assigned"); // empty: nothing changes
        // Only the first name counts. When it is a gif the drop assigns nothing, even if a jpg
        // comes second.
        QTest::newRow("three files") << QStringList{"uno.jpg", "due.jpg", "tre.bmp"} << "uno.jpg";
        QTest::newRow("lower-case jpeg") << QStringList{"foto.jpeg"} << "foto.jpeg";
        QTest::newRow("upper-case BMP") << QStringList{"FOTO.BMP"} << "FOTO.BMP";
        QTest::newRow("gif") << QStringList{"foto.gif", "altra.jpg"} << "";
    }

    void desktopDropsGiveTheHighlightedArticleTheFirstFile()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, assigned);
        auto *f = open<TfrmAssegnaFoto>("mnuAssegnaFoto");
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(f->Articoli->locate("SIGLA", "CHI01")); // first row
        QList<QUrl> urls;
        // The files are not created. The path is assigned from the name alone, without opening the
        // picture.
        for (const QString &n : names)
            urls.append(QUrl::fromLocalFile(m_dir->filePath(n)));
        QMimeData data;
        data.setUrls(urls);
        // dropped over the third row: the highlighted one still gets it, as a copy even when a
        // move was proposed
        const QPoint third = f->Griglia->visualRect(f->Griglia->model()->index(2, 0)).center();
        QDragEnterEvent entering(third, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                                 Qt::ShiftModifier);
        QCoreApplication::sendEvent(f->Griglia->viewport(), &entering);
        // The enter is accepted for the gif row as well; the type of the first file is judged at
        // the drop, as the later check on the drop shows.
        QVERIFY(entering.isAccepted());
        QCOMPARE(entering.dropAction(), Qt::CopyAction);
        QDropEvent moved(third, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                         Qt::ShiftModifier);
        QCoreApplication::sendEvent(f->Griglia->viewport(), &moved);
        QCOMPARE(moved.isAccepted(), !assigned.isEmpty());
        // Reporting a copy matters when a move was proposed: the source of a move may delete its
        // file, and the photo must stay where its path points.
        if (moved.isAccepted())
            QCOMPARE(moved.dropAction(), Qt::CopyAction);
        QCOMPARE(f->Articoli->value("SIGLA").toString(), QStringLiteral("CHI01"));
        // The assignment is posted in the same step and leaves no edit open on the highlighted
        // article.
        QCOMPARE(f->Articoli->state(), State::Browse);
        const db::Value stored = scalar("SELECT PERCORSOFOTO FROM ARTICOLI WHERE CODICE = 1");
        if (assigned.isEmpty())
            QVERIFY(stored.isNull());
        else
            QCOMPARE(stored.toString(), m_dir->filePath(assigned));
        // Counts over the whole table, so a path written to the row under the pointer would be
        // noticed as well.
        QCOMPARE(scalar("SELECT COUNT(*) FROM ARTICOLI WHERE PERCORSOFOTO IS NOT NULL").toInt(),
                 qint64(assigned.isEmpty() ? 0 : 1));
        // the grid's last column shows it at once
        const int last = f->Griglia->model()->columnCount() - 1;
        QCOMPARE(f->Griglia->model()->index(0, last).data().toString(),
                 assigned.isEmpty() ? QString() : m_dir->filePath(assigned));
    }

    void listItemDroppedOnARowGoesToThatArticle()
    {
        QTemporaryDir folder;
        for (const char *name : {"chiodi.jpg", "rastrello.jpg"}) {
            QFile f(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        auto *f = open<TfrmAssegnaFoto>("mnuAssegnaFoto");
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        desktop->nextFolder = folder.path();
        f->btnCartella->click();
        QVERIFY(f->Articoli->locate("SIGLA", "CHI01"));
        // The same data a drag from the list would carry. mimeData() hands ownership to the
        // caller, hence the delete further down, after its last use.
        QMimeData *data =
            f->LVFoto->model()->mimeData({f->LVFoto->model()->index(1, 0)}); // rastrello.jpg
        const QPoint third = f->Griglia->visualRect(f->Griglia->model()->index(2, 0)).center();
        drop(f->Griglia->viewport(), data, third);
        // Unlike files from the desktop, an item of the list goes to the row under the pointer,
        // which also becomes the current one. CHI01, highlighted before the drop, gets nothing.
        QCOMPARE(f->Articoli->value("SIGLA").toString(), QStringLiteral("RAS01"));
        QCOMPARE(f->Griglia->currentIndex().row(), 2);
        QCOMPARE(scalar("SELECT PERCORSOFOTO FROM ARTICOLI WHERE CODICE = 3").toString(),
                 QDir(folder.path()).filePath("rastrello.jpg"));
        QVERIFY(scalar("SELECT PERCORSOFOTO FROM ARTICOLI WHERE CODICE = 1").isNull());

        // below the last row: nothing
        const QPoint below(third.x(), f->Griglia->viewport()->height() - 2);
        // Makes sure the point really lies below the four rows; otherwise the drop would assign a
        // photo and the next check would test something else.
        QVERIFY(!f->Griglia->indexAt(below).isValid());
        drop(f->Griglia->viewport(), data, below);
        QCOMPARE(scalar("SELECT COUNT(*) FROM ARTICOLI WHERE PERCORSOFOTO IS NOT NULL").toInt(),
                 qint64(1));

        // something else dragged over the grid is refused
        QMimeData text;
        text.setText("RAS01");
        QDragEnterEvent enter(third, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f->Griglia->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        // The same position and action with the list's own data is accepted, so the refusal above
        // is due to the content and not to the place.
        QDragEnterEvent fromList(third, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f->Griglia->viewport(), &fromList);
        QVERIFY(fromList.isAccepted());
        delete data;

        // double-clicks open the file, or the article's photo; none without one
        f->LVFoto->setCurrentRow(0);
        emit f->LVFoto->itemDoubleClicked(f->LVFoto->item(0));
        QCOMPARE(desktop->openedFiles, QStringList{QDir(folder.path()).filePath("chiodi.jpg")});
        // The current row is still RAS01 from the earlier drop, so its newly assigned photo is the
        // one opened.
        emit f->Griglia->doubleClicked(f->Griglia->currentIndex());
        QCOMPARE(desktop->openedFiles.size(), 2);
        QCOMPARE(desktop->openedFiles.last(), QDir(folder.path()).filePath("rastrello.jpg"));
        QVERIFY(f->Articoli->locate("SIGLA", "CHI01"));
        emit f->Griglia->doubleClicked(f->Griglia->currentIndex());
        // CHI01 has no photo, so the double-click opens nothing and, as the next check shows, says
        // nothing either.
        QCOMPARE(desktop->openedFiles.size(), 2);
        QVERIFY(messages->boxes().isEmpty());
    }

    void photoWindowHasNoFunctionKeys()
    {
        auto *f = open<TfrmAssegnaFoto>("mnuAssegnaFoto");
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        f->Griglia->setFocus();
        // The keys are sent to the grid while it has the focus. None of them may start a change or
        // a search there, unlike F3 in the articles window, which begins a new article.
        for (Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
            QTest::keyClick(f->Griglia, k);
        QCOMPARE(f->Articoli->state(), State::Browse);
        QCOMPARE(w->pnlHelp()->text(), TfrmAssegnaFoto::RigaAiuto);
    }
};

// Creates the application object and runs the private slots. The class with Q_OBJECT is declared
// in a .cpp file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestArticoli)
#include "test_articoli.moc"
