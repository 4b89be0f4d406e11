// The customers and suppliers windows, offscreen on a real embedded archive.
#include "ArchiveFixture.h"
#include "AreaDiLavoro.h"
#include "CartellaDiProva.h"
#include "CartellaProgramma.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"
#include "DesktopService.h"
#include "IncrementalSearchBox.h"
#include "Interroga.h"
#include "ProgrammaDiProva.h"
#include "ScriptedMessageService.h"
#include "TestArchive.h"
#include "TfrmClienti.h"
#include "TfrmFastReport.h"
#include "TfrmFornitori.h"
#include "TfrmMaster.h"
#include "TfrmAnagrafica.h"
#include "TfrmStampaAnagrafica.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

using dataset::State;

// Drives the customer and supplier windows through the main window's menu and checks the dataset,
// the stored rows, the clipboard and the prepared reports. QtTest runs init before each case and
// cleanup after it, so each starts from a new archive with the same three customers and two
// suppliers. Cases act on the window's datasets, Principale and Comuni, or send keys, then read
// the stored row with scalar over a second connection, which sees only committed data. Printing
// waits on a modal dialog, so answerConfirmation has to be called before btnStampaClick; the
// finished report is then found in printed.
class TestAnagrafiche : public QObject, private ProgrammaDiProva
{
    Q_OBJECT

    // Answers the print confirmation dialog once it is up.
    void answerConfirmation(bool proceed, QString *filtro = nullptr)
    {
        // Queued before printing starts, the timer fires when an event loop next runs, which by
        // then is the one serving the dialog. Called after btnStampaClick it would come too late,
        // since that call waits for the answer.
        QTimer::singleShot(0, this, [proceed, filtro] {
            auto *dialog = qobject_cast<TfrmStampaAnagrafica *>(QApplication::activeModalWidget());
            // If the active modal window is another one, or there is none, nothing is answered and
            // filtro keeps its old content.
            if (!dialog)
                return;
            // The labels are read before the dialog is closed and joined with a bar, so one
            // comparison covers both.
            if (filtro)
                *filtro = dialog->lblFiltro->text() + "|" + dialog->lblRec->text();
            proceed ? dialog->accept() : dialog->reject();
        });
    }

    // Keeps the known names in the order of pages and of texts within a page, so comparing the
    // result checks both which rows were printed and their sequence. A text has to match a name in
    // full, and a name printed twice is listed twice.
    static QStringList namesIn(const report::PreparedReport &r, const QStringList &known)
    {
        QStringList found;
        for (int p = 0; p < r.pageCount(); ++p)
            for (const QString &t : r.texts(p))
                if (known.contains(t))
                    found.append(t);
        return found;
    }

private slots:
    // The order matters: preparaProgramma opens the connection that exec uses, and the rows are in
    // place before the main window starts, so its datasets find them when they open.
    void init()
    {
        preparaProgramma();
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (1, 'PARMA', "
             "'PR', '43100')");
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (2, 'FIDENZA', "
             "'PR', '43036')");
        // The rows above carry codes written by hand, so the generator is moved to the last one
        // used. The next code drawn is then 3; without this, new records would be given codes
        // already taken.
        exec("SET GENERATOR GEN_COMUNI TO 2");
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, INDIRIZZO, C_COMUNE, CAP) VALUES "
             "(1, 'S', 'ROSSI MARIO', 'VIA ROMA 1', 1, '43100')");
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, INDIRIZZO, C_COMUNE, CAP) VALUES "
             "(2, 'S', 'VERDI ANNA', 'VIA PO 2', 1, '43100')");
        // The doubled quote is SQL's way of writing one apostrophe, so the stored name is O'NEIL;
        // DROP TABLE CLIENTI. It shows whether a name that looks like SQL is handled as plain data
        // in searches and prints.
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, C_COMUNE, CAP) VALUES (3, 'S', "
             "'O''NEIL; DROP TABLE CLIENTI', 2, '43036')");
        exec("SET GENERATOR GEN_CLIENTI TO 3");
        exec("INSERT INTO FORNITORI (CODICE, ATTIVO, RAGIONESOCIALE, C_COMUNE, CAP) VALUES (1, "
             "'S', 'ACME S.R.L.', 1, '43100')");
        exec("INSERT INTO FORNITORI (CODICE, ATTIVO, RAGIONESOCIALE, C_COMUNE, CAP) VALUES (2, "
             "'S', 'ZETA S.P.A.', 1, '43100')");
        exec("SET GENERATOR GEN_FORNITORI TO 2");
        // When the window does not connect, QtTest skips the body of the case but still runs
        // cleanup.
        QVERIFY(avviaProgramma());
    }

    // The main window is destroyed first and the temporary folder last, so the connections are
    // gone before the archive file is removed.
    void cleanup() { chiudiProgramma(); }

    // QtTest pairs this with the test of the same name and runs that once for each row: both
    // windows, each with and without a default municipality. init and cleanup run around every
    // row.
    void newRowsStartOnTheDefaultMunicipality_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("withDefault");
        QTest::newRow("customer with default") << "mnuClienti" << true;
        QTest::newRow("customer without") << "mnuClienti" << false;
        QTest::newRow("supplier with default") << "mnuFornitori" << true;
        QTest::newRow("supplier without") << "mnuFornitori" << false;
    }

    void newRowsStartOnTheDefaultMunicipality()
    {
        QFETCH(QString, command);
        QFETCH(bool, withDefault);
        // Has to come before the window is opened, because a default changed later would not reach
        // it.
        exec(withDefault ? "UPDATE VALORIDEFAULT SET C_COMUNE = 2"
                         : "UPDATE VALORIDEFAULT SET C_COMUNE = NULL");
        auto *f = open<TfrmAnagrafica>(command.toLatin1().constData());
        f->Principale->insert();
        // Pages count from 0, so inserting has moved the window to its second page.
        QCOMPARE(f->PageControl1->currentIndex(), 1);
        if (withDefault) {
            // Only the code 2 was stored as default; the postal code and the name shown in the
            // list both come from that municipality's row.
            QCOMPARE(f->Principale->value("C_COMUNE").toInt(), qint64(2));
            QCOMPARE(f->Principale->value("CAP").toString(), QStringLiteral("43036"));
            QCOMPARE(f->LUComuni->currentText(), QStringLiteral("FIDENZA"));
        } else {
            QVERIFY(f->Principale->value("C_COMUNE").isNull());
            QVERIFY(f->Principale->value("CAP").isNull());
            QCOMPARE(f->LUComuni->currentText(), QString());
        }
        // Holds in all four rows: a new record starts with "S" whether or not there is a default
        // municipality.
        QCOMPARE(f->Principale->value("ATTIVO").toString(), QStringLiteral("S"));
    }

    void customerPostcodeFollowsTheMunicipality()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        // browsing never changes a stored postal code
        QVERIFY(f->Principale->locate("NOMINATIVO", "O'NEIL; DROP TABLE CLIENTI"));
        // Moves across customers of different municipalities. Rows 3 and 1 are then read over the
        // other connection, so an unwanted write would show in the archive itself.
        QVERIFY(f->Principale->first());
        QVERIFY(f->Principale->last());
        QCOMPARE(scalar("SELECT CAP FROM CLIENTI WHERE CODICE = 3").toString(),
                 QStringLiteral("43036"));
        QCOMPARE(scalar("SELECT CAP FROM CLIENTI WHERE CODICE = 1").toString(),
                 QStringLiteral("43100"));

        // edit: choosing a municipality replaces the postal code
        QVERIFY(f->Principale->locate("NOMINATIVO", "ROSSI MARIO"));
        f->Principale->edit();
        // Moving Comuni to another row while the customer is being edited stands for picking it in
        // the list. It writes both the code and the postal code at once, with no popup opened or
        // closed.
        QVERIFY(f->Comuni->locate("DESCRIZIONE", "FIDENZA"));
        QCOMPARE(f->Principale->value("C_COMUNE").toInt(), qint64(2));
        QCOMPARE(f->Principale->value("CAP").toString(), QStringLiteral("43036"));
        QVERIFY(f->Principale->post());
        QCOMPARE(scalar("SELECT CAP FROM CLIENTI WHERE CODICE = 1").toString(),
                 QStringLiteral("43036"));

        // a code typed before choosing the municipality is lost
        f->Principale->insert();
        // The edit box is looked up by its object name, which here is the column's name.
        auto *cap = f->findChild<controls::DbEdit *>("CAP");
        cap->setFocus();
        QTest::keyClicks(cap, "99999");
        // The typed code is already in the dataset while the box still has the focus, so the next
        // step really replaces a value and does not fill an empty one.
        QCOMPARE(f->Principale->value("CAP").toString(), QStringLiteral("99999"));
        QVERIFY(f->Comuni->locate("DESCRIZIONE", "PARMA"));
        QCOMPARE(f->Principale->value("CAP").toString(), QStringLiteral("43100"));
    }

    // Suppliers differ from customers: locating a municipality changes only its code, and the
    // postal code follows when the list closes, and then only on a new record. ACME, being edited,
    // moves to municipality 2 but keeps 43100.
    void supplierPostcodeOnlyOnCloseUpInInsert()
    {
        exec("UPDATE VALORIDEFAULT SET C_COMUNE = 1"); // read once, when the window opens
        auto *f = open<TfrmFornitori>("mnuFornitori");
        QVERIFY(f->Principale->locate("RAGIONESOCIALE", "ACME S.R.L."));
        f->Principale->edit();
        QVERIFY(f->Comuni->locate("DESCRIZIONE", "FIDENZA"));
        f->LUComuni->hidePopup(); // the list closes
        QCOMPARE(f->Principale->value("CAP").toString(), QStringLiteral("43100")); // kept
        QVERIFY(f->Principale->post());
        QCOMPARE(scalar("SELECT C_COMUNE FROM FORNITORI WHERE CODICE = 1").toInt(), qint64(2));
        QCOMPARE(scalar("SELECT CAP FROM FORNITORI WHERE CODICE = 1").toString(),
                 QStringLiteral("43100"));

        // The new record starts with 43100 from default municipality 1. Locating FIDENZA leaves
        // that in place, and closing the list turns it into 43036.
        f->Principale->insert();
        QVERIFY(f->Comuni->locate("DESCRIZIONE", "FIDENZA"));
        QCOMPARE(f->Principale->value("CAP").toString(), QStringLiteral("43100")); // not yet
        f->LUComuni->hidePopup();
        QCOMPARE(f->Principale->value("CAP").toString(), QStringLiteral("43036"));
    }

    void ctrlCCopiesTheAddressOnlyWhileBrowsingCustomers()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        // Focus and key handling depend on the window being really on screen, so the test waits
        // for that before sending keys.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(f->Principale->locate("NOMINATIVO", "ROSSI MARIO"));
        f->Griglia->setFocus();
        // A marker in Qt's own clipboard. The address goes to the scripted desktop service, which
        // keeps a separate list, so the marker survives unless the grid also does its usual copy.
        QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
        QTest::keyClick(f->Griglia, Qt::Key_C, Qt::ControlModifier);
        // Name, address, postal code, municipality and province come out as one line; the last two
        // are read from the municipality's row.
        QCOMPARE(desktop->clipboard, QStringList{"ROSSI MARIO VIA ROMA 1 43100 PARMA (PR)"});
        // the grid does not copy its cell over the address
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("prima"));
        f->Principale->edit();
        QTest::keyClick(f->IB_Edit1, Qt::Key_C, Qt::ControlModifier);
        // Still one entry: while a record is being edited, Ctrl+C in a field adds no address to
        // the list.
        QCOMPARE(desktop->clipboard.size(), 1);
        f->Principale->cancel();

        auto *s = open<TfrmFornitori>("mnuFornitori");
        s->Griglia->setFocus();
        QTest::keyClick(s->Griglia, Qt::Key_C, Qt::ControlModifier);
        // The suppliers window adds none either, even when browsing with the focus on the grid.
        QCOMPARE(desktop->clipboard.size(), 1);
    }

    void f3AfterAPostFocusesTheFirstField()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(f->Principale->locate("NOMINATIVO", "VERDI ANNA"));
        f->Griglia->setFocus();
        // The keys stand for the commands: F2 edits, F5 posts and F3 inserts, as the state after
        // each one shows.
        QTest::keyClick(f->Griglia, Qt::Key_F2);
        QCOMPARE(f->Principale->state(), State::Edit);
        // Sent to whatever holds the focus at that moment, as a real key press would be, because a
        // command may have moved it away from the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QCOMPARE(f->Principale->state(), State::Browse);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(f->Principale->state(), State::Insert);
        // Retried for a while, since the focus may arrive only after pending events have run.
        QTRY_VERIFY(f->IB_Edit1->hasFocus());
        // Leaves no unfinished record behind for cleanup to close the window on.
        f->Principale->cancel();
    }

    void enterMovesAndTheNotesPost()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(f->Principale->locate("NOMINATIVO", "VERDI ANNA"));
        f->Principale->edit();
        f->IB_Edit1->setFocus();
        QTest::keyClick(f->IB_Edit1, Qt::Key_Return);
        // In an ordinary field Enter only moves the focus on; the record stays in edit.
        QVERIFY(!f->IB_Edit1->hasFocus());
        QCOMPARE(f->Principale->state(), State::Edit);

        f->IB_Memo1->setFocus();
        QTest::keyClicks(f->IB_Memo1, "cliente storico");
        QTest::keyClick(f->IB_Memo1, Qt::Key_Return);
        // Enter must act as a command in the memo and leave no line break in the note, or the text
        // stored below would differ.
        QVERIFY(!f->IB_Memo1->toPlainText().contains('\n'));
        QCOMPARE(f->Principale->state(), State::Browse); // leaving the memo posted
        QCOMPARE(scalar("SELECT NOTE FROM CLIENTI WHERE CODICE = 2").toString(),
                 QStringLiteral("cliente storico"));

        // Enter in the incremental search box is the box's own
        f->IncSearch->setFocus();
        QTest::keyClicks(f->IncSearch, "ve");
        QTest::keyClick(f->IncSearch, Qt::Key_Return);
        QVERIFY(f->IncSearch->hasFocus());
        QCOMPARE(f->Principale->value("NOMINATIVO").toString(), QStringLiteral("VERDI ANNA"));
    }

    // Checks both windows at their minimum width, a little above it and at 900. At each width the
    // search box must be visible, lie wholly inside the form, be at least 100 wide and show its
    // hint text.
    void searchBoxStaysWholeFromTheSmallestWindowUp()
    {
        for (const char *comando : {"mnuClienti", "mnuFornitori"}) {
            auto *f = open<TfrmAnagrafica>(comando);
            QMdiSubWindow *finestra = w->workspace()->activeSubWindow();
            // A maximised window would not take the widths set below, so it is restored first.
            finestra->showNormal();
            for (int larghezza : {f->minimumWidth(), f->minimumWidth() + 60, 900}) {
                // The subwindow is wider than the form by its frame, and that difference is added
                // so that the form itself gets the wanted width. With a frame taking 8, a form of
                // 500 needs a subwindow of 508.
                finestra->resize(larghezza + finestra->width() - f->width(), 600);
                // Lets the layout settle, so the positions measured next belong to the new size.
                QApplication::processEvents();
                // The box's corner is mapped to the form's coordinates, since its own position is
                // relative to its parent. QRect's right() is the last column inside the box, hence
                // the strict comparison with the width.
                const QRect box(f->IncSearch->mapTo(f, QPoint(0, 0)), f->IncSearch->size());
                QVERIFY2(f->IncSearch->isVisible() && box.left() >= 0 && box.right() < f->width(),
                         qPrintable(QStringLiteral("%1 at %2: %3..%4 of %5")
                                        .arg(comando)
                                        .arg(larghezza)
                                        .arg(box.left())
                                        .arg(box.right())
                                        .arg(f->width())));
                QVERIFY(f->IncSearch->width() >= 100);
                QVERIFY(!f->IncSearch->placeholderText().isEmpty());
            }
            // Closed before the next round, which finds its window as the active one in the
            // workspace.
            finestra->close();
        }
    }

    void filteredPrintHoldsTheShownRows()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        QVERIFY(f->btnStampa->isEnabled());
        // In search state the fields take criteria instead of data, and post runs the search
        // rather than saving a row. The print button is off until the search has run.
        f->Principale->search();
        QVERIFY(!f->btnStampa->isEnabled());
        // Part of the name in lower case, with the apostrophe: it still has to find the customer
        // stored in capitals.
        f->Principale->setValue("NOMINATIVO", "o'neil; drop");
        QVERIFY(f->Principale->post());
        QVERIFY(f->lblFiltro->isVisible());
        // The statement built for printing is checked before anything is printed: it takes no
        // update lock, carries the name as a bound value and not in its text, adds the province
        // column and follows the grid's order.
        const dataset::BoundStatement s = f->statementoStampa();
        QVERIFY(!s.sql.contains("FOR UPDATE"));
        QVERIFY(!s.sql.contains("O'NEIL"));
        QVERIFY(s.sql.contains("AS SIGLAPROV"));
        QVERIFY(s.sql.trimmed().endsWith("ORDER BY NOMINATIVO ASC"));

        QString labels;
        answerConfirmation(true, &labels);
        f->btnStampaClick(false);
        QCOMPARE(labels,
                 QStringLiteral(
                     "Archivio filtrato : SI|Record interessati all'operazione di stampa : 1"));
        QCOMPARE(printed.size(), 1);
        const QStringList all{"ROSSI MARIO", "VERDI ANNA", "O'NEIL; DROP TABLE CLIENTI"};
        QCOMPARE(namesIn(printed[0], all), QStringList{"O'NEIL; DROP TABLE CLIENTI"});
        QVERIFY(!printed[0].landscape);
        // Three customers as at the start: the search added no row, and the SQL-like text in the
        // name was not executed.
        QCOMPARE(scalar("SELECT COUNT(*) FROM CLIENTI").toInt(), qint64(3));

        // details: landscape, justified; cancelling prints nothing
        QVERIFY(!f->lblFiltro->isHidden());
        f->Principale->clearCriteria();
        QVERIFY(f->lblFiltro->isHidden());           // cleared from code: the label goes too
        // The list was already ascending by name, as the ORDER BY above shows, so a single toggle
        // turns it round.
        f->Principale->toggleOrdering("NOMINATIVO"); // descending
        answerConfirmation(true);
        f->btnStampaClick(true);
        QCOMPARE(printed.size(), 2);
        QVERIFY(printed[1].landscape);
        QCOMPARE(namesIn(printed[1], all),
                 (QStringList{"VERDI ANNA", "ROSSI MARIO", "O'NEIL; DROP TABLE CLIENTI"}));
        answerConfirmation(false);
        f->btnStampaClick(false);
        // The count stays at 2, so a refused confirmation produced no report.
        QCOMPARE(printed.size(), 2);
    }

    // Checks that the supplier print takes its sequence from the grid: one toggle makes it
    // descending, so ZETA comes before ACME. Its statement carries the municipality's name but,
    // unlike the customers' one, no province.
    void supplierPrintFollowsTheGridOrder()
    {
        auto *f = open<TfrmFornitori>("mnuFornitori");
        f->Principale->toggleOrdering("RAGIONESOCIALE");
        QVERIFY(f->Principale->orderingDescending());
        const dataset::BoundStatement s = f->statementoStampa();
        QVERIFY(s.sql.contains("AS COMUNE"));
        QVERIFY(!s.sql.contains("SIGLAPROV"));
        QVERIFY(s.sql.trimmed().endsWith("ORDER BY RAGIONESOCIALE DESC"));
        answerConfirmation(true);
        f->btnStampaClick(false);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(namesIn(printed[0], {"ACME S.R.L.", "ZETA S.P.A."}),
                 (QStringList{"ZETA S.P.A.", "ACME S.R.L."}));
        QVERIFY(printed[0].texts(0).contains("PARMA")); // the municipality's name column
    }

    void printButtonOnlyWhileBrowsing()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        // Each entry takes the window out of browsing in a different way, so one loop can check
        // all three. The cancel in the loop brings it back to browsing before the next entry
        // starts.
        const std::function<void()> starts[] = {[f] { f->Principale->edit(); },
                                                [f] { f->Principale->insert(); },
                                                [f] { f->Principale->search(); }};
        for (const auto &start : starts) {
            start();
            QVERIFY(!f->btnStampa->isEnabled());
            f->Principale->cancel();
            QVERIFY(f->btnStampa->isEnabled());
        }
    }

    void gridWidthsSurviveReopening()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        // A width picked by the test, so finding it again shows that it was restored and is not
        // just the default.
        f->Griglia->setColumnWidth(1, 222);
        w->workspace()->activeSubWindow()->close();
        // The window may leave the list only after pending events have run, so this is retried.
        // Once it is gone, the next open has to build a new window that reads its widths from the
        // file.
        QTRY_COMPARE(w->finestreAperte().size(), 0);
        QVERIFY(QFile::exists(m_dir->filePath("Clienti.grd")));
        auto *again = open<TfrmClienti>("mnuClienti");
        QCOMPARE(again->Griglia->columnWidth(1), 222);
    }

    void overLongTextIsRefusedInWords()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        QVERIFY(f->Principale->locate("NOMINATIVO", "ROSSI MARIO"));
        f->Principale->edit();
        const QString lungo = QString(150, QChar(0x00C8)); // 150 accented letters: 300 bytes
        // Set through the dataset and not typed, so the edit box's own length limit plays no part
        // and the refusal has to come from post.
        f->Principale->setValue("NOMINATIVO", lungo);
        QVERIFY(!f->Principale->post());
        // Exactly one message, and its wording is the program's own; the record stays in edit so
        // that the user can shorten the text and post again.
        QCOMPARE(messages->shown().size(), 1);
        QVERIFY2(messages->texts().first().contains("troppo lungo"),
                 qPrintable(messages->texts().first()));
        QCOMPARE(f->Principale->state(), State::Edit);
        QCOMPARE(f->Principale->value("NOMINATIVO").toString(), lungo); // nothing lost
        QVERIFY(f->IB_Edit1->maxLength() <= 200);
    }
};

// Supplies a main that creates the QApplication and runs the cases. The include below is needed
// because the Q_OBJECT class is defined in a .cpp file, so its generated code has to be compiled
// here.
QTEST_MAIN(TestAnagrafiche)
#include "test_anagrafiche.moc"
