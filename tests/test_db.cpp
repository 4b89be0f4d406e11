// The Firebird client layer against a real embedded database.
#include "Attachment.h"
#include "DbError.h"
#include "SqlParameters.h"
#include "SqlScript.h"
#include "Statement.h"
#include "TestArchive.h"
#include "TextCompare.h"
#include "Transaction.h"

#include <QTemporaryDir>
#include <QtTest>
#include <limits>

using namespace db;

// Checks the Firebird client layer by running SQL through attachments, transactions and statements
// on a blank database made in a temporary directory, and checks the money, text and script helpers
// without touching it. Qt Test calls the schema setup once, pairs each "_data" slot with the test
// slot it feeds, and runs the cleanup after every test and data row. The tests share one
// attachment and its tables, so data committed by one test would reach the next without that
// cleanup. Declaring the value type to Qt's meta-object system lets it serve as a test data
// column.
Q_DECLARE_METATYPE(db::Value)

class TestDb : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the attachment goes before the directory that
    // holds its database file. Keep the directory declared first.
    QTemporaryDir m_dir;
    ConnectionParams m_params;
    Attachment m_conn;

    // Runs one statement in a transaction of its own and commits it, so its effect is visible to
    // transactions the tests open afterwards. A DbError passes through to the caller.
    void exec(const QString &sql)
    {
        Transaction t(m_conn);
        m_conn.executeImmediate(t, sql);
        t.commit();
    }

    // Returns the error instead of throwing it. Constructing the statement and executing it are
    // both inside the try, since a mistake may show at either step. If nothing fails, the "no
    // error" result makes the caller's checks fail with that text. Nothing is committed here.
    DbError failure(const QString &sql)
    {
        Transaction t(m_conn);
        try {
            Statement s(m_conn, t, sql);
            s.execute();
        } catch (const DbError &e) {
            return e;
        }
        return DbError({}, QStringLiteral("no error"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_params = TestArchive::createBlank(m_dir.filePath(QStringLiteral("db.GDB")));
        m_conn.connect(m_params);
        // Column types cover the kinds of value in the round trip rows. S and C are unique but
        // nullable, and Firebird lets several rows hold NULL there, so tests can insert many rows
        // that set neither.
        exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, B BIGINT, "
             "D DOUBLE PRECISION, M NUMERIC(18,4), DT DATE, TS TIMESTAMP, TM TIME, "
             "S VARCHAR(100), C CHAR(5), N BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE BINARY, "
             "F CHAR(1), CONSTRAINT UQ_T_S UNIQUE (S))");
        // A bare unique index, unlike the named constraint on S, because Firebird reports the two
        // violations with different codes. The table must be committed before the index can refer
        // to it, which is why each statement goes through exec on its own.
        exec("CREATE UNIQUE INDEX UX_T_C ON T (C)");
        exec("CREATE TABLE PADRE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
        // The foreign key has no cascade, so a parent in use cannot be deleted.
        exec("CREATE TABLE FIGLIO (ID INTEGER NOT NULL PRIMARY KEY, "
             "ID_PADRE INTEGER REFERENCES PADRE (ID))");
        exec("CREATE GENERATOR GEN_T");
    }

    // Children go before parents, or the foreign key would refuse the delete. Generator values and
    // stored procedures are not reset, so tests must not count on their starting state.
    void cleanup()
    {
        exec("DELETE FROM FIGLIO");
        exec("DELETE FROM PADRE");
        exec("DELETE FROM T");
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<db::Value>("value");
        QTest::newRow("integer") << "I" << Value(-2147483647);
        // 2^53 + 1, the first whole number a double cannot hold: a detour through floating point
        // would bring back 9007199254740992.
        QTest::newRow("bigint") << "B" << Value(qint64(9007199254740993LL));
        // The sum is 0.30000000000000004, so passing it through text of 15 digits would lose the
        // last bits.
        QTest::newRow("double") << "D" << Value(0.1 + 0.2);
        // Eighteen digits, 12345678901234.5678 as an amount, which is more than a double can carry
        // exactly.
        QTest::newRow("money large") << "M" << Value(Money::fromUnits(123456789012345678LL));
        // This is -0.0001: the whole part is zero, so the sign has to survive on the decimals
        // alone.
        QTest::newRow("money negative tenth of a cent") << "M" << Value(Money::fromUnits(-1));
        // Day zero of Firebird's date encoding, where a wrong offset or a zero taken for "no date"
        // would show.
        QTest::newRow("date") << "DT" << Value(QDate(1858, 11, 17));
        QTest::newRow("date 2024 leap") << "DT" << Value(QDate(2024, 2, 29));
        QTest::newRow("timestamp")
            << "TS" << Value(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 58, 123)));
        QTest::newRow("time") << "TM" << Value(QTime(7, 5, 3));
        QTest::newRow("accented text") << "S" << Value(QStringLiteral("Forlì, Cantù: perché così"));
        // QString("") is empty but not null, and must come back different from the Value() of the
        // last row, which is stored as NULL.
        QTest::newRow("empty text is not null") << "S" << Value(QString(""));
        // CHAR(5) pads the text with three blanks on the server; they have to be gone when the
        // value is read.
        QTest::newRow("char trimmed") << "C" << Value(QStringLiteral("AB"));
        // 120000 characters, beyond the 65535 bytes one blob segment can hold, so writing and
        // reading must both work in pieces.
        QTest::newRow("text blob long") << "N" << Value(QStringLiteral("già ").repeated(30000));
        // The explicit length is needed because the first byte is zero, where a C string would
        // end.
        QTest::newRow("binary blob") << "BIN" << Value(QByteArray("\x00\x01\xff", 3));
        QTest::newRow("null") << "S" << Value();
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, column);
        QFETCH(db::Value, value);
        Transaction t(m_conn);
        {
            // The inner block destroys the insert statement before the transaction it belongs to
            // is committed.
            Statement ins(m_conn, t,
                          QStringLiteral("INSERT INTO T (ID, %1) VALUES (1, :V)").arg(column));
            // Set in lower case although the SQL says :V, so each row also relies on names
            // ignoring case.
            ins.setParameter(QStringLiteral("v"), value);
            ins.execute();
            QCOMPARE(ins.affectedRows(), qint64(1));
        }
        t.commit();
        // The same transaction object is used again after its commit with no explicit start, so a
        // new statement has to set it going again.
        Statement sel(m_conn, t, QStringLiteral("SELECT %1 FROM T WHERE ID = :ID").arg(column));
        sel.setParameter(QStringLiteral("ID"), 1);
        sel.execute();
        QVERIFY(sel.fetch());
        QCOMPARE(sel.value(0), value);
        QVERIFY(!sel.fetch());
    }

    void moneyColumnsAreExact()
    {
        // 0.1 + 0.2 in floating point is not 0.3; the fixed-point sum in the server must be.
        Transaction t(m_conn);
        // One prepared statement serves all three rows; only the parameters change between
        // executions.
        Statement ins(m_conn, t, "INSERT INTO T (ID, M) VALUES (:ID, :M)");
        for (int i = 1; i <= 3; ++i) {
            ins.setParameter("ID", i);
            ins.setParameter("M", Money::fromUnits(1000 * i)); // 0,1 0,2 0,3
            ins.execute();
        }
        // The rows are still uncommitted, but a transaction sees its own changes. Row 3 is left
        // out, giving 1000 + 2000 = 3000 units, or 0.3000.
        Statement sum(m_conn, t, "SELECT SUM(M) FROM T WHERE ID IN (1, 2)");
        sum.execute();
        QVERIFY(sum.fetch());
        QCOMPARE(sum.value(0).toMoney(), Money::fromUnits(3000));
        QCOMPARE(sum.value(0).toMoney().toString(2), QStringLiteral("0,30"));
    }

    void namedParameters()
    {
        Transaction t(m_conn);
        // The casts give each marker a type, which Firebird could not infer from a sum of bare
        // parameters. The text inside the literal and both kinds of comment must not be taken for
        // parameters.
        Statement s(m_conn, t,
                    "SELECT CAST(:A AS INTEGER) + CAST(:B AS INTEGER) + CAST(:a AS INTEGER), "
                    "':NOTAPARAM' /* :NOR_THIS */ FROM RDB$DATABASE -- :NOR_THAT");
        // Names come back in upper case and without repeats, unlike the list from toPositional,
        // which has one entry per marker.
        QCOMPARE(s.parameterNames(), QStringList({"A", "B"}));
        // One call fills both the :A and :a markers, hence 10 + 1 + 10 = 21.
        s.setParameter("a", 10);
        s.setParameter("B", 1);
        s.execute();
        QVERIFY(s.fetch());
        QCOMPARE(s.value(0).toInt(), qint64(21));
        QCOMPARE(s.value(1).toString(), QStringLiteral(":NOTAPARAM"));
        QVERIFY_THROWS_EXCEPTION(DbError, s.setParameter("MISSING", 1));
    }

    void toPositional_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "WHERE ANNO = :ANNO"
                               << "WHERE ANNO = ?" << QStringList{"ANNO"};
        // The names list follows the markers in order, repeats included, so entry n names the n-th
        // question mark.
        QTest::newRow("repeated, lower case")
            << "(:anno, :NUMERO, :Anno)"
            << "(?, ?, ?)" << QStringList{"ANNO", "NUMERO", "ANNO"};
        QTest::newRow("string with colon") << "X = 'a:b' AND Y = :Y"
                                           << "X = 'a:b' AND Y = ?" << QStringList{"Y"};
        // The doubled quote does not end the literal, so :no is still inside it while :SI is
        // outside.
        QTest::newRow("doubled quote") << "X = 'it''s :no' OR :SI"
                                       << "X = 'it''s :no' OR ?" << QStringList{"SI"};
        QTest::newRow("quoted identifier") << "\"A:B\" = :C"
                                           << "\"A:B\" = ?" << QStringList{"C"};
        // The newline ends the comment, so scanning for parameters must resume with :Y.
        QTest::newRow("line comment") << "A -- :X\n= :Y"
                                      << "A -- :X\n= ?" << QStringList{"Y"};
        QTest::newRow("block comment") << "A /* :X */ = :Y"
                                       << "A /* :X */ = ?" << QStringList{"Y"};
        // A marker already written as "?" gets an empty name, which keeps the list aligned with
        // the markers.
        QTest::newRow("plain marker") << "A = ?"
                                      << "A = ?" << QStringList{QString()};
        // A name cannot begin with a digit, so the colon stays in the text and no entry is added.
        QTest::newRow("not a name") << "A = :1"
                                    << "A = :1" << QStringList{};
    }

    void toPositional()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        const PositionalSql p = db::toPositional(sql);
        QCOMPARE(p.sql, expected);
        QCOMPARE(p.names, names);
        // a text converted before gives the same again
        QCOMPARE(db::toPositional(sql).sql, expected);
        QCOMPARE(db::toPositional(sql).names, names);
    }

    void columnDescriptions()
    {
        exec("INSERT INTO PADRE (ID, NOME) VALUES (1, 'UNO')");
        Transaction t(m_conn);
        Statement s(
            m_conn, t,
            "SELECT P.ID, P.NOME AS ALIAS_NOME, "
            "(SELECT COUNT(*) FROM FIGLIO F WHERE F.ID_PADRE = P.ID) AS FIGLI FROM PADRE P");
        // Columns are described before execute is called, so preparing the statement is enough to
        // know them.
        QCOMPARE(s.columnCount(), 3);
        QCOMPARE(s.column(0).relation, QStringLiteral("PADRE"));
        QCOMPARE(s.column(1).name, QStringLiteral("NOME"));
        QCOMPARE(s.column(1).alias, QStringLiteral("ALIAS_NOME"));
        QCOMPARE(s.column(1).relation, QStringLiteral("PADRE"));
        QVERIFY2(s.column(2).relation.isEmpty(),
                 "a sub-select column does not belong to the table");
        // Lookup goes by alias and ignores case. NOME is the underlying column name here, hidden
        // by its alias, so it is not found and gives -1.
        QCOMPARE(s.columnIndex("alias_nome"), 1);
        QCOMPARE(s.columnIndex("NOME"), -1);
        s.execute();
        QVERIFY(s.fetch());
        QCOMPARE(s.value("FIGLI").toInt(), qint64(0));
    }

    void generator()
    {
        Transaction t(m_conn);
        // Generators stand outside transaction control and keep their value between tests, so the
        // checks are relative to the first reading: + 1 by default, then + 10 more, making first +
        // 11.
        const qint64 first = m_conn.generatorValue(t, "GEN_T");
        QCOMPARE(m_conn.generatorValue(t, "GEN_T"), first + 1);
        QCOMPARE(m_conn.generatorValue(t, "GEN_T", 10), first + 11);
        // Pasted as it stands into a GEN_ID call, this text would close the call and comment out
        // the rest. It must be refused as a generator name.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 m_conn.generatorValue(t, "GEN_T, 1) FROM RDB$DATABASE --"));
    }

    void iscCodes_data()
    {
        // The types given to addColumn must match the values streamed into the rows exactly, so a
        // code written as a literal needs its L suffix.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<long>("code");
        QTest::addColumn<QString>("inMessage");
        QTest::newRow("primary key")
            << "INSERT INTO T (ID) VALUES (1)"
            << "INSERT INTO T (ID) VALUES (1)" << isc::UniqueConstraint << "PRIMARY";
        QTest::newRow("unique constraint")
            << "INSERT INTO T (ID, S) VALUES (1, 'X')"
            << "INSERT INTO T (ID, S) VALUES (2, 'X')" << isc::UniqueConstraint << "UQ_T_S";
        // Same duplicate as the row before, but on the bare index: another code, and the message
        // names the index instead of a constraint.
        QTest::newRow("unique index")
            << "INSERT INTO T (ID, C) VALUES (1, 'X')"
            << "INSERT INTO T (ID, C) VALUES (2, 'X')" << isc::UniqueIndex << "UX_T_C";
        // Two setup statements, parent then child, are separated by a semicolon and committed one
        // by one.
        QTest::newRow("deleting a used parent")
            << "INSERT INTO PADRE (ID) VALUES (1); INSERT INTO FIGLIO (ID, ID_PADRE) VALUES (1, 1)"
            << "DELETE FROM PADRE" << isc::ForeignKey << "FIGLIO";
        QTest::newRow("missing parent")
            << ""
            << "INSERT INTO FIGLIO (ID, ID_PADRE) VALUES (1, 99)" << isc::ForeignKey << "FIGLIO";
        QTest::newRow("not null") << ""
                                  << "INSERT INTO T (ID) VALUES (NULL)" << isc::NotNull << "ID";
        QTest::newRow("syntax") << ""
                                << "SELEC 1 FROM RDB$DATABASE" << 335544569L << "SELEC";
    }

    void iscCodes()
    {
        QFETCH(QString, setup);
        QFETCH(QString, statement);
        QFETCH(long, code);
        QFETCH(QString, inMessage);
        // An empty setup yields no parts and runs nothing. The split knows nothing of quotes, so
        // setup text must not hold a semicolon inside a literal.
        for (const QString &s : setup.split(';', Qt::SkipEmptyParts))
            exec(s.trimmed());
        // The setup is already committed, so the failure comes from the rule being tested and not
        // from a lock held by a pending insert.
        const DbError e = failure(statement);
        QVERIFY2(e.hasCode(code), qPrintable(e.message()));
        QVERIFY2(e.message().contains(inMessage), qPrintable(e.message()));
        // The error must carry the text of the statement exactly as it was passed in.
        QCOMPARE(e.sql(), statement);
    }

    void severalTransactionsOnOneAttachment()
    {
        exec("INSERT INTO T (ID, I) VALUES (1, 0)");
        Transaction a(m_conn);
        Transaction b(m_conn);
        // Both transactions live on this one thread. If b waited for the lock, it would wait for a
        // commit that can only come further down.
        b.setLockTimeout(0);
        Statement updA(m_conn, a, "UPDATE T SET I = 1 WHERE ID = 1");
        updA.execute();

        // b reads the committed version while a's change is pending
        Statement readB(m_conn, b, "SELECT I FROM T WHERE ID = 1");
        readB.execute();
        QVERIFY(readB.fetch());
        QCOMPARE(readB.value(0).toInt(), qint64(0));
        // Closes the cursor but keeps the prepared statement, which is executed again after b has
        // been rolled back.
        readB.close();

        Statement updB(m_conn, b, "UPDATE T SET I = 2 WHERE ID = 1");
        try {
            updB.execute();
            QFAIL("a second writer must be refused");
        } catch (const DbError &e) {
            QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
            // The conflict must be recognisable both through the general test and through the
            // specific code.
            QVERIFY(e.hasCode(isc::Deadlock));
        }
        a.commit();
        b.rollback();

        // read committed: a new statement in b sees a's commit
        readB.execute();
        QVERIFY(readB.fetch());
        QCOMPARE(readB.value(0).toInt(), qint64(1));
    }

    void guardRollsBackWhenLeftWithoutCommit()
    {
        Transaction t(m_conn);
        try {
            // The guard is declared before the statement, so unwinding destroys the statement
            // first and then lets the guard roll back.
            TransactionGuard guard(t);
            Statement ins(m_conn, t, "INSERT INTO T (ID) VALUES (7)");
            ins.execute();
            // Not a DbError, so the rollback must depend on leaving the scope and not on the kind
            // of exception.
            throw std::runtime_error("interrupted");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!t.isActive());
        // The transaction object is usable again after the guard's rollback, and the count of 0
        // shows that row 7 is gone.
        Statement count(m_conn, t, "SELECT COUNT(*) FROM T");
        count.execute();
        QVERIFY(count.fetch());
        QCOMPARE(count.value(0).toInt(), qint64(0));
    }

    void connectAndCreateFailures()
    {
        Attachment other;
        // Only the path differs from the working parameters, so nothing else can be the cause of
        // the failure.
        ConnectionParams missing = m_params;
        missing.path = m_dir.filePath("missing.GDB");
        try {
            other.connect(missing);
            QFAIL("connecting to a missing file must fail");
        } catch (const DbError &e) {
            QVERIFY(e.code() != 0);
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(!other.isConnected());

        // creating over an existing file is refused and leaves the file intact
        exec("INSERT INTO T (ID) VALUES (5)");
        // The target is the file the main attachment has open. The count below, still 1, shows
        // that the committed row survived.
        QVERIFY_THROWS_EXCEPTION(DbError, other.create(m_params));
        Transaction t(m_conn);
        Statement count(m_conn, t, "SELECT COUNT(*) FROM T");
        count.execute();
        QVERIFY(count.fetch());
        QCOMPARE(count.value(0).toInt(), qint64(1));
    }

    // An attach begun early is the one the next connect with the same parameters takes over:
    // one attachment, not two. One begun with other parameters is let go, detached once it
    // has attached.
    void anEarlyAttachIsTakenOverOrLetGo()
    {
        // Firebird freezes the monitoring tables at their first reading in a transaction, so each
        // count needs a new one. The filter leaves out the server's own background attachments,
        // and the count includes the main attachment.
        const auto attachments = [this] {
            Transaction t(m_conn, Transaction::Access::ReadOnly);
            Statement s(m_conn, t,
                        "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0");
            s.execute();
            return s.fetch() ? s.value(0).toInt() : qint64(-1);
        };
        const qint64 before = attachments();
        {
            Attachment::beginEarly(m_params);
            Attachment taking;
            // The parameters equal those of the early attach, so the total must rise by one and
            // not by two.
            taking.connect(m_params);
            QVERIFY(taking.isConnected());
            QCOMPARE(attachments(), before + 1);
            QTest::qWait(200); // an attach that was not taken over would have come meanwhile
            QCOMPARE(attachments(), before + 1);
        }
        // Polls instead of comparing once, because a detach may take a moment to show in the
        // monitoring tables.
        QTRY_COMPARE(attachments(), before);

        ConnectionParams other = m_params;
        // The character set is the sole difference between the two sets of parameters. The check
        // holds only while the ones from the blank archive do not already use UTF8.
        other.characterSet = QStringLiteral("UTF8");
        Attachment::beginEarly(other);
        {
            Attachment plain;
            plain.connect(m_params);
            QVERIFY(plain.isConnected());
            // The count may pass through other values while the early attach finishes and is let
            // go, so the test waits for it to settle with just the plain one added.
            QTRY_COMPARE(attachments(), before + 1); // the early one gone
        }
        QTRY_COMPARE(attachments(), before);
    }

    void executeProcedureReturnsItsRow()
    {
        // Sent as a single statement, so the semicolons in the body need no SET TERM. The commit
        // makes the procedure visible to the transaction below, and it stays in the database
        // afterwards.
        exec("CREATE OR ALTER PROCEDURE RADDOPPIA (X INTEGER) RETURNS (Y INTEGER) AS "
             "BEGIN Y = X * 2; END");
        Transaction t(m_conn);
        Statement s(m_conn, t, "EXECUTE PROCEDURE RADDOPPIA :X");
        s.setParameter("X", 21);
        s.execute();
        // Firebird returns the output of EXECUTE PROCEDURE with the execution and not through a
        // cursor, yet it must read like a result set of exactly one row: 21 * 2 = 42, then no
        // more.
        QVERIFY(s.fetch());
        QCOMPARE(s.value("Y").toInt(), qint64(42));
        QVERIFY(!s.fetch());
    }

    void splitScript_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        // Pieces are trimmed, lose their terminator, and nothing is added for the empty text after
        // the last one.
        QTest::newRow("semicolons") << "A;\n B ;" << QStringList{"A", "B"};
        // Semicolons inside a literal or a comment do not split, and the comments stay in the
        // statement.
        QTest::newRow("terminator in literal and comments")
            << "X 'a;b' /* ; */ -- ;\n Y;" << QStringList{"X 'a;b' /* ; */ -- ;\n Y"};
        // SET TERM only steers the splitting and is not returned as a statement. While "^" is in
        // force, the semicolons of the body are plain text.
        QTest::newRow("set term") << "SET TERM ^ ;\nCREATE P AS BEGIN A; B; END^\nSET TERM ; ^\nC;"
                                  << QStringList{"CREATE P AS BEGIN A; B; END", "C"};
        // Comments ahead of SET TERM must not hide it, and they are dropped along with it.
        QTest::newRow("comments before set term")
            << "/* head */\n-- line\nSET TERM ^ ;\nA; B^\nSET TERM ; ^" << QStringList{"A; B"};
        QTest::newRow("last statement without terminator") << "A; B" << QStringList{"A", "B"};
    }

    void splitScript()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(db::splitScript(script), statements);
    }

    void money_data()
    {
        QTest::addColumn<double>("input");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("text");
        QTest::newRow("37,5") << 37.5 << qint64(375000) << "37,5000";
        // 0.06993 is 699.3 units, rounded down to 699.
        QTest::newRow("0,333 x 21%") << 0.333 * 21 / 100 << qint64(699) << "0,0699";
        QTest::newRow("negative rounds to nearest") << -1.23456 << qint64(-12346) << "-1,2346";
        // 1/32 and 3/32 are exact in binary and fall exactly half-way between ten-thousandths
        QTest::newRow("tie to even, down") << 1.0 / 32 << qint64(312) << "0,0312";
        // 3/32 is 937.5 units and goes to the even 938, so neither always rounding up nor always
        // cutting would pass both rows.
        QTest::newRow("tie to even, up") << 3.0 / 32 << qint64(938) << "0,0938";
    }

    void money()
    {
        QFETCH(double, input);
        QFETCH(qint64, units);
        QFETCH(QString, text);
        const Money m = Money::fromDouble(input);
        QCOMPARE(m.units(), units);
        QCOMPARE(m.toString(), text);
    }

    // Amounts as printed: half away from zero, the decimals asked for, points for thousands.
    void moneyAsPrinted_data()
    {
        QTest::addColumn<qint64>("units");
        // The least and most decimals shown: zeros at the end are dropped until the least number
        // is reached.
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("text");
        QTest::newRow("to the cent") << qint64(418837) << 2 << 2 << false << "41,88";
        // 2.965 is an exact half and becomes 2,97, where the tie to even of fromDouble would give
        // 2,96.
        QTest::newRow("half a cent up") << qint64(29650) << 2 << 2 << false << "2,97";
        QTest::newRow("half a cent of a negative") << qint64(-29650) << 2 << 2 << false << "-2,97";
        // -0.0049 rounds to zero, and the minus sign must go with it.
        QTest::newRow("less than half a cent of a negative is zero")
            << qint64(-49) << 2 << 2 << false << "0,00";
        QTest::newRow("grouped") << qint64(994177834) << 2 << 2 << true << "99.417,78";
        QTest::newRow("grouped negative, a million")
            << qint64(-10000000000LL) << 2 << 2 << true << "-1.000.000,00";
        QTest::newRow("grouped under a thousand") << qint64(9990000) << 2 << 2 << true << "999,00";
        // 35.2160 loses its last zero but keeps three decimals, being between the two and four
        // allowed.
        QTest::newRow("a price with three decimals")
            << qint64(352160) << 2 << 4 << true << "35,216";
        QTest::newRow("a price with none") << qint64(350000) << 2 << 4 << true << "35,00";
        QTest::newRow("a quantity") << qint64(3330) << 0 << 4 << false << "0,333";
        QTest::newRow("a whole quantity") << qint64(240000) << 0 << 4 << true << "24";
        QTest::newRow("a whole amount, no decimals")
            << qint64(12345678) << 0 << 0 << true << "1.235";
        QTest::newRow("a rate, its zeros at the end dropped")
            << qint64(15000) << 0 << 4 << false << "1,5";
        // -1234.4999 must be rounded in one step. Going through the cents first would make it
        // -1234.50 and then -1.235.
        QTest::newRow("a negative rounded to a whole thousand")
            << qint64(-12344999) << 0 << 0 << true << "-1.234";
        // Adding half a cent, 50 units, to this value before dividing would overflow qint64.
        QTest::newRow("the largest amount")
            << std::numeric_limits<qint64>::max() << 2 << 2 << true << "922.337.203.685.477,58";
        // The magnitude of the minimum does not fit in qint64, so simply negating it to print the
        // digits would overflow.
        QTest::newRow("the smallest amount")
            << std::numeric_limits<qint64>::min() << 2 << 2 << true << "-922.337.203.685.477,58";
    }

    void moneyAsPrinted()
    {
        QFETCH(qint64, units);
        QFETCH(int, least);
        QFETCH(int, most);
        QFETCH(bool, grouped);
        QFETCH(QString, text);
        QCOMPARE(Money::fromUnits(units).toText(least, most, grouped), text);
    }

    void textComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("ASCII case folded") << "Rossi"
                                           << "ROSSI" << 0;
        // Only A to Z are folded, so ì and Ì remain different, and ì has the higher code.
        QTest::newRow("accented case kept")
            << QStringLiteral("forlì") << QStringLiteral("FORLÌ") << 1;
        // È has a higher code than Z, so it sorts after all the plain letters and not beside E.
        QTest::newRow("accent after plain letters") << QStringLiteral("È") << "Z" << 1;
        QTest::newRow("shorter first") << "ROS"
                                       << "rossi" << -1;
        QTest::newRow("ordinary order") << "bianchi"
                                        << "ROSSI" << -1;
    }

    void textComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int result = db::compareText(a, b);
        // Only the sign of the comparison has a meaning, so it is reduced to -1, 0 or 1 before
        // checking.
        QCOMPARE((result > 0) - (result < 0), sign);
        // The prefix matches because its ù is already lower case; in the next check Ù does not
        // match ù.
        QCOMPARE(db::startsWithText(QStringLiteral("Cantù di sopra"), QStringLiteral("CANTù")),
                 true);
        QCOMPARE(db::startsWithText(QStringLiteral("Cantù"), QStringLiteral("CANTÙ")), false);
    }

    void moneyParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("units");
        QTest::newRow("comma") << "12,5" << true << qint64(125000);
        // With a comma present the dot separates thousands, while the dot alone in "3.25" is read
        // as the decimal point.
        QTest::newRow("thousands") << "1.234,5678" << true << qint64(12345678);
        QTest::newRow("dot decimal") << "3.25" << true << qint64(32500);
        // The whole part is zero, so the sign has to be kept apart from its digits.
        QTest::newRow("negative") << "-0,0001" << true << qint64(-1);
        // A fifth decimal is refused instead of rounded, since it would not fit in a unit of
        // 0.0001.
        QTest::newRow("five decimals") << "1,23456" << false << qint64(0);
        QTest::newRow("letters") << "12a" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
    }

    void moneyParse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, units);
        Money m;
        QCOMPARE(Money::parse(text, &m), ok);
        // On a refused text the amount is not checked, so the zero units in those rows are only
        // fillers.
        if (ok)
            QCOMPARE(m.units(), units);
    }
};

// Starts a core application without a GUI, so no display is needed while the waits still have an
// event loop. The moc include after it is required because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestDb)
#include "test_db.moc"
