// The warehouse kept by the archive itself: goods received, sales through order lines and
// corrections move every article's stock, whichever connection writes them.
#include "ArchiveFixture.h"

#include "Attachment.h"
#include "DatiEsempio.h"
#include "Magazzino.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDate>
#include <QtTest>
#include <memory>
#include <thread>

using db::Money;
using db::Value;

// Checks that the stock figures on an article follow the rows written to receipts, order lines and
// movements, with the archive's own triggers doing the sums. A test writes rows through the
// fixture's connection or a second one, then reads the article back as text and compares it with
// figures worked out by hand. Other tests set the statistics procedures against plain queries, and
// a bulk load with the triggers off against the same rows written one by one. The fixture, both
// connections, the supplier and the article are members that init() makes anew, so no test leans
// on another's rows.
class TestMagazzino : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> a;
    // Attached to the archive that the fixture owns, so it has to be connected after the fixture
    // is made and let go before it.
    std::unique_ptr<db::Attachment> altra; // a second user's connection
    // Code of the article that init() creates. rigaCarico() and colonne() work on this one, so a
    // test that needs a second article must keep its code itself.
    int articolo = 0;
    int fornitore = 0;

    // Runs one statement in a transaction of its own on the connection given, binding the map's
    // keys as named parameters. When it returns the change is committed, triggers' work included,
    // so a new transaction on the other connection can read it. If the statement throws, commit()
    // is not reached and the error goes on to the caller.
    static void esegui(db::Attachment &conn, const QString &sql,
                       const QMap<QString, Value> &valori = {})
    {
        db::Transaction t(conn);
        db::Statement s(conn, t, sql);
        for (auto v = valori.cbegin(); v != valori.cend(); ++v)
            s.setParameter(v.key(), v.value());
        s.execute();
        t.commit();
    }

    // Writes the head of a receipt, with no goods yet, and returns its code for rigaCarico(). The
    // row goes through the connection passed in, while the code is drawn through the fixture: a
    // Firebird generator is shared by all connections and stands outside transactions, so codes
    // drawn for either user do not collide.
    int nuovoCarico(db::Attachment &conn, const QDate &data)
    {
        const int codice = a->nextCode("GEN_CARICHI");
        esegui(conn,
               "INSERT INTO CARICHI (CODICE, DATA, C_FORNITORE, RIFERIMENTO) VALUES (:C, :D, "
               ":F, 'DDT 12')",
               {{"C", codice}, {"D", data}, {"F", fornitore}});
        return codice;
    }

    // Adds a row of the test's article to an existing receipt. The code returned is that of the
    // row, not of the receipt: tests use it to change or delete this one load.
    int rigaCarico(db::Attachment &conn, int carico, double quantita, double prezzo)
    {
        const int codice = a->nextCode("GEN_CARICHI_DETTAGLI");
        esegui(conn,
               "INSERT INTO CARICHI_DETTAGLI (CODICE, C_CARICO, C_ARTICOLO, QUANTITA, "
               "PREZZOACQUISTO) VALUES (:C, :K, :A, :Q, :P)",
               {{"C", codice},
                {"K", carico},
                {"A", articolo},
                {"Q", quantita},
                {"P", Money::fromDouble(prezzo)}});
        return codice;
    }

    // The article's stock columns, as "name=value" in a fixed order.
    QStringList colonne()
    {
        // The order of these columns is tied to the names below and to the date positions 6 and 7
        // in the loop. A column added in the middle shifts them all, and the tests that pick by
        // position or compare the first five would read something else.
        const auto r = a->rows(
            "SELECT QUANTITA, QUANTITAACQ, VALOREACQ, QUANTITAVEN, VALOREVEN, PREZZOACQUISTO, "
            "DATAULTIMOACQUISTO, DATAULTIMAVENDITA, VALOREMAGAZZINO FROM ARTICOLI WHERE "
            "CODICE = :A",
            {{"A", articolo}});
        const QStringList nomi{"giacenza", "qacq", "vacq", "qven",  "vven",
                               "prezzo",   "dacq", "dven", "valore"};
        QStringList fatto;
        for (int i = 0; i < nomi.size(); ++i) {
            // The first row is taken without a check, so the article must still exist when this is
            // called.
            const Value &v = r[0][i];
            // NULL becomes empty text, which keeps "dven=" (no sale yet) and "giacenza=" (no stock
            // figure yet) apart from a zero. Numbers go through double, so a price of 2.50 reads
            // "prezzo=2.5".
            const QString testo = v.isNull()         ? QString()
                                  : i == 6 || i == 7 ? v.toDate().toString("dd/MM/yyyy")
                                                     : QString::number(v.toDouble());
            fatto.append(nomi[i] + QLatin1Char('=') + testo);
        }
        return fatto;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row. It leaves an
    // article without movements and order 1 of 2030, dated 10 March, which the order lines of the
    // tests hang from.
    void init()
    {
        a = std::make_unique<ArchiveFixture>();
        altra = std::make_unique<db::Attachment>();
        altra->connect(a->params());
        fornitore = a->addSupplier("FERRAMENTA ROSSI");
        articolo = a->addArticle("VITI", "VITI 4X40");
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 3, 10));
    }

    void cleanup()
    {
        // The second connection is closed first, while the archive it is attached to is still held
        // by the fixture.
        altra.reset();
        a.reset();
    }

    // Each step through one connection or the other; the article's columns read after it.
    void stockFollowsEveryMovementFromEitherConnection()
    {
        // Kept for the last check of the test, which makes sure that the columns did move from
        // where they began.
        const QStringList all0 = colonne();
        // Written by the second user and read below through the fixture's connection: 10 pieces at
        // 2.5 give 25 of purchases and, with nothing sold, a stock worth 25.
        const int primo = nuovoCarico(*altra, QDate(2030, 2, 1));
        rigaCarico(*altra, primo, 10, 2.5);
        QCOMPARE(colonne(), QStringList({"giacenza=10", "qacq=10", "vacq=25", "qven=0", "vven=0",
                                         "prezzo=2.5", "dacq=01/02/2030", "dven=", "valore=25"}));
        QCOMPARE(
            a->scalar("SELECT TOTALE FROM CARICHI WHERE CODICE = :C", {{"C", primo}}).toMoney(),
            Money::fromDouble(25));

        // Three pieces at 4 make 12 of sales and leave 10 - 3 = 7 in stock. The stock is valued at
        // the last purchase price, 7 x 2.5 = 17.5, not at the selling price, and the sale's date
        // is the order's.
        const int venduta = a->addLine(2030, 1, articolo, 3, Money::fromDouble(4), 22);
        QCOMPARE(colonne(),
                 QStringList({"giacenza=7", "qacq=10", "vacq=25", "qven=3", "vven=12", "prezzo=2.5",
                              "dacq=01/02/2030", "dven=10/03/2030", "valore=17.5"}));

        // A later receipt changes the price for the whole stock: 7 + 5 = 12 pieces are now worth
        // 12 x 3 = 36, although purchases add up to 25 + 15 = 40.
        const int secondo = nuovoCarico(*altra, QDate(2030, 4, 1));
        const int riga = rigaCarico(*altra, secondo, 5, 3);
        QCOMPARE(colonne(),
                 QStringList({"giacenza=12", "qacq=15", "vacq=40", "qven=3", "vven=12", "prezzo=3",
                              "dacq=01/04/2030", "dven=10/03/2030", "valore=36"}));

        // A changed row counts for its difference. The sale going from 3 to 4 takes one piece more
        // and the load going from 5 to 6 brings one more, so the stock stays at 12 while purchases
        // become 25 + 18 = 43 and sales 16.
        a->exec("UPDATE ORDINI_DETTAGLI SET QUANTITA = 4, IMPONIBILE = 16 WHERE CODICE = :C",
                {{"C", venduta}});
        esegui(*altra, "UPDATE CARICHI_DETTAGLI SET QUANTITA = 6 WHERE CODICE = :C", {{"C", riga}});
        QCOMPARE(colonne(),
                 QStringList({"giacenza=12", "qacq=16", "vacq=43", "qven=4", "vven=16", "prezzo=3",
                              "dacq=01/04/2030", "dven=10/03/2030", "valore=36"}));

        // the last receipt gone, the one before it is the last purchase again
        esegui(*altra, "DELETE FROM CARICHI_DETTAGLI WHERE CODICE = :C", {{"C", riga}});
        // With the load of 6 gone, 12 - 6 = 6 pieces remain, and price and date go back to the
        // first receipt: 6 x 2.5 = 15.
        QCOMPARE(colonne(),
                 QStringList({"giacenza=6", "qacq=10", "vacq=25", "qven=4", "vven=16", "prezzo=2.5",
                              "dacq=01/02/2030", "dven=10/03/2030", "valore=15"}));

        // A correction is written straight into the movements, with a sign of its own: -1 takes
        // the stock from 6 to 5 and is neither a purchase nor a sale.
        a->exec("INSERT INTO MOVIMENTI_MAGAZZINO (DATA, TIPO, C_ARTICOLO, QUANTITA, CAUSALE) "
                "VALUES ('2030-05-02', 'R', :A, -1, 'INVENTARIO')",
                {{"A", articolo}});
        QCOMPARE(colonne().first(), QStringLiteral("giacenza=5"));

        // an order deleted takes its lines and their sales; the last sale stays as it was
        a->exec("DELETE FROM ORDINI WHERE ANNO = 2030 AND NUMERO = 1");
        // The 4 pieces sold come back, 5 + 4 = 9, worth 9 x 2.5 = 22.5, and the sales figures
        // return to zero.
        QCOMPARE(colonne(),
                 QStringList({"giacenza=9", "qacq=10", "vacq=25", "qven=0", "vven=0", "prezzo=2.5",
                              "dacq=01/02/2030", "dven=10/03/2030", "valore=22.5"}));

        // Changing the date on the receipt's head has to reach the article too, though no row of
        // goods is touched.
        esegui(*altra, "UPDATE CARICHI SET DATA = '2030-01-15' WHERE CODICE = :C", {{"C", primo}});
        QCOMPARE(colonne()[6], QStringLiteral("dacq=15/01/2030"));
        // What remains is the first load and the correction: movements of deleted rows went with
        // them, and changed rows did not leave extra ones behind.
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM MOVIMENTI_MAGAZZINO").toInt(), qint64(2));
        QVERIFY(all0 != colonne());
    }

    // A line without an article moves nothing; given an article later, it sells it; a receipt
    // deleted takes its loads with it.
    void linesWithoutArticleAndWholeReceipts()
    {
        // Article 0 makes a line with no article, described by its text alone.
        const int riga = a->addLine(2030, 1, 0, 2, Money::fromDouble(1), 22, "TRASPORTO");
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM MOVIMENTI_MAGAZZINO").toInt(), qint64(0));
        a->exec("UPDATE ORDINI_DETTAGLI SET C_ARTICOLO = :A WHERE CODICE = :C",
                {{"A", articolo}, {"C", riga}});
        // The stock may go below zero: selling 2 pieces never received gives -2, and the line is
        // not refused.
        QCOMPARE(colonne().first(), QStringLiteral("giacenza=-2"));
        a->exec("UPDATE ORDINI_DETTAGLI SET C_ARTICOLO = NULL WHERE CODICE = :C", {{"C", riga}});
        QCOMPARE(colonne().first(), QStringLiteral("giacenza=0"));

        const int carico = nuovoCarico(a->conn(), QDate(2030, 2, 1));
        rigaCarico(a->conn(), carico, 4, 1);
        rigaCarico(a->conn(), carico, 6, 1);
        QCOMPARE(colonne().first(), QStringLiteral("giacenza=10"));
        a->exec("DELETE FROM CARICHI WHERE CODICE = :C", {{"C", carico}});
        QCOMPARE(colonne().first(), QStringLiteral("giacenza=0"));
        // No movement is left by the line that lost its article, nor by the two loads of the
        // deleted receipt.
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM MOVIMENTI_MAGAZZINO").toInt(), qint64(0));
    }

    // A line written before the warehouse has no movement: changing or deleting it leaves the
    // stock as it stands, which never counted it.
    void aLineOfBeforeTheWarehouseMovesNothing()
    {
        // Adding the line writes its movement as usual. Deleting the movements then puts the line
        // in the state of one older than the warehouse, and the stock is set to 50 afterwards, so
        // that the starting figure does not depend on what came before.
        const int riga = a->addLine(2030, 1, articolo, 2, Money::fromDouble(1), 22);
        a->exec("DELETE FROM MOVIMENTI_MAGAZZINO");
        a->exec("UPDATE ARTICOLI SET QUANTITA = 50 WHERE CODICE = :A", {{"A", articolo}});
        // Were the line counted, going from 2 to 5 pieces would leave 47 here, and deleting it
        // below would raise the stock again.
        a->exec("UPDATE ORDINI_DETTAGLI SET QUANTITA = 5 WHERE CODICE = :C", {{"C", riga}});
        QCOMPARE(colonne().first(), QStringLiteral("giacenza=50"));
        a->exec("DELETE FROM ORDINI_DETTAGLI WHERE CODICE = :C", {{"C", riga}});
        QCOMPARE(colonne().first(), QStringLiteral("giacenza=50"));
    }

    // Two users post on the same article at once: the second waits for the first and then
    // counts on its figures, none lost.
    void concurrentPostsOnOneArticleBothCount()
    {
        const int carico = nuovoCarico(a->conn(), QDate(2030, 2, 1));
        // This transaction is kept open by hand instead of going through esegui(), because the
        // second post must find the article still held.
        db::Transaction prima(a->conn());
        db::Statement carica(a->conn(), prima,
                             "INSERT INTO CARICHI_DETTAGLI (C_CARICO, C_ARTICOLO, QUANTITA, "
                             "PREZZOACQUISTO) VALUES (:K, :A, 10, 2)");
        carica.setParameter("K", carico);
        carica.setParameter("A", articolo);
        carica.execute(); // the article is now held by this transaction

        QString errore;
        // The second post blocks until the first commits, so it needs a thread of its own. The
        // error is caught inside it, since an exception leaving a std::thread ends the whole
        // program, and its text is looked at after join(), when the thread no longer writes it.
        std::thread seconda([&] {
            try {
                esegui(*altra,
                       "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, C_ARTICOLO, QUANTITA, "
                       "IMPONIBILE) VALUES (2030, 1, GEN_ID(GEN_ORDINI_DETTAGLI, 1), :A, 3, 12)",
                       {{"A", articolo}});
            } catch (const db::DbError &e) {
                errore = e.message();
            }
        });
        // the second post is seen waiting on the article held by the first
        const QString inAttesa =
            "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> "
            "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'INSERT INTO ORDINI_DETTAGLI'";
        // The query's own text contains the words it searches for, which is why it leaves out its
        // own connection. Committing before the wait is seen would let the two posts run one after
        // the other and prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(a->scalar(inAttesa).toInt() == 1, 20000);
        QCOMPARE(colonne().mid(0, 1), QStringList{"giacenza="}); // neither is counted yet
        prima.commit();
        seconda.join();
        QCOMPARE(errore, QString());
        // Both posts are in: 10 - 3 = 7 pieces, 10 x 2 = 20 of purchases, 12 of sales. A post
        // working on figures read before the wait would have lost the other's.
        QCOMPARE(colonne().mid(0, 5),
                 QStringList({"giacenza=7", "qacq=10", "vacq=20", "qven=3", "vven=12"}));
    }

    // On the sample archive, for periods of every shape: the sales' statistics are those the
    // order lines give, as before the warehouse; the loads' are those the movements give.
    void statisticsOfTheSampleArchiveAreThoseOfPlainQueries_data()
    {
        // The months are counted back from 1 January of this year, so the periods fall in last
        // year: 5 gives 1 August, and 8 with 45 days runs from 1 May to 14 June.
        QTest::addColumn<int>("mesi");   // months back from this year's start, for its start
        QTest::addColumn<int>("giorni"); // its length
        QTest::newRow("a whole year") << 12 << 365;
        QTest::newRow("a month") << 5 << 30;
        QTest::newRow("across two months") << 8 << 45;
        QTest::newRow("one day") << 3 << 1;
    }

    void statisticsOfTheSampleArchiveAreThoseOfPlainQueries()
    {
        // Static, so the sample archive is filled once and serves all the data rows, while init()
        // and cleanup() go on replacing the other fixture around it. The queries here just read
        // it, so the rows do not disturb one another.
        static std::unique_ptr<ArchiveFixture> esempio;
        if (!esempio) {
            esempio = std::make_unique<ArchiveFixture>();
            DatiEsempio::riempi(esempio->conn(), 1);
        }
        QFETCH(int, mesi);
        QFETCH(int, giorni);
        const int anno = QDate::currentDate().year() - 1;
        const QDate dal = QDate(anno + 1, 1, 1).addMonths(-mesi);
        const QDate al = dal.addDays(giorni - 1);
        // Runs a query with the four parameters bound and gives its rows as sorted text. The sort
        // is needed because the queries compared set no order; NULL shows as "-", to differ from
        // zero and from empty text.
        auto testo = [&](const QString &sql, const char *operazione) {
            QStringList righe;
            for (const auto &r : esempio->rows(sql, {{"ANNO", anno},
                                                     {"OPERAZIONE", operazione},
                                                     {"DAL", dal},
                                                     {"AL", al}})) {
                QStringList valori;
                for (const Value &v : r)
                    valori.append(v.isNull() ? QStringLiteral("-") : v.toString());
                righe.append(valori.join('|'));
            }
            righe.sort();
            return righe;
        };
        // The test on :OPERAZIONE holds whenever this piece is used. It is there so that the plain
        // query names the same four parameters that testo() binds for the procedures; the piece
        // for loads does likewise.
        const QString venduti =
            "FROM ORDINI O JOIN ORDINI_DETTAGLI D ON D.ANNO = O.ANNO AND D.NUMERO = O.NUMERO "
            "JOIN ARTICOLI A ON A.CODICE = D.C_ARTICOLO WHERE O.ANNO = :ANNO AND O.DATA BETWEEN "
            ":DAL AND :AL AND :OPERAZIONE = 'S' ";
        const QString caricati =
            "FROM MOVIMENTI_MAGAZZINO M JOIN ARTICOLI A ON A.CODICE = M.C_ARTICOLO WHERE "
            "M.TIPO = 'C' AND M.DATA BETWEEN :DAL AND :AL AND EXTRACT(YEAR FROM M.DATA) = :ANNO "
            "AND :OPERAZIONE = 'C' ";
        const QString categoria = "COALESCE(C.DESCRIZIONE, 'SENZA CATEGORIA')";
        for (const char *operazione : {"S", "C"}) {
            const QString da = operazione[0] == 'S' ? venduti : caricati;
            // This name hides the class member: here it is the column that holds the article in
            // the source being read, order lines for 'S' and movements for 'C'.
            const QString articolo = operazione[0] == 'S' ? "D.C_ARTICOLO" : "M.C_ARTICOLO";
            const QString quantita = operazione[0] == 'S' ? "SUM(COALESCE(D.QUANTITA, 0))"
                                                          : "SUM(M.QUANTITA)";
            const QString valore = operazione[0] == 'S' ? "SUM(COALESCE(D.IMPONIBILE, 0))"
                                                        : "SUM(COALESCE(M.VALORE, 0))";
            const QString data = operazione[0] == 'S' ? "O.DATA" : "M.DATA";
            // The category join is slipped in before the one WHERE of a copy of the source,
            // leaving the source itself as it is for the comparisons below. It is a LEFT JOIN so
            // that articles with no category are still counted, under the fallback name. Distinct
            // articles are counted, not rows.
            QCOMPARE(testo("SELECT * FROM STAT_CATEGORIE_ART(:ANNO, :OPERAZIONE, :DAL, :AL)",
                           operazione),
                     testo(QStringLiteral("SELECT %1, COUNT(DISTINCT %2) %3 GROUP BY 1")
                               .arg(categoria, articolo,
                                    QString(da).replace(
                                        "WHERE", "LEFT JOIN CATEGORIE C ON C.CODICE = "
                                                 "A.C_CATEGORIA WHERE")),
                           operazione));
            // Here rows are counted, not pieces: an order line of 10 pieces adds one to its month.
            QCOMPARE(testo("SELECT * FROM STAT_MOVIMENTI_ART(:ANNO, :OPERAZIONE, :DAL, :AL)",
                           operazione),
                     testo(QStringLiteral("SELECT EXTRACT(MONTH FROM %1), COUNT(*) %2 GROUP BY 1")
                               .arg(data, da),
                           operazione));
            // Grouping by code as well keeps two articles apart even if they share both SIGLA and
            // description.
            QCOMPARE(testo("SELECT * FROM STAT_CLASSIFICA_ART(:ANNO, :OPERAZIONE, :DAL, :AL)",
                           operazione),
                     testo(QStringLiteral("SELECT A.SIGLA, A.DESCRIZIONE, %1, %2 %3 GROUP BY "
                                          "A.CODICE, A.SIGLA, A.DESCRIZIONE")
                               .arg(quantita, valore, da),
                           operazione));
        }
        // the sample archive has something to show on both sides
        QVERIFY(!testo("SELECT * FROM STAT_CLASSIFICA_ART(:ANNO, :OPERAZIONE, :DAL, :AL)", "C")
                     .isEmpty() ||
                giorni < 7);
    }

    // A load of many rows writes its movements at the end, all at once, with the triggers off:
    // the articles come out as the triggers would have left them row by row, and the triggers
    // are on again afterwards.
    void movementsWrittenAtOnceAreThoseOfTheTriggers()
    {
        // The rows are chosen for their edges: an article that already has figures and one that
        // has none, an order given no date, a line without amount and one without article, two
        // receipts of the same day, and a receipt dated earlier but written after them.
        const QStringList righe{
            "INSERT INTO ARTICOLI (CODICE, ATTIVO, QUANTITA, QUANTITAACQ, VALOREACQ, "
            "PREZZOACQUISTO, DATAULTIMOACQUISTO) VALUES (101, 'S', 7, 3, 6, 2, '2029-06-01')",
            "INSERT INTO ARTICOLI (CODICE, ATTIVO) VALUES (102, 'S')",
            "INSERT INTO ARTICOLI (CODICE, ATTIVO, QUANTITA, PREZZOACQUISTO) VALUES (103, 'S', 4, "
            "9)",
            "INSERT INTO ORDINI (ANNO, NUMERO, DATA) VALUES (2030, 7, '2030-05-01')",
            "INSERT INTO ORDINI (ANNO, NUMERO) VALUES (2030, 8)",
            "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, C_ARTICOLO, QUANTITA, IMPONIBILE) "
            "VALUES (2030, 7, 1, 101, 2, 10)",
            "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, C_ARTICOLO, QUANTITA, IMPONIBILE) "
            "VALUES (2030, 7, 2, 102, 1.5, 3.3333)",
            "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, C_ARTICOLO, QUANTITA) VALUES "
            "(2030, 8, 3, 101, 1)",
            "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, QUANTITA, IMPONIBILE) VALUES "
            "(2030, 8, 4, 5, 5)",
            "INSERT INTO CARICHI (CODICE, DATA) VALUES (1, '2030-03-01')",
            "INSERT INTO CARICHI (CODICE, DATA) VALUES (2, '2030-03-01')",
            "INSERT INTO CARICHI (CODICE, DATA) VALUES (3, '2030-01-10')",
            "INSERT INTO CARICHI_DETTAGLI (CODICE, C_CARICO, C_ARTICOLO, QUANTITA, "
            "PREZZOACQUISTO) VALUES (1, 1, 101, 10, 2.5)",
            "INSERT INTO CARICHI_DETTAGLI (CODICE, C_CARICO, C_ARTICOLO, QUANTITA, "
            "PREZZOACQUISTO) VALUES (2, 2, 101, 4, 2.75)", // the same day, written later
            "INSERT INTO CARICHI_DETTAGLI (CODICE, C_CARICO, C_ARTICOLO, QUANTITA, "
            "PREZZOACQUISTO) VALUES (3, 3, 101, 1, 9)",
            "INSERT INTO CARICHI_DETTAGLI (CODICE, C_CARICO, C_ARTICOLO, QUANTITA, "
            "PREZZOACQUISTO) VALUES (4, 3, 102, 6, 1.1)"};
        // The codes above 100 are those of the script. The first archive also holds the article
        // made by init(), which the second does not have.
        const QString colonne =
            "SELECT CODICE, QUANTITA, QUANTITAACQ, VALOREACQ, QUANTITAVEN, VALOREVEN, "
            "PREZZOACQUISTO, DATAULTIMOACQUISTO, DATAULTIMAVENDITA, VALOREMAGAZZINO FROM "
            "ARTICOLI WHERE CODICE > 100 ORDER BY CODICE";
        // Rows are not sorted here, as the queries passed to it set their own order.
        auto testo = [](const QVector<QVector<Value>> &r) {
            QStringList t;
            for (const auto &riga : r) {
                QStringList v;
                for (const Value &x : riga)
                    v.append(x.isNull() ? "-" : x.toString());
                t.append(v.join(' '));
            }
            return t;
        };
        for (const QString &r : righe)
            a->exec(r);
        // The reference: the first archive takes the script with its triggers on, row by row.
        const QStringList unaAllaVolta = testo(a->rows(colonne));
        // The script has four loads and three order lines with an article; the line without one
        // adds no movement.
        const qint64 movimenti = a->scalar("SELECT COUNT(*) FROM MOVIMENTI_MAGAZZINO").toInt();

        ArchiveFixture b;
        b.addYear(2030);
        // The order matters from here on: suspend, write the rows, write their movements and
        // commit, then switch the triggers on again. completo() must say no in between, which is
        // how a load left halfway can be told.
        QVERIFY(Magazzino::sospendi(b.conn()));
        QVERIFY(!Magazzino::completo(b.conn()));
        for (const QString &r : righe)
            b.exec(r);
        // Proves that the triggers were really off. Otherwise scriviMovimenti() would be judged on
        // movements that were already there.
        QCOMPARE(b.scalar("SELECT COUNT(*) FROM MOVIMENTI_MAGAZZINO").toInt(), qint64(0));
        {
            db::Transaction t(b.conn());
            Magazzino::scriviMovimenti(b.conn(), t);
            t.commit();
        }
        Magazzino::riattiva(b.conn());
        QVERIFY(Magazzino::completo(b.conn()));
        QCOMPARE(testo(b.rows(colonne)), unaAllaVolta);
        // the receipts' totals were kept meanwhile: they are no movement
        const QString totali = "SELECT CODICE, TOTALE FROM CARICHI ORDER BY CODICE";
        QCOMPARE(testo(b.rows(totali)), testo(a->rows(totali)));
        // One piece at 9 and six at 1.1: 9 + 6.6 = 15.6.
        QCOMPARE(b.scalar("SELECT TOTALE FROM CARICHI WHERE CODICE = 3").toMoney(),
                 Money::fromDouble(15.6));
        // The same count as row by row, so none was left out or written twice.
        QCOMPARE(b.scalar("SELECT COUNT(*) FROM MOVIMENTI_MAGAZZINO").toInt(), movimenti);
        // A new sale after the restart: article 103 had 4 pieces and sells 4, so it reaches 0 only
        // if the triggers work again.
        b.exec("INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, C_ARTICOLO, QUANTITA) VALUES "
               "(2030, 8, 9, 103, 4)");
        QCOMPARE(b.scalar("SELECT QUANTITA FROM ARTICOLI WHERE CODICE = 103").toDouble(), 0.0);

        // switched off and left so (a load that died): the next opening puts it back
        QVERIFY(Magazzino::sospendi(b.conn()));
        // Called without riattiva(), as after a load that was cut short: it has to bring the
        // triggers back by itself.
        Magazzino::aggiungiMancanti(b.conn());
        QVERIFY(Magazzino::completo(b.conn()));
    }

    // A fiscal year cleared away takes its orders, not the goods they sold.
    void aYearDeletedKeepsItsSalesInTheStock()
    {
        // Ten pieces received and 8 sold at 2 leave 2 in stock and 16 of sales, the figures that
        // must outlive the year.
        const int carico = nuovoCarico(a->conn(), QDate(2030, 2, 1));
        rigaCarico(a->conn(), carico, 10, 1);
        a->addLine(2030, 1, articolo, 8, Money::fromDouble(2), 22);
        QCOMPARE(colonne().first(), QStringLiteral("giacenza=2"));
        // Unlike the deletion of a single order, which gives its goods back, this one removes the
        // orders and leaves the sales counted. Their movement stays, with a CAUSALE that names the
        // cancelled year.
        a->exec("DELETE FROM ANNI WHERE ANNO = 2030");
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM ORDINI").toInt(), qint64(0));
        QCOMPARE(colonne().mid(0, 5),
                 QStringList({"giacenza=2", "qacq=10", "vacq=10", "qven=8", "vven=16"}));
        QCOMPARE(a->scalar("SELECT CAUSALE FROM MOVIMENTI_MAGAZZINO WHERE TIPO = 'S'").toString(),
                 QStringLiteral("ESERCIZIO 2030 CANCELLATO"));
    }

    // The list of what to reorder reads only the articles below a minimum they have.
    void belowMinimumIsReadByItsIndex()
    {
        // Three cases: 2 pieces against a minimum of 5 is listed, 7 against 5 is not, and the
        // third article is given no minimum.
        const int altro = a->addArticle("DADI", "DADI M4");
        a->addArticle("RONDELLE", "RONDELLE 4");
        a->exec("UPDATE ARTICOLI SET SCORTAMINIMA = 5, QUANTITA = 2 WHERE CODICE = :A",
                {{"A", articolo}});
        a->exec("UPDATE ARTICOLI SET SCORTAMINIMA = 5, QUANTITA = 7 WHERE CODICE = :A",
                {{"A", altro}});
        // The condition sits in a single expression because Firebird can use an index on an
        // expression only where the query repeats that expression. A NULL minimum makes the test
        // unknown and IIF then gives 0, while a NULL stock counts as 0 and so lies below any
        // minimum.
        const QString sotto = "SELECT CODICE FROM ARTICOLI WHERE IIF(ATTIVO = 'S' AND "
                              "SCORTAMINIMA > 0 AND COALESCE(QUANTITA, 0) < SCORTAMINIMA, 1, 0) "
                              "= 1";
        const auto righe = a->rows(sotto);
        QCOMPARE(righe.size(), 1);
        QCOMPARE(righe[0][0].toInt(), qint64(articolo));
        // Still short of goods, but an article no longer active leaves the list.
        a->exec("UPDATE ARTICOLI SET ATTIVO = 'N' WHERE CODICE = :A", {{"A", articolo}});
        QCOMPARE(a->rows(sotto).size(), 0);
    }
};

// Runs the tests without a graphical application, as nothing here opens a window. The moc file is
// included below because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestMagazzino)
#include "test_magazzino.moc"
