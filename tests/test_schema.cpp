// The archive's tables, keys and the rule that keeps order totals, on a real embedded archive.
#include "ArchiveFixture.h"
#include "ColonneRicerca.h"
#include "IndiciOrdinamento.h"

#include <QtTest>
#include <memory>

using db::Money;
using db::Value;

// Checks the archive's tables, keys and triggers through plain SQL, with no window or dataset of
// the program in between. QtTest calls init() before a test, and before each row of a data-driven
// one, so a test starts on an archive of its own and must add the year, order or customer its rows
// point to. Changes go through exec(), statements that have to be refused go through failure(),
// which hands back the error, and results are read again from the tables with scalar() or rows().
class TestSchema : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> a;

    // Reads a total as stored in ORDINI and adds nothing up itself, so the comparisons test what
    // the database wrote after a line changed. The column name is put into the text because SQL
    // takes no parameter for an identifier; year and number are bound.
    Money orderTotal(const QString &column, int anno, int numero)
    {
        return a
            ->scalar(
                QStringLiteral("SELECT %1 FROM ORDINI WHERE ANNO = :A AND NUMERO = :N").arg(column),
                {{"A", anno}, {"N", numero}})
            .toMoney();
    }

private slots:
    // Tests reuse the same codes and years, such as customer 1 and year 2030, so rows left by one
    // test would make the next one fail as duplicates.
    void init() { a = std::make_unique<ArchiveFixture>(); }
    // Destroys the fixture as soon as a test ends, also when it stopped halfway on a failed check,
    // instead of at the next init().
    void cleanup() { a.reset(); }

    // QtTest runs this first and then calls everyColumnTheProgramUses() once for each row. The
    // names are split at single spaces and the compiler joins the string pieces as they stand, so
    // a piece followed by another must end with a space: without it two names fuse into one that
    // no table has.
    void everyColumnTheProgramUses_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::newRow("ANNI") << "ANNI"
                              << "ANNO INCREMENTALEORDINI NOTEBREVI NOTE INCREMENTALEDDT "
                                 "INCREMENTALEFATTURE INCREMENTALEPREVENTIVI";
        QTest::newRow("VALORIDEFAULT") << "VALORIDEFAULT"
                                       << "RAGIONESOCIALE INDIRIZZO CAP COMUNE SIGLAPROVINCIA "
                                          "PIVACODFISC TELEFONO PERCORSOLOGO "
                                          "BARRAAIUTO C_COMUNE UTILIZZOSIGLACLIENTE C_UNITAMISURA "
                                          "ALIQUOTAIVA STAMPABIANCONERO "
                                          "NUMERORIGHE";
        QTest::newRow("COMUNI") << "COMUNI"
                                << "CODICE DESCRIZIONE SIGLAPROVINCIA CAP";
        QTest::newRow("CATEGORIE") << "CATEGORIE"
                                   << "CODICE DESCRIZIONE NOTE";
        QTest::newRow("UNITAMISURA") << "UNITAMISURA"
                                     << "CODICE DESCRIZIONE VALORE";
        QTest::newRow("CLIENTI")
            << "CLIENTI"
            << "CODICE ATTIVO SIGLA NOMINATIVO INDIRIZZO DOCUMENTO C_COMUNE CAP TELEFONO1 "
               "TELEFONO2 "
               "TELEFONO3 FAX EMAIL CODFISCPIVA NOTEBREVI NOTE SALDO SALDOARTICOLI";
        QTest::newRow("FORNITORI")
            << "FORNITORI"
            << "CODICE ATTIVO SIGLA RAGIONESOCIALE INDIRIZZO C_COMUNE CAP TELEFONO1 TELEFONO2 "
               "TELEFONO3 FAX EMAIL CODFISCPIVA NOTEBREVI NOTE RIFERIMENTO SALDO SALDOARTICOLI";
        QTest::newRow("ARTICOLI")
            << "ARTICOLI"
            << "CODICE ATTIVO SIGLA DESCRIZIONE CODICEBARRE C_CATEGORIA POSIZIONE RIPIANO "
               "PREZZOACQUISTO RICARICO PREZZOVENDITA PERC_IVA PREZZOPUBBLICO PREZZOSCONTATO "
               "DATAULTIMOACQUISTO DATAULTIMAVENDITA SCORTAMINIMA QUANTITA NOTEBREVI QUANTITAACQ "
               "QUANTITAVEN VALOREACQ VALOREVEN VALOREMAGAZZINO C_MAGAZZINO C_SCAFFALE C_FORNITORE "
               "DES_FORNITORE PERCORSOFOTO SCONTO1 SCONTO2 SCONTO3 SPESETRASPORTO SCONTOVENDITA "
               "PREZZOACQUISTONETTO AGGIORNAMENTOPREZZI PREZZOCATALOGO DATAULTIMAMODIFICA "
               "C_UNITAMISURA PEZZICONFEZIONE PREZZONASCOSTO NOTE";
        QTest::newRow("ORDINI")
            << "ORDINI"
            << "ANNO NUMERO DATA SIGLA C_CLIENTE C_NOTA NOTEBREVI NOTE NOTERIGHE DES_NOMINATIVO "
               "DES_INDIRIZZO DES_CAP DES_COMUNE DES_SIGLAPROVINCIA DATATRASPORTO ORA NUMEROCOLLI "
               "PESOCOLLI C_VETTORE C_CAUSALE C_PORTO C_CONDPAGAMENTO TIPOTRASPORTO IMPONIBILE "
               "IMPOSTA SPESE SCONTI SPESEIVATE SCONTIIVATI TOTALE";
        QTest::newRow("ORDINI_DETTAGLI")
            << "ORDINI_DETTAGLI"
            << "ANNO NUMERO CODICE SIGLA C_ARTICOLO DES_ARTICOLO C_UNITAMISURA QUANTITA CALOPESO "
               "QUANTITARIMASTA PREZZOVENDITA PERC_SCONTO SCONTO PREZZONETTO ALIQUOTAIVA "
               "IMPONIBILE "
               "IMPOSTA TOTALE CODICEBARRE NOTERIGHE";
    }

    void everyColumnTheProgramUses()
    {
        // The check goes one way: a name in the list must be in the table, while a column of the
        // table that isn't listed passes. A table that doesn't exist gives no rows, so its first
        // listed column fails.
        QFETCH(QString, table);
        QFETCH(QString, columns);
        // Firebird pads the names in its system tables with blanks. TRIM takes them off, as
        // contains() compares whole strings and "ANNO" followed by blanks would not match "ANNO".
        QStringList present;
        for (const auto &row : a->rows("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                       "WHERE RDB$RELATION_NAME = :T",
                                       {{"T", table}}))
            present.append(row[0].toString());
        // On a failure the message names the table and the column, for example "CLIENTI.FAX", and
        // the test stops there, so columns missing further on show up in later runs.
        for (const QString &column : columns.split(' '))
            QVERIFY2(present.contains(column), qPrintable(table + "." + column));
    }

    // A text not kept in capitals has a copy in capitals that the database keeps, whatever writes
    // the row. An archive of an earlier version gets the copies, filled, at its next opening,
    // and the indexes of the columns themselves give way to the copies'.
    void textsHaveTheirCopyInCapitals()
    {
        // The statement leaves ORD_DOCUMENTO out, so whatever the column holds afterwards was put
        // there by the database.
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO, DOCUMENTO) VALUES (1, 'ROSSI', "
                "'ci ab12')");
        const QString copy = QStringLiteral("SELECT ORD_DOCUMENTO FROM CLIENTI WHERE CODICE = 1");
        QCOMPARE(a->scalar(copy).toString(), QStringLiteral("CI AB12"));
        // An insert and an update are checked apart, since a trigger can be declared for one and
        // not for the other. The capitals apply to letters alone: "Pat. x9" gives "PAT. X9".
        a->exec("UPDATE CLIENTI SET DOCUMENTO = 'Pat. x9' WHERE CODICE = 1");
        QCOMPARE(a->scalar(copy).toString(), QStringLiteral("PAT. X9"));

        // the archive as earlier versions made it
        for (const IndiciOrdinamento::Indice &i : IndiciOrdinamento::indici())
            if (i.nome.contains(QStringLiteral("_ORD_")))
                a->exec(QStringLiteral("DROP INDEX %1").arg(i.nome));
        // colonne() has an entry for a column, but the trigger belongs to the table. The names are
        // gathered without repeats because a second DROP TRIGGER for the same table would fail.
        QStringList tables;
        for (const ColonneRicerca::Colonna &c : ColonneRicerca::colonne())
            if (!tables.contains(c.tabella))
                tables.append(c.tabella);
        // Firebird refuses to drop a column that an index or a trigger still uses. The order is
        // therefore indexes, triggers, columns.
        for (const QString &table : tables)
            a->exec(QStringLiteral("DROP TRIGGER %1_ORD").arg(table));
        for (const ColonneRicerca::Colonna &c : ColonneRicerca::colonne())
            a->exec(QStringLiteral("ALTER TABLE %1 DROP ORD_%2").arg(c.tabella, c.colonna));
        // An index on the column itself, as it was before the copies. The upgrade has to remove
        // it, which is checked further on.
        a->exec("CREATE INDEX XA_CLIENTI_DOCUMENTO ON CLIENTI (DOCUMENTO, CODICE)");
        // Written while neither the copy nor its trigger exists. The copy can read PASSAPORTO 7
        // later only if the upgrade fills it from the rows already there.
        a->exec("UPDATE CLIENTI SET DOCUMENTO = 'passaporto 7' WHERE CODICE = 1");

        // The result counts the columns added. All of them were dropped above, so it must equal
        // the size of the list; the cast is there because QCOMPARE wants the same type on both
        // sides.
        QCOMPARE(ColonneRicerca::aggiungiMancanti(a->conn()),
                 int(ColonneRicerca::colonne().size()));
        QCOMPARE(a->scalar(copy).toString(), QStringLiteral("PASSAPORTO 7"));
        // The first row shows that old rows get filled; this new one shows that the trigger is
        // back too.
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO, DOCUMENTO) VALUES (2, 'BIANCHI', 'ci "
                "zz')");
        QCOMPARE(a->scalar("SELECT ORD_DOCUMENTO FROM CLIENTI WHERE CODICE = 2").toString(),
                 QStringLiteral("CI ZZ"));
        // Counting the name in RDB$INDICES gives 0 or 1, so one query serves for an index that
        // must be gone and for one that must be there.
        const QString index = QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE "
                                             "RDB$INDEX_NAME = :N");
        QCOMPARE(a->scalar(index, {{"N", "XA_CLIENTI_DOCUMENTO"}}).toInt(), qint64(0));
        // A second call finds the columns in place and adds none, so the upgrade can be repeated
        // on an archive that already has it.
        QCOMPARE(ColonneRicerca::aggiungiMancanti(a->conn()), 0);

        // an upgrade stopped after the columns were added: taken again from there
        a->exec("DROP TRIGGER CLIENTI_ORD");
        // The trigger goes before this update, so that the copies stay empty: the state of an
        // upgrade cut off between adding the columns and filling them.
        a->exec("UPDATE CLIENTI SET ORD_DOCUMENTO = NULL");
        // Zero here means that no column was added, not that nothing was done: the same call has
        // put the trigger back and filled the empty copies, as the next checks show. Don't use the
        // result to decide whether the upgrade had work left.
        QCOMPARE(ColonneRicerca::aggiungiMancanti(a->conn()), 0);
        QCOMPARE(a->scalar(copy).toString(), QStringLiteral("PASSAPORTO 7"));
        a->exec("UPDATE CLIENTI SET DOCUMENTO = 'ci 1' WHERE CODICE = 1");
        QCOMPARE(a->scalar(copy).toString(), QStringLiteral("CI 1"));
        // The indexes on the copies come from a separate step that has to follow this one, because
        // an index can't be made on a column that isn't there yet.
        IndiciOrdinamento::aggiungiMancanti(a->conn());
        QCOMPARE(a->scalar(index, {{"N", "XA_CLIENTI_ORD_DOCUMENTO"}}).toInt(), qint64(1));
    }

    void moneyColumnsHoldFourDecimals()
    {
        // Firebird keeps the scale with the domain, in RDB$FIELDS, and a column points to it
        // through RDB$FIELD_SOURCE, hence the join. The scale is a power of ten: at -4 the amount
        // 12,5 is held as the whole number 125000.
        const auto rows =
            a->rows("SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME), "
                    "F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS RF "
                    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                    "WHERE RF.RDB$FIELD_NAME IN ('IMPONIBILE', 'IMPOSTA', 'TOTALE', "
                    "'PREZZOVENDITA', 'PREZZOSCONTATO', 'SALDO')");
        // Without this a query that finds nothing would pass, as the loop would have no row to
        // check. The tables listed in everyColumnTheProgramUses_data() have eleven such columns:
        // three totals in both ORDINI and ORDINI_DETTAGLI, PREZZOVENDITA twice, PREZZOSCONTATO
        // once and SALDO twice.
        QVERIFY(rows.size() >= 10);
        for (const auto &row : rows)
            QVERIFY2(row[1].toInt() == -4, qPrintable(row[0].toString()));
    }

    void generators()
    {
        // A missing generator makes the first call fail. The second must give exactly one more, so
        // the generator moves one step at a call and skips no number between two calls in a row.
        for (const char *g : {"GEN_COMUNI", "GEN_CATEGORIE", "GEN_UNITAMISURA", "GEN_CLIENTI",
                              "GEN_FORNITORI", "GEN_ARTICOLI", "GEN_ORDINI_DETTAGLI"}) {
            db::Transaction t(a->conn());
            const qint64 first = a->conn().generatorValue(t, g);
            QCOMPARE(a->conn().generatorValue(t, g), first + 1);
        }
    }

    void duplicatesAreRefused_data()
    {
        // The first statement has to succeed and the second to be refused. Where a table has a
        // CODICE the two statements use different ones, so the refusal comes from the key on the
        // name and not from the one on the code.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Uses 2031 because the test body has already added 2030, and the first of the two
        // statements must still go through.
        QTest::newRow("fiscal year") << "INSERT INTO ANNI (ANNO) VALUES (2031)"
                                     << "INSERT INTO ANNI (ANNO) VALUES (2031)";
        QTest::newRow("municipality in its province")
            << "INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA) VALUES (1, 'SAN MARTINO', "
               "'PR')"
            << "INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA) VALUES (2, 'SAN MARTINO', "
               "'PR')";
        QTest::newRow("category")
            << "INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (1, 'BEVANDE')"
            << "INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (2, 'BEVANDE')";
        QTest::newRow("unit") << "INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE) VALUES (1, 'KG')"
                              << "INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE) VALUES (2, 'KG')";
        QTest::newRow("order number within the year")
            << "INSERT INTO ORDINI (ANNO, NUMERO) VALUES (2030, 1)"
            << "INSERT INTO ORDINI (ANNO, NUMERO) VALUES (2030, 1)";
        // The routine makes the defaults row. The second row shares no value with it on purpose:
        // VALORIDEFAULT holds one row, whatever the new one contains.
        QTest::newRow("a second defaults row")
            << "EXECUTE PROCEDURE INIZIALIZZA_DB"
            << "INSERT INTO VALORIDEFAULT (RAGIONESOCIALE) VALUES ('X')";
    }

    void duplicatesAreRefused()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // The order rows need year 2030 to exist before an order can point to it. For the other
        // rows it makes no difference.
        a->addYear(2030);
        a->exec(first);
        // Any refusal would give an error here, a missing year or a misspelt column included.
        // isDuplicate() makes sure that the key is what refused the row.
        const db::DbError e = a->failure(second);
        QVERIFY2(e.isDuplicate(), qPrintable(e.message()));
    }

    void sameMunicipalityNameInAnotherProvinceIsAllowed()
    {
        // The other side of the "municipality in its province" row: the key is made of name and
        // province together, so the same name passes under PR and VR.
        a->addMunicipality("SAN MARTINO", "PR", "43100");
        a->addMunicipality("SAN MARTINO", "VR", "37036");
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM COMUNI").toInt(), qint64(2));
    }

    void usedRowsCannotBeDeleted_data()
    {
        // The first statement makes one row point to another, and the second tries to delete the
        // row pointed to. A name after a colon stands for a code that exists only once the test
        // body has made the row.
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("deletion");
        QTest::newRow("municipality of a customer")
            << "INSERT INTO CLIENTI (CODICE, C_COMUNE) VALUES (99, :COMUNE)"
            << "DELETE FROM COMUNI";
        QTest::newRow("municipality of a supplier")
            << "INSERT INTO FORNITORI (CODICE, C_COMUNE) VALUES (99, :COMUNE)"
            << "DELETE FROM COMUNI";
        // An update without WHERE works here because the test body has run the routine that makes
        // the defaults row. With no row it would change nothing, and the deletion would then go
        // through.
        QTest::newRow("municipality of the options")
            << "UPDATE VALORIDEFAULT SET C_COMUNE = :COMUNE"
            << "DELETE FROM COMUNI";
        QTest::newRow("category of an article") << "UPDATE ARTICOLI SET C_CATEGORIA = :CATEGORIA"
                                                << "DELETE FROM CATEGORIE";
        QTest::newRow("unit of an article") << "UPDATE ARTICOLI SET C_UNITAMISURA = :UNITA"
                                            << "DELETE FROM UNITAMISURA";
        QTest::newRow("unit of the options") << "UPDATE VALORIDEFAULT SET C_UNITAMISURA = :UNITA"
                                             << "DELETE FROM UNITAMISURA";
        QTest::newRow("supplier of an article") << "UPDATE ARTICOLI SET C_FORNITORE = :FORNITORE"
                                                << "DELETE FROM FORNITORI";
        QTest::newRow("customer of an order") << "UPDATE ORDINI SET C_CLIENTE = :CLIENTE"
                                              << "DELETE FROM CLIENTI";
        QTest::newRow("article of an order line")
            << "UPDATE ORDINI_DETTAGLI SET C_ARTICOLO = :ARTICOLO"
            << "DELETE FROM ARTICOLI";
    }

    void usedRowsCannotBeDeleted()
    {
        QFETCH(QString, use);
        QFETCH(QString, deletion);
        // The rows below serve all the cases, though a single case needs a few of them. Their
        // order matters: the year comes before its order and the order before its line.
        a->exec("EXECUTE PROCEDURE INIZIALIZZA_DB");
        const int comune = a->addMunicipality("PARMA", "PR", "43100");
        const int categoria = a->addCategory("BEVANDE");
        const int unita = a->addUnit("PZ");
        const int fornitore = a->addSupplier("ACME");
        const int cliente = a->addCustomer("ROSSI MARIO");
        const int articolo = a->addArticle("A1", "ACQUA");
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 1, 2));
        a->addLine(2030, 1, 0, 1, Money::fromUnits(10000), 22);
        const QMap<QString, Value> codes{{"COMUNE", comune},   {"CATEGORIA", categoria},
                                         {"UNITA", unita},     {"FORNITORE", fornitore},
                                         {"CLIENTE", cliente}, {"ARTICOLO", articolo}};
        // Passes just the codes the statement names. The colon in the search keeps column names
        // out: "C_UNITAMISURA = :UNITA" takes UNITA, while "C_COMUNE" on its own would not take
        // COMUNE.
        QMap<QString, Value> needed;
        for (auto it = codes.begin(); it != codes.end(); ++it)
            if (use.contains(':' + it.key()))
                needed.insert(it.key(), it.value());
        a->exec(use, needed);
        // The deletion has to fail because of the reference. An error of another kind, such as a
        // wrong table name, must not pass for it.
        const db::DbError e = a->failure(deletion);
        QVERIFY2(e.isForeignKey(), qPrintable(e.message()));
    }

    void deletingAYearRemovesItsOrdersAndLines()
    {
        // Both years have an order number 1 with the same line, so a deletion that went by the
        // number and forgot the year would show in the counts for 2029.
        a->addYear(2029);
        a->addYear(2030);
        a->addOrder(2029, 1, QDate(2029, 5, 1));
        a->addOrder(2030, 1, QDate(2030, 5, 1));
        a->addLine(2029, 1, 0, 2, Money::fromUnits(50000), 22);
        a->addLine(2030, 1, 0, 2, Money::fromUnits(50000), 22);
        a->exec("DELETE FROM ANNI WHERE ANNO = 2030");
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM ORDINI WHERE ANNO = 2030").toInt(), qint64(0));
        // Lines are counted apart from orders, since lines left without their order would not show
        // in the order count.
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM ORDINI_DETTAGLI WHERE ANNO = 2030").toInt(),
                 qint64(0));
        QCOMPARE(a->scalar("SELECT COUNT(*) FROM ORDINI_DETTAGLI WHERE ANNO = 2029").toInt(),
                 qint64(1));
        // The order that stays keeps its total: 2 x 5 at 22 % is 10 + 2,2 = 12,2, or 122000
        // ten-thousandths.
        QCOMPARE(orderTotal("TOTALE", 2029, 1), Money::fromUnits(122000));
    }

    void orderTotalsFollowTheLines()
    {
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 1, 10));
        // The second order stays empty until a line is moved to it further on.
        a->addOrder(2030, 2, QDate(2030, 1, 11));

        // 3 x 12,5 at 20 %: 37,5 + 7,5
        const int first = a->addLine(2030, 1, 0, 3, Money::fromUnits(125000), 20);
        QCOMPARE(orderTotal("IMPONIBILE", 2030, 1), Money::fromUnits(375000));
        QCOMPARE(orderTotal("IMPOSTA", 2030, 1), Money::fromUnits(75000));
        QCOMPARE(orderTotal("TOTALE", 2030, 1), Money::fromUnits(450000));

        // 0,333 x 1 at 21 %: 0,333 + 0,0699 = 0,4029, exact to the ten-thousandth
        const int second = a->addLine(2030, 1, 0, 0.333, Money::fromUnits(10000), 21);
        QCOMPARE(orderTotal("IMPONIBILE", 2030, 1), Money::fromUnits(375000 + 3330));
        // The tax on 0,333 at 21 % is 0,06993 and is rounded to 0,0699 on the line. The order adds
        // up the rounded amounts of its lines, 7,5 + 0,0699.
        QCOMPARE(orderTotal("IMPOSTA", 2030, 1), Money::fromUnits(75000 + 699));
        QCOMPARE(orderTotal("TOTALE", 2030, 1), Money::fromUnits(450000 + 4029));

        // editing a line's amounts
        a->exec("UPDATE ORDINI_DETTAGLI SET IMPONIBILE = 100, IMPOSTA = 22, TOTALE = 122 "
                "WHERE CODICE = :C",
                {{"C", first}});
        // The line's old total of 45 must be replaced, not added to: 122 + 0,4029 gives 1224029,
        // where adding on top would give 1674029.
        QCOMPARE(orderTotal("TOTALE", 2030, 1), Money::fromUnits(1220000 + 4029));

        // a line with empty amounts counts as zero
        a->exec("UPDATE ORDINI_DETTAGLI SET IMPONIBILE = NULL, IMPOSTA = NULL, TOTALE = NULL "
                "WHERE CODICE = :C",
                {{"C", second}});
        // In SQL a sum with + turns NULL as soon as one term is NULL. The empty line must not take
        // the 122 of the other line with it.
        QCOMPARE(orderTotal("TOTALE", 2030, 1), Money::fromUnits(1220000));

        // moving a line to another order changes both
        a->exec("UPDATE ORDINI_DETTAGLI SET NUMERO = 2 WHERE CODICE = :C", {{"C", first}});
        // The order still has the line with empty amounts, which adds nothing, so its total is
        // zero.
        QCOMPARE(orderTotal("TOTALE", 2030, 1), Money());
        QCOMPARE(orderTotal("TOTALE", 2030, 2), Money::fromUnits(1220000));

        // deleting the last line brings the order back to zero
        a->exec("DELETE FROM ORDINI_DETTAGLI WHERE CODICE = :C", {{"C", first}});
        // No line is left to add up here, a different case from a line with empty amounts, and the
        // three totals have to come back to zero together.
        QCOMPARE(orderTotal("IMPONIBILE", 2030, 2), Money());
        QCOMPARE(orderTotal("IMPOSTA", 2030, 2), Money());
        QCOMPARE(orderTotal("TOTALE", 2030, 2), Money());
    }

    void manyLinesSumExactly()
    {
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 1, 10));
        // The expected sum is kept in whole ten-thousandths: 1001 x (1 + 2 + ... + 40) = 1001 x
        // 820 = 820820, or 82,082. Binary fractions can't hold 0,1001 exactly, so totals kept in
        // them could drift over forty additions. The rate is 0, which makes the total equal to the
        // taxable amount.
        qint64 expected = 0;
        for (int i = 1; i <= 40; ++i) {
            a->addLine(2030, 1, 0, 1, Money::fromUnits(1001 * i), 0); // 0,1001 x i
            expected += 1001 * i;
        }
        QCOMPARE(orderTotal("IMPONIBILE", 2030, 1), Money::fromUnits(expected));
        QCOMPARE(orderTotal("TOTALE", 2030, 1), Money::fromUnits(expected));
    }

    void copiedAddressStaysWhenTheCustomerChanges()
    {
        a->addYear(2030);
        // The customer is named ROSSI MARIO while the order's own text reads MARIO ROSSI, so the
        // last check can't mistake one for the other.
        const int cliente = a->addCustomer("ROSSI MARIO");
        a->addOrder(2030, 1, QDate(2030, 2, 1), cliente);
        // There is no WHERE because the archive holds this one customer. Name and address change
        // together, and the order must keep both texts it had.
        a->exec("UPDATE CLIENTI SET INDIRIZZO = 'VIA NUOVA 9', NOMINATIVO = 'ROSSI MARIA'");
        QCOMPARE(a->scalar("SELECT DES_INDIRIZZO FROM ORDINI").toString(),
                 QStringLiteral("VIA ROMA 1"));
        QCOMPARE(a->scalar("SELECT DES_NOMINATIVO FROM ORDINI").toString(),
                 QStringLiteral("MARIO ROSSI"));
    }

    void accentedTextRoundTrips()
    {
        // The accented text passes through a parameter on the way in and through a result on the
        // way out, so both conversions of the character set are covered.
        a->addMunicipality(QStringLiteral("FORLÌ"), "FC", "47121");
        a->addMunicipality(QStringLiteral("CANTÙ"), "CO", "22063");
        QCOMPARE(a->scalar("SELECT DESCRIZIONE FROM COMUNI WHERE SIGLAPROVINCIA = 'FC'").toString(),
                 QStringLiteral("FORLÌ"));
        // Here the accented text is the search value: it must be encoded like the stored one, or
        // the comparison in the database finds no row.
        const auto found = a->rows("SELECT CAP FROM COMUNI WHERE DESCRIZIONE = :D",
                                   {{"D", QStringLiteral("CANTÙ")}});
        // QCOMPARE leaves the test when it fails, so found[0] below is not read on an empty
        // result.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0][0].toString(), QStringLiteral("22063"));
    }

    void flagsAreSOrN()
    {
        // Any error counts as a refusal here; its kind isn't checked.
        const db::DbError e = a->failure("INSERT INTO CLIENTI (CODICE, ATTIVO) VALUES (1, 'X')");
        QVERIFY2(e.code() != 0, "a flag other than S or N must be refused");
        // NULL is allowed next to S and N, so code that reads the flag has to expect an empty one.
        // The code 1 is free because the refused insert left no row.
        a->exec("INSERT INTO CLIENTI (CODICE, ATTIVO) VALUES (1, NULL)");
    }
};

// Makes a main() with a QCoreApplication, so the suite runs without a display. The moc file is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
