// The main window's commands and the archive windows, offscreen on a real embedded archive.
#include "ArchiveFixture.h"
#include "AreaDiLavoro.h"
#include "CartellaDiProva.h"
#include "CartellaProgramma.h"
#include "DbCheckBox.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DesktopService.h"
#include "Interroga.h"
#include "Navigatore.h"
#include "RecordBar.h"
#include "ScriptedMessageService.h"
#include "TestArchive.h"
#include "TfrmAbout.h"
#include "TfrmComuni.h"
#include "TfrmEsercizi.h"
#include "TfrmMaster.h"
#include "TfrmFastReport.h"
#include "TfrmOpzioni.h"
#include "TfrmSelezioneAnno.h"

#include <QAbstractButton>
#include <QStyleOptionToolBox>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

// Each private slot is one case, and QtTest runs init() before it and cleanup() after it, so no
// case sees rows, messages or windows left by another. Cases drive the program through menu
// commands, keys and datasets, then check the outcome twice: in the window's own state and,
// through `other`, in what really reached the archive.
class TestArchivi : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Records every message and question, and replies from the answers queued beforehand.
    // `texts()` and `questions()` are separate lists, so a confirmation never shows up among the
    // plain messages.
    std::unique_ptr<services::ScriptedMessageService> messages;
    std::unique_ptr<services::ScriptedDesktopService> desktop;
    std::unique_ptr<TfrmMaster> w;
    std::unique_ptr<db::Attachment> other; // a second connection, as another user would have
    // Read once for the whole run. The settings, the rows and the expected values all derive from
    // it, so a case does not depend on the year it runs in.
    const int thisYear = QDate::currentDate().year();

    db::Value scalar(const QString &sql, const QMap<QString, db::Value> &values = {})
    {
        // The read has its own transaction on the second connection, so it sees only what the
        // program has committed. A query with no rows gives a null value.
        return Interroga::scalar(*other, sql, values);
    }

    // Commits at once, so the program can see the change from its next transaction on.
    void exec(const QString &sql) { Interroga::exec(*other, sql); }

    void command(const char *name)
    {
        // An unknown name is reported with the name itself and leaves this helper before the null
        // action is used; the calling test goes on. Triggering is synchronous: if the command
        // opens a modal dialog, this call returns only when the dialog has closed.
        QAction *a = w->voceMenu(QString::fromLatin1(name));
        QVERIFY2(a, name);
        a->trigger();
    }

    template <class T> T *window()
    {
        // With several windows of the same type open, the first in the list is returned.
        for (QWidget *f : w->finestreAperte())
            if (auto *t = qobject_cast<T *>(f))
                return t;
        // Callers have to check for null when the window may not have opened.
        return nullptr;
    }

    // Runs `step` once the next modal dialog is up; closes any dialog left open as a safety net.
    void whileModal(std::function<void(QWidget *)> step)
    {
        // Call this before the command that opens the dialog, since that command blocks. The zero
        // timer fires in the dialog's own event loop, when the dialog is already active. A failed
        // check inside `step` leaves only the step, not the test.
        QTimer::singleShot(0, this, [step] {
            QWidget *modal = QApplication::activeModalWidget();
            step(modal);
        });
        // Without this, a step that fails before closing its dialog would leave the command
        // waiting for ever. The timer is not cancelled when the step succeeds, so it closes
        // whatever dialog is modal five seconds later.
        QTimer::singleShot(5000, this, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
    }

private slots:
    void init()
    {
        // The order matters: folder, scripted services, archive with its rows, and the main window
        // last, because it connects while starting and has to find all of them ready.
        m_dir = std::make_unique<QTemporaryDir>();
        messages = std::make_unique<services::ScriptedMessageService>();
        desktop = std::make_unique<services::ScriptedDesktopService>();
        // The empty SERVER goes with the embedded archive made in the same folder, and ANNO is the
        // year remembered from a previous session.
        const db::ConnectionParams p = preparaCartellaDiProva(
            *m_dir,
            QStringLiteral("[GENERALI]\nANNO=%1\n[DATABASE]\nSERVER=\n").arg(thisYear).toUtf8());
        other = std::make_unique<db::Attachment>();
        other->connect(p);
        exec("EXECUTE PROCEDURE INIZIALIZZA_DB");
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (1, 'PARMA', "
             "'PR', '43100')");
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (2, 'FIDENZA', "
             "'PR', '43036')");
        // The two rows above carry explicit codes 1 and 2. Moving the generator to 2 makes the
        // next code 3, so a municipality added by a case does not collide with them.
        exec("SET GENERATOR GEN_COMUNI TO 2");
        // An older year gives the selection cases a second row to move to.
        exec(QStringLiteral("INSERT INTO ANNI (ANNO, INCREMENTALEORDINI) VALUES (%1, 1)")
                 .arg(thisYear - 1));
        w = std::make_unique<TfrmMaster>();
        w->resize(1024, 768);
        w->show();
        // A failure here makes QtTest skip the case, which could do nothing useful without a
        // connection.
        QVERIFY(w->connesso());
    }

    void cleanup()
    {
        // The window goes first, while the services it may still call exist. Both connections are
        // closed before the folder, whose destructor deletes the archive file.
        w.reset();
        other.reset();
        desktop.reset();
        messages.reset();
        m_dir.reset();
    }

    void navigatorCaptionsAreShownWhole()
    {
        // The entry is looked up by its one-line caption, though the button shows it broken over
        // two lines.
        QToolButton *selezione = w->Outlook()->voce("Strumenti", "Selez. Esercizio");
        QVERIFY(selezione);
        // A click on the navigator must not take the focus away from the field being edited.
        QCOMPARE(selezione->focusPolicy(), Qt::NoFocus);
        // every line of every caption fits its button
        for (QToolButton *b : w->Outlook()->findChildren<QToolButton *>())
            for (const QString &line : b->text().split(QLatin1Char('\n')))
                QVERIFY2(b->fontMetrics().horizontalAdvance(line) <= b->width() - 8,
                         qPrintable(line));
        QCOMPARE(selezione->text(), QStringLiteral("Selez.\nEsercizio"));
        // the group tabs too, in the room the style leaves their text
        const auto schede = w->Outlook()->findChildren<QAbstractButton *>("qt_toolbox_toolboxbutton");
        // The tabs are found by the object name Qt itself gives them. Checking the count keeps the
        // loop below from passing on an empty list if that name ever changed.
        QCOMPARE(schede.size(), 3);
        for (QAbstractButton *scheda : schede) {
            QStyleOptionToolBox opzione;
            opzione.initFrom(scheda);
            opzione.text = scheda->text();
            // the label of a tab without icon keeps 4 + 8 pixels inside the tab's contents
            const int spazio =
                scheda->style()->subElementRect(QStyle::SE_ToolBoxTabContents, &opzione, scheda).width() -
                12;
            // `elidedText` returns the text unchanged only when it fits, so equality means that no
            // tab caption is cut.
            QCOMPARE(scheda->fontMetrics().elidedText(scheda->text(), Qt::ElideRight, spazio),
                     scheda->text());
        }
        const QFontMetrics metrics(selezione->font());
        // A caption that fits stays on one line. The second one has four words and breaks once,
        // two words on each side, rather than after each word.
        QCOMPARE(Navigatore::testoSuRighe("Clienti", metrics, 82), QStringLiteral("Clienti"));
        QCOMPARE(Navigatore::testoSuRighe("Unità misura di prova", metrics, 40),
                 QStringLiteral("Unità misura\ndi prova"));
    }

    void navigatorReachesTheMenuCommand()
    {
        QToolButton *categorie = w->Outlook()->voce("Archivi", "Categorie");
        // `isVisibleTo` leaves out whether the main window itself is on screen. The two entries
        // below exist, since they are dereferenced, but are hidden.
        QVERIFY(categorie && categorie->isVisibleTo(w.get()));
        QVERIFY(!w->Outlook()->voce("Archivi", "Comuni")->isVisibleTo(w.get()));
        QVERIFY(!w->Outlook()->voce("Funzioni", "Statistiche")->isVisibleTo(w.get()));
        categorie->click();
        // The second click finds the window already open and brings it forward, so the count stays
        // at one.
        categorie->click();
        QCOMPARE(w->finestreAperte().size(), 1);
        QCOMPARE(w->workspace()->activeSubWindow()->windowTitle(),
                 QStringLiteral("Archivio Categorie Articoli"));
        QCOMPARE(w->pnlAbout()->text(), QStringLiteral("Archivio Categorie Articoli"));

        w->OutlookItemClick("archivi", "Unità misura"); // group ignoring case, caption exact
        QCOMPARE(w->finestreAperte().size(), 2);
        w->OutlookItemClick("Archivi", "unità misura"); // caption differs in case: nothing
        w->OutlookItemClick("Nessuno", "Categorie");
        // A group or caption that matches nothing is ignored: no window opens and no message
        // appears.
        QCOMPARE(w->finestreAperte().size(), 2);
        QVERIFY(messages->shown().isEmpty());
    }

    void titlePanelAndHelpBarFollowTheActiveWindow()
    {
        command("mnuComuni");
        QCOMPARE(w->pnlAbout()->text(), QStringLiteral("Archivio Comuni"));
        QCOMPARE(w->pnlHelp()->text(), TfrmArchivio::RigaAiutoTasti);
        command("mnuCategorie");
        QCOMPARE(w->pnlAbout()->text(), QStringLiteral("Archivio Categorie Articoli"));
        // The window is already open behind the other one, so this only activates it, and the
        // title has to follow.
        command("mnuComuni");
        QCOMPARE(w->pnlAbout()->text(), QStringLiteral("Archivio Comuni"));
        w->workspace()->activeSubWindow()->close();
        // Activation and deletion of a closed window may need the event loop to turn, so these
        // checks retry instead of reading once.
        QTRY_COMPARE(w->pnlAbout()->text(), QStringLiteral("Archivio Categorie Articoli"));
        w->workspace()->activeSubWindow()->close();
        QTRY_COMPARE(w->finestreAperte().size(), 0);
        QTRY_COMPARE(w->pnlAbout()->text(), QString());
        QCOMPARE(w->pnlHelp()->text(), QString());
        command("mnuComuni"); // the reference was cleared: a new window
        QCOMPARE(w->finestreAperte().size(), 1);
    }

    void guardedCommandsWithAWindowOpen()
    {
        command("mnuCategorie");
        // The change comes from another user, so the program still shows the bar until a command
        // makes it read the defaults again.
        exec("UPDATE VALORIDEFAULT SET BARRAAIUTO = 'N'");
        QVERIFY(w->barraAiutoVisibile());
        command("mnuOpzioni");
        QCOMPARE(messages->texts(), QStringList{TfrmMaster::MessaggioChiudereFinestre});
        QCOMPARE(messages->shown().first().icon, services::MessageIcon::Warning);
        QVERIFY(!w->barraAiutoVisibile()); // the switch is read again all the same

        // Moves the program's current year to the oldest row without going through the selection
        // dialog.
        w->Anni().first();
        command("mnuSelezioneAnno");
        // The count is two because the refused options command had already shown the same warning.
        QCOMPARE(messages->count(TfrmMaster::MessaggioChiudereFinestre), 2);
        QCOMPARE(w->annoRicordato(), thisYear - 1); // the current row, which has not moved
        // The flag for a running command has to be released on the refused path too, or later
        // commands could be locked out.
        QVERIFY(!w->comandoInCorso());
    }

    void closeAllKeepsAWindowInTheMiddleOfAnEdit()
    {
        command("mnuCategorie");
        command("mnuComuni");
        auto *comuni = window<TfrmComuni>();
        QVERIFY(comuni);
        // Entering the edit state is enough to block closing, even with no value changed.
        comuni->IB_Query1->edit();
        command("mnuChiudiTutteFinestre");
        // The idle window closes and the edited one stays, with a single message for the one that
        // refused.
        QCOMPARE(w->finestreAperte().size(), 1);
        QCOMPARE(w->finestreAperte().first(), comuni);
        QCOMPARE(messages->texts(), QStringList{TfrmArchivio::MessaggioChiusura});

        // closing the program is refused the same way
        QVERIFY(!w->close());
        QVERIFY(w->connesso());
        // Leaving the edit lifts the refusal, and the same close now goes through and disconnects.
        comuni->IB_Query1->cancel();
        QVERIFY(w->close());
        QVERIFY(!w->connesso());
        // the program's attachment is really gone: only this test's own remains
        QCOMPARE(scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                        "CURRENT_CONNECTION "
                        "AND MON$SYSTEM_FLAG = 0")
                     .toInt(),
                 qint64(0));
    }

    void backgroundPicturePosition()
    {
        // The figures fit a picture of 600 by 141 centred in the area: (1016 - 600) / 2 = 208 and
        // (721 - 141) / 2 = 290. In an area smaller than the picture the corner becomes negative
        // and is not clamped to zero; (100 - 141) / 2 gives -20, where rounding down would give
        // -21.
        QCOMPARE(TfrmMaster::posizioneSfondo(QSize(1016, 721)), QPoint(208, 290));
        QCOMPARE(TfrmMaster::posizioneSfondo(QSize(500, 100)),
                 QPoint(-50, -20)); // truncates toward zero
    }

    void municipalitiesTwoStepDelete()
    {
        command("mnuComuni");
        auto *f = window<TfrmComuni>();
        // Key events go to a window that is really exposed, so the case waits for it before
        // setting the focus.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        f->Griglia->setFocus();
        QVERIFY(f->IB_Query1->locate("DESCRIZIONE", "FIDENZA"));
        // F4 only marks the row. The archive still counts two municipalities until F5 confirms.
        QTest::keyClick(f->Griglia, Qt::Key_F4);
        QCOMPARE(f->IB_Query1->state(), dataset::State::DeletePending);
        QCOMPARE(scalar("SELECT COUNT(*) FROM COMUNI").toInt(), qint64(2));
        // The answer is queued before the key, because the question is asked and answered while F5
        // is being handled.
        messages->answer({false});
        QTest::keyClick(f->Griglia, Qt::Key_F5);
        QCOMPARE(messages->questions(),
                 QStringList{"Sei sicuro di voler cancellare la registrazione corrente?"});
        // A No keeps the deletion pending, so F5 can be pressed again without marking the row a
        // second time.
        QCOMPARE(f->IB_Query1->state(), dataset::State::DeletePending);
        QCOMPARE(scalar("SELECT COUNT(*) FROM COMUNI").toInt(), qint64(2));
        messages->answer({true});
        QTest::keyClick(f->Griglia, Qt::Key_F5);
        QCOMPARE(f->IB_Query1->state(), dataset::State::Browse);
        QCOMPARE(scalar("SELECT COUNT(*) FROM COMUNI WHERE DESCRIZIONE = 'FIDENZA'").toInt(),
                 qint64(0));
        QTest::keyClick(f->Griglia, Qt::Key_F7); // bound in no archive window
        QTest::keyClick(f->Griglia, Qt::Key_F8); // no search in this window
        QCOMPARE(f->IB_Query1->state(), dataset::State::Browse);
    }

    void municipalitiesMessagesAndCapitals()
    {
        // A customer living in PARMA is what later makes the deletion of that municipality fail.
        exec("INSERT INTO CLIENTI (CODICE, C_COMUNE) VALUES (1, 1)");
        command("mnuComuni");
        auto *f = window<TfrmComuni>();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *nome = f->findChild<controls::DbEdit *>("DESCRIZIONE");
        auto *provincia = f->findChild<controls::DbEdit *>("SIGLAPROVINCIA");
        f->IB_Query1->insert();
        nome->setFocus();
        // Typed in small letters on purpose: it counts as a duplicate of PARMA only if the text is
        // turned to capitals.
        QTest::keyClicks(nome, "parma");
        QTest::keyClicks(provincia, "pr");
        QVERIFY(!f->IB_Query1->post());
        QCOMPARE(messages->texts(), QStringList{TfrmArchivio::MessaggioDuplicato});
        // A refused save keeps the new row open, so the user can correct it instead of typing it
        // again.
        QCOMPARE(f->IB_Query1->state(), dataset::State::Insert);
        // Selecting the old text makes the typed keys replace it instead of adding to it.
        nome->selectAll();
        QTest::keyClicks(nome, "roma");
        provincia->selectAll();
        QTest::keyClicks(provincia, "rm");
        QVERIFY2(f->IB_Query1->post(), qPrintable(messages->texts().join('|')));
        // Finding the row by 'ROMA' shows that the name was stored in capitals as well as the
        // province.
        QCOMPARE(scalar("SELECT SIGLAPROVINCIA FROM COMUNI WHERE DESCRIZIONE = 'ROMA'").toString(),
                 QStringLiteral("RM"));

        // The duplicate message is still recorded and would spoil the exact list compared below.
        messages->clear();
        // The confirmation of the deletion gets a Yes without queuing an answer.
        messages->setFallbackAnswer(true);
        QVERIFY(f->IB_Query1->locate("DESCRIZIONE", "PARMA"));
        f->IB_Query1->deleteRow();
        QVERIFY(!f->IB_Query1->post());
        QCOMPARE(messages->texts(),
                 QStringList{TfrmArchivio::MessaggioUtilizzato}); // only this one
        QCOMPARE(scalar("SELECT COUNT(*) FROM COMUNI WHERE DESCRIZIONE = 'PARMA'").toInt(),
                 qint64(1));
    }

    // A second new row starts from its first field like the first one; a row without its name
    // is refused, naming the field.
    void municipalitiesNewRowsStartFromTheName()
    {
        command("mnuComuni");
        auto *f = window<TfrmComuni>();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *nome = f->findChild<controls::DbEdit *>("DESCRIZIONE");
        auto *cap = f->findChild<controls::DbEdit *>("CAP");
        f->Griglia->setFocus();
        QTest::keyClick(f->Griglia, Qt::Key_F3);
        // The focus may move only after the key has been handled, so the check waits for it.
        QTRY_VERIFY(nome->hasFocus());
        QTest::keyClicks(nome, "verona");
        cap->setFocus();
        QTest::keyClicks(cap, "37121");
        // F5 saves from a field too, not just from the grid.
        QTest::keyClick(cap, Qt::Key_F5);
        QCOMPARE(f->IB_Query1->state(), dataset::State::Browse);
        QTest::keyClick(cap, Qt::Key_F3); // the second new row, from the last field
        QCOMPARE(f->IB_Query1->state(), dataset::State::Insert);
        QTRY_VERIFY(nome->hasFocus());

        cap->setFocus();
        QTest::keyClicks(cap, "37100");
        messages->clear();
        QTest::keyClick(cap, Qt::Key_F5);
        // The message names the field by its caption, "Comune", and not by the column DESCRIPTION
        // would suggest in the archive.
        QCOMPARE(messages->texts(), QStringList{dataset::Dataset::MessageRequired.arg("Comune")});
        QCOMPARE(f->IB_Query1->state(), dataset::State::Insert);
        QCOMPARE(scalar("SELECT COUNT(*) FROM COMUNI WHERE CAP = '37100'").toInt(), qint64(0));
        f->IB_Query1->cancel();
    }

    void newYearAppearsInTheSelectionWhileTheCurrentStays()
    {
        command("mnuEsercizi");
        auto *f = window<TfrmEsercizi>();
        QCOMPARE(w->annoCorrente(), std::optional<int>(thisYear));
        f->IB_Query1->insert();
        // Only the year is set here; the counter checked below has to be filled in by the program
        // or the archive.
        f->IB_Query1->setValue("ANNO", thisYear + 1);
        QVERIFY(f->IB_Query1->post());
        QCOMPARE(scalar("SELECT INCREMENTALEDDT FROM ANNI WHERE ANNO = :A", {{"A", thisYear + 1}})
                     .toInt(),
                 qint64(1));
        // Adding a year refreshes the list of years but must not move the user to it.
        QCOMPARE(w->annoCorrente(), std::optional<int>(thisYear));
        QVERIFY(w->Anni().locate("ANNO", thisYear + 1)); // listed at once
        // `locate` moves the program's current row, so this second call also brings it back to
        // this year.
        QVERIFY(w->Anni().locate("ANNO", thisYear));

        // the three-line warning; Cancel keeps the year
        QVERIFY(f->IB_Query1->locate("ANNO", thisYear + 1));
        f->IB_Query1->deleteRow();
        // A refused confirmation makes `post()` return false and leaves the row in the archive.
        messages->answer({false});
        QVERIFY(!f->IB_Query1->post());
        const QString prompt = messages->questions().first();
        QCOMPARE(prompt.split('\n').size(), 3);
        // This and the next check together fix the count at exactly 22 exclamation marks: at least
        // 22, and not 23.
        QVERIFY(prompt.endsWith("ELIMINARE " + QString(22, '!')));
        QVERIFY(!prompt.endsWith(QString(23, '!')));
        f->IB_Query1->cancel();
        QCOMPARE(scalar("SELECT COUNT(*) FROM ANNI WHERE ANNO = :A", {{"A", thisYear + 1}}).toInt(),
                 qint64(1));
    }

    void unitsStartWithValueOne()
    {
        command("mnuUnita");
        auto *f = qobject_cast<TfrmTabellaCodici *>(w->finestreAperte().first());
        f->IB_Query1->insert();
        // The description is stored in capitals, which is why the query below looks for 'KG'.
        // VALORE is left unset, so the 1 is a default.
        f->IB_Query1->setValue("DESCRIZIONE", "kg");
        QVERIFY(f->IB_Query1->post());
        QCOMPARE(scalar("SELECT VALORE FROM UNITAMISURA WHERE DESCRIZIONE = 'KG'").toDouble(), 1.0);
    }

    void yearSelectionKeepsTheRowHoweverClosed()
    {
        // Prepared before the command, which does not return until the dialog is closed.
        whileModal([this](QWidget *modal) {
            auto *dialog = qobject_cast<TfrmSelezioneAnno *>(modal);
            QVERIFY(dialog);
            dialog->Griglia->setFocus();
            QTest::keyClick(dialog->Griglia, Qt::Key_Home, Qt::ControlModifier); // the oldest
            // Moving in the dialog's grid moves the program's own list of years, and the status
            // text follows at once, before anything is confirmed.
            QCOMPARE(w->Anni().value("ANNO").toInt(), qint64(thisYear - 1));
            QCOMPARE(w->testoStato(), QStringLiteral("Esercizio : %1").arg(thisYear - 1));
            dialog->close(); // the close box
        });
        command("mnuSelezioneAnno");
        // Closing by the close box is no cancellation: the row reached stays the current year.
        QCOMPARE(w->annoRicordato(), thisYear - 1);
        QCOMPARE(w->annoCorrente(), std::optional<int>(thisYear - 1));

        whileModal([this](QWidget *modal) {
            auto *dialog = qobject_cast<TfrmSelezioneAnno *>(modal);
            dialog->Griglia->setFocus();
            QTest::keyClick(dialog->Griglia, Qt::Key_Down);
            QCOMPARE(w->Anni().value("ANNO").toInt(), qint64(thisYear));
            // Return closes the dialog as well, with the same effect on the year.
            QTest::keyClick(dialog->Griglia, Qt::Key_Return);
        });
        command("mnuSelezioneAnno");
        QCOMPARE(w->annoRicordato(), thisYear);
        // The file is read only after closing, to check that the year is kept for the next start.
        w->close();
        QFile ini(m_dir->filePath("Opzioni.INI"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains(QByteArray("ANNO=") + QByteArray::number(thisYear)));
    }

    void optionsFlow()
    {
        QVERIFY(w->barraAiutoVisibile());
        // The whole conversation with the dialog runs inside this step, while the command at the
        // end of the case waits. The checks on the archive come after it.
        whileModal([this](QWidget *modal) {
            auto *o = qobject_cast<TfrmOpzioni *>(modal);
            QVERIFY(o);
            // browsing: the logo button does nothing
            o->LogoButtonClick();
            QVERIFY(desktop->dialogTitles.isEmpty());

            o->Barra->edit->trigger();
            QCOMPARE(o->ValDefault->state(), dataset::State::Edit);
            // cancelling the picture dialog with no logo asks nothing
            o->LogoButtonClick();
            QCOMPARE(desktop->dialogTitles, QStringList{TfrmOpzioni::TitoloSceltaLogo});
            // The picture dialog starts in the program's folder.
            QCOMPARE(desktop->dialogFolders, QStringList{CartellaProgramma::cartella()});
            QVERIFY(messages->questions().isEmpty());
            // a file picked becomes the logo; the field itself cannot be typed into
            desktop->nextFileName = "/immagini/logo.jpg";
            o->LogoButtonClick();
            QCOMPARE(o->ValDefault->value("PERCORSOLOGO").toString(),
                     QStringLiteral("/immagini/logo.jpg"));
            QVERIFY(o->Logo->isReadOnly());
            // cancelling with a logo set asks, and Yes empties it
            desktop->nextFileName.clear();
            // Two answers are queued for two separate clicks: the No keeps the logo, the Yes then
            // empties it.
            messages->answer({false, true});
            o->LogoButtonClick();
            QCOMPARE(o->ValDefault->value("PERCORSOLOGO").toString(),
                     QStringLiteral("/immagini/logo.jpg"));
            o->LogoButtonClick();
            QCOMPARE(messages->questions(), (QStringList{TfrmOpzioni::DomandaAnnullaLogo,
                                                         TfrmOpzioni::DomandaAnnullaLogo}));
            // The emptied path becomes null, not an empty text, and is saved as null.
            QVERIFY(o->ValDefault->value("PERCORSOLOGO").isNull());

            // Enter only moves the focus
            auto *ragione = o->findChild<controls::DbEdit *>("RAGIONESOCIALE");
            ragione->setFocus();
            QTest::keyClick(ragione, Qt::Key_Return);
            QCOMPARE(o->ValDefault->state(), dataset::State::Edit);
            QVERIFY(!ragione->hasFocus());

            // the help-bar switch and the standard municipality
            o->findChild<controls::DbCheckBox *>("BARRAAIUTO")->click();
            // Moving the lookup list to a row is what chooses it: FIDENZA has code 2, found in
            // C_COMUNE after the save.
            QVERIFY(o->Comuni->locate("DESCRIZIONE", "FIDENZA"));

            // more order lines than a page of the order holds are refused, with the bound
            const int massimo = TfrmFastReport::righeOrdineMassime();
            // Pins the bound, so a change to the printed page that alters it shows up here. With
            // 22, a value of 23 is refused and 22 itself is accepted.
            QCOMPARE(massimo, 22);
            o->ValDefault->setValue("NUMERORIGHE", massimo + 1);
            QVERIFY(!o->ValDefault->post());
            QCOMPARE(messages->count(TfrmOpzioni::MessaggioTroppeRighe.arg(massimo)), 1);
            o->ValDefault->setValue("NUMERORIGHE", massimo);

            // closing in the middle of the edit is refused
            o->close();
            // The dialog has to survive the refused close, since the save just below still uses
            // it.
            QVERIFY(o->isVisible());
            QCOMPARE(messages->count(TfrmArchivio::MessaggioChiusura), 1);
            o->Barra->post->trigger();
            QCOMPARE(o->ValDefault->state(), dataset::State::Browse);
            // With the edit saved, this close succeeds and lets the waiting command return.
            o->close();
        });
        command("mnuOpzioni");
        // The help bar follows the saved switch as soon as the command ends, without a restart.
        QVERIFY(!w->barraAiutoVisibile());
        QCOMPARE(scalar("SELECT BARRAAIUTO FROM VALORIDEFAULT").toString(), QStringLiteral("N"));
        QCOMPARE(scalar("SELECT C_COMUNE FROM VALORIDEFAULT").toInt(), qint64(2));
        QVERIFY(scalar("SELECT PERCORSOLOGO FROM VALORIDEFAULT").isNull());
        QCOMPARE(scalar("SELECT NUMERORIGHE FROM VALORIDEFAULT").toInt(), qint64(22));
    }

    void aboutAndHelp()
    {
        auto *splash = new TfrmAbout;
        w->setAbout(splash);
        command("mnuAbout"); // the splash still stands: nothing new
        // The same pointer means that the standing window was reused and no second one was made.
        QCOMPARE(w->about(), splash);
        splash->close();
        // The main window's reference clears itself once the closed window is gone, which may take
        // a turn of the event loop.
        QTRY_VERIFY(!w->about());
        command("mnuAbout");
        QVERIFY(w->about());
        QVERIFY(w->about() != nullptr && w->about()->isVisible());
        w->about()->close();

        command("mnuHelp");
        // The scripted desktop only notes the path it was asked to open, so no browser starts.
        QCOMPARE(desktop->openedFiles, QStringList{m_dir->filePath("Carnovelta.html")});
        QVERIFY(messages->texts().isEmpty());
        // no program to open it: the user is told where the page is
        desktop->opens = false;
        command("mnuHelp");
        QCOMPARE(messages->texts(),
                 QStringList{TfrmMaster::MessaggioGuidaNonAperta.arg(
                     QDir::toNativeSeparators(m_dir->filePath("Carnovelta.html")))});
    }

    void maximisedWindowsStayMaximised()
    {
        QToolButton *clienti = w->Outlook()->voce("Archivi", "Clienti");
        clienti->click();
        QCOMPARE(w->finestreAperte().size(), 1);
        QMdiSubWindow *finestra = w->workspace()->activeSubWindow();
        // The window opens maximised the first time, with no window before it to copy the state
        // from.
        QVERIFY(finestra->isMaximized());
        QCOMPARE(w->pnlAbout()->text(), QStringLiteral("Archivio Clienti"));
        finestra->showNormal();
        // The window is already open but in normal size. Asking for it again maximises it instead
        // of only bringing it forward.
        clienti->click();
        QCOMPARE(w->finestreAperte().size(), 1);
        QVERIFY(w->workspace()->activeSubWindow()->isMaximized());
    }

    void hiddenStatisticsCommandStillOpensItsWindows()
    {
        QVERIFY(!w->voceMenu("mnuStatisticheArticoli")->isVisible());
        // Hiding the menu entry does not disable it. Each call opens a window of its own, unlike
        // the archive commands, which bring the open one forward.
        command("mnuStatisticheArticoli");
        command("mnuStatisticheArticoli");
        QVERIFY(messages->texts().isEmpty());
        QCOMPARE(w->finestreAperte().size(), 2);
        QCOMPARE(w->pnlAbout()->text(), QStringLiteral("Statistiche Articoli Magazzino"));
    }

    void windowMenuCommands()
    {
        command("mnuComuni");
        command("mnuCategorie");
        command("mnuEsercizi");
        command("mnuSistemaFinestre");
        // Creation order gives the list a fixed sequence, whatever window is active. The loop
        // relies on it: each window must lie lower than the one created before it.
        const QList<QMdiSubWindow *> finestre =
            w->workspace()->subWindowList(QMdiArea::CreationOrder);
        // The viewport is the area the windows really have, without the workspace's frame.
        const int larghezza = w->workspace()->viewport()->width();
        for (int i = 0; i < finestre.size(); ++i) {
            QCOMPARE(finestre[i]->x(), 0);
            QCOMPARE(finestre[i]->width(), larghezza);
            if (i > 0)
                QVERIFY(finestre[i]->y() > finestre[i - 1]->y()); // one above the other
        }
        command("mnuMinimizzaFinestre");
        for (QMdiSubWindow *s : finestre)
            QVERIFY(s->isMinimized());
    }
};

// Supplies main() with the application object the widgets need. The moc output is included below
// because the test class is declared in this source file.
QTEST_MAIN(TestArchivi)
#include "test_archivi.moc"
