// The command-line actions of the executable, run as a separate process.
#include "ArchiveFixture.h"
#include "ArchivioPrecedente.h"
#include "CartellaDiProva.h"
#include "TestArchive.h"

#include "IndiciOrdinamento.h"
#include "RigaComando.h"
#include "VersioneArchivio.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// Most tests here start the built executable as a child process on a temporary program folder,
// then judge it by its exit code, its two output streams and what it left on disk. A test that
// needs an archive first writes the settings, then runs the creation action, then the action under
// test. It looks into the archive through the database classes, from the test's own process. Slots
// ending in _data supply the rows that the slot of the same name reads with QFETCH. A few tests
// call the command-line parser directly, with no child process.
class TestRigaComando : public QObject
{
    Q_OBJECT

    struct Run {
        // For a process ended by a signal, Qt on Unix reports the signal's number here. The exit
        // status is not kept, so tests that must tell a crash from a normal exit use their own
        // QProcess.
        int exitCode;
        QString out;
        QString err;
    };

    // Blocks until the child ends, for at most five minutes, and hands back what it wrote.
    // QProcess collects both streams while it waits, so a talkative child does not stall on a full
    // pipe.
    Run run(const QStringList &arguments,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
            const QString &workingFolder = QString())
    {
        QProcess p;
        p.setProcessEnvironment(environment);
        // With no folder given, the child inherits the test's current one, and a relative file
        // name in the arguments is resolved from there.
        if (!workingFolder.isEmpty())
            p.setWorkingDirectory(workingFolder);
        p.start(QStringLiteral(CARNOVELTA_EXE), arguments);
        if (!p.waitForFinished(300000))
            p.kill();
        // Output is decoded by the test's own locale, whatever locale the child ran under. The
        // texts with accents that the tests look for depend on this.
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    // Fingerprint for "not touched" checks, where size and time would not be enough. The whole
    // file is read into memory. A file that cannot be opened gives an empty array, which no real
    // SHA-256 digest (32 bytes) can equal.
    static QByteArray checksum(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // Nothing of the sample data was saved in the archive of `folder`, and the archive is in
    // order: every ordering index on, its version the program's.
    static void sampleTablesAreEmpty(const QString &folder)
    {
        // Called once the child has ended, so this attachment sees what was really committed. A
        // failed QVERIFY or QCOMPARE returns from this helper only: the test is marked as failed,
        // but its caller goes on with the next statement.
        db::Attachment conn;
        db::ConnectionParams params;
        params.path = folder + QStringLiteral("/Archivio.GDB");
        conn.connect(params);
        // Declared after the connection and therefore destroyed before it. A transaction must not
        // outlive its attachment.
        db::Transaction t(conn);
        for (const char *table : {"CLIENTI", "ARTICOLI", "ORDINI", "ORDINI_DETTAGLI"}) {
            db::Statement s(conn, t, QStringLiteral("SELECT COUNT(*) FROM ") + table);
            s.execute();
            QVERIFY(s.fetch());
            QCOMPARE(s.value(0).toInt(), qint64(0));
        }
        archiveIsInOrder(conn, t);
    }

    // Uses the caller's connection and transaction, so it can close a longer series of queries. It
    // serves both outcomes of a load: after one that was saved and after one that was rolled back,
    // the indexes must be on and the version current.
    static void archiveIsInOrder(db::Attachment &conn, db::Transaction &t)
    {
        QVERIFY(IndiciOrdinamento::tuttiPresenti(conn));
        QCOMPARE(VersioneArchivio::leggi(conn, t).versione, VersioneArchivio::Attuale);
    }

    // The program with its window (off screen) on the program folder `folder`.
    static bool startWindow(QProcess &p, const QString &folder)
    {
        // The caller owns the process and has to end it. A true result means that the process was
        // launched, not that its window is up, which is why callers wait before they act on it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CARNOVELTA_EXE), {"--cartella", folder});
        return p.waitForStarted();
    }

    static void writeEmbeddedIni(const QString &folder)
    {
        // Has to run before the first command on a folder, since the program is pointed at that
        // folder with --cartella. The file is closed when the function returns, so its text is on
        // disk before a child starts.
        QFile f(folder + QStringLiteral("/Opzioni.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[DATABASE]\nSERVER=\n");
    }

private slots:
    // The second creation must fail with a message and leave the first archive as it was, in size
    // and in time of last change.
    void createsAnArchiveOnceAndNeverOverwrites()
    {
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        const Run first = run({"--cartella", dir.path(), "--crea-archivio"});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        const QString archive = dir.filePath(QStringLiteral("Archivio.GDB"));
        QVERIFY(QFile::exists(archive));
        // Both values are taken between the two runs and before the test connects by itself,
        // because merely opening an archive can change its file.
        const QDateTime written = QFileInfo(archive).lastModified();
        const qint64 size = QFileInfo(archive).size();

        const Run second = run({"--cartella", dir.path(), "--crea-archivio"});
        QVERIFY(second.exitCode != 0);
        QVERIFY2(second.err.contains(QStringLiteral("esiste già")), qPrintable(second.err));
        // A new QFileInfo is built for each check, since one that already exists may answer from
        // its cache.
        QCOMPARE(QFileInfo(archive).size(), size);
        QCOMPARE(QFileInfo(archive).lastModified(), written);

        // the new archive has the routines and the tables
        db::Attachment conn;
        db::ConnectionParams p;
        p.path = archive;
        conn.connect(p);
        db::Transaction t(conn);
        db::Statement s(conn, t,
                        "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME "
                        "IN ('INIZIALIZZA_DB', 'LEGGI_GEN_ORDINI', 'STAMPA_FR_ORDINI', "
                        "'STAMPA_ORDINI_DETTAGLI', 'STAT_CATEGORIE_ART', "
                        "'STAT_MOVIMENTI_ART', 'STAT_CLASSIFICA_ART')");
        s.execute();
        QVERIFY(s.fetch());
        // Seven names are listed in the query and procedure names are unique, so a count of 7
        // means that not one is missing.
        QCOMPARE(s.value(0).toInt(), qint64(7));
    }

    // Factor 1 fixes the expected volumes: 1000 articles, 200 customers and 1000 orders over three
    // years. Besides the counts, the test checks that the rows agree with one another. A second
    // load on the filled archive must then be refused.
    void sampleDataFillsAnEmptyArchiveOnly()
    {
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        QCOMPARE(run({"--cartella", dir.path(), "--crea-archivio"}).exitCode, 0);
        const Run fill = run({"--cartella", dir.path(), "--dati-esempio", "1"});
        QVERIFY2(fill.exitCode == 0, qPrintable(fill.err));

        {
            // The inner block closes this connection before the next child process opens the same
            // archive.
            db::Attachment conn;
            db::ConnectionParams p;
            p.path = dir.filePath(QStringLiteral("Archivio.GDB"));
            conn.connect(p);
            db::Transaction t(conn);
            // A COUNT query gives exactly one row, so the result is read without testing the
            // fetch.
            auto count = [&](const QString &sql) {
                db::Statement s(conn, t, sql);
                s.execute();
                s.fetch();
                return s.value(0).toInt();
            };
            QCOMPARE(count("SELECT COUNT(*) FROM ARTICOLI"), qint64(1000));
            QCOMPARE(count("SELECT COUNT(*) FROM CLIENTI"), qint64(200));
            QCOMPARE(count("SELECT COUNT(*) FROM ORDINI"), qint64(1000));
            QCOMPARE(count("SELECT COUNT(DISTINCT ANNO) FROM ORDINI"), qint64(3));
            // The lines are checked against a lower bound, not an exact number. Over 1000 orders
            // it asks for more than five lines each on average.
            QVERIFY(count("SELECT COUNT(*) FROM ORDINI_DETTAGLI") > 5000);
            // the totals agree with the lines everywhere
            QCOMPARE(count("SELECT COUNT(*) FROM ORDINI O WHERE O.TOTALE <> (SELECT SUM(D.TOTALE) "
                           "FROM ORDINI_DETTAGLI D WHERE D.ANNO = O.ANNO AND D.NUMERO = O.NUMERO)"),
                     qint64(0));
            // the counters give fresh numbers
            QCOMPARE(count("SELECT COUNT(*) FROM ANNI A WHERE A.INCREMENTALEORDINI <= "
                           "(SELECT MAX(NUMERO) FROM ORDINI O WHERE O.ANNO = A.ANNO)"),
                     qint64(0));
            QCOMPARE(count("SELECT COUNT(*) FROM VALORIDEFAULT WHERE RAGIONESOCIALE > ''"),
                     qint64(1));
            // Checked after the load as well as after a rollback, because a load that left an
            // ordering index off would still pass the row counts above.
            archiveIsInOrder(conn, t);
            // the indexes built after the load serve the orderings
            db::Statement ordered(conn, t,
                                  "SELECT FIRST 1 CODICE FROM ARTICOLI ORDER BY PREZZOVENDITA "
                                  "DESC, CODICE DESC");
            // The plan names the index when the engine walks it to get the order. Without it the
            // same rows would come out of a sort, and only the plan shows the difference.
            QVERIFY2(ordered.plan().contains("XD_ARTICOLI_PREZZOVENDITA"),
                     qPrintable(ordered.plan()));
        }

        // Same folder and same factor as before: what changed is that the archive now holds rows.
        const Run again = run({"--cartella", dir.path(), "--dati-esempio", "1"});
        QVERIFY(again.exitCode != 0);
        QVERIFY2(again.err.contains(QStringLiteral("contiene già dati")), qPrintable(again.err));
    }

    // A folder named with an accent, under the C locale of cron or env -i, or a locale the
    // system lacks (one forwarded by ssh): every action opens it (the client library reads file
    // names in the locale's characters, C's when it cannot load the one named).
    void aFolderWithAnAccentUnderTheCLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("a locale the system lacks") << "xx_XX.UTF-8";
        QTest::newRow("a Latin-1 locale the system lacks") << "de_DE.ISO-8859-1";
    }

    void aFolderWithAnAccentUnderTheCLocale()
    {
        QFETCH(QString, locale);
        QTemporaryDir base;
        // The accented letter takes two bytes in UTF-8 and has no place in the plain ASCII of the
        // C locale, so a path converted through that locale would no longer name this folder.
        const QString dir = base.filePath(QStringLiteral("cartella è"));
        QVERIFY(QDir().mkpath(dir));
        writeEmbeddedIni(dir);
        QProcessEnvironment c = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides the other locale variables. They are removed all the same, so that
        // nothing from the tester's session remains beside the value under test.
        for (const char *name : {"LANG", "LANGUAGE", "LC_CTYPE", "LC_MESSAGES"})
            c.remove(QString::fromLatin1(name));
        c.insert("LC_ALL", locale);
        c.insert("QT_QPA_PLATFORM", "offscreen");
        // The sample orders reach into the current year, so order 1 of this year exists once the
        // data is loaded.
        const int anno = QDate::currentDate().year();
        // The order matters, as every action works on what the earlier ones left: the load needs
        // the new, empty archive, and the copy, the export and the print come after the data.
        const QList<QStringList> actions{
            {"--crea-archivio"},
            {"--dati-esempio", "1"},
            {"--crea-copia"},
            {"--esporta", "clienti", "--csv", dir + "/clienti.csv"},
            {"--stampa-ordine", QString::number(anno), "1", "--pdf", dir + "/ordine.pdf"}};
        for (const QStringList &action : actions) {
            const Run r = run(QStringList{"--cartella", dir} + action, c);
            QVERIFY2(r.exitCode == 0, qPrintable(action.join(' ') + ": " + r.err));
        }
        // The exit code alone would not show a file written under a wrongly converted name, so
        // both files are looked for at the accented path.
        QVERIFY(QFileInfo(dir + "/clienti.csv").size() > 0);
        QVERIFY(QFileInfo(dir + "/ordine.pdf").size() > 0);
        const QStringList copies = QDir(dir + "/BAK").entryList({"*.GBK"}, QDir::Files);
        // Exactly one copy is expected from the single --crea-copia. A failed comparison also
        // leaves the test here, so first() below is not called on an empty list.
        QCOMPARE(copies.size(), 1);
        // The restore runs on a folder whose archive is still in place, under the same locale as
        // the actions before it.
        const Run restored =
            run({"--cartella", dir, "--ripristina-copia", dir + "/BAK/" + copies.first()}, c);
        QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    }

    // Every process of one user shares the archive through one lock table, whatever its
    // environment: a window started with one cache folder and a command from cron with another
    // (or none) would otherwise each write the archive's pages as if alone.
    void theLockFilesStayInOneFolderWhateverTheEnvironment()
    {
        QTemporaryDir dir, cacheA, cacheB;
        writeEmbeddedIni(dir.path());
        // Built from the effective user id, so processes of one user meet in the same folder and
        // those of different users do not.
        const QString locks = QStringLiteral("/tmp/carnovelta-%1").arg(::geteuid());
        QProcessEnvironment a = QProcessEnvironment::systemEnvironment();
        a.insert("XDG_CACHE_HOME", cacheA.path());
        // as a user's processes start: not from this one, whose engine is set already
        a.remove("FIREBIRD");
        a.remove("FIREBIRD_LOCK");
        // Copied after the two removals, so the environments differ in the cache folder and in
        // nothing else.
        QProcessEnvironment b = a;
        b.insert("XDG_CACHE_HOME", cacheB.path());
        // One process creates the archive under the first cache folder, another copies it under
        // the second. Both must succeed and agree on where the locks are.
        QCOMPARE(run({"--cartella", dir.path(), "--crea-archivio"}, a).exitCode, 0);
        QCOMPARE(run({"--cartella", dir.path(), "--crea-copia"}, b).exitCode, 0);
        QVERIFY(QFileInfo(locks + "/fb_init").exists());
        // Each cache folder may hold the engine's settings, which are private to it, but no lock
        // files. A lock file in there would be invisible to a process started with the other cache
        // folder.
        for (const QTemporaryDir *cache : {&cacheA, &cacheB}) {
            const QString own = cache->filePath("carnovelta/firebird");
            QVERIFY(QFileInfo(own + "/firebird.conf").exists()); // the engine's settings, there
            // Hidden files are listed too, so a lock file whose name starts with fb_ is found even
            // if it is marked as hidden.
            QVERIFY(QDir(own).entryList({"fb_*"}, QDir::Files | QDir::Hidden).isEmpty());
            QVERIFY(!QFileInfo(own + "/lock").exists());
        }
    }

    // An archive no window of this version has opened: the order printed from the command line
    // adds up all the same.
    void anEarlierArchivesOrderPrintsToTheCent()
    {
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        QCOMPARE(run({"--cartella", dir.path(), "--crea-archivio"}).exitCode, 0);
        {
            db::Attachment conn;
            db::ConnectionParams p;
            p.path = dir.filePath("Archivio.GDB");
            conn.connect(p);
            db::Transaction t(conn);
            // Each statement is committed by itself: Firebird makes a change of structure usable
            // by later statements only once it is committed. The same transaction object serves
            // for the next statement after each commit.
            for (const QString &sql : ArchivioPrecedente::istruzioni()) {
                conn.executeImmediate(t, sql);
                t.commit();
            }
            // The archive is released here, before the child process opens it to print.
            conn.disconnect();
        }
        const QString pdf = dir.filePath("ordine.pdf");
        const Run r = run({"--cartella", dir.path(), "--stampa-ordine", "2024", "1", "--pdf", pdf});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QProcess text;
        // The external pdftotext tool must be installed. The option keeps the page's layout and
        // the final "-" sends the text to standard output.
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        // The three amounts must add up as a reader would add them: 0,99 + 0,22 = 1,21. Had the
        // total been rounded apart from its parts, it could differ from them by a cent.
        QVERIFY2(content.contains("€ 0,99") && content.contains("€ 0,22") &&
                     content.contains("€ 1,21"),
                 qPrintable(content));
    }

    // Goes through the print of an order from end to end: with no display, with an order that does
    // not exist, onto targets that must be refused, and over an earlier PDF.
    void orderDocumentToPdf()
    {
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        QCOMPARE(run({"--cartella", dir.path(), "--crea-archivio"}).exitCode, 0);
        QCOMPARE(run({"--cartella", dir.path(), "--dati-esempio", "1"}).exitCode, 0);
        const QString pdf = dir.filePath("ordine.pdf");
        // Last year is one of the three years that the sample data covers.
        const int anno = QDate::currentDate().year() - 1;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM"); // no screen needed
        const Run r = run(
            {"--cartella", dir.path(), "--stampa-ordine", QString::number(anno), "1", "--pdf", pdf},
            env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Singular and plural are both checked: "(1 pagina)", "(4 pagine)" and "(12 pagine)"
        // match, while "(1 pagine)" and "(0 pagine)" do not.
        QVERIFY2(r.out.contains(QRegularExpression("\\((1 pagina|[2-9] pagine|[0-9]{2,} pagine)\\)")),
                 qPrintable(r.out));
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(content.contains("ORDINE"), qPrintable(content));
        QVERIFY(content.contains("EMPORIO CARNOVELTA S.N.C."));
        QVERIFY(content.contains("Totale Documento"));
        // Amounts are in the Italian form, with points between thousands and a comma before two
        // decimals, such as "€ 1.234,50".
        QVERIFY(content.contains(QRegularExpression("€ [0-9.]+,[0-9]{2}")));

        // The target here is the PDF written a moment ago, so the refusal has to come from the
        // missing order and not from the file name.
        const Run missing =
            run({"--cartella", dir.path(), "--stampa-ordine", "1999", "1", "--pdf", pdf}, env);
        QVERIFY(missing.exitCode != 0);
        QVERIFY2(missing.err.contains("non esiste"), qPrintable(missing.err));

        // never over the archive nor over a file that is not a PDF; an earlier PDF is replaced
        const QString archive = dir.filePath("Archivio.GDB");
        const QString notes = dir.filePath("note.txt");
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("appunti");
        f.close();
        // Taken just before the refused commands. Opening the archive can change its header, so an
        // equal checksum afterwards also shows that the target was refused before the archive was
        // opened.
        const QByteArray before = checksum(archive);
        // Three kinds of wrong target: the archive itself, a file that is not a PDF, and a folder.
        for (const QString &target : {archive, notes, dir.path()}) {
            const Run refused = run({"--cartella", dir.path(), "--stampa-ordine",
                                     QString::number(anno), "1", "--pdf", target},
                                    env);
            QVERIFY(refused.exitCode != 0);
            QVERIFY2(refused.err.contains("non viene"), qPrintable(refused.err));
        }
        QCOMPARE(checksum(archive), before);
        // Compared with the digest of the known text, so no earlier checksum of the notes is
        // needed.
        QCOMPARE(checksum(notes), QCryptographicHash::hash("appunti", QCryptographicHash::Sha256));
        // Another order printed to the same name: a file that is already a PDF may be replaced.
        QCOMPARE(run({"--cartella", dir.path(), "--stampa-ordine", QString::number(anno), "2",
                      "--pdf", pdf},
                     env)
                     .exitCode,
                 0);
    }

    // SIGTERM or Ctrl+C in the middle of the sample data: rolled back, said, no crash.
    void interruptedSampleDataLeavesTheArchiveAsItWas()
    {
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        QCOMPARE(run({"--cartella", dir.path(), "--crea-archivio"}).exitCode, 0);
        // By shell convention a program ended by a signal reports 128 plus its number: 128 + 15 =
        // 143 for SIGTERM, 128 + 2 = 130 for SIGINT. Both rounds use one archive, so the second
        // load can start only if the first was fully rolled back.
        for (const auto &[signal, code] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
            // Factor 20 makes the load long enough to be still running when the signal arrives.
            QProcess p;
            p.start(QStringLiteral(CARNOVELTA_EXE),
                    {"--cartella", dir.path(), "--dati-esempio", "20"});
            QVERIFY(p.waitForStarted());
            // Collected over several reads, because a word may arrive split between two of them.
            // The loop also ends when a minute passes without output or the process stops, and the
            // check after it tells these cases apart.
            QString out;
            while (!out.contains("Clienti") && p.waitForReadyRead(60000)) // under way
                out += QString::fromLocal8Bit(p.readAllStandardOutput());
            QVERIFY2(out.contains("Clienti"), qPrintable(out));
            ::kill(pid_t(p.processId()), signal);
            QVERIFY(p.waitForFinished(60000));
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            // A normal exit means that the program caught the signal and left by itself. If the
            // signal had killed it, this would be CrashExit.
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), code);
            QVERIFY2(err.contains("interrotto"), qPrintable(err));

            sampleTablesAreEmpty(dir.path());
        }
    }

    // A signal at any moment of the start of the sample data, while the engine attaches
    // included: the load never goes on, nothing is saved, and the process ends by the signal's
    // own code (handled: 130 / 143; before the program could handle anything: killed by it),
    // never by a crash.
    void signalsAtAnyMomentOfTheSampleData_data()
    {
        QTest::addColumn<int>("ritardo");
        QTest::addColumn<int>("segnale");
        // The delays are closer together at the beginning, where the process is still setting
        // itself up, and wider afterwards.
        const int ritardi[] = {0, 20, 50, 100, 150, 200, 300, 400, 600, 800, 1000, 1200};
        // Flips at each delay, so a delay is tried with one signal and not with both: 0 ms with
        // SIGINT, 20 ms with SIGTERM, 50 ms with SIGINT, and so on.
        bool interrompi = true;
        for (int ritardo : ritardi) {
            QTest::addRow("%s after %d ms", interrompi ? "SIGINT" : "SIGTERM", ritardo)
                << ritardo << (interrompi ? SIGINT : SIGTERM);
            interrompi = !interrompi;
        }
    }

    void signalsAtAnyMomentOfTheSampleData()
    {
        QFETCH(int, ritardo);
        QFETCH(int, segnale);
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        QCOMPARE(run({"--cartella", dir.path(), "--crea-archivio"}).exitCode, 0);
        QProcess p;
        // The load has to outlast the longest delay, 1200 ms. A process that had already finished
        // would report 0 and fail the check on its code below.
        p.start(QStringLiteral(CARNOVELTA_EXE), {"--cartella", dir.path(), "--dati-esempio", "5"});
        QVERIFY(p.waitForStarted());
        QThread::msleep(ritardo);
        ::kill(pid_t(p.processId()), segnale);
        QVERIFY(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Qt reports CrashExit for a death by any signal, so the number decides: 15 after a
        // SIGTERM is accepted, while 11, a segmentation fault, is not.
        if (p.exitStatus() == QProcess::CrashExit) {
            // killed before it could handle the signal: by that signal, not by a fault
            QCOMPARE(p.exitCode(), segnale);
        } else {
            // Only 128 plus the signal is accepted here. A 0 would mean that the load went on to
            // its end in spite of the signal.
            QVERIFY2(p.exitCode() == 128 + segnale, qPrintable(err));
        }
        // Holds for both endings: whether the process was killed early or rolled back by itself,
        // the tables are empty and the indexes are on.
        sampleTablesAreEmpty(dir.path());
    }

    // The archive refuses the sample rows (here a rule of the shop's own): said in a sentence
    // that names the load, the engine's words only inside it, nothing saved.
    void refusedSampleDataIsToldInWords()
    {
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        QCOMPARE(run({"--cartella", dir.path(), "--crea-archivio"}).exitCode, 0);
        {
            db::ConnectionParams params;
            params.path = dir.filePath("Archivio.GDB");
            db::Attachment conn;
            conn.connect(params);
            // Each definition has a transaction of its own, since the trigger names the exception
            // and can be created only after that one is committed. From then on every insert into
            // CLIENTI fails with the text "clienti chiusi".
            for (const char *ddl : {"CREATE EXCEPTION NIENTE_CLIENTI 'clienti chiusi'",
                                    "CREATE TRIGGER NO_CLIENTI FOR CLIENTI BEFORE INSERT AS BEGIN "
                                    "EXCEPTION NIENTE_CLIENTI; END"}) {
                db::Transaction t(conn);
                conn.executeImmediate(t, QString::fromLatin1(ddl));
                t.commit();
            }
        }
        const Run refused = run({"--cartella", dir.path(), "--dati-esempio", "1"});
        // Exit code 1 stands for an action that was tried and failed. The refusals of arguments
        // and targets tested further down give 2.
        QCOMPARE(refused.exitCode, 1);
        // The sentence must be the very start of the error output, with no raw engine message
        // before it.
        QVERIFY2(refused.err.startsWith("Caricamento dei dati di esempio non riuscito: "),
                 qPrintable(refused.err));
        QVERIFY2(refused.err.contains("clienti chiusi"), qPrintable(refused.err));
        sampleTablesAreEmpty(dir.path());
    }

    // SIGTERM at any moment of the start, the wait for a server that never answers included:
    // the program ends within a couple of seconds as its close box would (before its handlers
    // are in place, by the signal itself), never by a crash, never left running without a window.
    void sigtermAtAnyMomentOfTheStart_data()
    {
        QTest::addColumn<int>("ritardo");
        for (int ritardo : {0, 100, 300, 600, 1000, 2000, 4000})
            QTest::addRow("after %d ms", ritardo) << ritardo;
    }

    void sigtermAtAnyMomentOfTheStart()
    {
        QFETCH(int, ritardo);
        // The system completes the TCP connection by itself while the server object never reads or
        // writes. The program therefore gets a connection and no reply, which holds it longer than
        // a refused connection would.
        QTcpServer silent; // connections wait in its queue, never answered
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        // Listening without a port number lets the system pick a free one, which is read back here
        // for the settings.
        QVERIFY(opzioniConServer(dir.path(), silent.serverPort()));
        QProcess p;
        QVERIFY(startWindow(p, dir.path()));
        QThread::msleep(ritardo);
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGTERM);
        // The result is kept, not checked at once: a process that is still running must be killed
        // before a failed check leaves the function.
        const bool ended = p.waitForFinished(5000);
        if (!ended)
            p.kill();
        QVERIFY(ended);
        // Two endings are right. Before the handlers are in place the signal itself ends the
        // process and its number is reported. Later the program closes as from its window and
        // returns 0, not the 143 of an interrupted load.
        if (p.exitStatus() == QProcess::CrashExit)
            QCOMPARE(p.exitCode(), SIGTERM);
        else
            QCOMPARE(p.exitCode(), 0);
    }

    // SIGTERM closes the program as its close box would: the remembered year is written. Also
    // while the start's connection failure waits in its box past the splash's 3 s.
    void programClosesOnSigterm_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::newRow("connected") << true;
        QTest::newRow("failure box open") << false;
    }

    void programClosesOnSigterm()
    {
        QFETCH(bool, archive);
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        // Without this step the folder has settings but no archive, so the connection at the start
        // fails and its message box is open when the signal arrives.
        if (archive)
            QCOMPARE(run({"--cartella", dir.path(), "--crea-archivio"}).exitCode, 0);
        QProcess p;
        QVERIFY(startWindow(p, dir.path()));
        // Longer than the splash's 3 s. Unlike a plain sleep, qWait keeps events running, so the
        // state checked next is up to date.
        QTest::qWait(4500);
        QCOMPARE(p.state(), QProcess::Running);
        // On Unix this sends SIGTERM, the same signal that the tests above send with kill.
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // Read after the process has ended. The settings written at the start had no ANNO entry,
        // so a value found here was saved by the program as it closed, also when it never
        // connected.
        QSettings ini(dir.filePath("Opzioni.INI"), QSettings::IniFormat);
        QCOMPARE(ini.value("GENERALI/ANNO").toInt(), QDate::currentDate().year());
    }

    void badArgumentsAndMissingArchive_data()
    {
        // Each row gives the arguments and a piece of the message expected on the error stream.
        // The slot itself stands further down and adds a valid --cartella in front of them.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{"--boh"} << "Opzione sconosciuta";
        QTest::newRow("factor missing") << QStringList{"--dati-esempio"} << "fattore";
        QTest::newRow("factor zero") << QStringList{"--dati-esempio", "0"} << "fattore";
        // Comes after the valid folder that the slot puts first, so the option appears twice. The
        // faulty second one must be reported, not covered by the first.
        QTest::newRow("folder missing") << QStringList{"--cartella"} << "Manca la cartella";
        QTest::newRow("order print without a file")
            << QStringList{"--stampa-ordine", "2026", "1"} << "--pdf";
        QTest::newRow("order print without a number")
            << QStringList{"--stampa-ordine", "2026"} << "anno e il numero";
        QTest::newRow("unknown table")
            << QStringList{"--esporta", "archivio", "--csv", "x.csv"} << "clienti, comuni";
        QTest::newRow("export without a file") << QStringList{"--esporta", "clienti"} << "--csv";
        QTest::newRow("export without an archive")
            << QStringList{"--esporta", "clienti", "--csv", "x.csv"} << "Impossibile";
        QTest::newRow("sample data without an archive")
            << QStringList{"--dati-esempio", "1"} << "non esiste";
        QTest::newRow("order print without an archive")
            << QStringList{"--stampa-ordine", "2024", "1", "--pdf", "x.pdf"} << "non esiste";
        QTest::newRow("backup without an archive")
            << QStringList{"--crea-copia"} << "non esiste: crearlo con --crea-archivio";
        QTest::newRow("a value to an option that takes none")
            << QStringList{"--crea-copia=si"} << "--crea-copia non vuole un valore";
        // a cron line whose variable is empty must not act on the user's own archive
        QTest::newRow("an empty folder joined")
            << QStringList{"--cartella=", "--crea-copia"} << "Manca il valore dopo --cartella=";
        QTest::newRow("an empty folder apart")
            << QStringList{"--cartella", "", "--crea-copia"} << "Manca la cartella";
    }

    // Options with a value take it joined with "=" too, as GNU programs do; --version says
    // which program this is; the usage's first lines name every option (below).
    void theCommandLineAsGnuProgramsHaveIt_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<int>("factor");
        QTest::newRow("joined") << QStringList{"--cartella=/x y", "--dati-esempio=3"} << "/x y"
                                << "" << 3;
        QTest::newRow("apart") << QStringList{"--cartella", "/x", "--dati-esempio", "2"} << "/x"
                               << "" << 2;
        // Only the first "=" divides option from value: "--pdf=a=b.pdf" gives "a=b.pdf". The row
        // also mixes both forms, with the year joined to its option and the number as the next
        // argument.
        QTest::newRow("a value holding '='")
            << QStringList{"--stampa-ordine=2026", "4", "--pdf=a=b.pdf"} << "" << "a=b.pdf" << 0;
    }

    void theCommandLineAsGnuProgramsHaveIt()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(QString, pdf);
        QFETCH(int, factor);
        // The parser is called in this process. It expects the program's name as the first
        // element, as in argv, so one is put in front.
        const RigaComando r = RigaComando::analizza(QStringList{"carnovelta"} + arguments);
        QVERIFY2(r.errore.isEmpty(), qPrintable(r.errore));
        QCOMPARE(r.cartella, folder);
        QCOMPARE(r.pdf, pdf);
        // Zero stands for "option not given" in the rows. It cannot be mistaken for a real factor,
        // because the parser's users get an error for a factor of 0.
        QCOMPARE(r.datiEsempio.value_or(0), factor);
    }

    void versionAndUsage()
    {
        const Run version = run({"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out.trimmed(), QStringLiteral("Carnovelta - Gestione Ordini v1,03"));
        // Takes the text before the first line that starts with two spaces and "--", which is
        // where the option list begins. An option described in that list but left out of the
        // opening lines makes the test fail.
        const QString usage = RigaComando::uso().section(QStringLiteral("\n  --"), 0, 0);
        for (const char *option : {"--cartella", "--crea-archivio", "--dati-esempio",
                                   "--stampa-ordine", "--pdf", "--crea-copia",
                                   "--ripristina-copia", "--esporta", "--csv", "--xlsx",
                                   "--statistiche",
                                   "--version", "--help"})
            QVERIFY2(usage.contains(QString::fromLatin1(option)), option);
    }

    void badArgumentsAndMissingArchive()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        // The folder has settings but no archive, so the rows with well-formed arguments fail on
        // the missing archive and the others on the arguments.
        const Run r = run(QStringList{"--cartella", dir.path()} + arguments);
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // Covers the two formats of an export, the folder that a relative name refers to, the limit to
    // the current year, and the targets that must not be overwritten.
    void exportsATableAsItsWindowShowsIt()
    {
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        QCOMPARE(run({"--cartella", dir.path(), "--crea-archivio"}).exitCode, 0);
        const QString archive = dir.filePath(QStringLiteral("Archivio.GDB"));
        {
            db::Attachment conn;
            db::ConnectionParams p;
            p.path = archive;
            conn.connect(p);
            db::Transaction t(conn);
            conn.executeImmediate(t, "INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, "
                                     "CAP) VALUES (1, 'PARMA', 'PR', '43100')");
            // A description made to be awkward in a CSV: it begins like a formula and holds the
            // separator, quotes and an accented letter. It is inserted second but must come first
            // in the export, which follows the description and not the code.
            conn.executeImmediate(t, "INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, "
                                     "CAP) VALUES (2, '=CITTÀ; \"ALTA\"', 'PR', '43100')");
            // Both years get an order with number 1, so only the year sets them apart. The counter
            // is 2, above the highest number in use.
            const int year = QDate::currentDate().year();
            for (int y : {year - 1, year})
                conn.executeImmediate(
                    t, QStringLiteral("INSERT INTO ANNI (ANNO, INCREMENTALEORDINI) VALUES (%1, 2)")
                           .arg(y));
            // The doubled quote is one apostrophe inside an SQL string, and both %1 are replaced
            // by the year. The stored name is ORDINE DI QUEST'ANNO.
            conn.executeImmediate(t, QStringLiteral("INSERT INTO ORDINI (ANNO, NUMERO, DATA, "
                                                    "DES_NOMINATIVO) VALUES (%1, 1, '%1-02-03', "
                                                    "'ORDINE DI QUEST''ANNO')")
                                         .arg(year));
            conn.executeImmediate(t, QStringLiteral("INSERT INTO ORDINI (ANNO, NUMERO, DATA, "
                                                    "DES_NOMINATIVO) VALUES (%1, 1, '%1-02-03', "
                                                    "'ORDINE VECCHIO')")
                                         .arg(year - 1));
            t.commit();
        }
        const QString csv = dir.filePath(QStringLiteral("comuni.csv"));
        // An export opens no window, so it must work with no display variable and no platform
        // chosen.
        QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
        headless.remove("DISPLAY");
        headless.remove("WAYLAND_DISPLAY");
        headless.remove("QT_QPA_PLATFORM");
        const Run r =
            run({"--cartella", dir.path(), "--esporta", "comuni", "--csv", csv}, headless);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("Esportate 2 righe")), qPrintable(r.out));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file starts with a byte order mark and its lines end in CR LF. The text =CITTÀ;
        // "ALTA" first gets an apostrophe, so that a spreadsheet does not run it as a formula. It
        // is then quoted because of the semicolon and the quotes, and the inner quotes are
        // doubled.
        QCOMPARE(f.readAll(), QStringLiteral("\uFEFFComune;Provincia;CAP\r\n"
                                             "\"'=CITTÀ; \"\"ALTA\"\"\";PR;43100\r\n"
                                             "PARMA;PR;43100\r\n")
                                  .toUtf8());

        // as a workbook: the CAP stays a text, every heading there
        const QString xlsx = dir.filePath(QStringLiteral("comuni.xlsx"));
        const Run workbook =
            run({"--cartella", dir.path(), "--esporta", "comuni", "--xlsx", xlsx}, headless);
        QVERIFY2(workbook.exitCode == 0, qPrintable(workbook.err));
        QProcess reader;
        // The system's python3 is preferred to another that may come first in the path. Whichever
        // runs must have the openpyxl module.
        reader.start(QStandardPaths::findExecutable("python3", {"/usr/bin"}).isEmpty()
                         ? QStringLiteral("python3")
                         : QStandardPaths::findExecutable("python3", {"/usr/bin"}),
                     {"-c",
                      "import openpyxl, sys\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
                      "print(ws.title, [[c.value for c in r] for r in ws.iter_rows()])",
                      xlsx});
        QVERIFY(reader.waitForFinished(30000));
        // The CAP appears in quotes, so the cell holds text; a number would print as 43100 without
        // them. The description has no added apostrophe here, unlike in the CSV.
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(),
                 QStringLiteral("COMUNI [['Comune', 'Provincia', 'CAP'], ['=CITTÀ; \"ALTA\"', "
                                "'PR', '43100'], ['PARMA', 'PR', '43100']]"));
        // One export writes one file: naming both formats is an error in the arguments.
        QCOMPARE(run({"--esporta", "comuni", "--csv", "a.csv", "--xlsx", "a.xlsx"}).exitCode, 2);

        // a relative name is taken from the folder the command runs in; the orders are the
        // current fiscal year's
        QVERIFY(QDir(dir.path()).mkdir("qui"));
        // Taken before the remaining exports and compared at the very end, after one of them has
        // been aimed at the settings file itself.
        const QByteArray options = checksum(dir.filePath("Opzioni.INI"));
        const Run orders =
            run({"--cartella", dir.path(), "--esporta", "ordini", "--csv", "ordini.csv"}, headless,
                dir.filePath("qui"));
        QVERIFY2(orders.exitCode == 0, qPrintable(orders.err));
        QFile ordersFile(dir.filePath("qui/ordini.csv"));
        QVERIFY(ordersFile.open(QIODevice::ReadOnly));
        const QString ordersText = QString::fromUtf8(ordersFile.readAll());
        QVERIFY2(ordersText.contains("ORDINE DI QUEST'ANNO"), qPrintable(ordersText));
        QVERIFY(!ordersText.contains("ORDINE VECCHIO"));
        // The name must not be resolved from the program folder, although --cartella points there.
        QVERIFY(!QFile::exists(dir.filePath("ordini.csv")));

        // never over the archive, nor over a file that is not a .csv
        const QByteArray before = checksum(archive);
        Run refused = run({"--cartella", dir.path(), "--esporta", "comuni", "--csv", archive});
        QCOMPARE(refused.exitCode, 2);
        QCOMPARE(checksum(archive), before);
        const QString other = dir.filePath(QStringLiteral("Opzioni.INI"));
        refused = run({"--cartella", dir.path(), "--esporta", "comuni", "--csv", other});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(QStringLiteral(".csv")), qPrintable(refused.err));
        // The same refusal by another road: a relative name that becomes the archive's path only
        // when joined to the working folder.
        refused = run({"--cartella", dir.path(), "--esporta", "comuni", "--csv", "Archivio.GDB"},
                      headless, dir.path());
        QCOMPARE(refused.exitCode, 2);
        QCOMPARE(checksum(archive), before);
        QCOMPARE(checksum(dir.filePath("Opzioni.INI")), options); // the settings untouched
    }

    // Whatever stands at the name given for the written file, the check follows it to the file
    // that would really be replaced: links, chains of links, links to nowhere, hard links,
    // pipes, folders. Refused with exit 2 and nothing touched; a link to a file of the right
    // kind is written through.
    void outputTargetsAreCheckedToTheEnd_data()
    {
        // The first column picks what the slot below creates at the output name, the second is
        // both the extension and the kind of export, and the third is the exit code expected.
        QTest::addColumn<QString>("bersaglio");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("esito");
        QTest::newRow("a link to the archive") << "link-archivio"
                                               << "csv" << 2;
        QTest::newRow("a .csv link to a text") << "link-testo"
                                               << "csv" << 2;
        QTest::newRow("a .csv link to nothing") << "link-nulla"
                                                << "csv" << 2;
        QTest::newRow("a chain of links to a text") << "catena"
                                                    << "csv" << 2;
        QTest::newRow("a relative link to a text") << "link-relativo"
                                                   << "csv" << 2;
        QTest::newRow("a hard link to the archive") << "hard-archivio"
                                                    << "csv" << 2;
        QTest::newRow("a pipe") << "fifo"
                                << "csv" << 2;
        QTest::newRow("a folder") << "cartella"
                                  << "csv" << 2;
        // The one row that must succeed: the link leads to a file of the same kind as the export,
        // so it may be replaced.
        QTest::newRow("a link to a .csv") << "link-csv"
                                          << "csv" << 0;
        QTest::newRow("a .pdf link to a text") << "link-testo"
                                               << "pdf" << 2;
        QTest::newRow("a .pdf link to nothing") << "link-nulla"
                                                << "pdf" << 2;
        QTest::newRow("a .pdf link to the archive") << "link-archivio"
                                                    << "pdf" << 2;
    }

    void outputTargetsAreCheckedToTheEnd()
    {
        QFETCH(QString, bersaglio);
        QFETCH(QString, tipo);
        QFETCH(int, esito);
        QTemporaryDir dir;
        writeEmbeddedIni(dir.path());
        QCOMPARE(run({"--cartella", dir.path(), "--crea-archivio"}).exitCode, 0);
        const QString archive = dir.filePath("Archivio.GDB");
        {
            db::Attachment conn;
            db::ConnectionParams p;
            p.path = archive;
            conn.connect(p);
            db::Transaction t(conn);
            // An order that exists, so the rows that print to PDF are refused for their target and
            // not for want of an order.
            conn.executeImmediate(t, "INSERT INTO ANNI (ANNO) VALUES (2042)");
            conn.executeImmediate(t, "INSERT INTO ORDINI (ANNO, NUMERO, DATA, DES_NOMINATIVO) "
                                     "VALUES (2042, 1, CURRENT_DATE, 'ROSSI')");
            t.commit();
        }
        const QString testo = dir.filePath("prezioso.txt");
        {
            QFile f(testo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("da non perdere\n");
        }
        // The target of the permitted link. Its first bytes suit its extension, the PDF signature
        // or a line of CSV, so that neither name nor content gives a reason to refuse it.
        const QString vero = dir.filePath("vero." + tipo);
        {
            QFile f(vero);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(tipo == "pdf" ? "%PDF-1.4\n" : "vecchio;csv\r\n");
        }
        const QString nome = dir.filePath("uscita." + tipo);
        // Never created by the test. If it exists at the end, a command wrote through the dangling
        // link.
        const QString nulla = dir.filePath("non-esiste.odt");
        // Creates the one thing the row asks for at the output name. The relative link is made
        // with symlink so that its text stays relative, to be resolved from the link's own folder.
        // A hard link has no target to follow: it is the archive under a second name, and
        // comparing paths cannot reveal it. The pipe has no reader, so a command that opened it
        // for writing would hang. The last branch serves the permitted link.
        if (bersaglio == "link-archivio")
            QVERIFY(QFile::link(archive, nome));
        else if (bersaglio == "link-testo")
            QVERIFY(QFile::link(testo, nome));
        else if (bersaglio == "link-nulla")
            QVERIFY(QFile::link(nulla, nome));
        else if (bersaglio == "catena")
            QVERIFY(QFile::link(testo, dir.filePath("medio.csv")) &&
                    QFile::link(dir.filePath("medio.csv"), nome));
        else if (bersaglio == "link-relativo")
            QCOMPARE(::symlink("prezioso.txt", QFile::encodeName(nome).constData()), 0);
        else if (bersaglio == "hard-archivio")
            QCOMPARE(
                ::link(QFile::encodeName(archive).constData(), QFile::encodeName(nome).constData()),
                0);
        else if (bersaglio == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(nome).constData(), 0600), 0);
        else if (bersaglio == "cartella")
            QVERIFY(QDir().mkpath(nome));
        else
            QVERIFY(QFile::link(vero, nome));
        const QByteArray archivioPrima = checksum(archive);
        const QByteArray testoPrima = checksum(testo);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The row's kind decides which action writes the file: the export of a table for csv, the
        // print of the order for pdf.
        const Run r =
            tipo == "csv"
                ? run({"--cartella", dir.path(), "--esporta", "comuni", "--csv", nome}, env)
                : run({"--cartella", dir.path(), "--stampa-ordine", "2042", "1", "--pdf", nome},
                      env);
        QVERIFY2(r.exitCode == esito, qPrintable(r.err + r.out));
        if (esito != 0) // a command that ran opened the archive, which moves its header
            QCOMPARE(checksum(archive), archivioPrima);
        // Neither outcome may touch the text file or create the missing one, so these two checks
        // stand outside the conditions.
        QCOMPARE(checksum(testo), testoPrima);
        QVERIFY(!QFileInfo::exists(nulla));
        if (esito == 0) {
            // written through the link: the link stays, the file it leads to is the new one
            QVERIFY(QFileInfo(nome).isSymLink());
            QVERIFY(checksum(vero) !=
                    QCryptographicHash::hash("vecchio;csv\r\n", QCryptographicHash::Sha256));
        } else {
            QVERIFY2(!r.err.isEmpty(), "the refusal is said");
        }
    }

    void statisticsSwitchOpensTheWindowInTheProgram()
    {
        // Parsed in this process, without starting the program. The switch leaves soloAzioni
        // false, unlike a command that does its work and ends, so the window still opens.
        const RigaComando riga =
            RigaComando::analizza({"carnovelta", "--cartella", "/tmp/x", "--statistiche"});
        QVERIFY(riga.errore.isEmpty());
        QVERIFY(riga.statistiche);
        QVERIFY(!riga.soloAzioni()); // the program starts, with its window
        QVERIFY(RigaComando::uso().contains("--statistiche"));
        QVERIFY(!RigaComando::analizza({"carnovelta"}).statistiche);
    }

    void withoutADisplayItSaysHowToRun()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        // No action is given, so the program wants its window. With no display it must end with an
        // error that names xvfb-run, not wait or crash.
        const Run r = run({"--cartella", dir.path()}, env);
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains("xvfb-run"), qPrintable(r.err));
    }
};

// Makes an application object without a graphical interface, so the tests themselves need no
// display. The moc output is included below because the class with Q_OBJECT is declared in this
// source and not in a header.
QTEST_GUILESS_MAIN(TestRigaComando)
#include "test_riga_comando.moc"
