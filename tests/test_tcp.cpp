// The same archive reached over TCP/IP through the local Firebird server.
#include "ArchiveFixture.h"
#include "CartellaProgramma.h"
#include "DbError.h"
#include "ScriptedMessageService.h"
#include "Statement.h"
#include "TestArchive.h"
#include "TfrmMaster.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

class TestTcp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    db::ConnectionParams m_params;

    void exec(db::Attachment &conn, const QString &sql)
    {
        db::Transaction t(conn);
        conn.executeImmediate(t, sql);
        t.commit();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // the server may run under its own user: let it create the archive here
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::WriteGroup |
                                                QFile::ExeGroup | QFile::ReadOther |
                                                QFile::WriteOther | QFile::ExeOther);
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
        exec(conn, "INSERT INTO CLIENTI (CODICE, C_COMUNE) VALUES (1, 1)");
        try {
            exec(conn, "INSERT INTO ANNI (ANNO) VALUES (2040)");
            QFAIL("duplicate accepted");
        } catch (const db::DbError &e) {
            QVERIFY2(e.hasCode(db::isc::UniqueConstraint), qPrintable(e.message()));
        }
        try {
            exec(conn, "DELETE FROM COMUNI WHERE CODICE = 1");
            QFAIL("used municipality deleted");
        } catch (const db::DbError &e) {
            QVERIFY2(e.hasCode(db::isc::ForeignKey), qPrintable(e.message()));
        }
    }

    void textAndMoneyTravelUnchanged()
    {
        db::Attachment conn;
        conn.connect(m_params);
        db::Transaction t(conn);
        db::Statement ins(conn, t,
                          "INSERT INTO CATEGORIE (CODICE, DESCRIZIONE, NOTE) VALUES (7, :D, :N)");
        ins.setParameter("D", QStringLiteral("CAFFÈ E TÈ"));
        ins.setParameter("N", QStringLiteral("Qualità è più di così. ").repeated(2000));
        ins.execute();
        db::Statement sel(
            conn, t,
            "SELECT DESCRIZIONE, NOTE, CAST(:M AS NUMERIC(18,4)) FROM CATEGORIE WHERE CODICE = 7");
        sel.setParameter("M", db::Money::fromUnits(-98765432101234LL));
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
            exec(conn, "UPDATE OR INSERT INTO ANNI (ANNO, INCREMENTALEORDINI) VALUES (2041, 1) "
                       "MATCHING (ANNO)");
        }
        constexpr int callers = 3;
        constexpr int callsEach = 20;
        QString error;
        const QVector<int> numbers = ArchiveFixture::takeOrderNumbersConcurrently(
            m_params, 2041, callers, callsEach, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QSet<int> distinct(numbers.begin(), numbers.end());
        QCOMPARE(distinct.size(), callers * callsEach);
    }

    void mainWindowWithoutOptionsUsesTheLocalServer()
    {
        services::ScriptedMessageService messages;
        CartellaProgramma::imposta(m_dir.path());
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
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("Opzioni.INI"))));
    }

    void wrongPasswordIsAFailedConnection()
    {
        services::ScriptedMessageService messages;
        const QByteArray saved = qgetenv("ISC_PASSWORD");
        qunsetenv("ISC_PASSWORD");
        CartellaProgramma::imposta(m_dir.path());
        QFile ini(m_dir.filePath(QStringLiteral("Opzioni.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[DATABASE]\nSERVER=127.0.0.1\nPASSWORD=sbagliata\n");
        ini.close();
        TfrmMaster w;
        w.show();
        if (!saved.isEmpty())
            qputenv("ISC_PASSWORD", saved);
        QVERIFY(!w.connesso());
        QCOMPARE(
            messages.count(QStringLiteral("Impossibile connettersi all'archivio del programma!!!")),
            1);
        QVERIFY2(!messages.texts().join(' ').contains("sbagliata"), "the password is never shown");
    }
};

QTEST_MAIN(TestTcp)
#include "test_tcp.moc"
