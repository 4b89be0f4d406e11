// Backups and restores of the archive, from the menu and the command line, offscreen on a real
// embedded archive (the server's side is in test_tcp).
#include "ArchivioPrecedente.h"
#include "BackupService.h"
#include "CopieDiSicurezza.h"
#include "CreazioneArchivio.h"
#include "DesktopService.h"
#include "Interroga.h"
#include "ProgrammaDiProva.h"
#include "ProvaCopia.h"
#include "TfrmClienti.h"
#include "TfrmMaster.h"
#include "VerificaArchivio.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

// Drives backup and restore through the menu window, through direct calls to the backup classes
// and through the program started as a separate process. Before each test or data row, init
// prepares a fresh program folder with customer ROSSI in it and starts the program; cleanup closes
// it again. A test makes a backup, often spoils the file or the archive, tries the restore and
// then compares messages, file list, file hash and row counts with what it noted before. A restore
// onto the archive succeeds only once the extra connection `other` is gone, so the tests release
// it first.
class TestCopie : public QObject, private ProgrammaDiProva
{
    Q_OBJECT

    QString archivio() const { return m_dir->filePath("Archivio.GDB"); }
    // The folder does not exist in a fresh program folder: the first backup creates it. Tests use
    // its absence to show that nothing was written.
    QString bak() const { return m_dir->filePath("BAK"); }
    // The number is padded to two digits, so on 5 March 2026 number 3 gives Bk20260305_03.GBK. The
    // padding also keeps name order equal to number order up to 99, which copia() relies on.
    QString nomeDelGiorno(int numero) const
    {
        return QStringLiteral("Bk%1_%2.GBK")
            .arg(QDate::currentDate().toString("yyyyMMdd"))
            .arg(numero, 2, 10, QLatin1Char('0'));
    }

    // A file that cannot be opened gives an empty array, which no real hash equals. A lost archive
    // therefore shows up as changed when compared with a hash taken earlier.
    QByteArray impronta(const QString &file) const
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // The menu command, answering its question with `si`.
    void comando(const char *voce, bool si = true)
    {
        // The answer must be queued before the trigger, because the command asks its question
        // while trigger() is still running.
        messages->answer({si});
        w->voceMenu(QString::fromLatin1(voce))->trigger();
    }

    // A backup made from the menu; gives its file.
    QString copia()
    {
        // Forgets earlier messages, so that after the call the questions and texts are those of
        // this backup alone.
        messages->clear();
        comando("mnuCreaCopia");
        // Takes the last file by name, which is the highest number and not necessarily the newest:
        // when number 1 is freed and used again while 2 exists, this still gives 2. The pattern
        // leaves out the .prova files, whose names end differently.
        const QStringList files = QDir(bak()).entryList({"*.GBK"}, QDir::Files, QDir::Name);
        return files.isEmpty() ? QString() : bak() + QLatin1Char('/') + files.last();
    }

    // Every file of the program's folder and of BAK, to see that nothing was left behind.
    QStringList fileDellaCartella() const
    {
        // The program's folder comes first, sorted by name, then BAK with its prefix; tests that
        // spell out the expected list depend on this order. A BAK that does not exist adds
        // nothing, and other subfolders are not looked at.
        QStringList all = QDir(m_dir->path()).entryList(QDir::Files, QDir::Name);
        for (const QString &f : QDir(bak()).entryList(QDir::Files, QDir::Name))
            all << QStringLiteral("BAK/") + f;
        return all;
    }

    // Works with and without the program's window, since several tests destroy it before they look
    // at the archive.
    db::ConnectionParams parametri() const
    {
        // With a window the parameters come from its configuration; after w.reset() there is none
        // to ask, and the bare path is used instead.
        return w ? w->configurazione().parametriArchivio(archivio()) : [this] {
            db::ConnectionParams p;
            p.path = archivio();
            return p;
        }();
    }

    // A missing file and an empty one both give an empty array, so a caller that needs content has
    // to check for it.
    static QByteArray leggi(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Truncate matters when a longer file is replaced, as when half an archive is written over the
    // whole one: without it the old tail would remain. A failed check here marks the test as
    // failed but returns only from this helper.
    static void scrivi(const QString &file, const QByteArray &dati)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(dati), dati.size());
    }

    // The rows of every table of the archive, read by a connection of its own.
    QMap<QString, qint64> righe(const db::ConnectionParams &p)
    {
        // A connection of its own sees what is committed, whatever the program's session holds. It
        // is closed at the end so that it does not stand in the way of a later restore.
        db::Attachment conn;
        conn.connect(p);
        // An empty table gets an entry with 0, so comparing two maps tells a table that is empty
        // from one that is missing.
        QMap<QString, qint64> conteggi;
        // The names are collected first and in a scope of their own, so that the statement and its
        // transaction are gone before the counting queries start.
        const QStringList tabelle = [&] {
            QStringList nomi;
            db::Transaction t(conn, db::Transaction::Access::ReadOnly);
            // Firebird keeps these names in blank-padded columns, hence TRIM. The system flag
            // leaves out the engine's own tables, and the test on the view's definition leaves out
            // views, which share the same catalogue.
            db::Statement s(conn, t,
                            "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                            "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL");
            s.execute();
            while (s.fetch())
                nomi << s.value(0).toString();
            return nomi;
        }();
        for (const QString &t : tabelle)
            conteggi.insert(t, Interroga::scalar(conn, "SELECT COUNT(*) FROM " + t).toInt());
        conn.disconnect();
        return conteggi;
    }

    // A restore that must be refused: gives the reason, with the archive and the folder left as
    // they were.
    QString rifiutato(const QString &copia)
    {
        // Hash and file list are taken before the attempt; a caller that closes its connections
        // first gets a comparison that no other session can disturb.
        const QByteArray prima = impronta(archivio());
        const QStringList files = fileDellaCartella();
        QString motivo;
        try {
            CopieDiSicurezza::ripristina(copia, parametri());
        } catch (const db::DbError &e) {
            motivo = e.message();
        }
        // No error text means that the restore went through. The answers in brackets here and
        // below are put in front of the reason, so a caller that checks how the reason starts also
        // fails when the archive changed or files were left behind.
        if (motivo.isEmpty())
            return QStringLiteral("(accettata)");
        if (impronta(archivio()) != prima)
            return QStringLiteral("(archivio cambiato) ") + motivo;
        if (fileDellaCartella() != files)
            return QStringLiteral("(file lasciati: %1) ").arg(fileDellaCartella().join(' ')) +
                   motivo;
        return motivo;
    }

    // Counts through a fresh connection, so the result is what is in the file now and not what the
    // program's window has loaded. It needs the window for the parameters and cannot be called
    // after w.reset().
    qint64 clienti(const QString &nominativo)
    {
        db::Attachment fresh;
        fresh.connect(w->configurazione().parametriArchivio(archivio()));
        const qint64 n =
            Interroga::scalar(fresh, "SELECT COUNT(*) FROM CLIENTI WHERE NOMINATIVO = :N",
                              {{"N", nominativo}})
                .toInt();
        fresh.disconnect();
        return n;
    }

private slots:
    // the program restores a backup of its embedded archive in a process of its own
    void initTestCase() { db::BackupService::setRestoreHelper(QStringLiteral(CARNOVELTA_EXE)); }

    // Runs before each data row as well as before each test, so no row inherits the damage of the
    // one before. ROSSI, code 1, is inserted before the program starts and is the row the other
    // tests look for to know that the archive survived.
    void init()
    {
        preparaProgramma();
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (1, 'S', 'ROSSI')");
        QVERIFY(avviaProgramma());
    }

    void cleanup() { chiudiProgramma(); }

    void backupsAreNumberedAndNeverOverwritten()
    {
        // Makes sure the first backup has to create the folder itself.
        QVERIFY(!QDir(bak()).exists());
        const QString primo = copia();
        QCOMPARE(messages->questions(), QStringList{TfrmMaster::DomandaCopia});
        QCOMPARE(messages->texts(), QStringList{TfrmMaster::CopiaRiuscita});
        QCOMPARE(QFileInfo(primo).fileName(), nomeDelGiorno(1));
        QVERIFY(QFileInfo(primo).size() > 0);
        // the session stays connected during a backup, and the title panel is clear again
        QVERIFY(w->connesso());
        QVERIFY(w->pnlAbout()->text().isEmpty());
        // Number 1 is taken now, so the second backup of the day must be number 2.
        const QString secondo = copia();
        QCOMPARE(QFileInfo(secondo).fileName(), nomeDelGiorno(2));
        const QByteArray impronta2 = impronta(secondo);
        // the first free number is used again
        QVERIFY(QFile::remove(primo));
        // The result is not used, because copia() gives the highest name, here number 2, while the
        // new file is number 1. The proof of the removed backup is still in the folder, so a
        // number counts as free when its .GBK is gone, even with the .prova left.
        copia();
        QVERIFY(QFileInfo::exists(bak() + QLatin1Char('/') + nomeDelGiorno(1)));
        QCOMPARE(impronta(secondo), impronta2);
        // Numbers 1 and 2 are taken again, which leaves 3 as the first free one.
        QCOMPARE(CopieDiSicurezza::nomeLibero(bak(), QDate::currentDate()),
                 bak() + QLatin1Char('/') + nomeDelGiorno(3));
        // The count starts again for each date: the folder has no file of that day, so its first
        // number is 1 although today's has reached 2.
        QCOMPARE(CopieDiSicurezza::nomeLibero(bak(), QDate(2026, 3, 5)),
                 bak() + QStringLiteral("/Bk20260305_01.GBK"));
    }

    void refusalsChangeNothing()
    {
        // No to the question
        comando("mnuCreaCopia", false);
        // A No is still reported, with the same text as a failure, and the folder is not even
        // created.
        QCOMPARE(messages->questions(), QStringList{TfrmMaster::DomandaCopia});
        QCOMPARE(messages->texts(), QStringList{TfrmMaster::CopiaFallita});
        QVERIFY(!QDir(bak()).exists());
        messages->clear();
        comando("mnuRipristinaCopia", false);
        QCOMPARE(messages->questions(), QStringList{TfrmMaster::DomandaRipristino});
        QCOMPARE(messages->texts(), QStringList{TfrmMaster::RipristinoFallito});
        QVERIFY(w->connesso());
        // the file dialog cancelled
        messages->clear();
        desktop->nextFileName.clear();
        comando("mnuRipristinaCopia");
        QCOMPARE(desktop->dialogTitles, QStringList{TfrmMaster::TitoloSceltaCopia});
        // The dialog is pointed at BAK even though no backup has created the folder yet.
        QCOMPARE(desktop->dialogFolders, QStringList{bak()});
        QCOMPARE(messages->texts().last(), TfrmMaster::RipristinoFallito);
        QVERIFY(w->connesso());
        // an archive window open: the guard refuses before asking anything
        open<TfrmClienti>("mnuClienti");
        messages->clear();
        comando("mnuCreaCopia");
        QCOMPARE(messages->texts(), QStringList{TfrmMaster::MessaggioChiudereFinestre});
        QVERIFY(!QDir(bak()).exists());
    }

    void otherCommandsWaitForTheBackup()
    {
        // a click on the menu while the backup runs does nothing
        bool provato = false;
        // A timer of zero fires as soon as events are processed. Nothing in the test does that
        // before copia(), so the click lands while the backup command is running, and `provato`
        // shows that it really happened; without it the test would pass with no click at all.
        QTimer::singleShot(0, w.get(), [&] {
            provato = true;
            w->voceMenu("mnuClienti")->trigger();
        });
        copia();
        QVERIFY(provato);
        // Had the click been obeyed, the customers' window would be open now.
        QVERIFY(w->finestreAperte().isEmpty());
        QCOMPARE(messages->texts().last(), TfrmMaster::CopiaRiuscita);
    }

    void restoreBringsBackTheData()
    {
        // The backup is made before VERDI is inserted. From here on VERDI marks the current
        // archive, and its absence marks the restored one.
        const QString file = copia();
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (2, 'S', 'VERDI')");
        // another connection on the archive: refused, nothing lost
        messages->clear();
        desktop->nextFileName = file;
        comando("mnuRipristinaCopia");
        // A refused restore gives two messages, first the reason and then the general failure.
        QCOMPARE(messages->texts().size(), 2);
        QVERIFY(messages->texts().first().contains(QStringLiteral("altro collegamento")));
        QCOMPARE(messages->texts().last(), TfrmMaster::RipristinoFallito);
        // The list holds the backup and its proof but no working copy and no archive set aside, so
        // the refusal came before any file was moved.
        QCOMPARE(fileDellaCartella(),
                 (QStringList{"Archivio.GDB", "Opzioni.INI", "BAK/" + QFileInfo(file).fileName(),
                              "BAK/" + QFileInfo(file).fileName() + ".prova"}));
        QCOMPARE(clienti("VERDI"), 1);

        // alone on the archive: the backup takes its place
        other.reset();
        messages->clear();
        // The file chosen for the first attempt is still set in `desktop`, so the same backup is
        // tried again; what differs is that `other` is closed. The window's own session is still
        // connected and does not prevent the restore.
        comando("mnuRipristinaCopia");
        QCOMPARE(messages->texts(), QStringList{TfrmMaster::RipristinoRiuscito});
        QVERIFY(!w->connesso()); // until the next archive window
        QCOMPARE(clienti("VERDI"), 0);
        QCOMPARE(clienti("ROSSI"), 1);
        // the archive replaced stays aside, whole: a restore made by mistake can be undone
        const QStringList daParte =
            QDir(m_dir->path()).entryList({"Archivio.GDB.prima-del-ripristino-*"}, QDir::Files);
        // One restore succeeded and one was refused, and one file is set aside: the refused
        // attempt added none.
        QCOMPARE(daParte.size(), 1);
        QCOMPARE(fileDellaCartella(),
                 (QStringList{"Archivio.GDB", daParte.first(), "Opzioni.INI",
                              "BAK/" + QFileInfo(file).fileName(),
                              "BAK/" + QFileInfo(file).fileName() + ".prova"}));
        // the next archive window reconnects and shows the restored data
        auto *f = open<TfrmClienti>("mnuClienti");
        // Opening the window is what brings the session back, since the restore left it
        // disconnected.
        QVERIFY(w->connesso());
        QVERIFY(f->Principale->isOpen());
        QVERIFY(f->Principale->locate("NOMINATIVO", "ROSSI"));
        QVERIFY(!f->Principale->locate("NOMINATIVO", "VERDI"));
    }

    // A backup an earlier version made, of an archive without what later versions added (the
    // warehouse, the document's figures), is whole: it restores, and the next opening adds
    // what it lacks.
    void aBackupOfAnEarlierVersionRestores()
    {
        // The older archive is built beside the program's own, at a path of its own, so that its
        // restore replaces an archive with different contents.
        db::ConnectionParams precedente;
        precedente.path = m_dir->filePath("Precedente.GDB");
        CreazioneArchivio::crea(precedente);
        {
            db::Attachment conn;
            conn.connect(precedente);
            Interroga::exec(conn, "EXECUTE PROCEDURE INIZIALIZZA_DB");
            // The archive is created in its present form and these statements then take it back to
            // the earlier one, so their order after the initialisation matters.
            for (const QString &istruzione : ArchivioPrecedente::istruzioni())
                Interroga::exec(conn, istruzione);
            // Checks the starting point: if the CARICHI table were still there, the restore below
            // would say nothing about earlier backups.
            QCOMPARE(Interroga::scalar(conn, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                             "RDB$RELATION_NAME = 'CARICHI'")
                         .toInt(),
                     qint64(0));
            conn.disconnect();
        }
        const QString file = CopieDiSicurezza::crea(precedente);
        // Both connections to the program's archive go before it is replaced. With the window
        // gone, parametri() below falls back to the bare path.
        w.reset();
        other.reset();
        try {
            CopieDiSicurezza::ripristina(file, parametri());
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        // Starting the program opens the restored archive, and this is the moment when the missing
        // tables are added.
        QVERIFY(avviaProgramma());
        db::Attachment dopo;
        dopo.connect(parametri());
        QCOMPARE(Interroga::scalar(dopo, "SELECT COUNT(*) FROM ORDINI").toInt(), qint64(2));
        // The backup had no such table, so a query that works and gives 0 shows that the opening
        // created it, empty.
        QCOMPARE(Interroga::scalar(dopo, "SELECT COUNT(*) FROM CARICHI").toInt(), qint64(0));
        dopo.disconnect();
    }

    void badBackupsLeaveTheArchiveAsItWas_data()
    {
        // Each word selects a branch in the test; a word it does not know would fall into the last
        // one, the plain text.
        QTest::addColumn<QString>("guasto");
        QTest::newRow("bytes changed in the middle") << "corrotta";
        QTest::newRow("half the file") << "troncata";
        QTest::newRow("empty") << "vuota";
        QTest::newRow("not a backup") << "testo";
    }

    void badBackupsLeaveTheArchiveAsItWas()
    {
        QFETCH(QString, guasto);
        const QString buona = copia();
        QFile letta(buona);
        QVERIFY(letta.open(QIODevice::ReadOnly));
        QByteArray dati = letta.readAll();
        letta.close();
        if (guasto == "corrotta") {
            // Exclusive or with a value other than zero changes each byte it touches, whatever it
            // was. In a file of 20000 bytes these are bytes 10000 to 13999; the file must have at
            // least 8000 bytes for the range to fit.
            for (int i = dati.size() / 2; i < dati.size() / 2 + 4000; ++i)
                dati[i] = char(dati[i] ^ 0x5a);
        } else if (guasto == "troncata") {
            dati.truncate(dati.size() / 2);
        } else if (guasto == "vuota") {
            dati.clear();
        } else {
            dati = QByteArray("questo non è una copia di sicurezza\n").repeated(100);
        }
        // Written outside BAK and without a .prova beside it, so the program finds no proof and
        // has to ask its second question.
        const QString cattiva = m_dir->filePath("cattiva.GBK");
        QFile scritta(cattiva);
        QVERIFY(scritta.open(QIODevice::WriteOnly));
        scritta.write(dati);
        scritta.close();

        // Both connections end before the hash is taken, because an open one could still write to
        // the archive and change the hash for reasons that have nothing to do with the restore.
        other.reset();
        w->Disconnetti();
        const QByteArray prima = impronta(archivio());
        // Taken after the bad file was written, so that file belongs to the expected list and only
        // something added or lost by the restore makes a difference.
        const QStringList files = fileDellaCartella();
        messages->clear();
        desktop->nextFileName = cattiva;
        QElapsedTimer tempo;
        tempo.start();
        // yes to the restore, and yes again to a backup without a proof of its own
        messages->answer({true, true});
        // Triggered directly because comando() queues a single answer and this restore asks two
        // questions.
        w->voceMenu("mnuRipristinaCopia")->trigger();
        QVERIFY(tempo.elapsed() < 60000); // never waits for an answer nobody gives
        QCOMPARE(messages->questions(),
                 (QStringList{TfrmMaster::DomandaRipristino, TfrmMaster::DomandaCopiaSenzaProva}));
        QCOMPARE(messages->texts().size(), 2);
        // Which of the two texts appears depends on the damage: a file no longer recognised as a
        // backup gets the second, one recognised but broken gets the first.
        QVERIFY2(messages->texts().first().startsWith("La copia è danneggiata") ||
                     messages->texts().first().startsWith("Il file scelto non è una copia"),
                 qPrintable(messages->texts().first()));
        QCOMPARE(messages->texts().last(), TfrmMaster::RipristinoFallito);
        QCOMPARE(impronta(archivio()), prima);
        QCOMPARE(fileDellaCartella(), files);
        QCOMPARE(clienti("ROSSI"), 1);
    }

    void backupCarriesItsProofAndTheArchivesPermissions()
    {
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (2, 'S', 'VERDI')");
        // Set before the backup is made, since the backup takes its permissions from the archive
        // at that time.
        QVERIFY(QFile::setPermissions(archivio(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ReadGroup | QFile::WriteGroup));
        // Counted after VERDI was added, so the figure for CLIENTI is 2, and before the backup,
        // whose proof must give the same map.
        const QMap<QString, qint64> attese = righe(parametri());
        const QString file = copia();
        ProvaCopia prova;
        QCOMPARE(ProvaCopia::controlla(file, &prova), ProvaCopia::Esito::Valida);
        QCOMPARE(prova.byte, QFileInfo(file).size());
        // the engine's count of every table, as the archive holds them
        QCOMPARE(prova.righe, attese);
        QCOMPARE(prova.righe.value("CLIENTI"), 2);
        // nobody the archive keeps out may read its backup
        const auto permessi = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                              QFile::WriteGroup | QFile::ReadUser | QFile::WriteUser;
        // Qt also reports what the current user may do, and that depends on who runs the test.
        // Those two flags are masked on both sides, which leaves reading and writing for owner and
        // group and nothing for others.
        QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 permessi & ~(QFile::ReadUser | QFile::WriteUser));
        QCOMPARE(QFileInfo(ProvaCopia::fileDi(file)).permissions(), QFileInfo(file).permissions());
        // the engine plans on fresh figures afterwards: the customers' key knows its two rows
        const double selettivita =
            scalar("SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                   "(SELECT RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS WHERE "
                   "RDB$RELATION_NAME = 'CLIENTI' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY')")
                .toString()
                .replace(',', '.')
                .toDouble();
        QVERIFY2(qAbs(selettivita - 0.5) < 1e-6, qPrintable(QString::number(selettivita)));
    }

    void proofText_data()
    {
        QTest::addColumn<QByteArray>("testo");
        QTest::addColumn<bool>("valida");
        // A SHA-256 written in hexadecimal has 64 digits; the "short checksum" row has 3 and must
        // be refused.
        const QByteArray sha(64, 'a');
        // The three lines that a proof needs. The rows below add one good or bad line to it, so
        // each refusal has a single cause.
        const QByteArray testa = "Carnovelta copia di sicurezza 1\nsha256 " + sha + "\nbyte 10\n";
        QTest::newRow("whole") << testa + "righe ANNI 1\nrighe CLIENTI 200\n" << true;
        // The list of tables may be missing altogether: heading, checksum and size are enough for
        // the text to be read.
        QTest::newRow("no tables") << testa << true;
        QTest::newRow("another heading") << "Carnovelta 2\nsha256 " + sha + "\nbyte 1\n" << false;
        QTest::newRow("no checksum")
            << QByteArray("Carnovelta copia di sicurezza 1\nbyte 10\n") << false;
        QTest::newRow("short checksum")
            << QByteArray("Carnovelta copia di sicurezza 1\nsha256 abc\nbyte 10\n") << false;
        QTest::newRow("rows not a number") << testa + "righe ANNI uno\n" << false;
        QTest::newRow("negative rows") << testa + "righe ANNI -1\n" << false;
        QTest::newRow("a table name that is SQL") << testa + "righe ANNI;DROP 1\n" << false;
        QTest::newRow("unknown line") << testa + "altro 1\n" << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void proofText()
    {
        QFETCH(QByteArray, testo);
        QFETCH(bool, valida);
        const std::optional<ProvaCopia> prova = ProvaCopia::daTesto(testo);
        // When the two differ the check returns at once, so `prova` holds a value whenever
        // `valida` is true below. A good text is then read, written, read and written again, and
        // both written forms must agree.
        QCOMPARE(prova.has_value(), valida);
        if (valida)
            QCOMPARE(ProvaCopia::daTesto(prova->testo())->testo(), prova->testo());
    }

    // Every kind of damage to a backup that carries its proof: refused before anything is
    // touched, the archive as it was, nothing left behind, the reason in Italian.
    void damagedBackupsAreRefused_data()
    {
        QTest::addColumn<QString>("guasto");
        QTest::addColumn<int>("percento");
        QTest::addColumn<int>("byte");
        // Nine positions by three lengths give 27 rows, from a few bytes to a stretch of several
        // thousand.
        for (int percento = 10; percento <= 90; percento += 10)
            for (int byte : {8, 32, 8400})
                QTest::addRow("%d bytes overwritten at %d%%", byte, percento)
                    << "sovrascritta" << percento << byte;
        for (int percento : {1, 25, 50, 75, 99})
            QTest::addRow("cut at %d%%", percento) << "troncata" << percento << 0;
        // For this row and the two after it the numbers are not used by the damage itself, as the
        // word alone picks the branch.
        QTest::newRow("one byte more") << "allungata" << 100 << 1;
        QTest::newRow("the proof of another backup") << "altra prova" << 0 << 0;
        QTest::newRow("an unreadable proof") << "prova illeggibile" << 0 << 0;
    }

    void damagedBackupsAreRefused()
    {
        QFETCH(QString, guasto);
        QFETCH(int, percento);
        QFETCH(int, byte);
        const QString buona = copia();
        QByteArray dati = leggi(buona);
        QByteArray prova = leggi(ProvaCopia::fileDi(buona));
        QVERIFY(!dati.isEmpty() && !prova.isEmpty());
        // The product is computed in 64 bits, because the size times up to 100 can pass the range
        // of int for a file of some tens of megabytes. A file of 40000 bytes at 30 percent gives
        // 12000.
        const int dove = int(qint64(dati.size()) * percento / 100);
        if (guasto == "sovrascritta") {
            // The range stops at the end of the file: with 40000 bytes, 8400 starting at 90
            // percent would reach 44400, so bytes 36000 to 39999 are changed.
            for (int i = dove; i < qMin<int>(dove + byte, dati.size()); ++i)
                dati[i] = char(dati[i] ^ 0x5a);
        } else if (guasto == "troncata") {
            dati.truncate(dove);
        } else if (guasto == "allungata") {
            // The original bytes are all still there, so the refusal rests on the file being
            // longer than its proof says.
            dati.append('\0');
        } else if (guasto == "altra prova") {
            // The extra customer makes the second backup differ from the first. Its proof is well
            // formed and true of its own file, number 2, but not of the one it is placed beside.
            exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (2, 'S', 'VERDI')");
            prova = leggi(ProvaCopia::fileDi(copia()));
        } else {
            // The heading is right and the checksum is not, so the proof cannot be read. It must
            // lead to a refusal and not be treated as if there were no proof.
            prova = "Carnovelta copia di sicurezza 1\nsha256 rotta\n";
        }
        const QString cattiva = m_dir->filePath("cattiva.GBK");
        scrivi(cattiva, dati);
        // The proof goes beside the damaged copy under the name the program looks for; without it
        // the restore would take the path of a backup that has none.
        scrivi(ProvaCopia::fileDi(cattiva), prova);
        other.reset();
        w->Disconnetti();
        // Calls the restore directly and not from the menu, so what is checked is the reason
        // itself, with no questions in between.
        const QString motivo = rifiutato(cattiva);
        QVERIFY2(motivo.startsWith("La copia è danneggiata: "), qPrintable(motivo));
        QCOMPARE(clienti("ROSSI"), 1);
    }

    // The same damage to a backup without its proof (made by hand, or by an earlier version):
    // restored and checked whole. What the check lets through has every row of every table, its
    // indexes active and validates clean; the rest is refused with the archive as it was.
    void damagedBackupsWithoutProofNeverGiveLess_data()
    {
        QTest::addColumn<int>("percento");
        QTest::addColumn<int>("byte");
        for (int percento = 10; percento <= 90; percento += 10)
            for (int byte : {8, 32, 8400})
                QTest::addRow("%d bytes overwritten at %d%%", byte, percento) << percento << byte;
        // A length of 0 marks a cut instead of an overwrite.
        for (int percento : {1, 25, 50, 75, 99})
            QTest::addRow("cut at %d%%", percento) << percento << 0;
    }

    // Unlike the test with a proof, this one accepts two outcomes, since some damage may fall
    // where it changes nothing that counts. The added COMUNI get 100 times a table's id plus a
    // field id below 8, so table 6 and field 3 give 603 and no two rows share a code.
    void damagedBackupsWithoutProofNeverGiveLess()
    {
        QFETCH(int, percento);
        QFETCH(int, byte);
        // a few hundred rows in the tables the engine writes last and first
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, CAP) SELECT 100 * R.RDB$RELATION_ID + "
             "F.RDB$FIELD_ID, 'COMUNE ' || F.RDB$FIELD_ID || R.RDB$RELATION_NAME, '00100' FROM "
             "RDB$RELATIONS R "
             "CROSS JOIN (SELECT DISTINCT RDB$FIELD_ID FROM RDB$RELATION_FIELDS WHERE "
             "RDB$FIELD_ID < 8) F");
        // Noted before the backup and before the damage: this is the content that an accepted
        // restore must give back in full.
        const QMap<QString, qint64> attese = righe(parametri());
        QByteArray dati = leggi(copia());
        const int dove = int(qint64(dati.size()) * percento / 100);
        if (byte == 0)
            dati.truncate(dove);
        // After a cut this loop does nothing, because `byte` is 0 and its end equals its start.
        for (int i = dove; i < qMin<int>(dove + byte, dati.size()); ++i)
            dati[i] = char(dati[i] ^ 0x5a);
        const QString cattiva = m_dir->filePath("senza-prova.GBK");
        scrivi(cattiva, dati);
        other.reset();
        w->Disconnetti();
        const QString motivo = rifiutato(cattiva);
        if (motivo == QLatin1String("(accettata)")) {
            // Accepted means that the archive has already been replaced, so parametri() now reads
            // the restored one. Row counts, the program's own check and the engine's validation
            // must all find it whole.
            QCOMPARE(righe(parametri()), attese);
            QCOMPARE(VerificaArchivio::difetti(parametri(), attese), QStringList());
            QCOMPARE(db::BackupService::validate(parametri()), QStringList());
        } else {
            QVERIFY2(motivo.startsWith("La copia è danneggiata: ") ||
                         motivo.startsWith("Il file scelto non è una copia"),
                     qPrintable(motivo));
            QCOMPARE(clienti("ROSSI"), 1);
        }
    }

    // A backup without a proof is restored and checked whole: what is not a sound archive of this
    // program is refused.
    void theFullCheckRefusesWhatIsNotASoundArchive_data()
    {
        // The second column is only the beginning of the expected reason, so the name of the
        // missing table or index that follows is left open.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("another program's database")
            << "altro" << VerificaArchivio::NonDelProgramma.arg("manca la tabella ");
        // Some of the program's tables are there, with rows in them, and the refusal must still
        // name one that is missing.
        QTest::newRow("only the years and the defaults")
            << "ridotto" << VerificaArchivio::NonDelProgramma.arg("manca la tabella ");
        QTest::newRow("a text") << "testo"
                                << "Il file scelto non è una copia di sicurezza";
        QTest::newRow("empty") << "vuoto"
                               << "Il file scelto non è una copia di sicurezza";
        QTest::newRow("cut in half") << "troncata"
                                     << "La copia è danneggiata: ";
        QTest::newRow("an index left inactive") << "indice"
                                                << "La copia è danneggiata: l'indice ";
        QTest::newRow("rows other than its proof's")
            << "righe"
            << "La copia è danneggiata: la tabella CLIENTI ha 1 righe invece delle 2";
    }

    void theFullCheckRefusesWhatIsNotASoundArchive()
    {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        const QString file = m_dir->filePath("prova.GBK");
        // Builds a sound Firebird database with the given statements, backs it up to `file` and
        // deletes it. The file is therefore a good backup, and what gets it refused is its
        // content.
        auto altroDatabase = [&](const QStringList &istruzioni) {
            db::ConnectionParams p;
            p.path = m_dir->filePath("altro.fdb");
            db::Attachment conn;
            conn.create(p);
            for (const QString &sql : istruzioni) {
                // Each statement has its own transaction, because Firebird makes a new table
                // usable after the commit and the INSERT that follows needs it.
                db::Transaction t(conn);
                conn.executeImmediate(t, sql);
                t.commit();
            }
            conn.disconnect();
            // Goes straight to the engine's backup service, which leaves no proof beside the file;
            // the check on haProva() further down confirms it.
            db::BackupService::backup(p, file);
            QVERIFY(QFile::remove(p.path));
        };
        if (caso == "altro") {
            altroDatabase(
                {"CREATE TABLE MAGAZZINO (CODICE INTEGER)", "INSERT INTO MAGAZZINO VALUES (1)"});
        } else if (caso == "ridotto") {
            altroDatabase(
                {"CREATE TABLE ANNI (ANNO INTEGER)", "CREATE TABLE VALORIDEFAULT (CODICE INTEGER)",
                 "INSERT INTO ANNI VALUES (2026)", "INSERT INTO VALORIDEFAULT VALUES (1)"});
        } else if (caso == "testo") {
            scrivi(file, QByteArray("questo non è una copia di sicurezza\n").repeated(100));
        } else if (caso == "vuoto") {
            scrivi(file, {});
        } else if (caso == "troncata") {
            // The damaged bytes go to a new file without a proof, so the restore has to find the
            // damage itself.
            const QByteArray dati = leggi(copia());
            scrivi(file, dati.left(dati.size() / 2));
        } else if (caso == "indice") {
            exec("ALTER INDEX IX_CLIENTI_NOMINATIVO INACTIVE");
            // Only the .GBK is moved and its proof stays in BAK under the old name, so the restore
            // has no proof to go by and must check everything. The inactive index was in the
            // archive when it was saved and comes back inactive.
            QVERIFY(QFile::rename(copia(), file));
        } else {
            // a proof that agrees with the file but not with what it holds
            QVERIFY(QFile::rename(copia(), file));
            // The proof still lies under the backup's first name, number 1, as this is the only
            // backup the row has made.
            std::optional<ProvaCopia> prova = ProvaCopia::daTesto(
                leggi(ProvaCopia::fileDi(bak() + QLatin1Char('/') + nomeDelGiorno(1))));
            QVERIFY(prova);
            QCOMPARE(prova->righe.value("CLIENTI"), 1);
            // Checksum and size still match the file, so it passes the first check. The difference
            // comes out only when the restored table is counted: 1 row found, 2 declared.
            prova->righe["CLIENTI"] = 2;
            QVERIFY(prova->scrivi(file));
        }
        // Makes sure each case takes the intended path: with a proof for "righe", without one for
        // the others.
        QCOMPARE(CopieDiSicurezza::haProva(file), caso == "righe");
        other.reset();
        w->Disconnetti();
        const QString trovato = rifiutato(file);
        QVERIFY2(trovato.startsWith(motivo), qPrintable(trovato));
        QCOMPARE(clienti("ROSSI"), 1);
    }

    // A restore is what a damaged or lost archive needs: it goes ahead, and the damaged file is
    // kept aside, never deleted.
    void restoreOverADamagedArchive_data()
    {
        QTest::addColumn<QString>("guasto");
        QTest::addColumn<bool>("menu");
        // Five kinds of damage, each repaired from the menu and from the command line, give ten
        // rows.
        for (const char *guasto : {"mancante", "troncato", "azzerato", "intestazione", "vuoto"})
            for (bool menu : {true, false})
                QTest::addRow("%s, %s", guasto, menu ? "menu" : "command line") << guasto << menu;
    }

    void restoreOverADamagedArchive()
    {
        QFETCH(QString, guasto);
        QFETCH(bool, menu);
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (2, 'S', 'VERDI')");
        const QString file = copia();
        // The backup and these counts both include VERDI, and nothing is written in between, so
        // the restored archive must match them exactly.
        const QMap<QString, qint64> attese = righe(parametri());
        other.reset();
        w->Disconnetti();
        // Read once both connections are closed. The branches below alter this copy in memory, and
        // it is kept to be compared later with the file set aside.
        QByteArray dati = leggi(archivio());
        if (guasto == "mancante")
            QVERIFY(QFile::remove(archivio()));
        else if (guasto == "troncato")
            dati.truncate(dati.size() / 2);
        else if (guasto == "azzerato")
            dati.fill('\0');
        else if (guasto == "intestazione")
            for (int i = 0; i < 1024; ++i)
                dati[i] = char(i * 7);
        else
            dati.clear();
        // A missing archive must stay missing; writing `dati` here would put the whole one back.
        if (guasto != "mancante")
            scrivi(archivio(), dati);

        // One Yes is enough from the menu, because the backup has its proof beside it and the
        // question about a backup without one does not come up.
        if (menu) {
            messages->clear();
            desktop->nextFileName = file;
            comando("mnuRipristinaCopia");
            QCOMPARE(messages->texts(), QStringList{TfrmMaster::RipristinoRiuscito});
        } else {
            // The window goes first, so that the new process is alone on the archive. From here
            // parametri() gives the bare path.
            w.reset();
            QProcess ripristino;
            ripristino.start(CARNOVELTA_EXE,
                             {"--cartella", m_dir->path(), "--ripristina-copia", file});
            QVERIFY(ripristino.waitForFinished(60000));
            QVERIFY2(ripristino.exitCode() == 0, ripristino.readAllStandardError().constData());
        }
        QCOMPARE(righe(parametri()), attese);
        const QStringList daParte =
            QDir(m_dir->path()).entryList({"Archivio.GDB.prima-del-ripristino-*"}, QDir::Files);
        // With no archive in place there was nothing to set aside, and no empty file may be
        // invented for it.
        if (guasto == "mancante") {
            QVERIFY(daParte.isEmpty());
        } else {
            // kept as it was, byte for byte
            QCOMPARE(daParte.size(), 1);
            QCOMPARE(leggi(m_dir->filePath(daParte.first())), dati);
        }
        // The working files of the restore carry this name while it runs, and none may outlive it.
        QVERIFY(QDir(m_dir->path()).entryList({"Archivio.GDB.ripristino-*"}).isEmpty());
    }

    // The nightly backup, an export and a printed order run while the program holds the archive
    // and another user writes to it; the archive validates clean afterwards and the backup holds
    // what its proof says.
    void commandsRunWhileTheProgramIsOpen()
    {
        QVERIFY(w->connesso());
        // The starting figure for the sum at the end, where the rows written during the backup are
        // added to it.
        const qint64 comuni = scalar("SELECT COUNT(*) FROM COMUNI").toInt();
        // Stays uncommitted until the backup, the export and the print are done, so all three run
        // beside a pending change to customer 1 and must neither wait for it nor fail.
        db::Transaction aperta(*other);
        other->executeImmediate(aperta,
                                "UPDATE CLIENTI SET NOMINATIVO = 'ROSSI MARIO' WHERE CODICE = 1");
        QProcess crea;
        crea.start(CARNOVELTA_EXE, {"--cartella", m_dir->path(), "--crea-copia"});
        // another user keeps writing while the backup runs
        int scritti = 0;
        // (a process already finished makes waitForFinished false at once: its state tells)
        while (crea.state() != QProcess::NotRunning && !crea.waitForFinished(20)) {
            // Each turn waits up to 20 ms, so 5000 turns are about 100 seconds: a backup that
            // hangs fails the test instead of filling the table without end.
            QVERIFY(scritti < 5000);
            // Codes start at 100 and grow by one. The post-increment supplies the code and counts
            // the row, so `scritti` is the number of rows added; arg() fills both places marked
            // %1, as in code 100 and 'COMUNE 100'.
            Interroga::exec(*other, QStringLiteral("INSERT INTO COMUNI (CODICE, DESCRIZIONE) "
                                                   "VALUES (%1, 'COMUNE %1')")
                                        .arg(100 + scritti++));
        }
        QVERIFY2(crea.exitCode() == 0, crea.readAllStandardError().constData());
        // The command prints the path of the new backup on its standard output and nothing else,
        // so the trimmed text is used as a file name.
        const QString file = QString::fromLocal8Bit(crea.readAllStandardOutput()).trimmed();
        QCOMPARE(ProvaCopia::controlla(file), ProvaCopia::Esito::Valida);

        QProcess esporta;
        esporta.start(CARNOVELTA_EXE, {"--cartella", m_dir->path(), "--esporta", "clienti", "--csv",
                                       m_dir->filePath("clienti.csv")});
        QVERIFY(esporta.waitForFinished(60000));
        QVERIFY2(esporta.exitCode() == 0, esporta.readAllStandardError().constData());
        QVERIFY(leggi(m_dir->filePath("clienti.csv")).contains("ROSSI"));

        exec("INSERT INTO ANNI (ANNO) VALUES (2042)");
        exec("INSERT INTO ORDINI (ANNO, NUMERO, DATA, C_CLIENTE, DES_NOMINATIVO) VALUES "
             "(2042, 1, CURRENT_DATE, 1, 'ROSSI')");
        QProcess stampa;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        // The print needs a platform plugin but no screen, so this process can run on a machine
        // without a display.
        ambiente.insert("QT_QPA_PLATFORM", "offscreen");
        stampa.setProcessEnvironment(ambiente);
        stampa.start(CARNOVELTA_EXE, {"--cartella", m_dir->path(), "--stampa-ordine", "2042", "1",
                                      "--pdf", m_dir->filePath("ordine.pdf")});
        QVERIFY(stampa.waitForFinished(60000));
        QVERIFY2(stampa.exitCode() == 0, stampa.readAllStandardError().constData());
        QVERIFY(QFileInfo(m_dir->filePath("ordine.pdf")).size() > 1000);
        // Committed only after the three commands have ended, so the pending change covered all of
        // them.
        aperta.commit();

        // the backup gives back exactly the rows its proof counted
        db::ConnectionParams restaurato;
        // Restored to a file of its own, because the archive is still in use by the window and by
        // `other`.
        restaurato.path = m_dir->filePath("verifica.fdb");
        const db::BackupService::Report fatto = db::BackupService::restore(file, restaurato);
        QVERIFY(fatto.troubles.isEmpty());
        ProvaCopia prova;
        QCOMPARE(ProvaCopia::controlla(file, &prova), ProvaCopia::Esito::Valida);
        // The expected rows come from the proof and not from a count of the archive, which has
        // gone on growing while the backup ran.
        QCOMPARE(VerificaArchivio::difetti(restaurato, prova.righe), QStringList());
        QVERIFY(QFile::remove(restaurato.path));

        // nothing was spoilt
        w.reset();
        // A full validation needs the database to itself, so the last connections have to be
        // closed before it.
        other.reset();
        QCOMPARE(db::BackupService::validate(parametri()), QStringList());
        // and Firebird's own tool (installed with the server's utilities) agrees
        QProcess gfix;
        gfix.setProcessChannelMode(QProcess::MergedChannels);
        gfix.start("gfix", {"-v", "-full", "-user", "SYSDBA", archivio()});
        QVERIFY2(gfix.waitForFinished(60000), "gfix (firebird3.0-utils) must be installed");
        QCOMPARE(gfix.exitCode(), 0);
        // gfix prints a summary when it finds errors, so silence is part of the expected result.
        QCOMPARE(gfix.readAll(), QByteArray());
        // Shows that the rows written while the backup ran were all kept.
        QCOMPARE(righe(parametri()).value("COMUNI"), comuni + scritti);
    }

    // A tool started by hand in the engine's exclusive mode holds the archive: the program's
    // commands cannot share it, and say so in Italian.
    void anArchiveHeldExclusivelyIsToldInItalian()
    {
        // The engine gives exclusive use only when nobody else is attached, so the test's own
        // connections must go before isql starts.
        other.reset();
        w.reset();
        QProcess isql;
        // a configuration of its own that leaves the engine in its default, exclusive mode
        QVERIFY(QDir().mkpath(m_dir->filePath("motore")));
        scrivi(m_dir->filePath("motore/firebird.conf"), "UdfAccess = None\n");
        QProcessEnvironment esclusivo = QProcessEnvironment::systemEnvironment();
        // Firebird looks for its configuration in the folder this variable names. It is set for
        // the isql process alone, so the program's commands below keep their usual one.
        esclusivo.insert("FIREBIRD", m_dir->filePath("motore"));
        isql.setProcessEnvironment(esclusivo);
        isql.start("isql-fb", {"-q", "-user", "SYSDBA", archivio()});
        QVERIFY2(isql.waitForStarted(10000), "isql-fb (firebird3.0-utils) must be installed");
        // The query is there for its answer: output can arrive only after isql has attached, which
        // is what the next line waits for.
        isql.write("SELECT COUNT(*) FROM CLIENTI;\n");
        QVERIFY(isql.waitForReadyRead(10000)); // attached: the archive is its own now
        for (const QStringList &azione :
             {QStringList{"--crea-copia"},
              QStringList{"--esporta", "clienti", "--csv", m_dir->filePath("c.csv")}}) {
            QProcess comando;
            QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
            ambiente.insert("QT_QPA_PLATFORM", "offscreen");
            comando.setProcessEnvironment(ambiente);
            comando.start(CARNOVELTA_EXE, QStringList{"--cartella", m_dir->path()} + azione);
            QVERIFY(comando.waitForFinished(60000));
            // The command must end by itself with an error code, not wait for the archive to be
            // released.
            QCOMPARE(comando.exitCode(), 1);
            const QString errore = QString::fromLocal8Bit(comando.readAllStandardError());
            QVERIFY2(errore.contains("aperto in modo esclusivo da un altro programma"),
                     qPrintable(errore));
        }
        // End of input makes isql quit and release the archive.
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(10000));
        // The refused backup left neither a file nor a proof; a folder that does not exist also
        // gives an empty list.
        QCOMPARE(QDir(bak()).entryList(QDir::Files), QStringList());
    }

    // Runs the backup in a mount namespace where BAK is a 32 KB disk, which vanishes when the
    // process ends. That is why the shell lists the folder itself: an empty output means that the
    // program printed no path and left no file.
    void aFullDiskLeavesNoBackup()
    {
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) SELECT 100 + R.RDB$RELATION_ID, "
             "'S', RPAD(R.RDB$RELATION_NAME, 80, 'X') FROM RDB$RELATIONS R");
        other.reset();
        w.reset();
        // The folder must exist beforehand, as a disk can be mounted only on a folder that is
        // there.
        QVERIFY(QDir().mkpath(bak()));
        // BAK is a small disk of its own, already full after a few pages
        QProcess crea;
        // In the script $1 is the program's folder and $2 the program; the word before them
        // becomes $0. The exit code is kept in r, since ls would replace it, and 99 tells a mount
        // that was refused from a backup that failed.
        crea.start("unshare",
                   {"-m", "--propagation", "private", "sh", "-c",
                    "mount -t tmpfs -o size=32k tmpfs \"$1/BAK\" || exit 99; "
                    "\"$2\" --cartella \"$1\" --crea-copia; r=$?; ls \"$1/BAK\"; exit $r",
                    "sh", m_dir->path(), CARNOVELTA_EXE});
        QVERIFY(crea.waitForFinished(60000));
        if (crea.exitCode() == 99 || crea.error() == QProcess::FailedToStart)
            QSKIP("no mount namespace here for a small disk");
        const QString errore = QString::fromLocal8Bit(crea.readAllStandardError());
        QCOMPARE(crea.exitCode(), 1);
        QVERIFY2(errore.contains("La copia di sicurezza non è stata fatta: non c'è più spazio"),
                 qPrintable(errore));
        // nothing was left on that disk
        QCOMPARE(crea.readAllStandardOutput(), QByteArray());
    }

    void commandLine()
    {
        other.reset();
        w.reset();
        QProcess crea;
        crea.start(CARNOVELTA_EXE, {"--cartella", m_dir->path(), "--crea-copia"});
        QVERIFY(crea.waitForFinished(60000));
        QCOMPARE(crea.exitCode(), 0);
        // The output is the full path of the new file, which the restore further down takes as its
        // argument.
        const QString file = QString::fromLocal8Bit(crea.readAllStandardOutput()).trimmed();
        QCOMPARE(file, bak() + QLatin1Char('/') + nomeDelGiorno(1));
        QVERIFY(QFileInfo(file).size() > 0);

        QFile vuota(m_dir->filePath("vuota.GBK"));
        // Opening for writing and closing at once creates a file of zero bytes, the backup to be
        // refused.
        QVERIFY(vuota.open(QIODevice::WriteOnly));
        vuota.close();
        const QByteArray prima = impronta(archivio());
        QProcess male;
        male.start(CARNOVELTA_EXE,
                   {"--cartella", m_dir->path(), "--ripristina-copia", vuota.fileName()});
        QVERIFY(male.waitForFinished(60000));
        // A refusal must show in the exit code and on the error stream, and the archive's hash
        // must not move.
        QVERIFY(male.exitCode() != 0);
        QVERIFY(!male.readAllStandardError().isEmpty());
        QCOMPARE(impronta(archivio()), prima);

        QProcess bene;
        bene.start(CARNOVELTA_EXE, {"--cartella", m_dir->path(), "--ripristina-copia", file});
        QVERIFY(bene.waitForFinished(60000));
        QCOMPARE(bene.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(archivio() + ".ripristino"));
        QCOMPARE(QDir(m_dir->path()).entryList({"Archivio.GDB.ripristino-*"}), QStringList());
        // Two restores ran and one archive is set aside, so the refused one did not touch the
        // archive in place.
        QCOMPARE(QDir(m_dir->path()).entryList({"Archivio.GDB.prima-del-ripristino-*"}).size(), 1);
    }
};

// The backups here run in this process: it ends as the program does after one (see
// BackupService::quickExit), so that the engine is not unloaded under its own threads.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCopie test;
    const int failures = QTest::qExec(&test, argc, argv);
    // The number of failed tests is passed on, so the process ends with the same exit code on both
    // paths.
    if (db::BackupService::ranInProcess())
        db::BackupService::quickExit(failures);
    return failures;
}

#include "test_copie.moc"
