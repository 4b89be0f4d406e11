// The program installed as a desktop program: cmake --install into a folder of its own, then the
// installed executable started as a user would start it from the menu.
#include "Attachment.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

class TestInstalla : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;

    static QString letto(const QString &percorso)
    {
        // A file that cannot be opened reads as an empty text, so a caller can poll for a file
        // that does not exist yet and simply try again.
        QFile f(percorso);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        QProcess install;
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"),
                                                QStringLiteral(CARNOVELTA_BUILD_DIR),
                                                QStringLiteral("--prefix"), m_prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        // The installer's error output becomes the failure message; without it a failed install
        // would show just a false condition.
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    }

    void installsTheProgramsFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("executable") << "bin/carnovelta";
        QTest::newRow("help page") << "share/carnovelta/Carnovelta.html";
        QTest::newRow("order layout") << "share/carnovelta/layouts/frOrdine.json";
        QTest::newRow("list layout") << "share/carnovelta/layouts/frStampa.json";
        QTest::newRow("justified layout") << "share/carnovelta/layouts/frStampaGiustificata.json";
        QTest::newRow("desktop entry") << "share/applications/carnovelta.desktop";
        QTest::newRow("icon") << "share/icons/hicolor/scalable/apps/carnovelta.svg";
        QTest::newRow("manual page") << "share/man/man1/carnovelta.1.gz";
        QTest::newRow("copyright") << "share/doc/carnovelta/copyright";
        QTest::newRow("changelog") << "share/doc/carnovelta/changelog.gz";
    }
    void installsTheProgramsFiles()
    {
        QFETCH(QString, file);
        const QFileInfo installato(QDir(m_prefix.path()).filePath(file));
        QVERIFY2(installato.isFile() && installato.size() > 0, qPrintable(file));
        if (file.startsWith(QLatin1String("bin/")))
            QVERIFY(installato.isExecutable());
    }

    void desktopEntryIsItalianAndInOffice()
    {
        const QStringList righe =
            letto(QDir(m_prefix.path()).filePath("share/applications/carnovelta.desktop"))
                .split(QLatin1Char('\n'));
        // value(0) gives an empty string when there is no such entry, so a missing file fails this
        // comparison instead of reading past the list.
        QCOMPARE(righe.value(0), QStringLiteral("[Desktop Entry]"));
        for (const char *attesa :
             {"Type=Application", "Name=Carnovelta - Gestione Ordini",
              "Comment=Clienti, fornitori, articoli, ordini e stampe per il negozio",
              "Exec=carnovelta", "Icon=carnovelta", "Terminal=false", "Categories=Office;"})
            QVERIFY2(righe.contains(QString::fromUtf8(attesa)), attesa);
    }

    // Started with no folder named, it makes its home in the user's data folder: settings for
    // the embedded engine and an empty archive, then its window; SIGTERM closes it as its close
    // box would.
    void installedProgramStartsInTheUsersDataFolder()
    {
        QTemporaryDir dati;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("XDG_DATA_HOME"), dati.path());
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess programma;
        programma.setProcessEnvironment(ambiente);
        programma.setWorkingDirectory(dati.path());
        programma.start(QDir(m_prefix.path()).filePath(QStringLiteral("bin/carnovelta")), {});
        QVERIFY(programma.waitForStarted());
        const QString casa = QDir(dati.path()).filePath(QStringLiteral("carnovelta"));
        const QString archivio = QDir(casa).filePath(QStringLiteral("Archivio.GDB"));
        // QFileInfo is built anew at each poll, so a size cached earlier cannot hide the file's
        // growth.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(archivio).size() > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(letto(QDir(casa).filePath(QStringLiteral("Opzioni.INI")))
                                     .contains(QStringLiteral("SERVER=")),
                                 30000);
        QTest::qWait(3000); // the window opens on the new archive and stays up
        // qWait ran the event loop, so an exit during those three seconds has already reached the
        // state read here.
        QCOMPARE(programma.state(), QProcess::Running);
        ::kill(pid_t(programma.processId()), SIGTERM);
        QVERIFY(programma.waitForFinished(60000));
        // A process that a signal kills outright is reported as CrashExit, so NormalExit shows
        // that SIGTERM was handled.
        QCOMPARE(programma.exitStatus(), QProcess::NormalExit);
        const QString errori = QString::fromLocal8Bit(programma.readAllStandardError());
        QVERIFY2(!errori.contains(QStringLiteral("Impossibile")), qPrintable(errori));
    }

    // Ordinary users, one after the other, each with a home of their own: the installed
    // program's first start makes their archive on the embedded engine and opens it. The engine
    // keeps its lock files in a folder of each user (/tmp/carnovelta-<uid>, closed to others),
    // not in the system's /tmp/firebird, which the server's package keeps to its own group and
    // the first user would otherwise take.
    void ordinaryUsersOneAfterTheOther()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("only root can start the program as another user here");
        QFile::setPermissions(m_prefix.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                   QFileDevice::ExeGroup);
        for (const int utente : {40001, 40002}) {
            QTemporaryDir casa;
            QFile::setPermissions(casa.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ExeOther);
            QVERIFY(::chown(QFile::encodeName(casa.path()).constData(), utente, utente) == 0);
            QProcess programma;
            programma.start(QStringLiteral("setpriv"),
                            {QStringLiteral("--reuid=%1").arg(utente),
                             QStringLiteral("--regid=%1").arg(utente), QStringLiteral("--clear-groups"),
                             QStringLiteral("env"), QStringLiteral("-i"),
                             QStringLiteral("HOME=") + casa.path(),
                             QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("LANG=C.UTF-8"),
                             QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                             QDir(m_prefix.path()).filePath(QStringLiteral("bin/carnovelta"))});
            QVERIFY(programma.waitForStarted());
            const QString archivio =
                casa.filePath(QStringLiteral(".local/share/carnovelta/Archivio.GDB"));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(archivio).size() > 0, 60000);
            QTest::qWait(3000); // the window opens on the new archive and stays up
            QCOMPARE(programma.state(), QProcess::Running);
            ::kill(pid_t(programma.processId()), SIGTERM);
            QVERIFY(programma.waitForFinished(60000));
            const QString errori = QString::fromLocal8Bit(programma.readAllStandardError());
            QVERIFY2(!errori.contains(QStringLiteral("Impossibile")) &&
                         !errori.contains(QStringLiteral("Permission denied")),
                     qPrintable(errori));
            QCOMPARE(QFileInfo(archivio).ownerId(), uint(utente));
            // the window opened it: its first connection wrote the defaults row and the year
            {
                db::Attachment conn;
                db::ConnectionParams params;
                params.path = archivio;
                conn.connect(params);
                db::Transaction t(conn);
                db::Statement s(conn, t,
                                QStringLiteral("SELECT (SELECT COUNT(*) FROM VALORIDEFAULT), "
                                               "(SELECT COUNT(*) FROM ANNI) FROM RDB$DATABASE"));
                s.execute();
                QVERIFY(s.fetch());
                QCOMPARE(s.value(0).toInt(), qint64(1));
                QCOMPARE(s.value(1).toInt(), qint64(1));
                s.close();
                t.commit();
                conn.disconnect();
            }
            const QFileInfo locks(QStringLiteral("/tmp/carnovelta-%1").arg(utente));
            QVERIFY(locks.isDir() && !locks.isSymLink());
            QCOMPARE(locks.ownerId(), uint(utente));
            QCOMPARE(int(locks.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                 QFileDevice::ReadGroup | QFileDevice::WriteGroup)),
                     0);
            QDir(locks.filePath()).removeRecursively();
            // the next user's folders go with this one's home
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("0:0"),
                                                        casa.path()});
        }
    }
};

QTEST_GUILESS_MAIN(TestInstalla)
#include "test_installa.moc"
