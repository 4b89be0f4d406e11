// Opzioni.INI: reading with defaults, writing the remembered year, connection parameters.
#include "Configurazione.h"

#include <QDate>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Each test works on one path, Opzioni.INI in a temporary directory that lives as long as the test
// object. init() removes the file before each test and each data row; the test then writes raw
// bytes and lets Configurazione read or save at that path. ISC_PASSWORD is out of the environment
// between initTestCase() and cleanupTestCase(), because it outranks the password in the file.
class TestConfigurazione : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_ini;
    QByteArray m_savedPassword;

    void write(const QByteArray &content)
    {
        QFile f(m_ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    QByteArray read()
    {
        QFile f(m_ini);
        // A file that cannot be opened reads as empty, so the contains() checks on it fail.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        m_savedPassword = qgetenv("ISC_PASSWORD");
        qunsetenv("ISC_PASSWORD");
    }
    void cleanupTestCase()
    {
        // Unset and empty look the same here; in both cases the variable simply stays unset.
        if (!m_savedPassword.isEmpty())
            qputenv("ISC_PASSWORD", m_savedPassword);
    }
    void init()
    {
        m_ini = m_dir.filePath(QStringLiteral("Opzioni.INI"));
        QFile::remove(m_ini);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        const int thisYear = QDate::currentDate().year();
        // QByteArray() is null, not merely empty: reading() tests for that and writes no file at
        // all.
        QTest::newRow("missing file") << QByteArray() << thisYear << "127.0.0.1"
                                      << "quillsand";
        QTest::newRow("only the year")
            << QByteArray("[GENERALI]\r\nANNO=2024\r\n") << 2024 << "127.0.0.1"
            << "quillsand";
        QTest::newRow("only the server")
            << QByteArray("[DATABASE]\nSERVER=10.0.0.5\n") << thisYear << "10.0.0.5"
            << "quillsand";
        // A SERVER key with no value is not the same as no key: it gives an empty server, while a
        // missing key gives 127.0.0.1.
        QTest::newRow("empty server means embedded")
            << QByteArray("[GENERALI]\nANNO=2025\n[DATABASE]\nSERVER=\n") << 2025 << ""
            << "quillsand";
        QTest::newRow("year not a number")
            << QByteArray("[GENERALI]\nANNO=duemila\n") << thisYear << "127.0.0.1"
            << "quillsand";
        QTest::newRow("password setting")
            << QByteArray("[DATABASE]\nPASSWORD=segreta\n") << thisYear << "127.0.0.1"
            << "segreta";
    }

    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, year);
        QFETCH(QString, server);
        QFETCH(QString, password);
        if (!content.isNull())
            write(content);
        const Configurazione c = Configurazione::leggi(m_ini);
        QCOMPARE(c.annoRicordato, year);
        QCOMPARE(c.server, server);
        QCOMPARE(c.password, password);
        // Checked for the null row alone, since the other rows wrote the file themselves.
        QVERIFY2(!content.isNull() || !QFile::exists(m_ini), "reading must not create the file");
    }

    void environmentPasswordWins()
    {
        write("[DATABASE]\nPASSWORD=dal_file\n");
        qputenv("ISC_PASSWORD", "da_ambiente");
        const Configurazione c = Configurazione::leggi(m_ini);
        // Unset before the comparison: a failing QCOMPARE returns at once and would leave the
        // variable set for the tests that follow.
        qunsetenv("ISC_PASSWORD");
        QCOMPARE(c.password, QStringLiteral("da_ambiente"));
    }

    void savingANewFileHoldsOnlyTheYear()
    {
        Configurazione::salvaAnnoRicordato(m_ini, 2031);
        const QByteArray content = read();
        QVERIFY(content.contains("[GENERALI]"));
        QVERIFY(content.contains("ANNO=2031"));
        // The defaults used in reading must not leak into the file when the year is saved.
        QVERIFY2(!content.contains("DATABASE") && !content.contains("PASSWORD"),
                 content.constData());
        QCOMPARE(Configurazione::leggi(m_ini).annoRicordato, 2031);
    }

    void savingKeepsTheOtherKeys()
    {
        write("[GENERALI]\nANNO=2020\n[DATABASE]\nSERVER=\nPASSWORD=segreta\n");
        Configurazione::salvaAnnoRicordato(m_ini, 2026);
        const Configurazione c = Configurazione::leggi(m_ini);
        QCOMPARE(c.annoRicordato, 2026);
        QCOMPARE(c.server, QString());
        QCOMPARE(c.password, QStringLiteral("segreta"));
    }

    void connectionParameters()
    {
        write("[DATABASE]\nSERVER=magazzino\n");
        const db::ConnectionParams p = Configurazione::leggi(m_ini).parametriArchivio(
            QStringLiteral("/opt/carnovelta/Archivio.GDB"));
        // A named server goes before the path with a colon; the embedded case below has the bare
        // path.
        QCOMPARE(p.databaseName(), QStringLiteral("magazzino:/opt/carnovelta/Archivio.GDB"));
        QCOMPARE(p.user, QStringLiteral("SYSDBA"));
        QCOMPARE(p.dialect, 3);
        QCOMPARE(p.pageSize, 8192);
        QCOMPARE(p.characterSet, QStringLiteral("NONE"));

        write("[DATABASE]\nSERVER=\n");
        const db::ConnectionParams embedded =
            Configurazione::leggi(m_ini).parametriArchivio(QStringLiteral("/tmp/Archivio.GDB"));
        QVERIFY(embedded.isEmbedded());
        QCOMPARE(embedded.databaseName(), QStringLiteral("/tmp/Archivio.GDB"));
    }
};

QTEST_GUILESS_MAIN(TestConfigurazione)
#include "test_configurazione.moc"
