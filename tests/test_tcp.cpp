// The same archive reached over TCP/IP through the local Firebird server.
#include "ArchiveFixture.h"
#include "CartellaProgramma.h"
#include "CopieDiSicurezza.h"
#include "CsvExport.h"
#include "Dataset.h"
#include "DbError.h"
#include "Interroga.h"
#include "ScriptedMessageService.h"
#include "Statement.h"
#include "TcpProxy.h"
#include "TestArchive.h"
#include "TfrmMaster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <thread>

class TestTcp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once by initTestCase(). A test that needs another address or shorter limits changes a
    // copy.
    db::ConnectionParams m_params;

    // Runs the statement in a transaction of its own and commits it at once, so the other
    // connections can see the result. A statement that fails throws before the commit.
    void exec(db::Attachment &conn, const QString &sql)
    {
        db::Transaction t(conn);
        conn.executeImmediate(t, sql);
        t.commit();
    }

    // The archive reached through `proxy`.
    db::ConnectionParams through(TcpProxy &proxy) const
    {
        db::ConnectionParams params = m_params;
        params.server = QStringLiteral("127.0.0.1/%1").arg(proxy.port());
        return params;
    }

    // A row of CATEGORIE being edited through `params` (a proxy's line): `description` typed.
    struct EditingThroughALine {
        // The order of these three matters: the transaction is built on the connection and the
        // dataset on both, and they are destroyed in the reverse order.
        db::Attachment conn;
        db::Transaction tran{conn};
        dataset::Dataset d{conn, tran};

        // Leaves the row in edit with the new text not yet posted, so the caller can break the
        // line at exactly that point. The row must already be committed; an unknown code gives
        // false.
        bool start(const db::ConnectionParams &params, int code, const char *description)
        {
            conn.connect(params);
            d.setSql("SELECT * FROM CATEGORIE");
            d.setKeyLinks({"CODICE"});
            d.open();
            if (!d.locate("CODICE", code))
                return false;
            d.edit();
            d.setValue("DESCRIZIONE", description);
            return true;
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // the server may run under its own user: let it create the archive here
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::WriteGroup |
                                                QFile::ExeGroup | QFile::ReadOther |
                                                QFile::WriteOther | QFile::ExeOther);
        // When this fails, QtTest runs none of the tests, so a server that is not running gives
        // one clear message instead of a failure for each test.
        try {
            m_params = TestArchive::createOnServer(m_dir.filePath(QStringLiteral("Archivio.GDB")));
        } catch (const db::DbError &e) {
            QFAIL(
                qPrintable(QStringLiteral("The local Firebird server on 127.0.0.1 must be running "
                                          "with the configured SYSDBA password: %1")
                               .arg(e.message())));
        }
    }

    void keyViolationsKeepTheirCodes()
    {
        db::Attachment conn;
        conn.connect(m_params);
        exec(conn, "INSERT INTO ANNI (ANNO) VALUES (2040)");
        exec(conn, "INSERT INTO COMUNI (CODICE, DESCRIZIONE) VALUES (1, 'PARMA')");
        // The client refers to municipality 1, which is what makes the deletion below break a
        // foreign key.
        exec(conn, "INSERT INTO CLIENTI (CODICE, C_COMUNE) VALUES (1, 1)");
        try {
            exec(conn, "INSERT INTO ANNI (ANNO) VALUES (2040)");
            QFAIL("duplicate accepted");
        } catch (const db::DbError &e) {
            // Checks the error code rather than the text, because the code is what must survive
            // the trip through the server.
            QVERIFY2(e.hasCode(db::isc::UniqueConstraint), qPrintable(e.message()));
        }
        try {
            exec(conn, "DELETE FROM COMUNI WHERE CODICE = 1");
            QFAIL("used municipality deleted");
        } catch (const db::DbError &e) {
            QVERIFY2(e.hasCode(db::isc::ForeignKey), qPrintable(e.message()));
        }
    }

    // Both statements share one transaction, so the SELECT sees the row although it is not
    // committed. No commit follows, and category 7 does not stay for the later tests.
    void textAndMoneyTravelUnchanged()
    {
        db::Attachment conn;
        conn.connect(m_params);
        db::Transaction t(conn);
        db::Statement ins(conn, t,
                          "INSERT INTO CATEGORIE (CODICE, DESCRIZIONE, NOTE) VALUES (7, :D, :N)");
        ins.setParameter("D", QStringLiteral("CAFFÈ E TÈ"));
        // 23 characters repeated 2000 times make a note of 46,000, with accented letters all along
        // it.
        ins.setParameter("N", QStringLiteral("Qualità è più di così. ").repeated(2000));
        ins.execute();
        db::Statement sel(
            conn, t,
            "SELECT DESCRIZIONE, NOTE, CAST(:M AS NUMERIC(18,4)) FROM CATEGORIE WHERE CODICE = 7");
        sel.setParameter("M", db::Money::fromUnits(-98765432101234LL));
        // Negative and too large for 32 bits, so a narrowed or unsigned value on the way would not
        // come back equal.
        sel.execute();
        QVERIFY(sel.fetch());
        QCOMPARE(sel.value(0).toString(), QStringLiteral("CAFFÈ E TÈ"));
        QCOMPARE(sel.value(1).toString(), QStringLiteral("Qualità è più di così. ").repeated(2000));
        QCOMPARE(sel.value(2).toMoney(), db::Money::fromUnits(-98765432101234LL));
    }

    void concurrentOrderNumbersFromSeparateConnections()
    {
        {
            db::Attachment conn;
            conn.connect(m_params);
            // The counter is set on a connection that ends with this block, before the callers
            // open theirs.
            exec(conn, "UPDATE OR INSERT INTO ANNI (ANNO, INCREMENTALEORDINI) VALUES (2041, 1) "
                       "MATCHING (ANNO)");
        }
        constexpr int callers = 3;
        constexpr int callsEach = 20;
        QString error;
        const QVector<int> numbers = ArchiveFixture::takeOrderNumbersConcurrently(
            m_params, 2041, callers, callsEach, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A number given to two callers would collapse into one in the set, so its size must be
        // the full 3 x 20 = 60.
        const QSet<int> distinct(numbers.begin(), numbers.end());
        QCOMPARE(distinct.size(), callers * callsEach);
    }

    void mainWindowWithoutOptionsUsesTheLocalServer()
    {
        // Comes before the window, so it is in place for whatever the program says while starting
        // and closing.
        services::ScriptedMessageService messages;
        CartellaProgramma::imposta(m_dir.path());
        // Without an options file the program has to fall back on its defaults, which is the case
        // tested here.
        QFile::remove(m_dir.filePath(QStringLiteral("Opzioni.INI")));
        {
            TfrmMaster w;
            w.show();
            QVERIFY2(w.connesso(), qPrintable(messages.texts().join('\n')));
            QCOMPARE(w.configurazione().server, QStringLiteral("127.0.0.1"));
            const int thisYear = QDate::currentDate().year();
            QCOMPARE(w.annoCorrente(), std::optional<int>(thisYear));
            QCOMPARE(w.testoStato(), QStringLiteral("Esercizio : %1").arg(thisYear));
            w.close();
        }
        // Looked at after the window is gone: the program has written the file that was removed
        // above.
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("Opzioni.INI"))));
    }

    // The network between the program and the server fails in the middle of an edit: said once,
    // what was typed stays, the next command attaches again through the same way and saves.
    void lostNetworkIsToldOnceAndTheNextCommandReconnects()
    {
        services::ScriptedMessageService messages;
        // Goes straight to the server and not through the proxy, so it still works while the
        // tested line is down.
        db::Attachment admin;
        admin.connect(m_params);
        exec(admin, "INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (50, 'RETE')");
        // 3050 is Firebird's usual port; the proxy passes on to it what arrives at its own port.
        TcpProxy proxy(3050);
        db::ConnectionParams viaProxy = through(proxy);
        EditingThroughALine editing;
        // The value is typed before the cut, so post() is the first command to meet the broken
        // line.
        QVERIFY(editing.start(viaProxy, 50, "RETE RIPRISTINATA"));
        dataset::Dataset &d = editing.d;

        proxy.cut();
        QVERIFY(!d.post());
        QCOMPARE(messages.texts(), QStringList{dataset::Dataset::MessageConnectionLost});
        // Still in edit, with the typed text: the failed post has neither cancelled the change nor
        // marked it as saved.
        QCOMPARE(d.state(), dataset::State::Edit);
        QCOMPARE(d.value("DESCRIZIONE").toString(), QStringLiteral("RETE RIPRISTINATA"));

        // The user only repeats the command; this post attaches again by itself, and the number of
        // messages stays at one.
        QVERIFY(d.post());
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(Interroga::scalar(admin, "SELECT DESCRIZIONE FROM CATEGORIE WHERE CODICE = 50")
                     .toString(),
                 QStringLiteral("RETE RIPRISTINATA"));
        d.refresh();
        // Row 50 is the only committed category at this point. An earlier test that commits
        // another one changes this count.
        QCOMPARE(d.countRows(), qint64(1));
    }

    // A line that goes silent: nothing is closed and nothing answers. The command fails as a
    // lost connection within the silence limit instead of waiting for the system's hours, the
    // windows keep receiving queued work (repaints) meanwhile, the typed value stays, and once the
    // line speaks again the same command attaches again and saves it. The export, on its own
    // thread, is cut the same way.
    void silentLineIsFoundWithinTheLimit()
    {
        services::ScriptedMessageService messages;
        db::Attachment admin;
        admin.connect(m_params);
        exec(admin, "INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (70, 'SILENZIO')");
        TcpProxy proxy(3050);
        db::ConnectionParams viaProxy = through(proxy);
        // Both limits are shortened to two seconds, one for silence on an open line and one for
        // attaching again.
        viaProxy.silenceLimit = 2;
        viaProxy.connectTimeout = 2;
        // Twice the two seconds, 4000 ms. The checks add 3000 ms of margin, so a command must
        // return in less than 7 seconds.
        const qint64 limitMs = 2 * 2 * 1000;
        EditingThroughALine editing;
        QVERIFY(editing.start(viaProxy, 70, "DETTO NEL SILENZIO"));
        dataset::Dataset &d = editing.d;
        db::Attachment &conn = editing.conn;

        std::atomic<bool> stop{false};
        std::atomic<int> delivered{0};
        // Every 100 ms this thread queues a small call for the main thread. `delivered` grows only
        // if the main thread keeps handling its events while post() waits; two seconds of silence
        // allow about twenty calls, and more than five are required.
        std::thread ticker([&] {
            while (!stop) {
                QMetaObject::invokeMethod(
                    qApp, [&] { ++delivered; }, Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        proxy.silence();
        QElapsedTimer waited;
        waited.start();
        // The result is kept and checked later: QVERIFY leaves the function when it fails, and
        // destroying `ticker` before its join would end the whole program.
        const bool posted = d.post();
        const qint64 ms = waited.elapsed();
        stop = true;
        ticker.join();
        QVERIFY(!posted);
        QVERIFY2(ms < limitMs + 3000, qPrintable(QString::number(ms)));
        QVERIFY2(delivered > 5, qPrintable(QString::number(delivered)));
        QCOMPARE(messages.texts(), QStringList{dataset::Dataset::MessageConnectionLost});
        QCOMPARE(d.state(), dataset::State::Edit);
        QCOMPARE(d.value("DESCRIZIONE").toString(), QStringLiteral("DETTO NEL SILENZIO"));

        // Once the line passes data again, the same post saves the text that stayed in the
        // dataset.
        proxy.speak();
        QVERIFY(d.post());
        QCOMPARE(Interroga::scalar(admin, "SELECT DESCRIZIONE FROM CATEGORIE WHERE CODICE = 70")
                     .toString(),
                 QStringLiteral("DETTO NEL SILENZIO"));

        const dataset::BoundStatement righe{"SELECT CODICE, DESCRIZIONE FROM CATEGORIE", {}};
        const QString csv = m_dir.filePath(QStringLiteral("silenzio.csv"));
        // Silent again, this time under the export, which shares the connection that has just been
        // restored.
        proxy.silence();
        waited.restart();
        const dataset::CsvExport::Result esito =
            dataset::CsvExport::write(conn, righe, {{"DESCRIZIONE", "Categoria"}}, csv);
        QVERIFY2(waited.elapsed() < limitMs + 3000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(esito.outcome, dataset::CsvExport::Outcome::Failed);
        QVERIFY(esito.connectionLost);
        // A failed export must leave no file under the requested name, not even a partial one.
        QVERIFY(!QFileInfo::exists(csv));
    }

    // A server that answers but is slow (here: a row held by another user for three times the
    // limit, waited for by a transaction that may wait that long) is asked whether it is there,
    // says yes, and its request goes on to the end.
    void slowServerIsNotTakenForASilentLine()
    {
        db::Attachment admin;
        admin.connect(m_params);
        exec(admin, "INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (71, 'LENTA')");
        // This transaction stays open after its update, and so keeps row 71 locked against the
        // other connection.
        db::Transaction holder(admin);
        admin.executeImmediate(holder,
                               "UPDATE CATEGORIE SET DESCRIZIONE = 'TENUTA' WHERE CODICE = 71");
        TcpProxy proxy(3050);
        db::ConnectionParams viaProxy = through(proxy);
        viaProxy.silenceLimit = 2;
        db::Attachment conn;
        conn.connect(viaProxy);
        db::Transaction waiting(conn);
        // Longer than the six seconds of the lock, so that the wait ends with the row released and
        // not with a lock error.
        waiting.setLockTimeout(30);
        // Releases the row after six seconds, three times the limit. Until the join, `admin` and
        // `holder` are used only by this thread, while the test thread works on `conn`.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::seconds(6));
            holder.rollback();
        });
        QElapsedTimer clock;
        clock.start();
        try {
            conn.executeImmediate(waiting,
                                  "UPDATE CATEGORIE SET DESCRIZIONE = 'ATTESA' WHERE CODICE = 71");
            waiting.commit();
        } catch (const db::DbError &e) {
            // Joined before QFAIL, which leaves the function: a std::thread destroyed while still
            // joinable ends the program.
            release.join();
            QFAIL(qPrintable(e.message()));
        }
        release.join();
        // Proves that the update really waited. It asks for 5000 ms rather than 6000, because the
        // clock starts a little after the other thread.
        QVERIFY2(clock.elapsed() >= 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(conn.isConnected());
        // The rollback has undone 'TENUTA', and the update that was waiting has then gone through.
        QCOMPARE(Interroga::scalar(admin, "SELECT DESCRIZIONE FROM CATEGORIE WHERE CODICE = 71")
                     .toString(),
                 QStringLiteral("ATTESA"));
    }

    // An export through a line that was cut: it fails as a lost connection (no file), and the
    // next export attaches again and writes the file.
    void exportAfterACutReconnects()
    {
        db::Attachment admin;
        admin.connect(m_params);
        exec(admin, "INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (60, 'ESPORTATA')");
        TcpProxy proxy(3050);
        db::ConnectionParams viaProxy = through(proxy);
        db::Attachment conn;
        conn.connect(viaProxy);
        const dataset::BoundStatement righe{"SELECT CODICE, DESCRIZIONE FROM CATEGORIE", {}};
        const QString csv = m_dir.filePath(QStringLiteral("categorie.csv"));

        // Cut after connecting, so the export starts on a connection that still looks open.
        proxy.cut();
        dataset::CsvExport::Result esito =
            dataset::CsvExport::write(conn, righe, {{"DESCRIZIONE", "Categoria"}}, csv);
        QCOMPARE(esito.outcome, dataset::CsvExport::Outcome::Failed);
        QVERIFY(esito.connectionLost);
        QVERIFY(!conn.isConnected()); // dropped: the next command attaches again
        QVERIFY(!QFileInfo::exists(csv));

        // The proxy takes new connections after a cut, so the second export can attach through the
        // same address.
        esito = dataset::CsvExport::write(conn, righe, {{"DESCRIZIONE", "Categoria"}}, csv);
        QVERIFY2(esito.outcome == dataset::CsvExport::Outcome::Written, qPrintable(esito.error));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("ESPORTATA"));
    }

    // A full disk while the order document is written: said, no file left, not even half a one.
    void fullDiskLeavesNoHalfPdf()
    {
        db::Attachment admin;
        admin.connect(m_params);
        exec(admin, "INSERT INTO ANNI (ANNO) VALUES (2042)");
        exec(admin, "INSERT INTO ORDINI (ANNO, NUMERO, DATA, DES_NOMINATIVO) "
                    "VALUES (2042, 1, CURRENT_DATE, 'MARIO ROSSI')");
        QFile ini(m_dir.filePath(QStringLiteral("Opzioni.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The program started below is another process and does not know m_params; it finds the
        // server through this file.
        ini.write("[DATABASE]\nSERVER=127.0.0.1\n");
        ini.close();
        const QString pdf = m_dir.filePath(QStringLiteral("pieno.pdf"));
        // Prints order 1 of 2042 to the PDF in a separate process and returns its exit code and
        // error output. Only the simulated full disk differs between the two runs.
        auto print = [&](bool diskFull) {
            QProcess p;
            if (diskFull)
                p.setChildProcessModifier([] {
                    // a file may not grow beyond 8 KB: the disk is full for this process
                    const rlimit limit{8192, 8192};
                    setrlimit(RLIMIT_FSIZE, &limit);
                    // Going over the limit normally kills the process with this signal. With the
                    // signal ignored, which the started program inherits, the write fails with an
                    // error that the program can report.
                    signal(SIGXFSZ, SIG_IGN);
                });
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Lets the program run without a display.
            env.insert("QT_QPA_PLATFORM", "offscreen");
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(CARNOVELTA_EXE),
                    {"--cartella", m_dir.path(), "--stampa-ordine", "2042", "1", "--pdf", pdf});
            p.waitForFinished(120000);
            return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()));
        };
        const auto [failed, message] = print(true);
        QCOMPARE(failed, 1);
        QVERIFY2(message.contains("Impossibile scrivere il file"), qPrintable(message));
        // The star also finds temporary files whose names begin with that of the PDF.
        QCOMPARE(QDir(m_dir.path()).entryList({"pieno.pdf*"}), QStringList());
        const auto [written, none] = print(false);
        QVERIFY2(written == 0, qPrintable(none));
        // The finished document is larger than the 8192 bytes allowed in the first run, so that
        // run could not have written it whole.
        QVERIFY(QFileInfo(pdf).size() > 8192);
    }

    void backupAndRestoreThroughTheServer()
    {
        db::Attachment admin;
        admin.connect(m_params);
        // Client 901 enters before the backup and 902 after it, so the count tells the two states
        // apart: 2 is the archive as it was left, 1 is the restored one.
        exec(admin, "INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (901, 'S', 'PRIMA')");
        // the server writes the backup, while the program stays attached
        const QString file = CopieDiSicurezza::crea(m_params);
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(QFileInfo(file).absolutePath(), m_dir.filePath("BAK"));
        exec(admin, "INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (902, 'S', 'DOPO')");
        auto count = [&](db::Attachment &conn) {
            return Interroga::scalar(conn, "SELECT COUNT(*) FROM CLIENTI WHERE CODICE IN (901, "
                                           "902)")
                .toInt();
        };
        // Files directly in the folder, without those in BAK. The refused restores below must
        // leave this list exactly as it is.
        const QStringList before = QDir(m_dir.path()).entryList(QDir::Files, QDir::Name);

        // another connection on the archive: refused, nothing lost
        try {
            // `admin` is still attached, and that alone must be enough to refuse the restore.
            CopieDiSicurezza::ripristina(file, m_params);
            QFAIL("a restore under another connection's feet");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().contains("altro collegamento"), qPrintable(e.message()));
        }
        QCOMPARE(count(admin), 2);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files, QDir::Name), before);

        // a corrupt backup: refused, nothing left behind
        admin.disconnect();
        QFile buona(file);
        QVERIFY(buona.open(QIODevice::ReadOnly));
        QByteArray dati = buona.readAll();
        buona.close();
        // Changes 4000 bytes from the middle on; an XOR with a value other than zero alters every
        // byte it touches. The beginning stays intact, so the damage is met only further into the
        // file.
        for (int i = dati.size() / 2; i < dati.size() / 2 + 4000; ++i)
            dati[i] = char(dati[i] ^ 0x5a);
        QFile cattiva(m_dir.filePath("BAK/cattiva.GBK"));
        QVERIFY(cattiva.open(QIODevice::WriteOnly));
        cattiva.write(dati);
        cattiva.close();
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 CopieDiSicurezza::ripristina(cattiva.fileName(), m_params));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files, QDir::Name), before);

        // alone: the backup takes the archive's place, the archive replaced stays aside
        CopieDiSicurezza::ripristina(file, m_params);
        db::Attachment fresh;
        fresh.connect(m_params);
        // Only 901 is left: 902 was added after the backup and belongs to the archive that was put
        // aside.
        QCOMPARE(count(fresh), 1);
        const QStringList daParte =
            QDir(m_dir.path()).entryList({"Archivio.GDB.prima-del-ripristino-*"}, QDir::Files);
        QCOMPARE(daParte.size(), 1);
        QStringList after = before;
        after.append(daParte.first());
        // The added name goes at the end, so the list is sorted again to match the order given by
        // QDir::Name.
        after.sort();
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files, QDir::Name), after);
        // The replaced archive is removed, so that the folder again holds what it did before.
        QVERIFY(QFile::remove(m_dir.filePath(daParte.first())));
    }

    // A second computer whose program folder is not the server's: it cannot see the backups the
    // server already holds, and still never overwrites one (the server refuses a name in use).
    void backupsNeverOverwriteOneTheClientCannotSee()
    {
        QFile ini(m_dir.filePath(QStringLiteral("Opzioni.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[DATABASE]\nSERVER=127.0.0.1\n");
        ini.close();
        const QString bak = m_dir.filePath(QStringLiteral("BAK"));
        QVERIFY(QDir().mkpath(bak));
        // Gives BAK the open permissions of its parent, because the server may write there as
        // another user.
        QFile::setPermissions(bak, QFileInfo(m_dir.path()).permissions());
        // Earlier backups are deleted, so the counts of one and then two below refer only to this
        // test.
        for (const QString &f : QDir(bak).entryList({"Bk*"}, QDir::Files))
            QFile::remove(bak + QLatin1Char('/') + f);
        // the client runs where an empty folder stands over BAK: only the server sees the files
        auto creaDaLontano = [&] {
            // unshare gives the command its own view of the mounts, and "private" keeps the tmpfs
            // laid over BAK out of sight for everyone else. In the script $1 is the folder and $2
            // the program, the "sh" before them being $0; with exec the exit code is that of the
            // program.
            QProcess p;
            p.start(
                QStringLiteral("unshare"),
                {"-m", "--propagation", "private", "sh", "-c",
                 "mount -t tmpfs tmpfs \"$1/BAK\" && exec \"$2\" --cartella \"$1\" --crea-copia",
                 "sh", m_dir.path(), QStringLiteral(CARNOVELTA_EXE)});
            p.waitForFinished(120000);
            return std::make_pair(p.exitCode(),
                                  QString::fromLocal8Bit(p.readAll()) +
                                      QString::fromLocal8Bit(p.readAllStandardError()));
        };
        {
            // Tries a mount namespace with a command that does nothing. Where the tool is missing
            // or the user may not create one, the test is skipped rather than failed.
            QProcess prova;
            prova.start("unshare", {"-m", "--propagation", "private", "true"});
            if (!prova.waitForFinished(10000) || prova.exitStatus() != QProcess::NormalExit ||
                prova.exitCode() != 0)
                QSKIP("no mount namespace here: a folder the client cannot see needs one");
        }
        const auto [primo, testo1] = creaDaLontano();
        QVERIFY2(primo == 0, qPrintable(testo1));
        QStringList copie = QDir(bak).entryList({"Bk*.GBK"}, QDir::Files, QDir::Name);
        QCOMPARE(copie.size(), 1);
        const QString prima = bak + QLatin1Char('/') + copie.first();
        QFile f(prima);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The content of the first backup is kept, to be compared byte for byte after the second.
        const QByteArray contenuto = f.readAll();
        f.close();
        const auto [secondo, testo2] = creaDaLontano();
        QVERIFY2(secondo == 0, qPrintable(testo2));
        copie = QDir(bak).entryList({"Bk*.GBK"}, QDir::Files, QDir::Name);
        QCOMPARE(copie.size(), 2);
        // The program saw an empty BAK both times, so it could not tell that the first name was in
        // use; the second backup still ends up under a name with _02, and the program's output
        // gives that name.
        QVERIFY(copie.last().endsWith("_02.GBK"));
        QVERIFY(testo2.contains(copie.last()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), contenuto);
        // Removed so that these options do not reach a later test.
        QFile::remove(m_dir.filePath(QStringLiteral("Opzioni.INI")));
    }

    void wrongPasswordIsAFailedConnection()
    {
        services::ScriptedMessageService messages;
        const QByteArray saved = qgetenv("ISC_PASSWORD");
        // The password in the environment is set aside, so that the wrong one written in the
        // options file is the one tried.
        qunsetenv("ISC_PASSWORD");
        CartellaProgramma::imposta(m_dir.path());
        QFile ini(m_dir.filePath(QStringLiteral("Opzioni.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[DATABASE]\nSERVER=127.0.0.1\nPASSWORD=sbagliata\n");
        ini.close();
        TfrmMaster w;
        w.show();
        // Put back before the checks on the window, because a failed check leaves the function. If
        // the variable was not set, it stays unset.
        if (!saved.isEmpty())
            qputenv("ISC_PASSWORD", saved);
        QVERIFY(!w.connesso());
        // The failure must be told exactly once; only the first line of the message is compared,
        // as the rest may carry details.
        QCOMPARE(
            messages.countFirstLine(QStringLiteral("Impossibile connettersi all'archivio del programma!!!")),
            1);
        QVERIFY2(!messages.texts().join(' ').contains("sbagliata"), "the password is never shown");
    }
};

QTEST_MAIN(TestTcp)
#include "test_tcp.moc"
