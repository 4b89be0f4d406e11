// The archive's stored procedures, on a real embedded archive.
#include "ArchiveFixture.h"

#include <QDate>
#include <QSet>
#include <QtTest>
#include <memory>

using db::Money;
using db::Value;

// Runs the stored procedures of an embedded archive through SQL and compares what they return, and
// what they leave in the tables, with figures worked out by hand. A test fills the archive through
// the fixture in the order year, order, lines, then calls a procedure directly or through the
// small helpers at the top. The fixture pointer is the shared state: it is rebuilt for each test
// function and each data row, so tests can reuse year 2030 and order 1. Money is compared in
// ten-thousandths, so 10000 units are 1,00, while the document's figures are whole cents.
class TestRoutines : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> a;

    // Takes a number rather than peeking at it: each call moves the year's counter on, so two
    // calls in a row give different results.
    int nextNumber(int anno)
    {
        return int(
            a->scalar("SELECT VALORE FROM LEGGI_GEN_ORDINI(:ANNO)", {{"ANNO", anno}}).toInt());
    }

    // perPage is a Value and not an int so that a test can pass an empty page size. Callers read
    // the result by position: 1 is the description, 4 the quantity, 6 the taxable amount, in the
    // order that documentLineColumns pins down.
    QVector<QVector<Value>> printedLines(int anno, int numero, const Value &perPage)
    {
        return a->rows("SELECT * FROM STAMPA_ORDINI_DETTAGLI(:ANNO, :NUMERO, :NUMRIGHE)",
                       {{"ANNO", anno}, {"NUMERO", numero}, {"NUMRIGHE", perPage}});
    }

    // The header row of the order document as name -> value.
    QMap<QString, Value> header(int anno, int numero)
    {
        // Declared before the statement, so it is destroyed after it: the statement must not
        // outlive the transaction it runs in.
        db::Transaction t(a->conn());
        db::Statement s(a->conn(), t, "SELECT * FROM STAMPA_FR_ORDINI(:ANNO, :NUMERO)");
        s.setParameter("ANNO", anno);
        s.setParameter("NUMERO", numero);
        s.execute();
        QMap<QString, Value> row;
        // With no row the map stays empty, which is how a missing order is recognised. Looking up
        // a name that is not in the map gives a default Value, so the names used by the tests must
        // match the column aliases exactly.
        if (s.fetch())
            for (int i = 0; i < s.columnCount(); ++i)
                row.insert(s.column(i).alias, s.value(i));
        return row;
    }

    // A line of order 2030/1 whose stored taxable amount is `imponibile` ten-thousandths.
    void lineWithAmount(qint64 imponibile, double rate)
    {
        // With a quantity of 1 the line's amount equals its price, so a test can choose the amount
        // to the ten-thousandth. Article 0 means a line without an article.
        a->addLine(2030, 1, 0, 1, Money::fromUnits(imponibile), rate);
    }

    // The document's figures of order 2030/1, one "rate:taxable:VAT" per rate in cents, and
    // the three totals as the order keeps them.
    QStringList summary()
    {
        // Rows are kept in the order the procedure gives them, since the query has no ORDER BY;
        // the expected lists therefore also check that the highest rate comes first. Dividing
        // units by 100 turns ten-thousandths into cents and drops any remainder, so 29600 becomes
        // 296.
        QStringList rows;
        for (const auto &r :
             a->rows("SELECT ALIQUOTA, IMPONIBILE, IMPOSTA FROM RIEPILOGO_IVA(2030, 1)"))
            rows.append(QStringLiteral("%1:%2:%3")
                            .arg(r[0].toDouble())
                            .arg(r[1].toMoney().units() / 100)
                            .arg(r[2].toMoney().units() / 100));
        return rows;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so counters and
    // orders never carry over from one row to the next.
    void init() { a = std::make_unique<ArchiveFixture>(); }
    // Runs after a failed test too, so the old archive is gone before init makes the next one.
    void cleanup() { a.reset(); }

    void initialisationMakesDefaultsAndCurrentYearOnce()
    {
        // A new archive has no defaults row, so the row counted further down can only come from
        // the procedure.
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM VALORIDEFAULT").toInt(), qint64(0));
        a->exec("EXECUTE PROCEDURE INIZIALIZZA_DB");
        // Two columns are changed between the runs; if the second run rewrote the row instead of
        // leaving it alone, these values would be lost.
        a->exec("UPDATE VALORIDEFAULT SET RAGIONESOCIALE = 'BOTTEGA', BARRAAIUTO = 'N'");
        a->exec("EXECUTE PROCEDURE INIZIALIZZA_DB");

        QCOMPARE(a->scalar("SELECT COUNT(*) FROM VALORIDEFAULT").toInt(), qint64(1));
        const auto defaults =
            a->rows("SELECT RAGIONESOCIALE, BARRAAIUTO, UTILIZZOSIGLACLIENTE, "
                    "STAMPABIANCONERO, ALIQUOTAIVA, NUMERORIGHE FROM VALORIDEFAULT");
        QCOMPARE(defaults[0][0].toString(), QStringLiteral("BOTTEGA")); // left as the user set it
        QCOMPARE(defaults[0][1].toString(), QStringLiteral("N"));
        // From here on the columns were not touched by the update, so they show what the procedure
        // itself fills in.
        QCOMPARE(defaults[0][2].toString(), QStringLiteral("N"));
        QCOMPARE(defaults[0][3].toString(), QStringLiteral("N"));
        QCOMPARE(defaults[0][4].toDouble(), 22.0);
        QVERIFY(defaults[0][5].toInt() > 0);

        const int thisYear = QDate::currentDate().year();
        const auto years = a->rows("SELECT ANNO, INCREMENTALEORDINI, INCREMENTALEDDT FROM ANNI");
        // Exactly one year after two runs: the second run must neither add the year again nor fail
        // on it.
        QCOMPARE(years.size(), 1);
        QCOMPARE(years[0][0].toInt(), qint64(thisYear));
        QCOMPARE(years[0][1].toInt(), qint64(1));
        QCOMPARE(years[0][2].toInt(), qint64(1));
    }

    void initialisationKeepsExistingYears()
    {
        const int thisYear = QDate::currentDate().year();
        // A counter of 57 tells a kept year from a recreated one, whose counter would be 1.
        a->addYear(thisYear, 57);
        a->addYear(thisYear - 1, 300);
        a->exec("EXECUTE PROCEDURE INIZIALIZZA_DB");
        // Still the two years added above: the current year was already there, so no third row
        // appears.
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM ANNI").toInt(), qint64(2));
        QCOMPARE(a->scalar("SELECT INCREMENTALEORDINI FROM ANNI WHERE ANNO = :A", {{"A", thisYear}})
                     .toInt(),
                 qint64(57));
    }

    // Each row gives the year's stored counter, the order numbers already in use and the numbers
    // expected from consecutive calls.
    void orderNumbers_data()
    {
        QTest::addColumn<Value>("counter");
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<QList<int>>("expected"); // three calls in a row
        QTest::newRow("new year") << Value(1) << QList<int>{} << QList<int>{1, 2, 3};
        // The counter starts at 1, but 1 and 2 are in use, so the first call gives 3. The second
        // finds 4 in use and gives 5, and the third gives 6.
        QTest::newRow("skips numbers in use")
            << Value(1) << QList<int>{1, 2, 4} << QList<int>{3, 5, 6};
        // Free numbers below the counter are not filled in: 1 and 2 are unused here, yet numbering
        // goes on from 10.
        QTest::newRow("counter ahead") << Value(10) << QList<int>{3} << QList<int>{10, 11, 12};
        // A null counter counts as 1, so a year without one can still number its orders.
        QTest::newRow("empty counter") << Value() << QList<int>{} << QList<int>{1, 2, 3};
        QTest::newRow("counter behind the orders")
            << Value(2) << QList<int>{2, 3} << QList<int>{4, 5, 6};
    }

    void orderNumbers()
    {
        QFETCH(Value, counter);
        QFETCH(QList<int>, existing);
        QFETCH(QList<int>, expected);
        a->addYear(2030, counter);
        // The orders are added with explicit numbers after the counter is set, so the procedure
        // has to look at the orders themselves to find which numbers are in use.
        for (int n : existing)
            a->addOrder(2030, n, QDate(2030, 1, 1));
        QList<int> got;
        for (int i = 0; i < expected.size(); ++i)
            got.append(nextNumber(2030));
        QCOMPARE(got, expected);
        // The counter holds the next number to try, not the last one given: after 3, 5, 6 it must
        // be 7.
        QCOMPARE(a->scalar("SELECT INCREMENTALEORDINI FROM ANNI WHERE ANNO = 2030").toInt(),
                 qint64(expected.last() + 1));
    }

    // A number handed out is not given back when the caller's transaction is undone. This leaves a
    // gap in the numbering, but two callers can never be given the same number because one of them
    // rolled back.
    void orderNumberStaysTakenWhenTheCallerRollsBack()
    {
        a->addYear(2030);
        {
            db::Transaction t(a->conn());
            db::Statement s(a->conn(), t, "SELECT VALORE FROM LEGGI_GEN_ORDINI(2030)");
            s.execute();
            QVERIFY(s.fetch());
            QCOMPARE(s.value(0).toInt(), qint64(1));
            // The cursor is closed before the rollback because the statement object is still alive
            // at that point and belongs to the transaction being ended.
            s.close();
            t.rollback();
        }
        // No order 1 was ever stored, so a 2 here can only mean that the counter's advance
        // survived the rollback.
        QCOMPARE(nextNumber(2030), 2);
    }

    void concurrentCallersNeverShareANumber()
    {
        a->addYear(2030);
        constexpr int callers = 4;
        constexpr int callsEach = 25;
        QString error;
        const QVector<int> numbers = ArchiveFixture::takeOrderNumbersConcurrently(
            a->params(), 2030, callers, callsEach, &error);
        // Checked before the numbers, so that a failed caller is reported with its own message and
        // not as a wrong count.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QSet<int> distinct(numbers.begin(), numbers.end());
        QCOMPARE(distinct.size(), callers * callsEach);
        // 100 distinct numbers with a maximum of 100, counted from 1, can only be 1 to 100:
        // besides no duplicates, this proves that contention skipped no number.
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), callers * callsEach);
    }

    void documentHeader()
    {
        a->addYear(2030);
        const int cliente = a->addCustomer("ROSSI MARIO");
        a->addOrder(2030, 7, QDate(2030, 3, 5), cliente);
        // There is no WHERE clause because the archive holds a single order at this point.
        a->exec(
            "UPDATE ORDINI SET NOTE = 'Consegna entro venerdì', NOTERIGHE = 'Merce salvo venduto'");
        // The two lines at 22% share one summary row: 37,50 + 20,00 = 57,50 taxable, with 12,65 of
        // VAT.
        a->addLine(2030, 7, 0, 3, Money::fromUnits(125000), 22);    // 37,5 + 8,25
        a->addLine(2030, 7, 0, 2, Money::fromUnits(100000), 22);    // 20 + 4,4
        a->addLine(2030, 7, 0, 1, Money::fromUnits(55000), 5.5);    // 5,5 + 0,3025
        // Its rate of 10 appears nowhere else, so a third summary row would show that lines
        // without an amount are not being left out.
        a->addLine(2030, 7, 0, 0, Money(), 10, "SOLO DESCRIZIONE"); // no amount, no summary row

        const auto h = header(2030, 7);
        QCOMPARE(h.value("NUMERODOC").toInt(), qint64(7));
        QCOMPARE(h.value("DATA").toDate(), QDate(2030, 3, 5));
        // The test passes only the customer's name; the other personal details expected here are
        // the ones the fixture gives to a customer.
        QCOMPARE(h.value("DES_SIGLA").toString(), QStringLiteral("S%1").arg(cliente));
        QCOMPARE(h.value("DES_NOMINATIVO").toString(), QStringLiteral("MARIO ROSSI"));
        QCOMPARE(h.value("DES_COMUNE").toString(), QStringLiteral("PARMA"));
        QCOMPARE(h.value("DES_TELEFONO1").toString(), QStringLiteral("0521 1"));
        QCOMPARE(h.value("DES_FAX").toString(), QStringLiteral("0521 2"));
        QCOMPARE(h.value("DES_PIVACODFISC").toString(), QStringLiteral("RSSMRA"));
        QCOMPARE(h.value("DES_NOTEBREVI").toString(), QStringLiteral("NOTA"));
        // the document's figures, to the cent: 12,65 + 0,30 of VAT
        QCOMPARE(h.value("IMPONIBILE").toMoney(), Money::fromUnits(630000));
        // The total VAT is the sum of the rounded figures of the rates: 12,65 + 0,30 = 12,95.
        // Added to 63,00 taxable it gives the 75,95 checked next.
        QCOMPARE(h.value("IMPOSTA").toMoney(), Money::fromUnits(129500));
        QCOMPARE(h.value("TOTALE").toMoney(), Money::fromUnits(759500));
        QCOMPARE(h.value("NOTA").toString(), QStringLiteral("Consegna entro venerdì"));
        QCOMPARE(h.value("NOTERIGHE").toString(), QStringLiteral("Merce salvo venduto"));

        QCOMPARE(h.value("DESCR_RIEP1").toString(), QStringLiteral("ALIQUOTA 22%"));
        QCOMPARE(h.value("PERCVAL_RIEP1").toString(), QStringLiteral("22"));
        QCOMPARE(h.value("IMPON_RIEP1").toMoney(), Money::fromUnits(575000));
        QCOMPARE(h.value("IMPORTO_RIEP1").toMoney(), Money::fromUnits(126500));
        QCOMPARE(h.value("DESCR_RIEP2").toString(), QStringLiteral("ALIQUOTA 5,5%"));
        // Descriptions and percentages are ready-to-print text with a decimal comma, so they are
        // compared as strings and not as numbers.
        QCOMPARE(h.value("PERCVAL_RIEP2").toString(), QStringLiteral("5,5"));
        QCOMPARE(h.value("IMPON_RIEP2").toMoney(), Money::fromUnits(55000));
        QCOMPARE(h.value("IMPORTO_RIEP2").toMoney(), Money::fromUnits(3000)); // 5,5 x 5,5 %
        // Unused summary rows must be null and not zero, so that they can be told from a rate
        // whose amounts are zero.
        QVERIFY(h.value("DESCR_RIEP3").isNull());
        QVERIFY(h.value("IMPON_RIEP3").isNull());
        QVERIFY(h.value("DESCR_RIEP4").isNull());
    }

    void vatSummaryWithMoreRatesThanRows_data()
    {
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<QList<qint64>>("taxable"); // ten-thousandths, rows 1 to 4
        // each line is 1 x 100,00 at its rate
        QTest::newRow("four rates, four rows")
            << QList<double>{22, 10, 5, 4}
            << QStringList{"ALIQUOTA 22%", "ALIQUOTA 10%", "ALIQUOTA 5%", "ALIQUOTA 4%"}
            << QList<qint64>{1000000, 1000000, 1000000, 1000000};
        // Lines at 22 and at 10 occur twice, hence 200,00 each. The rates 4 and 0 no longer have a
        // row of their own: the last row holds both, 100,00 + 100,00, under a generic description.
        QTest::newRow("six rates: the fourth row sums the rest")
            << QList<double>{22, 10, 5, 4, 0, 22, 10}
            << QStringList{"ALIQUOTA 22%", "ALIQUOTA 10%", "ALIQUOTA 5%", "ALTRE ALIQUOTE"}
            << QList<qint64>{2000000, 2000000, 1000000, 2000000};
    }

    void vatSummaryWithMoreRatesThanRows()
    {
        QFETCH(QList<double>, rates);
        QFETCH(QStringList, descriptions);
        QFETCH(QList<qint64>, taxable);
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 1, 1));
        Money vat;
        for (double r : rates) {
            a->addLine(2030, 1, 0, 1, Money::fromUnits(1000000), r);
            // VAT can be added line by line here only because 100,00 at a whole rate gives whole
            // euros, so rounding plays no part. The first data row gives 22 + 10 + 5 + 4 = 41,00.
            vat = vat + Money::fromDouble(100.0 * r / 100);
        }
        const auto h = header(2030, 1);
        Money summaryVat;
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(h.value(QStringLiteral("DESCR_RIEP%1").arg(i)).toString(),
                     descriptions[i - 1]);
            QCOMPARE(h.value(QStringLiteral("IMPON_RIEP%1").arg(i)).toMoney().units(),
                     taxable[i - 1]);
            // The fourth row's VAT is included, so a merged row that dropped a rate would make
            // this sum fall short.
            summaryVat = summaryVat + h.value(QStringLiteral("IMPORTO_RIEP%1").arg(i)).toMoney();
        }
        QCOMPARE(summaryVat, vat); // nothing lost in the summary
        QCOMPARE(h.value("IMPOSTA").toMoney(), vat);
    }

    // The figures of a document to the cent: each line's amount rounded half away from zero,
    // summed by rate; the VAT of a rate is that sum times the rate, rounded the same way; the
    // totals are the sums of the rates' figures. Amounts in ten-thousandths, figures in cents.
    void documentFiguresAddUpToTheCent_data()
    {
        QTest::addColumn<QList<qint64>>("amounts");
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<QStringList>("rows"); // rate:taxable:VAT, in cents
        QTest::addColumn<qint64>("total");     // cents
        // 2,9637 rounds to 296 cents; 22% of 296 is 65,12, so 65 of VAT and 361 in all.
        QTest::newRow("one line") << QList<qint64>{29637} << QList<double>{22}
                                  << QStringList{"22:296:65"} << qint64(361);
        QTest::newRow("lines rounded before they are summed")
            << QList<qint64>{3333, 3333, 3333} << QList<double>{22, 22, 22}
            << QStringList{"22:99:22"} << qint64(121); // 0,9999 + 0,2200 would print 1,22
        // 100,5 cents become 101 and -200,5 become -201. VAT is 4% of -201, that is -8,04, so -8;
        // the total is 101 - 201 - 8 = -108.
        QTest::newRow("a half cent of a line goes away from zero")
            << QList<qint64>{10050, -20050} << QList<double>{0, 4}
            << QStringList{"4:-201:-8", "0:101:0"} << qint64(-108);
        // 1% of 50 cents is 0,5 and gives 1; 3% of -50 is -1,5 and gives -2. The total is 51 - 52
        // = -1.
        QTest::newRow("a half cent of VAT goes away from zero")
            << QList<qint64>{5000, -5000} << QList<double>{1, 3}
            << QStringList{"3:-50:-2", "1:50:1"} << qint64(-1);
        // -333,5 cents round to -334, so the rate's taxable amount is 1000 - 334 = 666 cents, and
        // only then is the VAT taken: 146,52 gives 147.
        QTest::newRow("negative and positive lines of one rate")
            << QList<qint64>{100000, -33350} << QList<double>{22, 22} << QStringList{"22:666:147"}
            << qint64(813); // 10,00 - 3,34; 1,4652 of VAT
        QTest::newRow("a rate with decimals") << QList<qint64>{55000} << QList<double>{5.5}
                                              << QStringList{"5.5:550:30"} << qint64(580);
        // The lines are entered out of rate order to show the sorting. The last amount is one
        // ten-thousandth: it rounds to 0 cents but is not zero, so its rate still gets a row.
        QTest::newRow("many rates, highest first")
            << QList<qint64>{418837, 12345, 99999, 1} << QList<double>{10, 4, 22, 0}
            << QStringList{"22:1000:220", "10:4188:419", "4:123:5", "0:0:0"} << qint64(5955);
        // An order without lines has no summary rows, yet its stored totals must read as zero.
        QTest::newRow("no lines") << QList<qint64>{} << QList<double>{} << QStringList{}
                                  << qint64(0);
    }

    void documentFiguresAddUpToTheCent()
    {
        QFETCH(QList<qint64>, amounts);
        QFETCH(QList<double>, rates);
        QFETCH(QStringList, rows);
        QFETCH(qint64, total);
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 1, 1));
        for (int i = 0; i < amounts.size(); ++i)
            lineWithAmount(amounts[i], rates[i]);
        QCOMPARE(summary(), rows);

        // the order keeps the same figures, and its document prints them
        const auto kept = a->rows("SELECT IMPONIBILEDOC, IMPOSTADOC, TOTALEDOC FROM ORDINI");
        qint64 taxable = 0, vat = 0;
        for (const QString &r : rows) {
            // The expected totals are added up from the expected rows, picking field 1 (taxable)
            // and field 2 (VAT) of "rate:taxable:VAT". They are in cents, hence the factor of 100
            // when compared with units.
            taxable += r.section(':', 1, 1).toLongLong();
            vat += r.section(':', 2, 2).toLongLong();
        }
        QCOMPARE(kept[0][0].toMoney().units(), taxable * 100);
        QCOMPARE(kept[0][1].toMoney().units(), vat * 100);
        QCOMPARE(kept[0][2].toMoney().units(), total * 100);
        // Checks the data row itself: the hand-written total must agree with the rows beside it.
        QCOMPARE(taxable + vat, total);
        const auto h = header(2030, 1);
        QCOMPARE(h.value("IMPONIBILE").toMoney(), kept[0][0].toMoney());
        QCOMPARE(h.value("IMPOSTA").toMoney(), kept[0][1].toMoney());
        QCOMPARE(h.value("TOTALE").toMoney(), kept[0][2].toMoney());
    }

    // The document: 41,8837 + 4,1232 was printed as 46,01 under 41,88 and 4,12. Whatever
    // the lines, edited or deleted, the three totals are the sums of what is printed above them.
    void printedTotalsAreTheSumsOfThePrintedFigures()
    {
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 1, 1));
        // 23 lines of three rates, with amounts at the ten-thousandth
        for (int i = 0; i < 23; ++i)
            a->addLine(2030, 1, 0, 0.333 * (i + 1), Money::fromUnits(35216 + 17 * i),
                       i % 3 == 0   ? 22
                       : i % 3 == 1 ? 10
                                    : 4);
        // Compares three views of the same order: the printed header, the printed lines and the
        // stored totals. It is run again after each change to the lines. A failing QCOMPARE
        // returns from the lambda only; the failure is recorded and the test goes on.
        auto check = [this] {
            const auto h = header(2030, 1);
            Money taxable, vat;
            // Only three rates are in use, so the fourth row is empty and has to add nothing to
            // the sums.
            for (int i = 1; i <= 4; ++i) {
                const Money t = h.value(QStringLiteral("IMPON_RIEP%1").arg(i)).toMoney();
                const Money v = h.value(QStringLiteral("IMPORTO_RIEP%1").arg(i)).toMoney();
                // A remainder would mean a figure finer than a cent, which would print differently
                // from the way it adds up.
                QCOMPARE(t.units() % 100, qint64(0));
                QCOMPARE(v.units() % 100, qint64(0));
                taxable = taxable + t;
                vat = vat + v;
            }
            QCOMPARE(h.value("IMPONIBILE").toMoney(), taxable);
            QCOMPARE(h.value("IMPOSTA").toMoney(), vat);
            QCOMPARE(h.value("TOTALE").toMoney(), taxable + vat);
            // the taxable amount of a rate is the sum of its lines as printed (to the cent)
            qint64 lines = 0;
            // A page size of 0 asks for no filler rows. Adding 50 with the amount's sign and then
            // dividing rounds half away from zero, as the document does: 12345 gives 123 and
            // -33350 gives -334.
            for (const auto &r : printedLines(2030, 1, 0))
                lines += (r[6].toMoney().units() + (r[6].toMoney().units() < 0 ? -50 : 50)) / 100;
            QCOMPARE(lines * 100, taxable.units());
            const auto kept = a->rows("SELECT IMPONIBILEDOC, IMPOSTADOC, TOTALEDOC FROM ORDINI");
            QCOMPARE(kept[0][0].toMoney(), taxable);
            QCOMPARE(kept[0][1].toMoney(), vat);
            QCOMPARE(kept[0][2].toMoney(), taxable + vat);
        };
        check();
        // Less than half a cent is added, so some lines move to the next cent and others do not,
        // and lines change rate at the same time. Nothing is called to recompute the order: its
        // stored totals must follow the edit by themselves.
        a->exec("UPDATE ORDINI_DETTAGLI SET IMPONIBILE = IMPONIBILE + 0.0049, ALIQUOTAIVA = 10 "
                "WHERE MOD(CODICE, 5) = 0");
        check();
        a->exec("DELETE FROM ORDINI_DETTAGLI WHERE MOD(CODICE, 4) = 0");
        check();
        // With the last line gone the stored total must return to zero and not keep its previous
        // value.
        a->exec("DELETE FROM ORDINI_DETTAGLI");
        QCOMPARE(a->scalar("SELECT TOTALEDOC FROM ORDINI").toMoney(), Money());
    }

    void headerOfAMissingOrderIsEmpty() { QVERIFY(header(2030, 99).isEmpty()); }

    // Filler rows complete the last page, so the row count is a multiple of the page size: 21
    // lines at 20 a page give 40 rows, and no lines still give one blank page. A page size of 0 or
    // null turns the filler off.
    void documentLinesAndFiller_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<Value>("perPage");
        QTest::addColumn<int>("rows");
        QTest::newRow("three lines, one page") << 3 << Value(20) << 20;
        QTest::newRow("a full page") << 20 << Value(20) << 20;
        QTest::newRow("one over a page") << 21 << Value(20) << 40;
        QTest::newRow("no lines still one page") << 0 << Value(20) << 20;
        QTest::newRow("no page size, no filler") << 3 << Value(0) << 3;
        QTest::newRow("empty page size, no filler") << 3 << Value() << 3;
    }

    void documentLinesAndFiller()
    {
        QFETCH(int, lines);
        QFETCH(Value, perPage);
        QFETCH(int, rows);
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 1, 1));
        for (int i = 0; i < lines; ++i)
            a->addLine(2030, 1, 0, 1, Money::fromUnits(10000), 22,
                       QStringLiteral("RIGA %1").arg(i + 1));
        const auto printed = printedLines(2030, 1, perPage);
        QCOMPARE(printed.size(), rows);
        // The numbered descriptions also check order: lines must print as they were entered, with
        // filler only after the last one.
        for (int i = 0; i < rows; ++i) {
            const QString description = printed[i][1].toString();
            if (i < lines)
                QCOMPARE(description, QStringLiteral("RIGA %1").arg(i + 1));
            else
                QVERIFY2(description.isEmpty() && printed[i][4].isNull(), "a filler row is blank");
        }
    }

    void documentLineColumns()
    {
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 1, 1));
        const int kg = a->addUnit("KG");
        const int articolo = a->addArticle("MELE", "MELE GOLDEN", 0, kg);
        // The code returned here picks out this line in the update below, which sets the columns
        // that addLine takes no argument for.
        const int line =
            a->addLine(2030, 1, articolo, 2.5, Money::fromUnits(18000), 4, "MELE GOLDEN");
        a->exec("UPDATE ORDINI_DETTAGLI SET SIGLA = 'MELE', NOTERIGHE = 'BIO', C_UNITAMISURA = :U "
                "WHERE CODICE = :C",
                {{"U", kg}, {"C", line}});
        a->addLine(2030, 1, 0, 5, Money(), 22, "CONSEGNA A DOMICILIO");

        const auto printed = printedLines(2030, 1, 20);
        db::Transaction t(a->conn());
        // Never executed: preparing the statement is enough to know its columns.
        db::Statement s(a->conn(), t, "SELECT * FROM STAMPA_ORDINI_DETTAGLI(2030, 1, 20)");
        QStringList names;
        for (int i = 0; i < s.columnCount(); ++i)
            names.append(s.column(i).alias);
        // The order matters as much as the names, because the tests read these rows by position.
        QCOMPARE(names, (QStringList{"SIGLA", "DES_ARTICOLO", "NOTERIGHE", "UNITA", "QUANTITA",
                                     "PREZZOVENDITA", "IMPONIBILE", "ALIQUOTAIVA", "FLAG_DESCR"}));
        const auto &first = printed[0];
        QCOMPARE(first[0].toString(), QStringLiteral("MELE"));
        QCOMPARE(first[2].toString(), QStringLiteral("BIO"));
        QCOMPARE(first[3].toString(), QStringLiteral("KG"));
        QCOMPARE(first[4].toDouble(), 2.5);
        QCOMPARE(first[5].toMoney(), Money::fromUnits(18000));
        // 2,5 x 1,80 = 4,50: the amount is worked out from quantity and price, since the test
        // never sets it.
        QCOMPARE(first[6].toMoney(), Money::fromUnits(45000));
        QCOMPARE(first[7].toDouble(), 4.0);
        QCOMPARE(first[8].toString(), QStringLiteral("N"));
        // no article and no amount: a description-only row, whatever its quantity
        QCOMPARE(printed[1][1].toString(), QStringLiteral("CONSEGNA A DOMICILIO"));
        QCOMPARE(printed[1][8].toString(), QStringLiteral("S"));
    }

    void statistics()
    {
        a->addYear(2029);
        a->addYear(2030);
        const int alimentari = a->addCategory("ALIMENTARI");
        const int ferramenta = a->addCategory("FERRAMENTA");
        const int pane = a->addArticle("P1", "PANE", alimentari);
        const int latte = a->addArticle("L1", "LATTE", alimentari);
        const int chiodi = a->addArticle("C1", "CHIODI", ferramenta);
        const int sfuso = a->addArticle("S1", "SFUSO");

        a->addOrder(2030, 1, QDate(2030, 1, 15));
        a->addLine(2030, 1, pane, 2, Money::fromUnits(15000), 4);  // 3,00
        a->addLine(2030, 1, latte, 1, Money::fromUnits(12000), 4); // 1,20
        a->addLine(2030, 1, 0, 1, Money::fromUnits(50000), 22);    // no article: not counted
        a->addOrder(2030, 2, QDate(2030, 3, 3));
        a->addLine(2030, 2, pane, 4, Money::fromUnits(15000), 4);    // 6,00
        a->addLine(2030, 2, chiodi, 100, Money::fromUnits(200), 22); // 2,00
        a->addOrder(2030, 3, QDate(2030, 12, 31));
        a->addLine(2030, 3, sfuso, 1, Money::fromUnits(10000), 22); // 1,00
        // Orders 2030/4 and 2029/1 each fail just one condition, the first the dates and the
        // second the year, so both filters are tested apart. Their nails at 99,00 would top the
        // ranking if either got in.
        a->addOrder(2030, 4, QDate(2031, 1, 5));                    // outside the period
        a->addLine(2030, 4, chiodi, 1, Money::fromUnits(990000), 22);
        a->addOrder(2029, 1, QDate(2030, 2, 1)); // another fiscal year
        a->addLine(2029, 1, chiodi, 1, Money::fromUnits(990000), 22);

        // Both ends of the period are included: order 3, dated on the last day, is counted below.
        const QMap<QString, Value> sold{{"ANNO", 2030},
                                        {"OPERAZIONE", "S"},
                                        {"DAL", QDate(2030, 1, 1)},
                                        {"AL", QDate(2030, 12, 31)}};
        const auto categories =
            a->rows("SELECT * FROM STAT_CATEGORIE_ART(:ANNO, :OPERAZIONE, :DAL, :AL)", sold);
        QCOMPARE(categories.size(), 3);
        QCOMPARE(categories[0][0].toString(), QStringLiteral("ALIMENTARI"));
        // Counts different articles, not lines: bread was sold in two orders, but bread and milk
        // make 2.
        QCOMPARE(categories[0][1].toInt(), qint64(2));
        QCOMPARE(categories[1][0].toString(), QStringLiteral("FERRAMENTA"));
        QCOMPARE(categories[1][1].toInt(), qint64(1));
        // Articles without a category are gathered under a heading of their own instead of being
        // left out.
        QCOMPARE(categories[2][0].toString(), QStringLiteral("SENZA CATEGORIA"));

        const auto months =
            a->rows("SELECT * FROM STAT_MOVIMENTI_ART(:ANNO, :OPERAZIONE, :DAL, :AL)", sold);
        // Only months with movements are listed. January has three lines but counts 2, because the
        // line without an article is ignored.
        QCOMPARE(months.size(), 3);
        QCOMPARE(months[0][0].toInt(), qint64(1));
        QCOMPARE(months[0][1].toInt(), qint64(2));
        QCOMPARE(months[1][0].toInt(), qint64(3));
        QCOMPARE(months[1][1].toInt(), qint64(2));
        QCOMPARE(months[2][0].toInt(), qint64(12));

        const auto ranking =
            a->rows("SELECT * FROM STAT_CLASSIFICA_ART(:ANNO, :OPERAZIONE, :DAL, :AL) "
                    "ORDER BY VALORE_OUT DESC",
                    sold);
        QCOMPARE(ranking.size(), 4);
        QCOMPARE(ranking[0][0].toString(), QStringLiteral("P1"));
        QCOMPARE(ranking[0][1].toString(), QStringLiteral("PANE"));
        // Bread is summed over both orders: 2 + 4 = 6 pieces, 3,00 + 6,00 = 9,00.
        QCOMPARE(ranking[0][2].toDouble(), 6.0);
        QCOMPARE(ranking[0][3].toMoney(), Money::fromUnits(90000));
        QCOMPARE(ranking[1][0].toString(), QStringLiteral("C1"));
        QCOMPARE(ranking[1][3].toMoney(), Money::fromUnits(20000));

        // purchases come from the goods received in the period and in the year
        auto ricevuto = [&](int carico, const char *data, int articolo, double quantita) {
            a->exec("INSERT INTO CARICHI (CODICE, DATA) VALUES (:K, :D)",
                    {{"K", carico}, {"D", QDate::fromString(data, Qt::ISODate)}});
            a->exec("INSERT INTO CARICHI_DETTAGLI (C_CARICO, C_ARTICOLO, QUANTITA, "
                    "PREZZOACQUISTO) VALUES (:K, :A, :Q, 0.5)",
                    {{"K", carico}, {"A", articolo}, {"Q", quantita}});
        };
        ricevuto(1, "2030-02-10", pane, 30);
        ricevuto(2, "2030-02-20", pane, 20);
        ricevuto(3, "2029-02-10", chiodi, 10); // another year
        ricevuto(4, "2031-01-02", latte, 10);  // outside the period
        QMap<QString, Value> bought = sold;
        bought["OPERAZIONE"] = "C";
        const auto boughtCategories =
            a->rows("SELECT * FROM STAT_CATEGORIE_ART(:ANNO, :OPERAZIONE, :DAL, :AL)", bought);
        QCOMPARE(boughtCategories.size(), 1);
        QCOMPARE(boughtCategories[0][0].toString(), QStringLiteral("ALIMENTARI"));
        // Bread was received twice but counts as one article in its category.
        QCOMPARE(boughtCategories[0][1].toInt(), qint64(1));
        const auto boughtMonths =
            a->rows("SELECT * FROM STAT_MOVIMENTI_ART(:ANNO, :OPERAZIONE, :DAL, :AL)", bought);
        QCOMPARE(boughtMonths.size(), 1);
        QCOMPARE(boughtMonths[0][0].toInt(), qint64(2));
        // Here the same two receipts count as 2: the monthly figure counts movements, not
        // different articles.
        QCOMPARE(boughtMonths[0][1].toInt(), qint64(2));
        const auto boughtRanking =
            a->rows("SELECT * FROM STAT_CLASSIFICA_ART(:ANNO, :OPERAZIONE, :DAL, :AL)", bought);
        QCOMPARE(boughtRanking.size(), 1);
        QCOMPARE(boughtRanking[0][2].toDouble(), 50.0);
        // 30 + 20 = 50 pieces at 0,50 make 25,00.
        QCOMPARE(boughtRanking[0][3].toMoney(), Money::fromUnits(250000));

        // an operation letter other than C or S gives nothing
        bought["OPERAZIONE"] = "X";
        QVERIFY(a->rows("SELECT * FROM STAT_CLASSIFICA_ART(:ANNO, :OPERAZIONE, :DAL, :AL)", bought)
                    .isEmpty());
    }
};

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRoutines)
#include "test_routines.moc"
