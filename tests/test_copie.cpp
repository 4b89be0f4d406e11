// Backups and restores of the archive, from the menu and the command line, offscreen on a real
// embedded archive (the server's side is in test_tcp).
#include "BackupService.h"
#include "CopieDiSicurezza.h"
#include "DesktopService.h"
#include "Interroga.h"
#include "ProgrammaDiProva.h"
#include "TfrmClienti.h"
#include "TfrmMaster.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

class TestCopie : public QObject, private ProgrammaDiProva
{
    Q_OBJECT

    QString archivio() const { return m_dir->filePath("Archivio.GDB"); }
    QString bak() const { return m_dir->filePath("BAK"); }
    QString nomeDelGiorno(int numero) const
    {
        return QStringLiteral("Bk%1_%2.GBK")
            .arg(QDate::currentDate().toString("yyyyMMdd"))
            .arg(numero, 2, 10, QLatin1Char('0'));
    }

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
        messages->answer({si});
        w->voceMenu(QString::fromLatin1(voce))->trigger();
    }

    // A backup made from the menu; gives its file.
    QString copia()
    {
        messages->clear();
        comando("mnuCreaCopia");
        const QStringList files = QDir(bak()).entryList({"*.GBK"}, QDir::Files, QDir::Name);
        return files.isEmpty() ? QString() : bak() + QLatin1Char('/') + files.last();
    }

    // Every file of the program's folder and of BAK, to see that nothing was left behind.
    QStringList fileDellaCartella() const
    {
        QStringList all = QDir(m_dir->path()).entryList(QDir::Files, QDir::Name);
        for (const QString &f : QDir(bak()).entryList(QDir::Files, QDir::Name))
            all << QStringLiteral("BAK/") + f;
        return all;
    }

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
    void init()
    {
        preparaProgramma();
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (1, 'S', 'ROSSI')");
        QVERIFY(avviaProgramma());
    }

    void cleanup() { chiudiProgramma(); }

    void backupsAreNumberedAndNeverOverwritten()
    {
        QVERIFY(!QDir(bak()).exists());
        const QString primo = copia();
        QCOMPARE(messages->questions(), QStringList{TfrmMaster::DomandaCopia});
        QCOMPARE(messages->texts(), QStringList{TfrmMaster::CopiaRiuscita});
        QCOMPARE(QFileInfo(primo).fileName(), nomeDelGiorno(1));
        QVERIFY(QFileInfo(primo).size() > 0);
        // the session stays connected during a backup, and the title panel is clear again
        QVERIFY(w->connesso());
        QVERIFY(w->pnlAbout()->text().isEmpty());
        const QString secondo = copia();
        QCOMPARE(QFileInfo(secondo).fileName(), nomeDelGiorno(2));
        const QByteArray impronta2 = impronta(secondo);
        // the first free number is used again
        QVERIFY(QFile::remove(primo));
        copia();
        QVERIFY(QFileInfo::exists(bak() + QLatin1Char('/') + nomeDelGiorno(1)));
        QCOMPARE(impronta(secondo), impronta2);
        QCOMPARE(CopieDiSicurezza::nomeLibero(bak(), QDate::currentDate()),
                 bak() + QLatin1Char('/') + nomeDelGiorno(3));
        QCOMPARE(CopieDiSicurezza::nomeLibero(bak(), QDate(2026, 3, 5)),
                 bak() + QStringLiteral("/Bk20260305_01.GBK"));
    }

    void refusalsChangeNothing()
    {
        // No to the question
        comando("mnuCreaCopia", false);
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
        QTimer::singleShot(0, w.get(), [&] {
            provato = true;
            w->voceMenu("mnuClienti")->trigger();
        });
        copia();
        QVERIFY(provato);
        QVERIFY(w->finestreAperte().isEmpty());
        QCOMPARE(messages->texts().last(), TfrmMaster::CopiaRiuscita);
    }

    void restoreBringsBackTheData()
    {
        const QString file = copia();
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (2, 'S', 'VERDI')");
        // another connection on the archive: refused, nothing lost
        messages->clear();
        desktop->nextFileName = file;
        comando("mnuRipristinaCopia");
        QCOMPARE(messages->texts().size(), 2);
        QVERIFY(messages->texts().first().contains(QStringLiteral("altro collegamento")));
        QCOMPARE(messages->texts().last(), TfrmMaster::RipristinoFallito);
        QCOMPARE(fileDellaCartella(), (QStringList{"Archivio.GDB", "Opzioni.INI",
                                                   "BAK/" + QFileInfo(file).fileName()}));
        QCOMPARE(clienti("VERDI"), 1);

        // alone on the archive: the backup takes its place
        other.reset();
        messages->clear();
        comando("mnuRipristinaCopia");
        QCOMPARE(messages->texts(), QStringList{TfrmMaster::RipristinoRiuscito});
        QVERIFY(!w->connesso()); // until the next archive window
        QCOMPARE(clienti("VERDI"), 0);
        QCOMPARE(clienti("ROSSI"), 1);
        QCOMPARE(fileDellaCartella(), (QStringList{"Archivio.GDB", "Opzioni.INI",
                                                   "BAK/" + QFileInfo(file).fileName()}));
        // the next archive window reconnects and shows the restored data
        auto *f = open<TfrmClienti>("mnuClienti");
        QVERIFY(w->connesso());
        QVERIFY(f->Principale->isOpen());
        QVERIFY(f->Principale->locate("NOMINATIVO", "ROSSI"));
        QVERIFY(!f->Principale->locate("NOMINATIVO", "VERDI"));
    }

    void badBackupsLeaveTheArchiveAsItWas_data()
    {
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
            for (int i = dati.size() / 2; i < dati.size() / 2 + 4000; ++i)
                dati[i] = char(dati[i] ^ 0x5a);
        } else if (guasto == "troncata") {
            dati.truncate(dati.size() / 2);
        } else if (guasto == "vuota") {
            dati.clear();
        } else {
            dati = QByteArray("questo non è una copia di sicurezza\n").repeated(100);
        }
        const QString cattiva = m_dir->filePath("cattiva.GBK");
        QFile scritta(cattiva);
        QVERIFY(scritta.open(QIODevice::WriteOnly));
        scritta.write(dati);
        scritta.close();

        other.reset();
        w->Disconnetti();
        const QByteArray prima = impronta(archivio());
        const QStringList files = fileDellaCartella();
        messages->clear();
        desktop->nextFileName = cattiva;
        QElapsedTimer tempo;
        tempo.start();
        comando("mnuRipristinaCopia");
        QVERIFY(tempo.elapsed() < 60000); // never waits for an answer nobody gives
        QCOMPARE(messages->texts().last(), TfrmMaster::RipristinoFallito);
        QCOMPARE(impronta(archivio()), prima);
        QCOMPARE(fileDellaCartella(), files);
        QCOMPARE(clienti("ROSSI"), 1);
    }

    void commandLine()
    {
        other.reset();
        w.reset();
        QProcess crea;
        crea.start(CARNOVELTA_EXE, {"--cartella", m_dir->path(), "--crea-copia"});
        QVERIFY(crea.waitForFinished(60000));
        QCOMPARE(crea.exitCode(), 0);
        const QString file = QString::fromLocal8Bit(crea.readAllStandardOutput()).trimmed();
        QCOMPARE(file, bak() + QLatin1Char('/') + nomeDelGiorno(1));
        QVERIFY(QFileInfo(file).size() > 0);

        QFile vuota(m_dir->filePath("vuota.GBK"));
        QVERIFY(vuota.open(QIODevice::WriteOnly));
        vuota.close();
        const QByteArray prima = impronta(archivio());
        QProcess male;
        male.start(CARNOVELTA_EXE,
                   {"--cartella", m_dir->path(), "--ripristina-copia", vuota.fileName()});
        QVERIFY(male.waitForFinished(60000));
        QVERIFY(male.exitCode() != 0);
        QVERIFY(!male.readAllStandardError().isEmpty());
        QCOMPARE(impronta(archivio()), prima);

        QProcess bene;
        bene.start(CARNOVELTA_EXE, {"--cartella", m_dir->path(), "--ripristina-copia", file});
        QVERIFY(bene.waitForFinished(60000));
        QCOMPARE(bene.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(archivio() + ".ripristino"));
        QVERIFY(!QFileInfo::exists(archivio() + ".prima-del-ripristino"));
    }
};

// The backups here run in this process: it ends as the program does after one (see
// BackupService::quickExit), so that the engine is not unloaded under its own threads.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCopie test;
    const int failures = QTest::qExec(&test, argc, argv);
    if (db::BackupService::ranInProcess())
        db::BackupService::quickExit(failures);
    return failures;
}

#include "test_copie.moc"
