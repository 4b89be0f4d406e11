// Faults a user meets: escaping errors, a killed attachment, a silent server, a second user on
// the same row, hostile criteria, numbers and texts typed where they do not fit, Windows texts.
#include "Applicazione.h"
#include "ArchiveFixture.h"
#include "ArchiveText.h"
#include "CartellaDiProva.h"
#include "CartellaProgramma.h"
#include "Dataset.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "Interroga.h"
#include "RequestRunner.h"
#include "ScriptedMessageService.h"
#include "TestArchive.h"
#include "TfrmAbout.h"
#include "TfrmClienti.h"
#include "TfrmMaster.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using dataset::Dataset;
using dataset::State;
using db::Value;

namespace
{
// A program message box that throws while showing itself, as any code in a command might.
class FailingMessages : public services::MessageService
{
public:
    // While it lives this takes the place of the recorder made in init. The destructor installs no
    // service at all rather than putting the former one back, so a test that goes on afterwards
    // has to make its own again.
    FailingMessages() { install(this); }
    ~FailingMessages() override { install(nullptr); }
    services::MessageAnswer present(const services::MessageBox &) override
    {
        // A standard exception, not a db::DbError, so a handler written for database errors does
        // not match it and it travels on up through the command.
        throw std::runtime_error("guasto");
    }
};
} // namespace

// Each test runs on a new archive holding three articles, with a recorder for the program's
// message boxes and one shared transaction. Several tests open further attachments to the same
// archive to play a second user or an administrator.
class TestRobustezza : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> a;
    // Keeps the boxes as data instead of showing them, so most tests compare texts() or shown()
    // with what the user should have been told. A test that resets it gets the real modal boxes
    // and must answer them itself.
    std::unique_ptr<services::ScriptedMessageService> messages;
    std::unique_ptr<db::Transaction> tran;

    // Builds a closed list of the articles on the given attachment and transaction; the caller
    // sets further options and opens it. Both arguments must outlive the returned list, which the
    // tests ensure by creating it after them.
    std::unique_ptr<Dataset> articoli(db::Attachment &conn, db::Transaction &t)
    {
        auto d = std::make_unique<Dataset>(conn, t);
        d->setSql("SELECT *\nFROM ARTICOLI");
        d->setKeyLinks({"ARTICOLI.CODICE"});
        d->setGeneratorLink("CODICE", "GEN_ARTICOLI");
        // Positions are counted from 1: setOrdering(1) sorts by DESCRIZIONE and setOrdering(2) by
        // SIGLA. The incremental search looks in the column of the chosen ordering, so the order
        // of these entries matters to the tests.
        d->setOrderingItems({"DESCRIZIONE=DESCRIZIONE;DESCRIZIONE DESC", "SIGLA=SIGLA;SIGLA DESC",
                             "CODICE=CODICE;CODICE DESC"});
        d->setOrdering(1);
        // These labels, not the column names, are what the refusal messages quote: a wrong
        // PERC_IVA criterion is reported for "% IVA".
        d->setLabels({{"SIGLA", "Sigla"},
                      {"CODICE", "Codice"},
                      {"PERC_IVA", "% IVA"},
                      {"PREZZOVENDITA", "Prezzo"}});
        // Far fewer than the 503 rows of the Ctrl+End test, so there the end of the list lies well
        // beyond the first batch.
        d->setFetchBatch(20);
        return d;
    }

    Value scalar(const QString &sql) { return a->scalar(sql); }

    // Firebird ends an attachment when its row is deleted from MON$ATTACHMENTS. The survivor
    // excludes itself through CURRENT_CONNECTION; the other attachments to the archive go, the
    // fixture's own included.
    void killOtherAttachments(db::Attachment &survivor)
    {
        Interroga::exec(survivor, "DELETE FROM MON$ATTACHMENTS "
                                  "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    }

private slots:
    void init()
    {
        a = std::make_unique<ArchiveFixture>();
        messages = std::make_unique<services::ScriptedMessageService>();
        // Made after the archive because it works on the archive's attachment; cleanup releases it
        // first for the same reason.
        tran = std::make_unique<db::Transaction>(a->conn());
        // Sorted by SIGLA or by DESCRIZIONE the three come in the same order, A1 first and C3
        // last. Tests rely on this when they expect ALFA at the top and GAMMA at the end.
        a->addArticle("A1", "ALFA");
        a->addArticle("B2", "BETA");
        a->addArticle("C3", "GAMMA");
    }

    void cleanup()
    {
        // The transaction goes before the archive whose attachment it uses; resetting the archive
        // first would leave it referring to a destroyed object.
        tran.reset();
        messages.reset();
        a.reset();
    }

    // A box asked for while the splash screen is the active window stands on the main window:
    // the splash going away under it (as it does 3 s after the start) must not take it along.
    void boxesStandOnTheMainWindowNotOnTheSplash()
    {
        messages.reset(); // the real boxes
        QTemporaryDir dir;
        CartellaProgramma::imposta(dir.path()); // no archive: the start fails and says so
        auto *splash = new TfrmAbout;
        splash->show();
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        splash->activateWindow();
        // Turns null when the splash is deleted, which later proves that the timer found a box and
        // went through its steps.
        QPointer<QWidget> watched(splash);
        QWidget *parentSeen = nullptr;
        QString textSeen;
        QTimer answer;
        // The real box runs its own event loop inside the start of the main window, so the lines
        // after that cannot answer it. A timer still fires in that inner loop and does it from
        // there.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            answer.stop();
            // Parent and text are noted down before the click, because the box is gone by the time
            // the checks run.
            parentSeen = box->parentWidget();
            textSeen = box->text();
            // If the box were a child of the splash, this would destroy it as well and the click
            // below would reach a dead object. It survives because its parent is the main window.
            delete watched.data(); // the splash closes itself meanwhile
            box->button(QMessageBox::Ok)->click();
        });
        answer.start(50);
        TfrmMaster w;
        w.show();
        QVERIFY(watched.isNull());
        // Just the first line is compared, so that whatever detail of the failure follows it does
        // not matter.
        QCOMPARE(textSeen.section('\n', 0, 0), TfrmMaster::MessaggioConnessioneFallita);
        QCOMPARE(parentSeen, &w);
        QVERIFY(!w.connesso());
    }

    // A start that waits for a server that does not answer shows it: the splash stays past its
    // 3 s with "Connessione all'archivio…" (the main window is not on the screen yet), and goes
    // once the wait is over.
    void splashStaysAndTellsWhileTheServerIsWaitedFor()
    {
        QTcpServer silent; // connections wait in its queue, never answered
        // The system completes the TCP handshake and queues the connection by itself, so the
        // client sees an open line even though no code here accepts it. With no port given, a free
        // one is chosen and serverPort() tells which.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        CartellaProgramma::imposta(dir.path());
        QVERIFY(opzioniConServer(dir.path(), silent.serverPort()));
        // The splash deletes itself when its time is over, so it is held by a QPointer that then
        // reads null, not by an owner that would delete it twice.
        QPointer<TfrmAbout> splash = new TfrmAbout;
        splash->show();
        QStringList seen;
        std::atomic<bool> stop{false};
        std::thread look([&] { // looks by queued calls: timers wait while the server is waited for
            while (!stop) {
                // The lambda runs on the main thread, when the wait for the server lets queued
                // calls through. The list of texts is therefore touched by that thread alone and
                // needs no lock; the stop flag is what the two threads share.
                QMetaObject::invokeMethod(
                    qApp,
                    [&] {
                        // The splash may be gone already when a queued look is delivered. Each
                        // text is kept once, however many looks find it.
                        if (splash && !seen.contains(splash->stato()))
                            seen.append(splash->stato());
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        QElapsedTimer clock;
        clock.start();
        TfrmMaster w;
        w.setAbout(splash);
        w.show();
        // The looking thread is joined before the first check that can fail: a failed check
        // returns from the function, and destroying a std::thread that is still joinable
        // terminates the program.
        stop = true;
        look.join();
        QVERIFY(!w.connesso());
        // Shows that the wait really outlasted the normal life of the splash; with a shorter wait
        // its staying up would prove nothing.
        QVERIFY2(clock.elapsed() > TfrmAbout::DurataMs,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(seen.contains(TfrmMaster::MessaggioConnessioneInCorso));
        // Keeps running the event loop while it waits, so the splash gets the chance to close and
        // be deleted.
        QTRY_VERIFY(splash.isNull());
        QCOMPARE(messages->texts().size(), 1);
        QCOMPARE(messages->countFirstLine(TfrmMaster::MessaggioConnessioneFallita), 1);
    }

    void errorsEscapingAnEventHandlerAreToldAndTheProgramGoesOn()
    {
        // Neither the lambda nor the test catches this, so it leaves the event handler. Both the
        // database error and the standard one below must end as a message with the same prefix,
        // and the second must still be delivered after the first.
        QTimer::singleShot(0, [] { throw db::DbError({335544321}, "conversione fallita"); });
        QTimer::singleShot(0, [] { throw std::runtime_error("imprevisto"); });
        QTRY_COMPARE(messages->shown().size(), 2);
        QCOMPARE(messages->texts(), (QStringList{"Errore imprevisto: conversione fallita",
                                                 "Errore imprevisto: imprevisto"}));
        QCOMPARE(messages->shown().first().icon, services::MessageIcon::Error);
    }

    void lostConnectionEscapingToTheMainWindowIsToldOnce()
    {
        QTemporaryDir dir;
        preparaCartellaDiProva(dir, "[DATABASE]\nSERVER=\n");
        TfrmMaster w;
        w.show();
        QVERIFY(w.connesso());
        // Two different codes, both meaning that the connection is gone, arrive one after the
        // other. The first detaches the window and is told; the second concerns a loss already
        // told and must add nothing.
        QTimer::singleShot(
            0, [] { throw db::DbError({db::isc::AttachmentShutdown}, "connection shutdown"); });
        QTimer::singleShot(
            0, [] { throw db::DbError({db::isc::NetworkReadError}, "Error reading data"); });
        QTRY_VERIFY(!w.connesso());
        // The window may be disconnected after the first error alone. This short wait lets the
        // second one arrive as well, so that a second message would be counted.
        QTest::qWait(20);
        QCOMPARE(messages->texts(), QStringList{Dataset::MessageConnectionLost});
        // the next window attaches again
        w.mnuComuniClick(w.voceMenu("mnuComuni"));
        QVERIFY(w.connesso());
        // Still the single message from before: attaching again for the new window is done without
        // a word.
        QCOMPARE(messages->shown().size(), 1);
    }

    // An empty message marks a criterion that must be accepted and run. Otherwise the column holds
    // the exact text expected, built from the label of the field and the text as typed.
    void criteriaThatCannotFitAreRefusedInWords_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString unreadable = "Valore di ricerca non valido per \"%1\": %2";
        // For a whole-number column even "1,5" is refused: a criterion is not cut or rounded into
        // something the user did not ask for.
        for (const char *t : {"99999999999", "1e30", "inf", "nan", "1,5", "12abc"})
            QTest::newRow(t) << "CODICE" << t << unreadable.arg("Codice", t);
        // The prefix keeps these row names apart from the whole-number rows, which use some of the
        // same texts.
        for (const char *t : {"1e30", "inf", "nan", "-", "1,2,3"})
            QTest::newRow(qPrintable(QString("rate ") + t))
                << "PERC_IVA" << t << unreadable.arg("% IVA", t);
        // The text is a well-formed number; its size alone is what gets it refused.
        QTest::newRow("amount 15 digits")
            << "PREZZOVENDITA"
            << "123456789012345" << unreadable.arg("Prezzo", "123456789012345");
        // The limit counts UTF-8 bytes, not letters: è takes 2, so 38 of them need 76 where SIGLA
        // holds 40.
        QTest::newRow("38 x è in 40 bytes")
            << "SIGLA" << QString(38, QChar(0xE8))
            << "Valore di ricerca troppo lungo per \"Sigla\": può contenere al massimo 40 "
               "caratteri.";
        // The leading star asks for the text anywhere in the column. The 41 letters after it
        // exceed the 40 by themselves, whether or not the star is counted.
        QTest::newRow("anywhere, too long")
            << "SIGLA"
            << "*" + QString(41, 'X')
            << "Valore di ricerca troppo lungo per \"Sigla\": può contenere al massimo 40 "
               "caratteri.";
        // Exactly at the limit: 20 letters of 2 bytes each make 40, so this one must still be
        // accepted.
        QTest::newRow("fits") << "SIGLA" << QString(20, QChar(0xE8)) << QString();
        QTest::newRow("whole number") << "CODICE"
                                      << "2" << QString();
        QTest::newRow("rate with comma") << "PERC_IVA"
                                         << "22,0" << QString();
    }

    void criteriaThatCannotFitAreRefusedInWords()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto d = articoli(a->conn(), *tran);
        d->open();
        // In the Search state setValue writes a criterion instead of a field of the row, and post
        // runs the search instead of saving.
        d->search();
        d->setValue(column, text);
        const bool ran = d->post();
        QCOMPARE(ran, message.isEmpty());
        QCOMPARE(messages->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // A refused criterion leaves the list in Search, so the user can correct it; an accepted
        // one leads back to Browse.
        QCOMPARE(d->state(), message.isEmpty() ? State::Browse : State::Search);
    }

    void incrementalSearchLongerThanTheColumnFindsNothing()
    {
        auto d = articoli(a->conn(), *tran);
        d->open();
        // With ordering 1 the text is looked for in DESCRIZIONE. A text longer than the column
        // cannot match, so the answer is a plain false and not a database error about its length.
        QVERIFY(!d->locateIncremental(QString(201, 'A')));
        // Finds BETA, and shows that the search which found nothing has left the list usable.
        QVERIFY(d->locateIncremental("BE"));
        d->setOrdering(2); // SIGLA holds 40
        QVERIFY(!d->locateIncremental(QString(41, 'B')));
        // 21 letters are fewer than 40, but at 2 bytes each they make 42: the length is again a
        // matter of bytes.
        QVERIFY(!d->locateIncremental(QString(21, QChar(0xE8))));
        QVERIFY(messages->shown().isEmpty());
    }

    // The program's attachment killed on the server (another connection, an administrator):
    // said once, what was typed stays, the next command attaches again and saves.
    void killedAttachmentIsToldOnceAndReconnects()
    {
        // Both lists share one attachment and one transaction, so a single kill breaks them
        // together.
        auto d = articoli(a->conn(), *tran);
        auto other = articoli(a->conn(), *tran); // a second list of the same window
        d->open();
        other->open();
        QVERIFY(d->locate("SIGLA", "B2"));
        d->edit();
        // Typed before the kill: from here on the new text exists just in the list's memory, and
        // it has to survive there until a post succeeds.
        d->setValue("DESCRIZIONE", "BETA NUOVA");

        db::Attachment admin;
        admin.connect(a->params());
        killOtherAttachments(admin);

        // This command is the first to meet the dead attachment, so it is the one that fails and
        // reports the loss.
        QVERIFY(!d->post());
        QCOMPARE(messages->texts(), QStringList{Dataset::MessageConnectionLost});
        QCOMPARE(d->state(), State::Edit);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("BETA NUOVA"));

        // the other list goes on without a second message and without escaping errors
        other->refresh();
        QVERIFY(other->last());
        QCOMPARE(other->countRows(), qint64(3));

        QVERIFY(d->post()); // attached again meanwhile: saved now
        QCOMPARE(messages->shown().size(), 1);
        // Read through the administrator's attachment, which sees committed data alone: the value
        // found there proves that the save was really made final.
        QCOMPARE(Interroga::scalar(admin, "SELECT DESCRIZIONE FROM ARTICOLI WHERE SIGLA = 'B2'")
                     .toString(),
                 QStringLiteral("BETA NUOVA"));
    }

    void killedAttachmentWhileBrowsingIsToldOnce()
    {
        auto d = articoli(a->conn(), *tran);
        d->open();
        db::Attachment admin;
        admin.connect(a->params());
        killOtherAttachments(admin);
        QCOMPARE(d->countRows(), qint64(-1)); // the count failed: said, not thrown
        QCOMPARE(messages->texts(), QStringList{Dataset::MessageConnectionLost});
        // Nothing in the test attaches again, so this only works if the program did it by itself
        // after reporting the loss.
        d->refresh();
        QVERIFY(d->last());
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("GAMMA"));
        QCOMPARE(messages->shown().size(), 1);
    }

    // The helper woken ahead of calls that come at once, late or not at all still runs each call
    // handed to it, on its own thread, and hands its result back.
    void theHelperWokenAheadStillServesEveryCall()
    {
        const std::thread::id gui = std::this_thread::get_id();
        // -1 stands for no announcement at all, 0 for calls that follow it at once, 1 and 20 for
        // milliseconds of delay between the announcement and the first call.
        for (const int lateMs : {-1, 0, 1, 20}) {
            QThread::msleep(20); // the helper has gone to sleep
            if (lateMs >= 0)
                db::RequestRunner::expectCalls();
            if (lateMs > 0)
                QThread::msleep(lateMs); // woken for nothing: it sleeps again
            // The first call finds the helper asleep or freshly woken; the next two come right
            // after a finished one, which is a different moment to hand work over.
            for (int call = 0; call < 3; ++call) {
                std::thread::id where;
                const ISC_STATUS result = db::RequestRunner::run([&]() -> ISC_STATUS {
                    where = std::this_thread::get_id();
                    // The results 40, 41 and 42 differ, so a result left over from the call before
                    // would be noticed.
                    return 40 + call;
                });
                QCOMPARE(result, ISC_STATUS(40 + call));
                QVERIFY(where != gui);
            }
        }
    }

    // A server that takes the connection and never answers: the attempt ends at the timeout,
    // and the windows keep being painted meanwhile.
    // On the windows' thread the rows of a query are read ahead in batches by a helper thread:
    // they must be the very rows, nulls and texts and blobs, in the same order, that a plain
    // thread reads one by one; an error halfway comes after the rows before it, an error in the
    // first row at the first fetch; a statement closed early or executed again starts afresh.
    // The same when the caller tells how many rows it wants (the first come with the execute),
    // and reads fewer or more.
    void rowsReadFromTheWindowsAreTheRowsReadOneByOne()
    {
        a->execBlock("CREATE TABLE PROVA (N INTEGER, T VARCHAR(40), B BLOB SUB_TYPE 1)");
        // The rows mix nulls with values of varying length. T is null at multiples of 7 and B at
        // multiples of 5, so row 35 has neither. T has n % 40 letters: row 40 holds an empty text,
        // which must not be confused with null, and row 41 a single "p".
        for (int n = 1; n <= 300; ++n)
            a->exec(
                "INSERT INTO PROVA (N, T, B) VALUES (:N, :T, :B)",
                {{"N", n},
                 {"T", n % 7 ? db::Value(QString(n % 40, QLatin1Char('a' + n % 26))) : db::Value()},
                 {"B", n % 5 ? db::Value(QStringLiteral("nota %1").arg(n)) : db::Value()}});
        struct Read {
            QList<QVector<db::Value>> rows;
            QString error;
        };
        // Runs the same reading either on the windows' thread, where rows are read ahead, or on a
        // plain thread, and returns the rows and the error met. With wanted at 0 the statement is
        // not told how many rows are expected.
        const auto read = [&](const QString &sql, int stopAfter, bool here, int wanted = 0) {
            Read r;
            const auto work = [&] {
                db::Transaction t(a->conn(), db::Transaction::Access::ReadOnly);
                db::Statement s(a->conn(), t, sql);
                if (wanted > 0)
                    s.setRowsWanted(wanted);
                // Both rounds use the same statement and append to the same list, so a full
                // reading gives each row twice, and rows left over from the first round would show
                // up in the second.
                for (int round = 0; round < 2; ++round) { // closed early, then again
                    // Outside the try because an execute must not report a row's error, not even
                    // when the first row is read along with it: the error has to wait for the
                    // first fetch. Thrown here it would leave the lambda, and on the plain thread
                    // that would terminate the program.
                    s.execute();
                    try {
                        // The count is tested before the fetch, so no row beyond stopAfter is
                        // asked for and the statement is closed with rows still unread.
                        for (int i = 0; i < stopAfter && s.fetch(); ++i)
                            r.rows.append(s.row());
                    } catch (const db::DbError &e) {
                        r.error = e.message();
                    }
                    // Reached after an error too, so the second round starts from a closed
                    // statement.
                    s.close();
                }
            };
            // The plain thread is joined at once, so the result and the attachment are used by one
            // thread at a time.
            if (here)
                work();
            else
                std::thread(work).join();
            return r;
        };
        const QString all = QStringLiteral("SELECT N, T, B FROM PROVA ORDER BY N");
        // The division by zero comes at N = 150, after 149 good rows; those must be delivered
        // before the error is.
        const QString failing = QStringLiteral("SELECT N, 1000 / (N - 150) FROM PROVA ORDER BY N");
        const QString failingFirst =
            QStringLiteral("SELECT N, 1000 / (N - 1) FROM PROVA ORDER BY N");
        // The query ends after two rows, so a caller that wants two gets its whole result with the
        // execute and must then find a proper end.
        const QString two = QStringLiteral("SELECT N, T FROM PROVA ORDER BY N ROWS 2");
        struct Case {
            QString sql;
            int stopAfter, wanted;
        };
        // A stop at 1000 lies beyond the 300 rows and reads to the end or to the error, while 1, 3
        // and 70 close early. In the later cases the caller reads as many rows as it announced,
        // more (1 wanted, 1000 read) or fewer (2 wanted, 1 read), or meets the error at row 150
        // inside the 200 wanted.
        for (const Case &c :
             {Case{all, 1000, 0}, Case{all, 1, 0}, Case{all, 3, 0}, Case{all, 70, 0},
              Case{failing, 1000, 0}, Case{failingFirst, 1000, 0}, Case{all, 1, 1},
              Case{all, 1000, 1}, Case{two, 1000, 2}, Case{two, 1, 2}, Case{failing, 1000, 200},
              Case{failingFirst, 1000, 1}}) {
            const Read windows = read(c.sql, c.stopAfter, true, c.wanted);
            const Read plain = read(c.sql, c.stopAfter, false, c.wanted);
            // Compared first because a failure here prints the two counts, while the comparison of
            // the rows says just that they differ.
            QCOMPARE(windows.rows.size(), plain.rows.size());
            QVERIFY(windows.rows == plain.rows);
            QCOMPARE(windows.error, plain.error);
        }
        // Two rows in each of the two rounds. The fixed numbers from here on catch a mistake
        // shared by both ways of reading, which comparing them with each other would miss.
        QCOMPARE(read(two, 1000, true, 2).rows.size(), 4);
        const Read firstFails = read(failingFirst, 1000, true, 1);
        QCOMPARE(firstFails.rows.size(), 0);
        QVERIFY(!firstFails.error.isEmpty());
        QCOMPARE(read(all, 1000, true).rows.size(), 600);
        const Read broken = read(failing, 1000, true);
        // In each round the 149 rows before N = 150 arrive, and then the error.
        QCOMPARE(broken.rows.size(), 2 * 149);
        QVERIFY(!broken.error.isEmpty());
    }

    // Rows come with the execute only for a caller that reads at once: on the windows' thread a
    // list opened without its first row, or a cursor left unread, makes the engine read no row.
    // Each row read advances a sequence, so the rows the engine read can be counted.
    void aCursorLeftUnreadReadsNoRow()
    {
        a->execBlock("CREATE SEQUENCE G_LETTE");
        a->execBlock("CREATE TABLE PROVA (N INTEGER NOT NULL PRIMARY KEY)");
        for (int n = 1; n <= 60; ++n)
            a->exec("INSERT INTO PROVA (N) VALUES (:N)", {{"N", n}});
        // The sequence moves by one for each row the engine evaluates, whether or not the row is
        // ever fetched. Sequences stand outside transactions, so the count can be read from
        // elsewhere at once.
        const QString counted = QStringLiteral("SELECT N, GEN_ID(G_LETTE, 1) AS LETTA FROM PROVA");
        // A step of 0 returns the current value and leaves it unchanged, so looking does not
        // disturb the count.
        const auto read = [&] { return a->scalar("SELECT GEN_ID(G_LETTE, 0) FROM RDB$DATABASE"); };
        {
            db::Transaction t(a->conn(), db::Transaction::Access::ReadOnly);
            db::Statement s(a->conn(), t, counted);
            // Telling how many rows are wanted is not enough to have them read: a plain execute
            // still leaves the count at 0.
            s.setRowsWanted(10);
            s.execute();
            QCOMPARE(read().toInt(), qint64(0));
            // With this argument the rows come along with the execute, so the count has moved
            // before any fetch.
            s.execute(db::Statement::FirstRows::WithExecute);
            QVERIFY(read().toInt() > 0);
        }
        // Back to 0, so that the second half counts just what the list makes the engine read.
        a->execBlock("ALTER SEQUENCE G_LETTE RESTART WITH 0");
        Dataset d(a->conn(), *tran);
        d.setSql(QStringLiteral("SELECT PROVA.*, GEN_ID(G_LETTE, 1) AS LETTA\nFROM PROVA"));
        d.setKeyLinks({"PROVA.N"});
        d.setOrderingItems({"N=N;N DESC"});
        d.setOrdering(1);
        // Opening normally brings in the first row. Without that, the open must leave the count at
        // 0 until first() asks for a row.
        d.setAutoFetchFirst(false);
        d.open();
        QCOMPARE(read().toInt(), qint64(0));
        QVERIFY(d.first());
        QCOMPARE(d.value("N").toInt(), qint64(1));
        // More than zero is all that is asked, since further rows may be read ahead together with
        // the first.
        QVERIFY(read().toInt() > 0);
    }

    void unansweringServerTimesOutWhileTheWindowsPaint()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        // Delivered while the attempt to connect is still waiting, if queued work gets through.
        // The connection is taken and kept open but never answered, so the client sees neither a
        // refusal nor an end.
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (silent.hasPendingConnections())
                held.append(silent.nextPendingConnection());
        });
        db::ConnectionParams p = a->params();
        p.server = QStringLiteral("127.0.0.1/%1").arg(silent.serverPort());
        p.connectTimeout = 2;
        // queued work (repaints are queued) keeps being delivered; timers wait
        std::atomic<int> ticks{0};
        std::atomic<bool> stop{false};
        std::thread painter([&] {
            while (!stop) {
                QMetaObject::invokeMethod(
                    qApp, [&] { ++ticks; }, Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        QElapsedTimer clock;
        clock.start();
        db::Attachment conn;
        try {
            conn.connect(p);
            QFAIL("connected to a silent server");
        } catch (const db::DbError &) {
        }
        stop = true;
        painter.join();
        // A wide ceiling above the timeout: it tells an attempt that ends from one that hangs,
        // without failing on a slow machine.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!held.isEmpty()); // the server was reached
        // The calls are posted about 50 ms apart, so ten delivered ones stand for roughly half a
        // second of the wait. If the thread were simply blocked, next to none would have been run
        // by now.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks.load())));
        // The sockets are children of the server. Deleting them here takes them off its list, so
        // the server does not delete them again.
        qDeleteAll(held);
    }

    void windowWithoutSessionTellsOnce()
    {
        QTemporaryDir dir;
        CartellaProgramma::imposta(dir.path()); // no archive
        TfrmMaster w;
        w.show();
        QCOMPARE(messages->countFirstLine(TfrmMaster::MessaggioConnessioneFallita), 1);
        w.mnuComuniClick(w.voceMenu("mnuClienti"));
        // The command needs the archive, so it tries to connect once more and its failure is told
        // once more: one message from the start and one from this command.
        QCOMPARE(messages->countFirstLine(TfrmMaster::MessaggioConnessioneFallita), 2);
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [] {
            // The options dialog is modal and would hold up its command until someone closes it,
            // so a timer does that from inside the dialog's event loop.
            if (QWidget *dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        closer.start(50);
        w.mnuComuniClick(w.voceMenu("mnuChiudiTutteFinestre"));
        w.mnuComuniClick(w.voceMenu("mnuOpzioni"));
        // The two commands above add a single message between them.
        QCOMPARE(messages->countFirstLine(TfrmMaster::MessaggioConnessioneFallita), 3);
        QCOMPARE(messages->shown().size(), 3); // nothing else
        QVERIFY(!w.comandoInCorso());
    }

    void unreadableOptionsFileIsToldAndKeptUntouched()
    {
        QTemporaryDir dir;
        CartellaProgramma::imposta(dir.path());
        QVERIFY(QDir(dir.path()).mkdir("Opzioni.INI")); // there, but not a file to read
        {
            // The inner block ends the life of the window before the check below, so anything
            // written on closing or destruction has already happened by then.
            TfrmMaster w;
            w.show();
            // Just the first message is compared: the unreadable options come before whatever else
            // the start has to say.
            QCOMPARE(messages->texts().first(),
                     TfrmMaster::MessaggioOpzioniIlleggibili.arg(CartellaProgramma::opzioni()));
            w.close();
        }
        QVERIFY(QFileInfo(CartellaProgramma::opzioni()).isDir());
    }

    void commandFlagIsReleasedWhateverLeavesTheCommand()
    {
        QTemporaryDir dir;
        preparaCartellaDiProva(dir, "[DATABASE]\nSERVER=\n");
        TfrmMaster w;
        w.show();
        {
            // Lives just for this block and makes the command's first question throw, so the
            // command is left through an exception and not by its normal return.
            FailingMessages failing;
            try {
                w.mnuComuniClick(w.voceMenu("mnuCreaCopia")); // asks first
                QFAIL("the failure did not leave the command");
            } catch (const std::runtime_error &) {
            }
        }
        // A flag still set here would make the program believe that the command is running for
        // good.
        QVERIFY(!w.comandoInCorso());
        // The failing service has left none installed. The old recorder is released first: a plain
        // assignment would build the new one before destroying the old, whose destructor would
        // then run after the new one had taken its place.
        messages.reset();
        messages = std::make_unique<services::ScriptedMessageService>();
        w.mnuComuniClick(w.voceMenu("mnuCreaCopia")); // runs to its end again
        QVERIFY2(messages->texts().contains(TfrmMaster::CopiaFallita),
                 qPrintable(messages->texts().join('|')));
    }

    void secondPostOfTheSameRowIsRefused()
    {
        db::Attachment secondUser;
        secondUser.connect(a->params());
        // An own attachment with an own transaction makes this a separate user; two lists sharing
        // one transaction could not get in each other's way.
        db::Transaction secondTran(secondUser);
        auto first = articoli(a->conn(), *tran);
        auto second = articoli(secondUser, secondTran);
        first->open();
        second->open();
        QVERIFY(first->locate("SIGLA", "A1"));
        QVERIFY(second->locate("SIGLA", "A1"));
        first->edit();
        // Both edits start before either is saved, so the second one is based on values that the
        // first post makes out of date.
        second->edit();
        first->setValue("DESCRIZIONE", "ALFA PRIMO");
        second->setValue("DESCRIZIONE", "ALFA SECONDO");
        QVERIFY(first->post());
        QVERIFY(!second->post());
        QCOMPARE(messages->texts(), QStringList{Dataset::MessageChangedByOther});
        // The refusal keeps the edit open with what was typed, while the archive holds the first
        // user's text: nothing is lost on either side.
        QCOMPARE(second->state(), State::Edit);
        QCOMPARE(second->value("DESCRIZIONE").toString(), QStringLiteral("ALFA SECONDO"));
        QCOMPARE(scalar("SELECT DESCRIZIONE FROM ARTICOLI WHERE SIGLA = 'A1'").toString(),
                 QStringLiteral("ALFA PRIMO"));

        // once the row is read again, the second user edits what is stored now
        second->cancel();
        second->refresh();
        second->edit();
        QCOMPARE(second->value("DESCRIZIONE").toString(), QStringLiteral("ALFA PRIMO"));
        second->setValue("DESCRIZIONE", "ALFA SECONDO");
        QVERIFY(second->post());
        QCOMPARE(scalar("SELECT DESCRIZIONE FROM ARTICOLI WHERE SIGLA = 'A1'").toString(),
                 QStringLiteral("ALFA SECONDO"));
    }

    void editOfARowDeletedMeanwhile()
    {
        db::Attachment secondUser;
        secondUser.connect(a->params());
        auto d = articoli(a->conn(), *tran);
        d->open();
        QVERIFY(d->locate("SIGLA", "B2"));
        d->edit();
        d->setValue("DESCRIZIONE", "BETA MODIFICATA");
        Interroga::exec(secondUser, "DELETE FROM ARTICOLI WHERE SIGLA = 'B2'");
        QVERIFY(!d->post());
        QCOMPARE(messages->texts(), QStringList{Dataset::MessageDeletedByOther});
        QCOMPARE(d->state(), State::Edit);
        // The refused post must not have brought the deleted row back.
        QCOMPARE(scalar("SELECT COUNT(*) FROM ARTICOLI WHERE SIGLA = 'B2'").toInt(), qint64(0));

        // starting an edit on a row deleted meanwhile: said, and the row leaves the list
        d->cancel();
        // Cleared so that the second half counts its own message alone.
        messages->clear();
        QVERIFY(d->locate("SIGLA", "C3"));
        Interroga::exec(secondUser, "DELETE FROM ARTICOLI WHERE SIGLA = 'C3'");
        d->edit();
        QCOMPARE(d->state(), State::Browse);
        QCOMPARE(messages->texts(), QStringList{Dataset::MessageDeletedByOther});
        d->fetchAll();
        // Only C3 has left the three rows of the list. B2, deleted while it was being edited, is
        // still among those read, although the table now holds A1 alone.
        QCOMPARE(d->fetchedRows(), 2);
    }

    // A number too large for what the database keeps (a total its routine sums up) and a text too
    // long for its column are refused in words, the typed values kept.
    void overflowsAndTruncationsAreToldInWords_data()
    {
        QTest::addColumn<QString>("calcolo");
        QTest::addColumn<QString>("messaggio");
        // With the 99999 typed below, the product is about 9.99 × 10^18, beyond the 9.22 × 10^18
        // that a 64-bit integer can hold even before decimals are counted.
        QTest::newRow("a total beyond the largest amount")
            << "NEW.PREZZOSCONTATO = NEW.PREZZOSCONTATO * 100000000000000"
            << Dataset::MessageOverflow;
        // "A1" followed by 40 digits makes 42 characters for a column of 40. The typed values are
        // fine by themselves, so it is the database that refuses and not the check on the field.
        QTest::newRow("a text beyond its column")
            << "NEW.SIGLA = NEW.SIGLA || '0123456789012345678901234567890123456789'"
            << Dataset::MessageTooLong;
    }

    void overflowsAndTruncationsAreToldInWords()
    {
        QFETCH(QString, calcolo);
        QFETCH(QString, messaggio);
        {
            // The trigger is made on an attachment of its own, closed at the end of the block, so
            // it is in place before the list is opened and saved.
            db::Attachment ddl;
            ddl.connect(a->params());
            Interroga::exec(ddl, QStringLiteral("CREATE TRIGGER ARTICOLI_TROPPO FOR ARTICOLI "
                                                "BEFORE UPDATE AS BEGIN %1; END")
                                     .arg(calcolo));
        }
        auto d = articoli(a->conn(), *tran);
        d->open();
        QVERIFY(d->locate("SIGLA", "A1"));
        d->edit();
        // The price must be this large for the trigger's multiplication to overflow; the
        // description is there to show that typed values are kept.
        d->setValue("PREZZOSCONTATO", 99999);
        d->setValue("DESCRIZIONE", "ALFA CARA");
        QVERIFY(!d->post());
        QCOMPARE(messages->texts(), QStringList{messaggio});
        QCOMPARE(d->state(), State::Edit);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("ALFA CARA"));
    }

    void rowHeldByAnotherUserIsReportedAfterTheLockTimeout()
    {
        db::Attachment secondUser;
        secondUser.connect(a->params());
        db::Transaction holding(secondUser);
        // Left uncommitted, so the row stays locked. The column touched is not the one edited
        // below: the lock covers the whole row.
        secondUser.executeImmediate(
            holding, "UPDATE ARTICOLI SET NOTEBREVI = 'in corso' WHERE SIGLA = 'A1'");
        // Without a limit the post could wait as long as the other transaction stays open, and
        // here that would be for ever, as the same thread ends it later.
        tran->setLockTimeout(1);
        auto d = articoli(a->conn(), *tran);
        d->open();
        QVERIFY(d->locate("SIGLA", "A1"));
        d->edit();
        d->setValue("DESCRIZIONE", "ALFA ATTESA");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!d->post());
        QVERIFY(clock.elapsed() < 8000);
        QCOMPARE(messages->texts(), QStringList{Dataset::MessageInUse});
        QCOMPARE(d->state(), State::Edit);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("ALFA ATTESA"));
        // A rollback frees the row and leaves it as the list read it, so the same edit can now be
        // saved. A commit would have changed the row in the meantime.
        holding.rollback();
        QVERIFY(d->post());
        QCOMPARE(scalar("SELECT DESCRIZIONE FROM ARTICOLI WHERE SIGLA = 'A1'").toString(),
                 QStringLiteral("ALFA ATTESA"));
    }

    void windowsTextsAreReadAsWindows1252_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("ascii") << QByteArray("CAFFE") << QStringLiteral("CAFFE");
        // Valid UTF-8 is read as such: È comes from two bytes and € from three.
        QTest::newRow("utf-8") << QByteArray("CAFF\xc3\x88 \xe2\x82\xac")
                               << QStringLiteral("CAFFÈ €");
        // Here the bytes do not form valid UTF-8, so each one is read as one Windows character.
        // When adding rows, mind that a hex escape swallows any hex digit right after it, so a
        // letter from a to f must not follow directly.
        QTest::newRow("windows-1252") << QByteArray("CAFF\xc8 \x80 citt\xe0 \x93x\x94")
                                      << QStringLiteral("CAFFÈ € città “x”");
        // A lone lead byte with nothing after it is not UTF-8 either, so it falls back to the
        // single Windows character.
        QTest::newRow("broken utf-8") << QByteArray("\xc3") << QStringLiteral("Ã");
    }

    void windowsTextsAreReadAsWindows1252()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, read);
        QCOMPARE(db::decodeArchiveText(stored), read);
        // Bound as bytes and not as a QString, so the text reaches the column unconverted, as a
        // Windows program would have left it.
        a->exec("UPDATE ARTICOLI SET DESCRIZIONE = :D WHERE SIGLA = 'A1'", {{"D", Value(stored)}});
        QCOMPARE(scalar("SELECT DESCRIZIONE FROM ARTICOLI WHERE SIGLA = 'A1'").toString(), read);
        // edited, the text goes back as the program writes it: UTF-8, the accents kept
        auto d = articoli(a->conn(), *tran);
        d->open();
        QVERIFY(d->locate("SIGLA", "A1"));
        d->edit();
        // Another column is edited, so the description has to come through the save unharmed
        // without anyone having typed it.
        d->setValue("NOTEBREVI", "letto");
        QVERIFY(d->post());
        QCOMPARE(scalar("SELECT DESCRIZIONE FROM ARTICOLI WHERE SIGLA = 'A1'").toString(), read);
    }

    void numbersTypedInFields_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored"); // empty: the post is refused
        QTest::addColumn<QString>("after");  // shown once stored and read back
        QTest::newRow("whole: letters after") << "C_MAGAZZINO"
                                              << "12abc"
                                              << "12"
                                              << "12"
                                              << "12";
        QTest::newRow("whole: letters before") << "C_MAGAZZINO"
                                               << "abc12"
                                               << "12"
                                               << "12"
                                               << "12";
        QTest::newRow("whole: no grouping") << "C_MAGAZZINO"
                                            << "2027"
                                            << "2027"
                                            << "2027"
                                            << "2027";
        // The comma is dropped while typing, so the 5 joins the 1. A search criterion "1,5" on a
        // whole number is refused instead.
        QTest::newRow("whole: no comma") << "C_MAGAZZINO"
                                         << "1,5"
                                         << "15"
                                         << "15"
                                         << "15";
        // The keys are all valid digits, so the field takes them; the size is judged at the post,
        // which refuses.
        QTest::newRow("whole: too big") << "C_MAGAZZINO"
                                        << "99999999999"
                                        << "99999999999"
                                        << ""
                                        << "";
        QTest::newRow("rate: point gives comma") << "PERC_IVA"
                                                 << "10.5"
                                                 << "10,5"
                                                 << "10.5"
                                                 << "10,5";
        QTest::newRow("rate: letters") << "PERC_IVA"
                                       << "a1b2"
                                       << "12"
                                       << "12"
                                       << "12";
        // The first comma stays and the second is dropped. The stored text has a point because it
        // is compared with what the database itself writes.
        QTest::newRow("rate: one comma") << "PERC_IVA"
                                         << "1,2,3"
                                         << "1,23"
                                         << "1.23"
                                         << "1,23";
        // Accepted while typing, since digits could still follow, but by itself it is no number
        // and the post refuses it.
        QTest::newRow("rate: lone comma") << "PERC_IVA"
                                          << ","
                                          << ","
                                          << ""
                                          << "";
        QTest::newRow("amount: four decimals") << "PREZZOVENDITA"
                                               << "12.3456"
                                               << "12,3456"
                                               << "12.3456"
                                               << "12,3456";
        // Read back, an amount is filled up to two decimals, while the four decimals of the row
        // above are all kept and a rate such as 10,5 gets no filling.
        QTest::newRow("amount: negative") << "PREZZOVENDITA"
                                          << "-3,5"
                                          << "-3,5"
                                          << "-3.5"
                                          << "-3,50";
        QTest::newRow("amount: thousands") << "PREZZOVENDITA"
                                           << "12345"
                                           << "12345"
                                           << "12345"
                                           << "12345,00";
        // A minus counts just at the beginning; typed after a digit it is dropped.
        QTest::newRow("amount: minus inside") << "PREZZOVENDITA"
                                              << "3-5"
                                              << "35"
                                              << "35"
                                              << "35,00";
        // One decimal more than the column keeps: refused, not rounded silently.
        QTest::newRow("amount: five decimals") << "PREZZOVENDITA"
                                               << "1,23456"
                                               << "1,23456"
                                               << ""
                                               << "";
    }

    void numbersTypedInFields()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QString, after);
        auto d = articoli(a->conn(), *tran);
        // Declared after the list, so the window and the field it owns are destroyed first, while
        // the list they show still exists.
        QWidget window;
        auto *field = new controls::DbEdit(d.get(), column, &window);
        // The caption is needed by the refused rows, whose message names the field by it.
        field->setCaption("Campo");
        d->open();
        QVERIFY(d->locate("SIGLA", "A1"));
        d->edit();
        field->clear();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), shown);
        const bool posted = d->post();
        QCOMPARE(posted, !stored.isEmpty());
        if (posted) {
            // The cast makes the database write out what it holds, free of the program's own
            // formatting. Comparing as numbers lets 10.5 match a value stored with trailing zeros.
            QCOMPARE(scalar("SELECT CAST(" + column +
                            " AS VARCHAR(30)) FROM ARTICOLI "
                            "WHERE SIGLA = 'A1'")
                         .toString()
                         .toDouble(),
                     stored.toDouble());
            QVERIFY(messages->shown().isEmpty());
            QCOMPARE(field->text(), after); // shown as stored, without grouping
        } else {
            QCOMPARE(d->state(), State::Edit);
            QCOMPARE(field->text(), shown); // kept as typed
            QCOMPARE(
                messages->texts(),
                QStringList{
                    QString("Il valore \"%1\" non è valido per il campo \"Campo\".").arg(shown)});
        }
    }

    void keypadDecimalKeyGivesTheComma()
    {
        auto d = articoli(a->conn(), *tran);
        QWidget window;
        auto *field = new controls::DbEdit(d.get(), "PERC_IVA", &window);
        d->open();
        // No row is looked up: the list opens on its first row, ALFA, which is the A1 read at the
        // end.
        d->edit();
        field->clear();
        QTest::keyClicks(field, "22");
        // The point of the numeric keypad is told apart from that of the main keyboard by this
        // modifier.
        QTest::keyClick(field, Qt::Key_Period, Qt::KeypadModifier);
        QTest::keyClicks(field, "5");
        QCOMPARE(field->text(), QStringLiteral("22,5"));
        QVERIFY(d->post());
        QCOMPARE(scalar("SELECT PERC_IVA FROM ARTICOLI WHERE SIGLA = 'A1'").toDouble(), 22.5);
    }

    void textLimitCountsBytesWhileTyping()
    {
        db::Transaction t(a->conn());
        Dataset comuni(a->conn(), t);
        comuni.setSql("SELECT * FROM COMUNI");
        comuni.setKeyLinks({"CODICE"});
        comuni.setGeneratorLink("CODICE", "GEN_COMUNI");
        QWidget window;
        auto *province = new controls::DbEdit(&comuni, "SIGLAPROVINCIA", &window);
        comuni.open();
        comuni.insert();
        comuni.setValue("DESCRIZIONE", "PROVA");
        for (int i = 0; i < 4; ++i) // 2 bytes each, 4 bytes held
            QTest::sendKeyEvent(QTest::Click, province, Qt::Key_unknown, QString(QChar(0xE8)),
                                Qt::NoModifier);
        // Four letters were typed and two kept: the third would have needed 6 bytes in a column of
        // 4.
        QCOMPARE(province->text(), QString(2, QChar(0xE8)));
        QVERIFY(comuni.post());
        // The excess was stopped at the keyboard, so the post finds nothing to complain about.
        QCOMPARE(messages->shown().size(), 0);
        QCOMPARE(scalar("SELECT SIGLAPROVINCIA FROM COMUNI WHERE DESCRIZIONE = 'PROVA'").toString(),
                 QString(2, QChar(0xE8)));
    }

    void ctrlEndAndCtrlHomeReachTheWholeList()
    {
        // Adds D0000 to D0499. They sort between BETA and GAMMA, so ALFA remains the first and
        // GAMMA the last of 503 rows. LPAD gives the numbers equal length, so that they sort as
        // text in counting order.
        a->execBlock(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN "
            "INSERT INTO ARTICOLI (CODICE, SIGLA, DESCRIZIONE) VALUES (GEN_ID(GEN_ARTICOLI, 1), "
            "'S' || :I, 'D' || LPAD(:I, 4, '0')); I = I + 1; END END");
        auto d = articoli(a->conn(), *tran);
        controls::DbGrid grid(d.get());
        grid.resize(400, 300);
        d->open();
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("GAMMA")); // the last of all
        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("ALFA"));
        QVERIFY(messages->shown().isEmpty());
    }
};

// Written out instead of using a QTest macro because the tests need the program's own application
// object: errors that escape an event handler are expected to end as messages, which a plain
// QApplication does not do.
int main(int argc, char **argv)
{
    Applicazione app(argc, argv);
    TestRobustezza test;
    // The exit code is the number of failed tests, 0 when they all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "test_robustezza.moc"
