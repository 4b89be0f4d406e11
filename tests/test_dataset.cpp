// The live dataset on a real embedded archive: states, writing back, errors, search, ordering,
// links and lazy fetching.
#include "ArchiveFixture.h"
#include "Dataset.h"
#include "DateText.h"
#include "EditBuffer.h"
#include "Keyset.h"
#include "ScriptedMessageService.h"
#include "SearchCriteria.h"

#include <QSignalSpy>
#include <QtTest>
#include <ibase.h>
#include <memory>

using dataset::Dataset;
using dataset::State;
using db::Value;

// Registers the value type with Qt's meta-type system, so that the _data functions can declare
// Value columns with QTest::addColumn and the tests can read them back with QFETCH.
Q_DECLARE_METATYPE(db::Value)

class TestDataset : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> a;
    // The members are destroyed in reverse order: the transaction first, then the messages, then
    // the fixture whose connection the transaction was made on. Moving the transaction above the
    // fixture would turn that round; cleanup() follows the same order explicitly.
    std::unique_ptr<services::ScriptedMessageService> messages;
    std::unique_ptr<db::Transaction> tran;

    // Gives back a configured but closed dataset, so a test can still change the batch, the
    // ordering or the handlers before open(). Ordering items are numbered from 1 and the sign
    // picks the half: 2 is DESCRIZIONE ascending, -2 takes the text after the semicolon,
    // DESCRIZIONE DESC. Many tests lean on this start: after open() the first row is the lowest
    // description, FIDENZA with the three rows init() adds.
    std::unique_ptr<Dataset> comuni()
    {
        auto d = std::make_unique<Dataset>(a->conn(), *tran);
        d->setSql("SELECT *\nFROM COMUNI\nFOR UPDATE");
        d->setKeyLinks({"COMUNI.CODICE"});
        d->setGeneratorLink("CODICE", "GEN_COMUNI");
        d->setOrderingItems(
            {"CODICE=CODICE;CODICE DESC", "DESCRIZIONE=DESCRIZIONE;DESCRIZIONE DESC",
             "SIGLAPROVINCIA=SIGLAPROVINCIA;SIGLAPROVINCIA DESC", "CAP=CAP;CAP DESC"});
        d->setOrdering(2);
        d->setUpperCaseColumns({"DESCRIZIONE", "SIGLAPROVINCIA", "CAP"});
        return d;
    }

    // Asks the fixture rather than the dataset under test, so a count checks what the archive
    // holds and not what the dataset believes it wrote.
    qint64 count(const QString &sql) { return a->scalar(sql).toInt(); }

    // Reads the first column of each row as an int, in the order the server returns them. It works
    // in a read-only transaction of its own, apart from the one the datasets share. The
    // transaction is declared before the statement so that the statement is destroyed first.
    QVector<int> codes(const QString &sql)
    {
        db::Transaction t(a->conn(), db::Transaction::Access::ReadOnly);
        db::Statement s(a->conn(), t, sql);
        s.execute();
        QVector<int> result;
        while (s.fetch())
            result.append(int(s.value(0).toInt()));
        return result;
    }

    // The key of the current row, which the navigation tests use as the row's identity because
    // descriptions and provinces may repeat.
    int code(const Dataset &d) const { return int(d.value("CODICE").toInt()); }

    // Reading on from the row found gives the rows the server puts after it, none lost or
    // repeated, also where the rows the search reached give way to the rest of the list (the
    // nulls of a descending ordering, the texts below a prefix).
    void readsOnAsTheServerOrders(Dataset &d, const QString &table, const QString &ordering,
                                  int rows = 120)
    {
        // Every row of the table in the ordering given, so that ordering has to end in the key:
        // with ties left open, the server's list and the dataset's could differ without either
        // being wrong.
        QVector<int> list;
        for (const QVector<db::Value> &r :
             a->rows(QStringLiteral("SELECT CODICE FROM %1 ORDER BY %2").arg(table, ordering)))
            list.append(int(r[0].toInt()));
        // The comparison starts wherever the dataset stands now, so callers position it first. A
        // failed check in this helper returns from the helper alone; the calling test runs on,
        // although it is already marked as failed.
        const int at = list.indexOf(code(d));
        QVERIFY(at >= 0);
        // Near the end of the list mid() gives fewer rows than asked, so the loop below stops at
        // the last row without calling next() beyond it. The current row counts as the first one
        // read.
        QVector<int> expected = list.mid(at, rows), read{code(d)};
        // The size is tested before next(), so the dataset is not moved once enough rows are read.
        // If next() gives up early, the shorter list makes the comparison fail.
        while (read.size() < expected.size() && d.next())
            read.append(code(d));
        QCOMPARE(read, expected);
    }

    // Thirty municipalities whose province repeats and is sometimes missing.
    void provincesWithTiesAndNulls()
    {
        // The province follows from I * 7 modulo 4: I = 0 gives 0 and a null, I = 1 gives 3 and
        // CC, I = 2 gives 2 and BB, I = 3 gives 1 and AA. Over thirty rows that makes 8 nulls, 8
        // CC, 7 BB and 7 AA. With the three rows of init() the table holds 33.
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 30) DO BEGIN "
                     "INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA) VALUES "
                     "(GEN_ID(GEN_COMUNI, 1), 'PAESE ' || :I, CASE MOD(:I * 7, 4) WHEN 0 THEN "
                     "CAST(NULL AS VARCHAR(4)) WHEN 1 THEN 'AA' WHEN 2 THEN 'BB' ELSE 'CC' END); "
                     "I = I + 1; END END");
    }

    // Goes over the held rows by index after fetching the rest, without stepping the current row
    // with next(). The name must be a column of the select: an unknown one gives index -1, which
    // is then passed to rowValue().
    QStringList column(Dataset &d, const QString &name)
    {
        d.fetchAll();
        QStringList values;
        const int index = d.columnIndex(name);
        for (int row = 0; row < d.fetchedRows(); ++row)
            values.append(d.rowValue(row, index).toString());
        return values;
    }

    // The number is padded to six digits, so the order of the texts is the order of the numbers:
    // COMUNE 000099 comes before COMUNE 000100. These names sort before FIDENZA, MODENA and PARMA,
    // which are therefore the last three rows of an ascending list by description.
    void manyMunicipalities(int rows)
    {
        a->execBlock(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                           "INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA) VALUES "
                           "(GEN_ID(GEN_COMUNI, 1), 'COMUNE ' || LPAD(:I, 6, '0'), 'XX'); "
                           "I = I + 1; END END")
                .arg(rows));
    }

    // Three orders of 2030 with their lines: VITI and BULLONI, CHIODI, VITI LUNGHE.
    std::unique_ptr<Dataset> threeOrdersWithLines()
    {
        // Order 1 has two lines, orders 2 and 3 one each, and two of the orders have a line
        // beginning with VITI. The search test relies on that: the criterion has to find orders 1
        // and 3 and leave out order 2.
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 1, 1));
        a->addOrder(2030, 2, QDate(2030, 1, 2));
        a->addOrder(2030, 3, QDate(2030, 1, 3));
        a->addLine(2030, 1, 0, 1, db::Money::fromUnits(10000), 22, "VITI");
        a->addLine(2030, 1, 0, 1, db::Money::fromUnits(10000), 22, "BULLONI");
        a->addLine(2030, 2, 0, 1, db::Money::fromUnits(10000), 22, "CHIODI");
        a->addLine(2030, 3, 0, 1, db::Money::fromUnits(10000), 22, "VITI LUNGHE");
        // Bound to the year by a plain parameter instead of a master link, so this dataset can act
        // as a master with nothing above it. It is returned closed, and the tests open it before
        // the lines.
        auto ordini = std::make_unique<Dataset>(a->conn(), *tran);
        ordini->setSql("SELECT * FROM ORDINI WHERE ANNO = :ANNO FOR UPDATE");
        ordini->setKeyLinks({"ANNO", "NUMERO"});
        ordini->setParameter("ANNO", 2030);
        // An ordering item may be a bare column name, without the "name=ascending;descending" form
        // that comuni() uses.
        ordini->setOrderingItems({"NUMERO"});
        ordini->setOrdering(1);
        return ordini;
    }

    // The lines of `ordini`'s current order, as the orders window reads them.
    std::unique_ptr<Dataset> linesOf(Dataset &ordini)
    {
        // The lines get the address of `ordini`, so the orders must outlive them. The callers
        // create the orders first and the lines after, which destroys them the other way round.
        auto righe = std::make_unique<Dataset>(a->conn(), *tran);
        righe->setSql("SELECT ORDINI_DETTAGLI.*,\n(SELECT DES_FORNITORE FROM ARTICOLI WHERE "
                      "ARTICOLI.CODICE = "
                      "ORDINI_DETTAGLI.C_ARTICOLO) FORNITORE\nFROM ORDINI_DETTAGLI\nFOR UPDATE");
        // The key has three parts, but only CODICE comes from the generator. The year and the
        // number of a new line are taken from the master through the link below.
        righe->setKeyLinks(
            {"ORDINI_DETTAGLI.ANNO", "ORDINI_DETTAGLI.NUMERO", "ORDINI_DETTAGLI.CODICE"});
        righe->setGeneratorLink("CODICE", "GEN_ORDINI_DETTAGLI");
        righe->setDefaultValue("QUANTITA", 1.0);
        // In each pair the column of the lines comes first and the column of the master second.
        // The link both selects the lines to read and fills these columns when a line is inserted.
        righe->setMasterLink(&ordini, {{"ANNO", "ORDINI.ANNO"}, {"NUMERO", "ORDINI.NUMERO"}});
        // With this set, criteria typed into the lines while the orders are searching select
        // orders; they do not filter the lines shown.
        righe->setMasterSearch(true);
        return righe;
    }

    // The years, and the orders of the current one.
    struct YearsAndOrders {
        // Declared in this order so that the orders, which point to the years as their master, are
        // constructed after them and destroyed before them.
        Dataset anni, ordini;
        YearsAndOrders(ArchiveFixture &a, db::Transaction &tran)
            : anni(a.conn(), tran), ordini(a.conn(), tran)
        {
            anni.setSql("SELECT * FROM ANNI");
            anni.setKeyLinks({"ANNO"});
            anni.setOrderingItems({"ANNO"});
            anni.setOrdering(1);
            // Nothing sets the :ANNO parameter by hand here: its value comes from the current row
            // of the years through the master link.
            ordini.setSql("SELECT * FROM ORDINI WHERE ANNO = :ANNO FOR UPDATE");
            ordini.setKeyLinks({"ANNO", "NUMERO"});
            ordini.setMasterLink(&anni, {{"ANNO", "ANNO"}});
        }
    };

private slots:
    // Qt Test runs this before each test function and again for each row of a data-driven one, so
    // every case starts on a fresh archive. The insertion order PARMA, FIDENZA, MODENA differs
    // from the alphabetical one on purpose of the checks: codes and descriptions give different
    // lists, and PARMA has code 1.
    void init()
    {
        a = std::make_unique<ArchiveFixture>();
        // Once constructed, this service is the one that MessageService::current() gives, which is
        // how messages shown from inside a handler end up in its lists.
        messages = std::make_unique<services::ScriptedMessageService>();
        tran = std::make_unique<db::Transaction>(a->conn());
        a->addMunicipality("PARMA", "PR", "43100");
        a->addMunicipality("FIDENZA", "PR", "43036");
        a->addMunicipality("MODENA", "MO", "41100");
    }

    // The transaction goes before the fixture because it was made on the fixture's connection. The
    // datasets are locals of the tests and are gone by the time this runs.
    void cleanup()
    {
        tran.reset();
        messages.reset();
        a.reset();
    }

    // Takes one dataset through its states and, at the end, compares the whole sequence of
    // stateChanged signals. The commands that are refused or have no effect must leave no trace in
    // that sequence.
    void statesAndCommands()
    {
        auto d = comuni();
        // Created before open(), so that the first change, from Inactive to Browse, is recorded
        // too.
        QSignalSpy states(d.get(), &Dataset::stateChanged);
        QCOMPARE(d->state(), State::Inactive);
        d->open();
        QCOMPARE(d->state(), State::Browse);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("FIDENZA"));

        d->setValue("DESCRIZIONE", "IGNORED"); // typing alone starts nothing
        QCOMPARE(d->state(), State::Browse);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("FIDENZA"));

        d->edit();
        QCOMPARE(d->state(), State::Edit);
        d->insert(); // refused while editing
        QCOMPARE(d->state(), State::Edit);
        // The column rules apply as the value is set, not at post: the capitals can be read back
        // at once, and cancel() then brings back the stored text.
        d->setValue("DESCRIZIONE", "fidenza nuova");
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("FIDENZA NUOVA"));
        d->cancel();
        QCOMPARE(d->state(), State::Browse);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("FIDENZA"));

        d->deleteRow();
        QCOMPARE(d->state(), State::DeletePending);
        // A row waiting to be deleted counts as being edited, so the same cancel() or post() ends
        // it.
        QVERIFY(d->isEditing());
        d->cancel();
        d->search();
        QCOMPARE(d->state(), State::Search);
        d->cancel();
        QCOMPARE(d->state(), State::Browse);

        // Seven changes are expected: open, edit, cancel, deleteRow, cancel, search, cancel. The
        // value typed in Browse and the insert() refused during the edit add none, and no state is
        // announced twice in a row.
        QList<State> seen;
        for (const auto &args : states)
            seen.append(args.at(0).value<State>());
        QCOMPARE(seen,
                 (QList<State>{State::Browse, State::Edit, State::Browse, State::DeletePending,
                               State::Browse, State::Search, State::Browse}));
    }

    // The CAP column plays no part in the current ordering, so the edited row has no reason to
    // change its place and its index must be the same after the post.
    void editWritesOnlyTheRowAndKeepsThePosition()
    {
        auto d = comuni();
        d->open();
        QVERIFY(d->locate("DESCRIZIONE", "MODENA"));
        const int row = d->currentRow();
        d->edit();
        d->setValue("CAP", "41121");
        QVERIFY(d->post());
        QCOMPARE(d->state(), State::Browse);
        QCOMPARE(d->currentRow(), row);
        QCOMPARE(a->scalar("SELECT CAP FROM COMUNI WHERE DESCRIZIONE = 'MODENA'").toString(),
                 QStringLiteral("41121"));
        // The second query looks at a row that was not edited, which would show an update whose
        // condition reached further than the key.
        QCOMPARE(a->scalar("SELECT CAP FROM COMUNI WHERE DESCRIZIONE = 'PARMA'").toString(),
                 QStringLiteral("43100"));
    }

    // insert() fills the new row in three steps: the generated key, then the defaults, then the
    // newRecord signal, whose handler sees the first two and may replace them. Here the handler
    // finds DA DEFAULT and leaves kg, and kg is what gets written, as KG.
    void insertTakesGeneratorThenDefaultsThenHandler()
    {
        auto d = std::make_unique<Dataset>(a->conn(), *tran);
        d->setSql("SELECT * FROM UNITAMISURA FOR UPDATE");
        d->setKeyLinks({"UNITAMISURA.CODICE"});
        d->setGeneratorLink("CODICE", "GEN_UNITAMISURA");
        d->setDefaultValue("VALORE", 1.0);
        d->setDefaultValue("DESCRIZIONE", "DA DEFAULT");
        d->setUpperCaseColumns({"DESCRIZIONE"});
        QStringList seenByHandler;
        // Copies the values before changing one, because the order of the steps can be seen only
        // from inside the signal. What the handler sets passes through the same column rules as
        // typed text.
        connect(d.get(), &Dataset::newRecord, this, [&] {
            seenByHandler << d->value("CODICE").toString() << d->value("VALORE").toString()
                          << d->value("DESCRIZIONE").toString();
            d->setValue("DESCRIZIONE", "kg");
        });
        d->open();
        d->insert();
        QCOMPARE(d->state(), State::Insert);
        QCOMPARE(seenByHandler.size(), 3);
        QVERIFY(seenByHandler[0].toInt() > 0);
        QCOMPARE(seenByHandler[1], QStringLiteral("1"));
        QCOMPARE(seenByHandler[2], QStringLiteral("DA DEFAULT"));
        QVERIFY(d->post());
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("KG"));
        QCOMPARE(count("SELECT COUNT(*) FROM UNITAMISURA WHERE DESCRIZIONE = 'KG' AND VALORE = 1"),
                 qint64(1));
        // The key written is the one the handler saw, so the number is drawn from the generator at
        // insert() and not drawn again at post().
        QCOMPARE(d->value("CODICE").toString(), seenByHandler[0]);
    }

    // deleteRow() only marks the row; the archive changes at post(), after the question has been
    // answered with yes. A no makes post() return false and leaves the row marked, so the user can
    // confirm later or cancel.
    void twoStepDelete()
    {
        auto d = comuni();
        d->open();
        QVERIFY(d->locate("DESCRIZIONE", "MODENA"));
        d->deleteRow();
        QCOMPARE(count("SELECT COUNT(*) FROM COMUNI"), qint64(3));

        // The answer is queued before post(), since the question is asked during that call.
        messages->answer({false});
        QVERIFY(!d->post());
        QCOMPARE(messages->questions(),
                 QStringList{"Sei sicuro di voler cancellare la registrazione corrente?"});
        QCOMPARE(d->state(), State::DeletePending);
        QCOMPARE(count("SELECT COUNT(*) FROM COMUNI"), qint64(3));

        messages->answer({true});
        QVERIFY(d->post());
        QCOMPARE(d->state(), State::Browse);
        QCOMPARE(count("SELECT COUNT(*) FROM COMUNI WHERE DESCRIZIONE = 'MODENA'"), qint64(0));
        // The list was FIDENZA, MODENA, PARMA with the position on index 1. Once MODENA is gone,
        // PARMA takes that index and becomes the current row.
        QCOMPARE(d->fetchedRows(), 2);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("PARMA"));
    }

    // After a refused post the dataset stays in Insert with the values typed, so correcting one of
    // them and posting again is enough. The unique rule covers description and province together:
    // PARMA with PR is a duplicate, PARMA with VR is accepted.
    void failedPostKeepsTheUsersValues()
    {
        auto d = comuni();
        QList<long> codes;
        // The handler's result decides who speaks: true means that it has told the user, false
        // passes the error on to the next stage. Each code is noted before that choice, so the
        // list also shows that the handler ran exactly once for the failed post.
        d->setErrorHandler([&](const db::DbError &e) {
            codes.append(e.code());
            if (!e.isDuplicate())
                return false;
            services::MessageService::current().error(
                "Stai cercando di inserire un record già presente!!!");
            return true;
        });
        d->open();
        d->insert();
        d->setValue("DESCRIZIONE", "parma");
        d->setValue("SIGLAPROVINCIA", "pr");
        QVERIFY(!d->post());
        QCOMPARE(codes, QList<long>{db::isc::UniqueConstraint});
        QCOMPARE(messages->texts(),
                 QStringList{"Stai cercando di inserire un record già presente!!!"});
        QCOMPARE(d->state(), State::Insert);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("PARMA"));

        d->setValue("SIGLAPROVINCIA", "vr");
        QVERIFY(d->post());
        QCOMPARE(count("SELECT COUNT(*) FROM COMUNI WHERE DESCRIZIONE = 'PARMA'"), qint64(2));
    }

    // When the error handler declines by returning false and no other handler is set, the dataset
    // shows one error box itself. Its text must name the column, since nothing else tells the user
    // what was refused.
    void untranslatedErrorsReachTheDefaultBox()
    {
        auto d = std::make_unique<Dataset>(a->conn(), *tran);
        d->setSql("SELECT * FROM CLIENTI FOR UPDATE");
        d->setKeyLinks({"CODICE"});
        d->setGeneratorLink("CODICE", "GEN_CLIENTI");
        d->setErrorHandler([](const db::DbError &) { return false; });
        d->open();
        d->insert();
        d->setValue("ATTIVO", "X"); // refused by the flag check
        QVERIFY(!d->post());
        QCOMPARE(messages->shown().size(), 1);
        QCOMPARE(messages->shown().first().icon, services::MessageIcon::Error);
        QVERIFY2(messages->texts().first().contains("ATTIVO"),
                 qPrintable(messages->texts().first()));
        QCOMPARE(d->state(), State::Insert);
    }

    // A failed delete goes through two handlers in turn. The general error handler comes first,
    // and if it returns true the delete handler is not called; if it returns false the delete
    // handler gets the error, and its true keeps the default box away.
    void deleteErrors()
    {
        const int used =
            int(a->scalar("SELECT CODICE FROM COMUNI WHERE DESCRIZIONE = 'PARMA'").toInt());
        // A client that refers to PARMA makes the server refuse the delete with a foreign key
        // error.
        a->exec("INSERT INTO CLIENTI (CODICE, C_COMUNE) VALUES (1, :C)", {{"C", used}});

        // translated: only the translation speaks
        auto d = comuni();
        // Counts the calls of the delete handler. The handler returns true, so a wrong call would
        // show no extra message and could be noticed only by this counter.
        int deleteHook = 0;
        d->setErrorHandler([](const db::DbError &e) {
            if (!e.isForeignKey())
                return false;
            services::MessageService::current().error("in uso");
            return true;
        });
        d->setDeleteErrorHandler([&](const db::DbError &) {
            ++deleteHook;
            return true;
        });
        d->open();
        QVERIFY(d->locate("DESCRIZIONE", "PARMA"));
        d->deleteRow();
        // Answers yes to questions without a queued answer, so that both deletes in this test get
        // past the confirmation and reach the server.
        messages->setFallbackAnswer(true);
        QVERIFY(!d->post());
        QCOMPARE(messages->texts(), QStringList{"in uso"});
        QCOMPARE(deleteHook, 0);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("PARMA"));
        QCOMPARE(count("SELECT COUNT(*) FROM COMUNI"), qint64(3));

        // let through by the translation: the delete hook speaks instead
        d->cancel();
        d->setErrorHandler([](const db::DbError &) { return false; });
        d->setDeleteErrorHandler([&](const db::DbError &) {
            services::MessageService::current().error("cancellazione rifiutata");
            return true;
        });
        // Drops the message of the first half, so that the next comparison sees the texts of the
        // second delete alone.
        messages->clear();
        d->deleteRow();
        QVERIFY(!d->post());
        QCOMPARE(messages->texts(), QStringList{"cancellazione rifiutata"});
    }

    // Sets the column rules by column name before open() and checks them twice: in the edited row
    // right after setValue(), and in the archive after the post.
    void columnAttributes()
    {
        auto d = std::make_unique<Dataset>(a->conn(), *tran);
        d->setSql("SELECT * FROM CLIENTI FOR UPDATE");
        d->setKeyLinks({"CODICE"});
        d->setGeneratorLink("CODICE", "GEN_CLIENTI");
        d->setUpperCaseColumns({"NOMINATIVO"});
        d->setEmptyIsNullColumns({"NOMINATIVO", "SIGLA"});
        d->setYesNoColumns({"ATTIVO"});
        // The first map holds the labels of the fields and the second those of the grid. Each is
        // checked on a column that appears in that map alone.
        d->setLabels({{"NOMINATIVO", "Nominativo"}}, {{"TELEFONO1", "Tel. 1"}});
        d->open();
        QCOMPARE(d->column(d->columnIndex("NOMINATIVO")).displayLabel,
                 QStringLiteral("Nominativo"));
        QCOMPARE(d->column(d->columnIndex("TELEFONO1")).gridLabel, QStringLiteral("Tel. 1"));
        d->insert();
        d->setValue("NOMINATIVO", "rossi perché");
        // Three blanks in an empty-is-null column become null, while the empty text set on
        // INDIRIZZO, which is not such a column, stays an empty text. The count at the end tells
        // the two apart in the archive with IS NULL and = ''.
        d->setValue("SIGLA", "   ");
        d->setValue("INDIRIZZO", "");
        d->setValue("ATTIVO", true);
        QCOMPARE(d->value("NOMINATIVO").toString(), QStringLiteral("ROSSI PERCHÉ"));
        QVERIFY(d->value("SIGLA").isNull());
        QVERIFY(!d->value("INDIRIZZO").isNull()); // not an empty-is-null column
        QCOMPARE(d->value("ATTIVO").toString(), QStringLiteral("S"));
        QVERIFY(d->post());
        QCOMPARE(count("SELECT COUNT(*) FROM CLIENTI WHERE SIGLA IS NULL AND INDIRIZZO = '' AND "
                       "ATTIVO = 'S'"),
                 qint64(1));
    }

    // Each criterion contains something that SQL or a pattern match could read as syntax. It must
    // be compared as plain characters, and the second column lists the descriptions it should
    // find. The one exception is a leading star, which asks for a match anywhere in the text.
    void hostileSearchTextIsOnlyData_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote") << "o'b" << QStringList{"O'BRIEN"};
        // 1000 BIO is in the table for this case: as a wildcard pattern, 100% would find it
        // together with 100% BIO.
        QTest::newRow("percent is not a wildcard") << "100%" << QStringList{"100% BIO"};
        QTest::newRow("comment marker") << "A--" << QStringList{"A--B"};
        QTest::newRow("statement") << "'; DELETE FROM COMUNI; --" << QStringList{};
        QTest::newRow("keyword") << "select" << QStringList{"SELECT * FROM"};
        QTest::newRow("contains") << "*BRI" << QStringList{"O'BRIEN"};
        // The lower-case letters of the criterion are turned into capitals, so forl becomes FORL,
        // which FORLÌ begins with. Accented letters are outside this folding.
        QTest::newRow("ASCII folded, accents compared as they are")
            << "forl" << QStringList{"FORLÌ"};
    }

    void hostileSearchTextIsOnlyData()
    {
        QFETCH(QString, criterion);
        QFETCH(QStringList, found);
        // Six rows join the three of init(), which makes the nine counted at the end. That count
        // also shows that the criterion with a DELETE in it removed nothing.
        for (const char *name :
             {"O'BRIEN", "100% BIO", "1000 BIO", "A--B", "SELECT * FROM", "FORLÌ"})
            a->addMunicipality(QString::fromUtf8(name), "ZZ", "00000");
        auto d = comuni();
        d->open();
        d->search();
        d->setValue("DESCRIZIONE", criterion);
        // In the Search state post() runs the search instead of writing a row, and the dataset
        // goes back to Browse with the criteria in force.
        QVERIFY(d->post());
        QCOMPARE(d->state(), State::Browse);
        QVERIFY(d->hasCriteria());
        QCOMPARE(column(*d, "DESCRIZIONE"), found);
        // The count asked of the server has to apply the same criteria as the list, otherwise it
        // would give nine.
        QCOMPARE(d->countRows(), qint64(found.size()));
        const dataset::BoundStatement b = d->boundStatement();
        // the text travels as a parameter: the statement holds no literal at all
        QVERIFY2(!b.sql.contains('\''), qPrintable(b.sql));
        // The bound value is the criterion in ASCII capitals without its leading star: "*BRI"
        // travels as BRI, "o'b" as O'B. The star chooses the kind of condition and is not part of
        // the text looked for.
        QVERIFY(b.parameters.values().contains(
            Value(dataset::asciiUpper(criterion).remove(QRegularExpression("^\\*")))));
        QCOMPARE(count("SELECT COUNT(*) FROM COMUNI"), qint64(9));

        d->clearCriteria();
        QVERIFY(!d->hasCriteria());
        QCOMPARE(column(*d, "DESCRIZIONE").size(), 9);
    }

    // A criterion that cannot be read for its column makes post() return false with one message.
    // The dataset stays in Search and no criteria take effect, so the user can correct the value
    // in place. Code 1 is PARMA, the first row init() inserts.
    void invalidCriteriaStayInSearch()
    {
        auto d = comuni();
        d->open();
        d->search();
        d->setValue("CODICE", "dodici");
        QVERIFY(!d->post());
        QCOMPARE(d->state(), State::Search);
        QCOMPARE(messages->shown().size(), 1);
        QVERIFY(!d->hasCriteria());
        d->setValue("CODICE", "1");
        QVERIFY(d->post());
        QCOMPARE(column(*d, "DESCRIZIONE"), QStringList{"PARMA"});
    }

    // Follows the ordering number as titles are clicked: a click on the column already in use
    // changes the sign, 2 to -2, and a click on another column starts it ascending, here 3.
    void orderingByItemsAndTitleClicks()
    {
        auto d = comuni();
        d->open();
        QCOMPARE(d->orderingColumn(), QStringLiteral("DESCRIZIONE"));
        QVERIFY(!d->orderingDescending());
        QCOMPARE(column(*d, "DESCRIZIONE"), (QStringList{"FIDENZA", "MODENA", "PARMA"}));
        QVERIFY(d->locate("DESCRIZIONE", "MODENA"));

        d->toggleOrdering("DESCRIZIONE");
        QCOMPARE(d->ordering(), -2);
        QVERIFY(d->orderingDescending());
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("MODENA")); // same row kept
        QCOMPARE(column(*d, "DESCRIZIONE"), (QStringList{"PARMA", "MODENA", "FIDENZA"}));

        d->toggleOrdering("SIGLAPROVINCIA");
        QCOMPARE(d->ordering(), 3);
        QCOMPARE(d->orderingColumn(), QStringLiteral("SIGLAPROVINCIA"));
        QCOMPARE(column(*d, "SIGLAPROVINCIA"), (QStringList{"MO", "PR", "PR"}));
        // ties are broken by the key, so that every row has one place
        QVERIFY(d->boundStatement().sql.contains(
            "ORDER BY COMUNI.\"SIGLAPROVINCIA\", COMUNI.\"CODICE\""));
    }

    // With 20,003 rows, opening reads one batch of 50, and countRows() asks the server for the
    // total without fetching further. Index 120 needs 121 rows, which three batches cover, hence
    // the limit of 150.
    void lazyFetchingAndServerCount()
    {
        manyMunicipalities(20000);
        auto d = comuni();
        d->setFetchBatch(50);
        d->open();
        QCOMPARE(d->fetchedRows(), 50);
        QVERIFY(!d->allFetched());
        QCOMPARE(d->countRows(), qint64(20003));
        QCOMPARE(d->fetchedRows(), 50);
        QVERIFY(d->moveTo(120));
        QVERIFY(d->fetchedRows() <= 150);
    }

    // A list opens on one screen of rows, whatever its batch; the rows after it come by key, in
    // order, none twice and none missed.
    void openReadsAScreenThenReadsOnByKey()
    {
        // No batch is set here, so the 50 rows found after open() are the size of the opening
        // screen. The second dataset below shows that a smaller batch, 20, lowers it.
        manyMunicipalities(300);
        auto d = comuni();
        d->setOrdering(1);
        d->open();
        QCOMPARE(d->fetchedRows(), 50);
        QVERIFY(d->moveTo(249));
        QVERIFY(d->fetchedRows() >= 250);
        const QVector<QVector<db::Value>> all =
            a->rows("SELECT CODICE FROM COMUNI ORDER BY CODICE");
        // Compares index by index with the server's own list. A row read twice where two reads
        // join would shift the rows after it by one place, and a missed row would shift them the
        // other way.
        for (int row = 0; row < d->fetchedRows(); ++row)
            QCOMPARE(d->rowValue(row, d->columnIndex("CODICE")).toInt(), all[row][0].toInt());
        // Column names are found without regard to case, and an unknown name gives -1 instead of
        // an error.
        QCOMPARE(d->columnIndex("codice"), d->columnIndex("CODICE"));
        QCOMPARE(d->columnIndex("NONESISTE"), -1);

        auto small = comuni();
        small->setFetchBatch(20);
        small->open();
        QCOMPARE(small->fetchedRows(), 20);
    }

    // A connection made again (the server restarted, the link mended) ends the cursors it
    // held: the list goes on after the last row held, none lost or repeated.
    void aListReadsOnAfterTheConnectionIsMadeAgain()
    {
        // Together with the rows of init() the list has 303 rows, so most of it is still unread
        // when the connection is lost.
        manyMunicipalities(300);
        auto d = comuni();
        d->setOrdering(1);
        d->open();
        QCOMPARE(d->fetchedRows(), 50);
        // A copy rather than a reference, taken while the connection is still up, because the same
        // parameters are needed after it has been marked as lost.
        const db::ConnectionParams params = a->conn().params();
        QVERIFY(a->conn().markLost());
        a->conn().connect(params);
        QVERIFY(d->moveTo(249));
        QVector<int> read;
        for (int row = 0; row < d->fetchedRows(); ++row)
            read.append(int(d->rowValue(row, d->columnIndex("CODICE")).toInt()));
        // The expected list is cut to the number of rows read, so a list that stopped early would
        // still compare equal. The size check at the end rules that out.
        QCOMPARE(read,
                 codes("SELECT FIRST 300 CODICE FROM COMUNI ORDER BY CODICE").mid(0, read.size()));
        QVERIFY(read.size() >= 250);
    }

    // The two flags give four cases. Reading backward turns the direction of both terms round, so
    // a descending list read backward meets its rows in ascending order.
    void keysetPartsReadOnFromAnyRow_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("backward");
        QTest::newRow("ascending, forward") << false << false;
        QTest::newRow("ascending, backward") << false << true;
        QTest::newRow("descending, forward") << true << false;
        QTest::newRow("descending, backward") << true << true;
    }

    // From every row, the parts give exactly the rows the server puts after (or before) it.
    void keysetPartsReadOnFromAnyRow()
    {
        QFETCH(bool, descending);
        QFETCH(bool, backward);
        provincesWithTiesAndNulls();
        // The province ties and can be null; the key settles the ties. Both terms share one
        // direction. The numbers 1 and 0 match the places of the two columns in the select below.
        const QVector<dataset::SortTerm> terms{{"SIGLAPROVINCIA", 1, descending},
                                               {"CODICE", 0, descending}};
        const QString select = "SELECT CODICE, SIGLAPROVINCIA FROM COMUNI";
        const QVector<int> all =
            codes(select + " ORDER BY " + dataset::keysetOrdering(terms, false));
        QCOMPARE(all.size(), 33);
        db::Transaction t(a->conn(), db::Transaction::Access::ReadOnly);
        // Every row of the list serves once as the boundary, which covers ties, the passage from
        // nulls to values and both ends of the list.
        for (int at = 0; at < all.size(); ++at) {
            db::Statement row(a->conn(), t, select + " WHERE CODICE = :C");
            row.setParameter("C", all[at]);
            row.execute();
            QVERIFY(row.fetch());
            // The boundary values follow the order of the terms, province first, and not the order
            // of the select, where the key comes first. Swapping them would compare a province
            // with a code.
            const QVector<Value> boundary{row.value(1), row.value(0)};
            QVector<int> read;
            const QVector<dataset::KeysetPart> parts =
                dataset::keysetRowsAfter(terms, boundary, backward);
            QCOMPARE(dataset::nothingComesAfter(terms, boundary, backward), parts.isEmpty());
            // The rows of the parts are appended one after the other without sorting, so the parts
            // themselves must come in reading order and must not overlap.
            for (const dataset::KeysetPart &part : parts) {
                db::Statement s(a->conn(), t,
                                select + " WHERE " + part.condition + " ORDER BY " +
                                    dataset::keysetOrdering(terms, backward));
                for (auto it = part.parameters.begin(); it != part.parameters.end(); ++it)
                    s.setParameter(it.key(), it.value());
                s.execute();
                while (s.fetch())
                    read.append(int(s.value(0).toInt()));
            }
            // Forward, the expected rows are those after the boundary. Backward, they are those
            // before it, nearest first: for index 2 that is row 1 and then row 0.
            QVector<int> expected = backward ? all.mid(0, at) : all.mid(at + 1);
            if (backward)
                std::reverse(expected.begin(), expected.end());
            QCOMPARE(read, expected);
        }
        // past the last values of a descending way, nothing can come
        const QVector<Value> nulls{Value(), Value()};
        // Nulls stand first in an ascending list and last in a descending one. From a boundary of
        // nulls there is nothing left when going forward in a descending list or backward in an
        // ascending one, which are the two cases where the flags differ.
        QCOMPARE(dataset::nothingComesAfter(terms, nulls, backward), descending != backward);
        QCOMPARE(dataset::keysetRowsAfter(terms, nulls, backward).isEmpty(), descending != backward);
    }

    void positionsAreInterpolatedBetweenTheBounds_data()
    {
        QTest::addColumn<Value>("low");
        QTest::addColumn<Value>("high");
        QTest::addColumn<Value>("value");
        QTest::addColumn<double>("position");
        // The position is the share of the way from the first bound to the second: (150 - 100) /
        // (300 - 100) = 0.25. With the bounds exchanged, as in the next case, it is (150 - 300) /
        // (100 - 300) = 0.75.
        QTest::newRow("whole numbers") << Value(100) << Value(300) << Value(150) << 0.25;
        QTest::newRow("descending") << Value(300) << Value(100) << Value(150) << 0.75;
        QTest::newRow("dates") << Value(QDate(2026, 1, 1)) << Value(QDate(2026, 1, 11))
                               << Value(QDate(2026, 1, 6)) << 0.5;
        // The shared beginning "CLIENTE 0" to "CLIENTE 9" differs first at a digit, and 5 lies
        // five ninths of the way from 0 to 9, about 0.5555. Counting the common text as well would
        // leave almost no difference between the values.
        QTest::newRow("texts after what they share")
            << Value("CLIENTE 00000") << Value("CLIENTE 99999") << Value("CLIENTE 50000") << 0.5555;
        // Decided almost wholly by the first letters: M is 12 letters after A and Z is 25 after
        // it, and 12 / 25 = 0.48.
        QTest::newRow("initials") << Value("ALFA") << Value("ZETA") << Value("MARIO") << 0.48;
        // A value beyond the second bound is held at the end of the range: 5 between 1 and 2 gives
        // 1.0 and not 4.
        QTest::newRow("outside the bounds") << Value(1) << Value(2) << Value(5) << 1.0;
    }

    void positionsAreInterpolatedBetweenTheBounds()
    {
        QFETCH(Value, low);
        QFETCH(Value, high);
        QFETCH(Value, value);
        QFETCH(double, position);
        const auto found = dataset::interpolatedPosition(low, high, value);
        QVERIFY(found);
        // The tolerance of 0.01 leaves room for the letters after the first, which shift the
        // position of a text slightly.
        QVERIFY2(qAbs(*found - position) < 0.01, qPrintable(QString::number(*found)));
        // the value made for a position stands at that position
        const Value made = dataset::interpolatedValue(low, high, position);
        // The value made must be of the same kind as the bounds, a date between dates or a text
        // between texts, so that it can be compared with the same column. Its own position is then
        // worked out again and has to agree.
        QCOMPARE(made.kind(), low.kind());
        QVERIFY(qAbs(*dataset::interpolatedPosition(low, high, made) - position) < 0.01);
    }

    void navigationReachesEveryRowOnce_data()
    {
        QTest::addColumn<int>("ordering");
        QTest::newRow("province ascending (nulls first)") << 3;
        QTest::newRow("province descending (nulls last)") << -3;
        QTest::newRow("key descending") << -1;
    }

    // Jumps replace the rows held; reading on from there, either way, meets every row once and
    // in order, also after another user's inserts and deletes.
    void navigationReachesEveryRowOnce()
    {
        QFETCH(int, ordering);
        // Thirty-three rows read four at a time give many joins between reads, several of them
        // inside a group of equal provinces or of nulls.
        provincesWithTiesAndNulls();
        auto d = comuni();
        d->setFetchBatch(4);
        d->setOrdering(ordering);
        const QString column = qAbs(ordering) == 3 ? "SIGLAPROVINCIA" : "CODICE";
        const QString direction = ordering < 0 ? " DESC" : "";
        // The key takes the same direction as the column, as it does in the dataset's own
        // ordering. For the key ordering the column simply appears twice, which does not change
        // the order.
        const QString listSql =
            QString("SELECT CODICE FROM COMUNI ORDER BY %1%2, CODICE%2").arg(column, direction);
        const QVector<int> expected = codes(listSql);
        d->open();

        QVector<int> forward{code(*d)};
        while (d->next())
            forward.append(code(*d));
        QCOMPARE(forward, expected);

        // Closing drops the rows held, so last() really has to jump to the end instead of walking
        // over rows already read.
        d->close();
        d->open();
        QVERIFY(d->last());
        QCOMPARE(code(*d), expected.last());
        QVector<int> backward{code(*d)};
        while (d->prior())
            backward.prepend(code(*d));
        QCOMPARE(backward, expected);
        QVERIFY(d->onFirstRow());

        // Index 17 of 33 is well away from both ends. The dataset stands on the last row when it
        // looks for it, so the row is reached from behind.
        const int middle = expected[17];
        d->close();
        d->open();
        QVERIFY(d->last());
        QVERIFY(d->locate("CODICE", middle));
        QCOMPARE(code(*d), middle);
        QVector<int> fromMiddle{code(*d)};
        while (d->next())
            fromMiddle.append(code(*d));
        QCOMPARE(fromMiddle, expected.mid(17));

        // another user changes rows outside those held (the last screen)
        d->close();
        d->open();
        QVERIFY(d->last());
        a->addMunicipality("NUOVO 1", "", "1");
        // The province is added as an empty text and then set to null, which places the row among
        // the nulls and not beside them.
        a->exec("UPDATE COMUNI SET SIGLAPROVINCIA = NULL WHERE DESCRIZIONE = 'NUOVO 1'");
        a->addMunicipality("NUOVO 2", "AB", "2");
        a->exec("DELETE FROM COMUNI WHERE CODICE = :C", {{"C", expected[10]}});
        const QVector<int> changed = codes(listSql);
        QVector<int> seen{code(*d)};
        while (d->prior())
            seen.prepend(code(*d));
        // There were 33 rows, two are added and one is deleted, which makes 34. The last four, as
        // many as a batch, are left out of the row by row comparison, so 30 are compared; the size
        // check then covers the total.
        QCOMPARE(seen.mid(0, changed.size() - 4), changed.mid(0, changed.size() - 4));
        QCOMPARE(seen.size(), changed.size());
        QVERIFY(d->first());
        QCOMPARE(code(*d), changed.first());
    }

    // A jump to the last row of the list holds that row alone; deleting it leaves the rows
    // before it, not an empty list.
    void deletingTheOnlyRowHeldShowsTheRowsBefore()
    {
        manyMunicipalities(200);
        auto d = comuni();
        d->setFetchBatch(50);
        d->open();
        // PARMA is the last of 203 rows by description, and the incremental search jumps to it
        // instead of reading the list down to it, so one row is held.
        QVERIFY(d->locateIncremental("PARMA"));
        QCOMPARE(d->fetchedRows(), 1);
        messages->answer({true});
        d->deleteRow();
        QVERIFY(d->post());
        // No row follows the deleted one, so the position goes to the row before it, MODENA.
        // prior() then shows that the list can still be read upwards from there.
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("MODENA"));
        QVERIFY(d->prior());
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("FIDENZA"));
    }

    void incrementalSearchFindsTheFirstMatchOfTheOrdering_data()
    {
        QTest::addColumn<int>("ordering");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("matchSql"); // the first match, as the server orders
        // The hundred matches run from COMUNE 005100 to COMUNE 005199. The first one depends on
        // the direction: 005100 ascending and 005199 descending. The prefix is typed in small
        // letters because the search folds it for this column.
        QTest::newRow("text ascending") << 2 << "comune 0051"
                                        << "SELECT FIRST 1 CODICE FROM COMUNI WHERE DESCRIZIONE "
                                           "STARTING WITH 'COMUNE 0051' ORDER BY DESCRIZIONE";
        QTest::newRow("text descending")
            << -2 << "COMUNE 0051"
            << "SELECT FIRST 1 CODICE FROM COMUNI WHERE DESCRIZIONE STARTING WITH 'COMUNE 0051' "
               "ORDER BY DESCRIZIONE DESC";
        // Ten matches, 005190 to 005199, fewer than a batch of 50, so the rows held after the
        // search have to go on below the prefix.
        QTest::newRow("text descending, a few matches and the rest after them")
            << -2 << "COMUNE 00519"
            << "SELECT FIRST 1 CODICE FROM COMUNI WHERE DESCRIZIONE STARTING WITH 'COMUNE 00519' "
               "ORDER BY DESCRIZIONE DESC";
        // a number is typed as a number: the first row at or after it in the list's order
        QTest::newRow("key ascending")
            << 1 << "12"
            << "SELECT FIRST 1 CODICE FROM COMUNI WHERE CODICE >= 12 ORDER BY CODICE";
        QTest::newRow("key descending")
            << -1 << "12"
            << "SELECT FIRST 1 CODICE FROM COMUNI WHERE CODICE <= 12 ORDER BY CODICE DESC";
        // The numbers end at 019999, so no description begins with COMUNE 1. An empty query stands
        // for a search that must fail.
        QTest::newRow("no match") << 2 << "COMUNE 1"
                                  << "";
    }

    void incrementalSearchFindsTheFirstMatchOfTheOrdering()
    {
        QFETCH(int, ordering);
        QFETCH(QString, prefix);
        QFETCH(QString, matchSql);
        manyMunicipalities(20000);
        auto d = comuni();
        d->setFetchBatch(50);
        d->setOrdering(ordering);
        d->open();
        // Moves off the first row, so that a failed search that wrongly went back to the top would
        // differ from one that stayed where it was.
        QVERIFY(d->next());
        const int before = code(*d);
        QCOMPARE(d->locateIncremental(prefix), !matchSql.isEmpty());
        QCOMPARE(code(*d), matchSql.isEmpty() ? before : int(a->scalar(matchSql).toInt()));
        // Two batches at most, out of 20,003 rows: the match has to be reached by asking the
        // server and not by reading down to it.
        QVERIFY2(d->fetchedRows() <= 100, qPrintable(QString::number(d->fetchedRows())));
        // typing on within the matches needs no new rows
        if (!matchSql.isEmpty() && qAbs(ordering) == 2) {
            // A longer prefix is looked for among the rows held. In the descending case, COMUNE
            // 00510 is first met at 005109, ninety rows below 005199, and even that one must
            // already be there. Number orderings are left out, because another digit makes a
            // different number and not a narrower match.
            const int held = d->fetchedRows();
            QVERIFY(d->locateIncremental(prefix + "0"));
            QVERIFY(d->value("DESCRIZIONE").toString().startsWith(prefix.toUpper() + "0"));
            QCOMPARE(d->fetchedRows(), held);
            // Goes back to the first match with the shorter prefix before reading on, so that the
            // helper crosses all the matches and the end of them.
            QVERIFY(d->locateIncremental(prefix));
            const QString direction = ordering < 0 ? QStringLiteral(" DESC") : QString();
            readsOnAsTheServerOrders(*d, "COMUNI",
                                     QStringLiteral("DESCRIZIONE%1, CODICE%1").arg(direction));
        }
    }

    // Amounts and dates are typed as values of their kind, whole or in part, and the search goes
    // to the first row at or after the value in the list's order, among ties and nulls, asking
    // the server where it stands instead of reading the list from the top.
    void incrementalSearchReadsNumbersAndDatesByTheirKind_data()
    {
        QTest::addColumn<int>("ordering");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("condition"); // what the first match satisfies; none: no match
        const QString price = QStringLiteral("PREZZOSCONTATO");
        const QString date = QStringLiteral("DATAULTIMOACQUISTO");
        // Prices run from 0 to 99.99. A typed amount works as a bound in the direction of the
        // list: 50 finds the first price from 50 up when ascending, and the first from 50 down
        // when descending.
        QTest::newRow("amount ascending") << 2 << "50" << price + " >= 50";
        QTest::newRow("amount with a decimal comma") << 2 << "49,5" << price + " >= 49.5";
        QTest::newRow("amount, comma still being typed") << 2 << "49," << price + " >= 49";
        QTest::newRow("amount descending") << -2 << "50" << price + " <= 50";
        // Only hundredths 1 to 9 qualify, each held by two articles, because 0.00 and 0.10 fall on
        // articles whose price is missing. After these 18 rows the nulls begin, within the first
        // batch.
        QTest::newRow("amount descending, the nulls soon after")
            << -2 << "0,1" << price + " <= 0.1";
        QTest::newRow("amount past every row") << 2 << "1000" << QString();
        QTest::newRow("amount that is not one") << 2 << "abc" << QString();
        // Part of a date stands for its whole period. Ascending, the month is entered at its first
        // day; descending, at its last, which the later case writes as before the first of April.
        QTest::newRow("date ascending, a month") << 3 << "03/2026" << date + " >= '2026-03-01'";
        QTest::newRow("date ascending, a year") << 3 << "2025" << date + " >= '2025-01-01'";
        QTest::newRow("date ascending, run together") << 3 << "150326" << date + " >= '2026-03-15'";
        QTest::newRow("date descending, a day") << -3 << "15/03/2026" << date + " <= '2026-03-15'";
        QTest::newRow("date descending, a month: its last day first")
            << -3 << "03/2026" << date + " < '2026-04-01'";
        // The earliest date is 2023-01-01. It falls on the multiples of 1500, thirteen of them,
        // less article 10500 whose date is missing: twelve rows, and then the nulls.
        QTest::newRow("date descending, the nulls soon after")
            << -3 << "01/01/2023" << date + " <= '2023-01-01'";
        // Four digits alone could mean 20 December; here they are read as the year 2012. The dates
        // of the table start in 2023, so the first row that has a date is found.
        QTest::newRow("a year that could be a day and a month")
            << 3 << "2012" << date + " >= '2012-01-01'";
        // A date still being typed matches nothing, and the position must stay where it was.
        QTest::newRow("date, half typed") << 3 << "15/0" << QString();
        const QString discount = QStringLiteral("SCONTO1");
        const QString changed = QStringLiteral("DATAULTIMAMODIFICA");
        QTest::newRow("decimal ascending") << 4 << "12,5" << discount + " >= 12.5";
        QTest::newRow("decimal descending") << -4 << "12,5" << discount + " <= 12.5";
        // The column holds a moment and the user types a day. Ascending, the day starts at
        // midnight; descending, its latest minute comes first, so the condition is before the
        // start of the next day.
        QTest::newRow("time, a day typed") << 5 << "15/02/2025" << changed + " >= '2025-02-15'";
        QTest::newRow("time descending: the day's last moment first")
            << -5 << "15/02/2025" << changed + " < '2025-02-16'";
    }

    void incrementalSearchReadsNumbersAndDatesByTheirKind()
    {
        QFETCH(int, ordering);
        QFETCH(QString, typed);
        QFETCH(QString, condition);
        // every tenth price and every seventh date missing; each price held by two articles
        // a discount (a plain decimal number) shared by four, a time of change to the minute
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 20000) DO BEGIN "
                     "INSERT INTO ARTICOLI (CODICE, DESCRIZIONE, PREZZOSCONTATO, "
                     "DATAULTIMOACQUISTO, SCONTO1, DATAULTIMAMODIFICA) VALUES (:I, 'ARTICOLO ' || "
                     ":I, IIF(MOD(:I, 10) = 0, NULL, MOD(:I * 7919, 10000) / 100.0), IIF(MOD(:I, "
                     "7) = 0, NULL, DATEADD(MOD(:I * 31, 1500) DAY TO DATE '2023-01-01')), "
                     "MOD(:I * 13, 5000) / 100.0, IIF(MOD(:I, 9) = 0, NULL, DATEADD(MOD(:I * 37, "
                     "100000) MINUTE TO TIMESTAMP '2025-01-01 00:00:00'))); I = I + 1; END END");
        // The multipliers in the block above scatter the values over the keys, so the neighbours
        // in an ordering are far apart by code. Reading in key order could not pass for reading in
        // the order of the column.
        Dataset d(a->conn(), *tran);
        d.setSql("SELECT * FROM ARTICOLI");
        d.setKeyLinks({"CODICE"});
        d.setOrderingItems({"CODICE=CODICE;CODICE DESC",
                            "PREZZOSCONTATO=PREZZOSCONTATO;PREZZOSCONTATO DESC",
                            "DATAULTIMOACQUISTO=DATAULTIMOACQUISTO;DATAULTIMOACQUISTO DESC",
                            "SCONTO1=SCONTO1;SCONTO1 DESC",
                            "DATAULTIMAMODIFICA=DATAULTIMAMODIFICA;DATAULTIMAMODIFICA DESC"});
        d.setFetchBatch(50);
        d.setOrdering(ordering);
        d.open();
        QVERIFY(d.next());
        const int before = code(d);
        QCOMPARE(d.locateIncremental(typed), !condition.isEmpty());
        if (condition.isEmpty()) {
            QCOMPARE(code(d), before);
        } else {
            // The column is the first word of the condition, so the check query orders by the
            // column it filters on without a further data column.
            const QString column = condition.section(QLatin1Char(' '), 0, 0);
            const QString direction = ordering < 0 ? QStringLiteral(" DESC") : QString();
            const qint64 first =
                a->scalar(QStringLiteral("SELECT FIRST 1 CODICE FROM ARTICOLI WHERE %1 ORDER BY "
                                         "%2%3, CODICE%3")
                              .arg(condition, column, direction))
                    .toInt();
            QCOMPARE(code(d), int(first));
            QVERIFY2(d.fetchedRows() <= 100, qPrintable(QString::number(d.fetchedRows())));
            readsOnAsTheServerOrders(d, "ARTICOLI",
                                     QStringLiteral("%1%2, CODICE%2").arg(column, direction));
        }
        // Checked for failed searches too: refusing a value must not read the list through. After
        // a successful one it leaves room for the 120 rows the helper reads on.
        QVERIFY2(d.fetchedRows() <= 200, qPrintable(QString::number(d.fetchedRows())));
    }

    // A text not kept in capitals is ordered by its copy in capitals: "abc", "ABD" and "Abe" stand
    // together, and typing finds the first of them in the list without reading it from the top,
    // both ways.
    void incrementalSearchOnATextNotInCapitals_data()
    {
        // The prefix Doc 0151 is written in mixed case on purpose: the stored texts alternate
        // between doc and DOC by parity, so its hundred matches have both spellings.
        QTest::addColumn<int>("ordering");
        QTest::addColumn<QString>("typed");
        QTest::newRow("ascending") << 2 << "ab";
        QTest::newRow("ascending, deep in the list") << 2 << "Doc 0151";
        QTest::newRow("descending") << -2 << "AB";
        QTest::newRow("no match") << 2 << "zz";
    }

    void incrementalSearchOnATextNotInCapitals()
    {
        QFETCH(int, ordering);
        QFETCH(QString, typed);
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 20000) DO BEGIN "
                     "INSERT INTO CLIENTI (CODICE, NOMINATIVO, DOCUMENTO) VALUES (:I, 'C' || :I, "
                     "IIF(MOD(:I, 2) = 0, 'doc ', 'DOC ') || LPAD(:I, 6, '0')); I = I + 1; "
                     "END END");
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO, DOCUMENTO) VALUES (20001, 'X', 'abc')");
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO, DOCUMENTO) VALUES (20002, 'Y', 'ABD')");
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO, DOCUMENTO) VALUES (20003, 'Z', 'Abe')");
        Dataset d(a->conn(), *tran);
        d.setSql("SELECT * FROM CLIENTI");
        d.setKeyLinks({"CODICE"});
        // The item has the title column on the left and the expression that sorts on the right.
        // orderingColumn() gives the first, and orderingExpression() gives the second.
        d.setOrderingItems(
            {"CODICE=CODICE;CODICE DESC", "DOCUMENTO=ORD_DOCUMENTO;ORD_DOCUMENTO DESC"});
        d.setFetchBatch(50);
        d.setOrdering(ordering);
        d.open();
        QCOMPARE(d.orderingColumn(), QStringLiteral("DOCUMENTO"));
        QCOMPARE(d.orderingExpression(), QStringLiteral("ORD_DOCUMENTO")); // printed lists too
        QVERIFY(d.next());
        const int before = code(d);
        const QString wanted = typed.toUpper();
        const QString direction = ordering < 0 ? QStringLiteral(" DESC") : QString();
        // The expected row is worked out with UPPER(DOCUMENTO) and not with the stored copy, so
        // the check does not rest on the column the dataset sorts by. No match gives a null.
        const db::Value first = a->scalar(
            QStringLiteral("SELECT FIRST 1 CODICE FROM CLIENTI WHERE UPPER(DOCUMENTO) STARTING "
                           "WITH :P ORDER BY UPPER(DOCUMENTO)%1, CODICE%1")
                .arg(direction),
            {{"P", wanted}});
        QCOMPARE(d.locateIncremental(typed), !first.isNull());
        QCOMPARE(code(d), first.isNull() ? before : int(first.toInt()));
        QVERIFY2(d.fetchedRows() <= 100, qPrintable(QString::number(d.fetchedRows())));
        if (!first.isNull()) {
            const int found = code(d);
            readsOnAsTheServerOrders(d, "CLIENTI",
                                     QStringLiteral("UPPER(DOCUMENTO)%1, CODICE%1").arg(direction));
            // By now the helper has moved the position many rows on. The same text typed again
            // must come back to the first match and not go on from the current row.
            QVERIFY(d.locateIncremental(typed));
            QCOMPARE(code(d), found);
        }
        if (typed.compare("ab", Qt::CaseInsensitive) == 0) {
            // the three of them one after the other, whatever their case
            QStringList three{d.value("DOCUMENTO").toString()};
            // The counter is tested before next(), so two more rows are read and no third. In
            // capitals the texts are ABC, ABD and ABE, which gives the order abc, ABD, Abe; a
            // plain comparison would put ABD before Abe and abc last.
            for (int k = 0; k < 2 && d.next(); ++k)
                three.append(d.value("DOCUMENTO").toString());
            QCOMPARE(three, ordering > 0 ? QStringList({"abc", "ABD", "Abe"})
                                         : QStringList({"Abe", "ABD", "abc"}));
        }
    }

    // A row read again by its key (after a post, when a look-up follows its source) is reached
    // by the key: the list's order is not asked for, so the server does not walk the ordering's
    // index up to the row, which costs more the further down the list the row stands.
    void aRowReadByItsKeyCarriesNoOrdering()
    {
        a->execBlock("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
                     "INSERT INTO ARTICOLI (CODICE, DESCRIZIONE) VALUES (:I, 'ARTICOLO ' || "
                     "LPAD(MOD(:I * 7, 3000), 5, '0')); I = I + 1; END END");
        Dataset d(a->conn(), *tran);
        d.setSql("SELECT * FROM ARTICOLI");
        d.setKeyLinks({"CODICE"});
        d.setOrderingItems(
            {"CODICE=CODICE;CODICE DESC", "DESCRIZIONE=DESCRIZIONE;DESCRIZIONE DESC"});
        d.setFetchBatch(50);
        // Covers the text both ways and then the key itself, for which a complete number is typed
        // instead of a prefix.
        for (int ordering : {2, -2, 1}) {
            d.setOrdering(ordering);
            d.open();
            QVERIFY(d.locateIncremental(ordering == 1 ? "2999" : "ARTICOLO 02"));
            const dataset::BoundStatement byKey = d.currentRowStatement();
            QVERIFY2(!byKey.sql.contains("ORDER BY", Qt::CaseInsensitive), qPrintable(byKey.sql));
            db::Transaction t(a->conn(), db::Transaction::Access::ReadOnly);
            db::Statement s(a->conn(), t, byKey.sql);
            // Asks the server how it would run the statement. The plan must use the primary key
            // and mention no ORDER, which the text of the statement alone could not show.
            const QString plan = s.plan();
            QVERIFY2(plan.contains("PK_ARTICOLI") && !plan.contains("ORDER"), qPrintable(plan));
            // The statement is run as the dataset would run it, with the parameters it gave. It
            // must return the current row and no second one, since the key is unique.
            for (const QString &name : s.parameterNames())
                s.setParameter(name, byKey.parameters.value(name));
            s.execute();
            QVERIFY(s.fetch());
            QCOMPARE(s.value("CODICE").toInt(), d.value("CODICE").toInt());
            QVERIFY(!s.fetch());
            d.close();
        }
        // a row located by its key, far from the rows held, is read by the key; the list goes on
        // from it in its own order
        for (int ordering : {2, -2}) {
            d.setOrdering(ordering);
            d.open();
            // Code 2222 has the text 00554, because 2222 * 7 = 15554 and the remainder by 3000 is
            // 554. It is hundreds of rows from either end, so the limit of 100 rows shows that the
            // list was not read up to it.
            QVERIFY(d.locate("CODICE", db::Value(qint64(2222))));
            QCOMPARE(code(d), 2222);
            QVERIFY2(d.fetchedRows() <= 100, qPrintable(QString::number(d.fetchedRows())));
            const QString direction = ordering < 0 ? QStringLiteral(" DESC") : QString();
            readsOnAsTheServerOrders(d, "ARTICOLI",
                                     QStringLiteral("DESCRIZIONE%1, CODICE%1").arg(direction));
            // An unknown key and a null key both return false.
            QVERIFY(!d.locate("CODICE", db::Value(qint64(9999))));
            QVERIFY(!d.locate("CODICE", db::Value()));
            d.close();
        }
    }

    // A part of the key located: the row it names when only one in the list has it, read without
    // the list's order; the first of the list when several have it.
    void locatingAPartOfTheKey()
    {
        // Both years have the numbers 1 to 120, so NUMERO alone names two rows while the whole
        // table is listed and a single one once the query is limited to 2029.
        a->addYear(2029);
        a->addYear(2030);
        for (int n = 1; n <= 120; ++n) {
            a->addOrder(2029, n, QDate(2029, 1, 1).addDays(n));
            a->addOrder(2030, n, QDate(2030, 1, 1).addDays(n));
        }
        Dataset d(a->conn(), *tran);
        d.setSql("SELECT * FROM ORDINI");
        d.setKeyLinks({"ANNO", "NUMERO"});
        d.setOrderingItems({"DATA=DATA;DATA DESC"});
        d.setFetchBatch(50);
        d.setOrdering(-1);
        d.open();
        // Order 7 is dated 8 January in both years. The list runs by date descending, so the one
        // of 2030 is met first.
        QVERIFY(d.locate("NUMERO", db::Value(qint64(7))));
        QCOMPARE(d.value("ANNO").toInt(), qint64(2030)); // the later year comes first
        QCOMPARE(d.value("NUMERO").toInt(), qint64(7));
        d.close();

        // Only the query is replaced, while the dataset is closed; the key, the batch and the
        // ordering set above stay in force.
        d.setSql("SELECT * FROM ORDINI WHERE ANNO = 2029");
        d.open();
        QVERIFY(d.locate("NUMERO", db::Value(qint64(30))));
        QCOMPARE(d.value("NUMERO").toInt(), qint64(30));
        QVERIFY2(d.fetchedRows() <= 100, qPrintable(QString::number(d.fetchedRows())));
        // In this year the dates rise with the number, so the descending list goes 30, 29, down to
        // 1, and next() then finds nothing.
        for (int n = 29; n >= 1; --n) { // the list goes on in its order
            QVERIFY(d.next());
            QCOMPARE(d.value("NUMERO").toInt(), qint64(n));
        }
        QVERIFY(!d.next());
        QVERIFY(d.prior());
        QVERIFY(d.locate("NUMERO", db::Value(qint64(100))));
        // In a descending list the row before order 100 is order 101. It has to be read backwards
        // if the search left it outside the rows held.
        QVERIFY(d.prior());
        QCOMPARE(d.value("NUMERO").toInt(), qint64(101));
        QVERIFY(!d.locate("NUMERO", db::Value(qint64(500))));
        // The search for a number that does not exist leaves the position on the row reached
        // before.
        QCOMPARE(d.value("NUMERO").toInt(), qint64(101));
    }

    // An ordering by a copy the archive does not hold (yet) orders by the column itself.
    void anOrderingByAMissingCopyUsesItsColumn()
    {
        manyMunicipalities(300);
        auto d = comuni();
        // COMUNI has no column ORD_DESCRIZIONE. The dataset then sorts by DESCRIZIONE, reports
        // that as its expression, and keeps the direction of the item.
        d->setOrderingItems(
            {"CODICE=CODICE;CODICE DESC", "DESCRIZIONE=ORD_DESCRIZIONE;ORD_DESCRIZIONE DESC"});
        d->setFetchBatch(50);
        d->setOrdering(-2);
        d->open();
        QCOMPARE(d->orderingExpression(), QStringLiteral("DESCRIZIONE"));
        QCOMPARE(d->value("DESCRIZIONE"),
                 a->scalar("SELECT FIRST 1 DESCRIZIONE FROM COMUNI ORDER BY DESCRIZIONE DESC"));
        QVERIFY(d->locateIncremental("comune 0001"));
        // The prefix covers 000100 to 000199, and the list is descending, so the highest of them
        // comes first.
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 000199"));
    }

    // Types several prefixes in turn on one open dataset: a short one, a longer one further down,
    // another initial, and one without a match, which must leave the position on MODENA.
    void incrementalSearchFetchesOnlyUpToTheRow()
    {
        manyMunicipalities(20000);
        auto d = comuni();
        d->setFetchBatch(50);
        d->open();
        QVERIFY(d->locateIncremental("c"));
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 000000"));
        QVERIFY(d->locateIncremental("comune 0051"));
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 005100"));
        QVERIFY2(d->fetchedRows() < 6000, qPrintable(QString::number(d->fetchedRows())));
        QVERIFY(d->locateIncremental("MOD"));
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("MODENA"));
        QVERIFY(!d->locateIncremental("MODENAX"));
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("MODENA"));
    }

    // Moving the master reads the detail again with the new year. The detail's reset signal must
    // come exactly once for that move, with the new rows already in place.
    void masterLinkRequeries()
    {
        a->addYear(2029);
        a->addYear(2030);
        a->addOrder(2029, 1, QDate(2029, 1, 1));
        a->addOrder(2030, 1, QDate(2030, 1, 1));
        a->addOrder(2030, 2, QDate(2030, 1, 2));
        YearsAndOrders y(*a, *tran);
        Dataset &anni = y.anni;
        Dataset &ordini = y.ordini;
        anni.open();
        ordini.open();
        QCOMPARE(anni.value("ANNO").toInt(), qint64(2029));
        ordini.fetchAll();
        QCOMPARE(ordini.fetchedRows(), 1);
        QSignalSpy resets(&ordini, &Dataset::reset);
        // the rows read again already stand on their first row when their reset is told: the
        // fields show it once, not none and then it
        int standing = -2;
        db::Value yearStood;
        // The state is taken inside the signal, because a check after the move could not tell
        // whether the row was already there when listeners were told. The starting value -2
        // differs from the -1 used for no row, so it would show that the handler did not run.
        connect(&ordini, &Dataset::reset, this, [&] {
            standing = ordini.currentRow();
            yearStood = ordini.value("ANNO");
        });
        QVERIFY(anni.next());
        QCOMPARE(resets.size(), 1);
        QCOMPARE(standing, 0);
        QCOMPARE(yearStood.toInt(), qint64(2030));
        ordini.fetchAll();
        QCOMPARE(ordini.fetchedRows(), 2);
        QCOMPARE(ordini.value("ANNO").toInt(), qint64(2030));
    }

    // A look-up on rows a master's move reads again stays where it is when the first of them
    // has the same key: it is not sent to no row and then back.
    void aLookUpOnRereadRowsStaysWhileItsKeyStays()
    {
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO) VALUES (7, 'ROSSI')");
        a->addYear(2029);
        a->addYear(2030);
        // The order of each year refers to the same client, 7, so the key the look-up follows does
        // not change when the year does.
        a->addOrder(2029, 1, QDate(2029, 1, 1), 7);
        a->addOrder(2030, 1, QDate(2030, 1, 1), 7);
        YearsAndOrders y(*a, *tran);
        Dataset &anni = y.anni;
        Dataset &ordini = y.ordini;
        Dataset clienti(a->conn(), *tran);
        clienti.setSql("SELECT * FROM CLIENTI");
        clienti.setKeyLinks({"CLIENTI.CODICE"});
        clienti.setOrderingItems({"NOMINATIVO"});
        clienti.setOrdering(1);
        // A chain of three: the years drive the orders, and the current order's client drives this
        // look-up. It is declared last and so destroyed first, before the datasets it follows.
        clienti.setKeySource(&ordini, "ORDINI.C_CLIENTE", "CLIENTI.CODICE");
        anni.open();
        ordini.open();
        clienti.open();
        QCOMPARE(clienti.value("NOMINATIVO").toString(), QStringLiteral("ROSSI"));
        // Created after the three datasets are open, so it counts the moves caused by the change
        // of year alone; there must be none, although the orders were read again.
        QSignalSpy moves(&clienti, &Dataset::afterScroll);
        QVERIFY(anni.next());
        QCOMPARE(ordini.value("ANNO").toInt(), qint64(2030));
        QCOMPARE(moves.size(), 0);
        QCOMPARE(clienti.value("NOMINATIVO").toString(), QStringLiteral("ROSSI"));
    }

    // Follows master and detail through browsing, inserting and searching. The search is started
    // and posted on the orders, and the lines change state with them.
    void linesFollowTheOrderAndMasterSearchSelectsOrders()
    {
        const auto orders = threeOrdersWithLines();
        const auto lines = linesOf(*orders);
        Dataset &ordini = *orders;
        Dataset &righe = *lines;
        ordini.open();
        righe.open();
        QCOMPARE(column(righe, "DES_ARTICOLO"), (QStringList{"VITI", "BULLONI"}));

        // a new line belongs to the current order
        QVERIFY(ordini.next());
        QCOMPARE(column(righe, "DES_ARTICOLO"), QStringList{"CHIODI"});
        // The new line has its year and number at once, before anything is typed, copied from
        // order 2, the current one.
        righe.insert();
        QCOMPARE(righe.value("ANNO").toInt(), qint64(2030));
        QCOMPARE(righe.value("NUMERO").toInt(), qint64(2));
        righe.setValue("DES_ARTICOLO", "RONDELLE");
        QVERIFY(righe.post());
        QCOMPARE(count("SELECT COUNT(*) FROM ORDINI_DETTAGLI WHERE NUMERO = 2"), qint64(2));

        // criteria on the lines select orders; the lines of a found order stay whole
        ordini.search();
        QCOMPARE(righe.state(), State::Search);
        righe.setValue("DES_ARTICOLO", "viti");
        QVERIFY(ordini.post());
        QCOMPARE(righe.state(), State::Browse);
        QVERIFY(ordini.hasCriteria());
        // viti finds VITI in order 1 and VITI LUNGHE in order 3. Order 1 then still shows BULLONI,
        // because the criterion chose the order and not its lines.
        QCOMPARE(column(ordini, "NUMERO"), (QStringList{"1", "3"}));
        QVERIFY(ordini.first());
        QCOMPARE(column(righe, "DES_ARTICOLO"), (QStringList{"VITI", "BULLONI"}));
        QCOMPARE(ordini.countRows(), qint64(2));

        ordini.clearCriteria();
        QVERIFY(!ordini.hasCriteria());
        QCOMPARE(column(ordini, "NUMERO").size(), 3);
    }

    // Out of sight, the lines open without reading and let go of their rows when the order
    // moves; they read the current order's lines when woken, or when moved, edited or given a
    // new line.
    void anAsleepDetailReadsOnlyWhenWokenOrUsed()
    {
        const auto orders = threeOrdersWithLines();
        const auto lines = linesOf(*orders);
        Dataset &ordini = *orders;
        Dataset &righe = *lines;
        // Set before open(), so the first opening already takes place without a read. The detail
        // still reaches Browse and sends one reset, as a listener would expect of an open dataset.
        righe.setAsleep(true);
        ordini.open();
        QSignalSpy fetched(&righe, &Dataset::rowsFetched);
        QSignalSpy resets(&righe, &Dataset::reset);
        righe.open();
        QCOMPARE(righe.state(), State::Browse);
        QVERIFY(righe.isEmpty());
        QCOMPARE(resets.size(), 1);
        righe.setAsleep(false);
        QCOMPARE(column(righe, "DES_ARTICOLO"), (QStringList{"VITI", "BULLONI"}));
        righe.setAsleep(true);

        resets.clear();
        QVERIFY(ordini.next());
        QVERIFY(ordini.next());
        QCOMPARE(resets.size(), 1); // once let go, the next moves tell nothing
        QVERIFY(righe.isEmpty());
        // The sleeping detail calls itself fully fetched although it is empty, and fetchAll() does
        // not wake it: column() below gets no rows.
        QVERIFY(righe.allFetched());
        QCOMPARE(righe.state(), State::Browse);
        QCOMPARE(column(righe, "DES_ARTICOLO"), QStringList());
        righe.setAsleep(false);
        QCOMPARE(column(righe, "DES_ARTICOLO"), QStringList{"VITI LUNGHE"});
        // Awake again, the detail needs no further call. From order 3 the master goes back to
        // order 2, and the lines follow during the move.
        QVERIFY(ordini.prior()); // awake: it follows at once
        QCOMPARE(column(righe, "DES_ARTICOLO"), QStringList{"CHIODI"});

        righe.setAsleep(true);
        QVERIFY(ordini.first());
        QVERIFY(righe.isEmpty());
        // Here the detail is still asleep: last() reads the lines of order 1 and then moves to the
        // second of them.
        QVERIFY(righe.last()); // a move reads them first
        QCOMPARE(righe.value("DES_ARTICOLO").toString(), QStringLiteral("BULLONI"));

        QVERIFY(ordini.next());
        righe.insert(); // a new line: the rows are read, the line takes the order's keys
        QCOMPARE(righe.state(), State::Insert);
        // The line being inserted is not among the fetched rows: order 2 has CHIODI, and that is
        // the one row counted.
        QCOMPARE(righe.fetchedRows(), 1);
        QCOMPARE(righe.value("NUMERO").toInt(), qint64(2));
        righe.setValue("DES_ARTICOLO", "RONDELLE");
        QVERIFY(righe.post());
        QStringList held = column(righe, "DES_ARTICOLO");
        // Sorted before comparing, because the place of the new line among the rows held is not
        // what this test is about.
        held.sort();
        QCOMPARE(held, (QStringList{"CHIODI", "RONDELLE"}));

        QVERIFY(ordini.next());
        righe.edit(); // editing stands on a row of the current order
        QCOMPARE(righe.state(), State::Edit);
        QCOMPARE(righe.value("DES_ARTICOLO").toString(), QStringLiteral("VITI LUNGHE"));
        righe.cancel();
        QVERIFY(ordini.first());
        // locate() and, after the next move, refresh() are two more calls that read the current
        // order's lines while asleep.
        QVERIFY(righe.locate("DES_ARTICOLO", "BULLONI"));
        QVERIFY(ordini.next());
        righe.refresh();
        QCOMPARE(righe.value("DES_ARTICOLO").toString(), QStringLiteral("CHIODI"));

        // awake again while the orders searched: cancelling the search shows the lines
        QVERIFY(ordini.first());
        ordini.search();
        // While the master is searching there is no current order, so waking finds nothing to
        // read. The lines come back when the search is cancelled.
        righe.setAsleep(false);
        QVERIFY(righe.isEmpty());
        ordini.cancel();
        QCOMPARE(righe.state(), State::Browse);
        QCOMPARE(column(righe, "DES_ARTICOLO"), (QStringList{"VITI", "BULLONI"}));
    }

    // A read that fails on waking is told and leaves the rows still to be read: nothing is read
    // on from the failed statement, and the next use tries again.
    void aFailedWakeIsTriedAgainAtTheNextUse()
    {
        const auto orders = threeOrdersWithLines();
        Dataset &ordini = *orders;
        Dataset righe(a->conn(), *tran);
        // unreadable until a category named PROVA exists
        righe.setSql("SELECT ORDINI_DETTAGLI.*, 1 / (SELECT COUNT(*) FROM CATEGORIE WHERE "
                     "DESCRIZIONE = 'PROVA') X FROM ORDINI_DETTAGLI");
        // The select divides by the number of categories named PROVA, so reading a row fails with
        // a division by zero until such a category is added.
        righe.setKeyLinks(
            {"ORDINI_DETTAGLI.ANNO", "ORDINI_DETTAGLI.NUMERO", "ORDINI_DETTAGLI.CODICE"});
        righe.setMasterLink(&ordini, {{"ANNO", "ORDINI.ANNO"}, {"NUMERO", "ORDINI.NUMERO"}});
        righe.setAsleep(true);
        ordini.open();
        righe.open();
        // first() is the first use that needs rows. The read fails, is told once, and first()
        // returns false.
        QVERIFY(!righe.first());
        QCOMPARE(messages->shown().size(), 1);
        QVERIFY(righe.isEmpty());
        QVERIFY(righe.allFetched());
        // Empty and fully fetched must not be taken for a finished read: the next use starts the
        // read again, and so a second message appears.
        QVERIFY(!righe.next());
        QCOMPARE(messages->shown().size(), 2); // tried again, failed again

        // With one such category the divisor becomes 1 and the same statement can be read. The
        // count of messages must then stay at two.
        a->exec("INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (99, 'PROVA')");
        QVERIFY(righe.next()); // from no row: the first one read
        QCOMPARE(righe.value("DES_ARTICOLO").toString(), QStringLiteral("VITI"));
        QCOMPARE(column(righe, "DES_ARTICOLO"), (QStringList{"VITI", "BULLONI"}));
        QCOMPARE(messages->shown().size(), 2);
    }

    // A look-up moves with the key of its source. In the other direction, choosing a row in the
    // look-up writes its key into the source only while the source is being edited. Clients 1 and
    // 2 share PARMA, client 3 has MODENA, so the steps include a move without a change of key.
    void lookupFollowsItsSourceAndWritesTheChosenKey()
    {
        const int parma =
            int(a->scalar("SELECT CODICE FROM COMUNI WHERE DESCRIZIONE = 'PARMA'").toInt());
        const int modena =
            int(a->scalar("SELECT CODICE FROM COMUNI WHERE DESCRIZIONE = 'MODENA'").toInt());
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO, C_COMUNE) VALUES (1, 'A', :C)",
                {{"C", parma}});
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO, C_COMUNE) VALUES (2, 'B', :C)",
                {{"C", parma}});
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO, C_COMUNE) VALUES (3, 'C', :C)",
                {{"C", modena}});
        Dataset clienti(a->conn(), *tran);
        clienti.setSql("SELECT * FROM CLIENTI FOR UPDATE");
        clienti.setKeyLinks({"CLIENTI.CODICE"});
        clienti.setOrderingItems({"CODICE"});
        clienti.setOrdering(1);
        auto lookup = comuni();
        // The column of the source comes first and the key of the look-up's own rows second.
        lookup->setKeySource(&clienti, "CLIENTI.C_COMUNE", "COMUNI.CODICE");
        clienti.open();
        lookup->open();
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("PARMA"));

        QSignalSpy moves(lookup.get(), &Dataset::afterScroll);
        QVERIFY(clienti.next()); // same municipality: no move
        QCOMPARE(moves.size(), 0);
        QVERIFY(clienti.next());
        QCOMPARE(moves.size(), 1);
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("MODENA"));

        // browsing the look-up writes nothing
        QVERIFY(lookup->locate("DESCRIZIONE", "FIDENZA"));
        // The source is in Browse, so the choice made in the look-up has to leave the client's
        // municipality as it was.
        QCOMPARE(clienti.value("C_COMUNE").toInt(), qint64(modena));
        lookup->refresh();
        clienti.first();
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("PARMA"));

        // choosing while the source is edited writes the key
        clienti.edit();
        // The same locate() as above, now with the source in Edit: the key goes into the edited
        // row and reaches the archive when the client is posted.
        QVERIFY(lookup->locate("DESCRIZIONE", "FIDENZA"));
        const db::Value fidenza = lookup->value("CODICE");
        QCOMPARE(clienti.value("C_COMUNE"), fidenza);
        QVERIFY(clienti.post());
        QCOMPARE(a->scalar("SELECT C_COMUNE FROM CLIENTI WHERE CODICE = 1"), fidenza);

        // cancelling an edit puts the look-up back on the stored key
        QVERIFY(clienti.next());
        // Client 2 has PARMA stored. Choosing MODENA changes the edited row, and cancelling brings
        // back the stored key, which the look-up must follow although no other client was chosen.
        clienti.edit();
        QVERIFY(lookup->locate("DESCRIZIONE", "MODENA"));
        clienti.cancel();
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("PARMA"));

        // an empty key leaves the look-up on no row
        clienti.insert();
        QCOMPARE(lookup->currentRow(), -1);
        QVERIFY(lookup->value("DESCRIZIONE").isNull());
    }

    // Follows a look-up over 2003 rows between a key near the top, one far down and no key.
    // Besides the row shown, it checks how many rows are held, whether earlier ones can be
    // fetched, and how many moves are announced.
    void lookupReachesAFarRowByKey()
    {
        manyMunicipalities(2000);
        const int far =
            int(a->scalar("SELECT CODICE FROM COMUNI WHERE DESCRIZIONE = 'COMUNE 001500'").toInt());
        const int near =
            int(a->scalar("SELECT CODICE FROM COMUNI WHERE DESCRIZIONE = 'COMUNE 000003'").toInt());
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO, C_COMUNE) VALUES (1, 'A', :C)",
                {{"C", near}});
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO, C_COMUNE) VALUES (2, 'B', :C)",
                {{"C", far}});
        // The third client has no municipality and is used at the end for the case without a key.
        a->exec("INSERT INTO CLIENTI (CODICE, NOMINATIVO) VALUES (3, 'C')");
        Dataset clienti(a->conn(), *tran);
        clienti.setSql("SELECT * FROM CLIENTI FOR UPDATE");
        clienti.setKeyLinks({"CLIENTI.CODICE"});
        clienti.setOrderingItems({"CODICE"});
        clienti.setOrdering(1);
        auto lookup = comuni();
        lookup->setKeySource(&clienti, "CLIENTI.C_COMUNE", "COMUNI.CODICE");
        clienti.open();
        lookup->open();
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 000003"));
        // The fourth row of the list is within the opening screen, so the rows held begin at the
        // top and nothing lies before them.
        QVERIFY(!lookup->canFetchBackward());

        // far down the list: reached by key, not by reading the 1,500 rows before it
        QSignalSpy moves(lookup.get(), &Dataset::afterScroll);
        QVERIFY(clienti.next());
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 001500"));
        QCOMPARE(moves.size(), 1);
        // only that row: the rows around it are read when somebody looks at them
        QCOMPARE(lookup->fetchedRows(), 1);
        QVERIFY(lookup->canFetchBackward());
        QVERIFY(!lookup->allFetched());
        // fetchMore() returns the number of rows it added. They join after the single row held, so
        // index 1 is the one that follows it in the list's order.
        QCOMPARE(lookup->fetchMore(2), 2);
        QCOMPARE(lookup->rowValue(1, lookup->columnIndex("DESCRIZIONE")).toString(),
                 QStringLiteral("COMUNE 001501"));
        // a drop-down opening there reads a screen from the row, so that its list has rows
        lookup->refresh();
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 001500"));
        QCOMPARE(lookup->fetchedRows(), 50);
        // and from there to a row before the ones held
        clienti.first();
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 000003"));
        QVERIFY(clienti.next());
        // The three moves are the three changes of client. The refresh() in between read rows
        // again but left the same row current, so it announced nothing.
        QCOMPARE(moves.size(), 3);

        // read again on drop-down: still on its row; back near the top the list starts at the top
        lookup->refresh();
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 001500"));
        QCOMPARE(moves.size(), 3);
        QVERIFY(clienti.first());
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 000003"));
        lookup->refresh();
        // Row 000003 lies within the first screen, so the refreshed list begins at the top and has
        // nothing before it, unlike the one around 001500.
        QVERIFY(!lookup->canFetchBackward());
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 000003"));

        // a look-up that stopped following stands on no row when read again, and catches up
        // when it follows again: moves nobody chose
        lookup->setKeySeeking(false);
        QVERIFY(clienti.next());
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 000003"));
        QVector<bool> following;
        // Notes, at the moment of each move, whether the look-up calls it a consequence of its
        // source. A listener needs this to tell such moves from a user's choice.
        const auto watch = connect(lookup.get(), &Dataset::afterScroll, lookup.get(),
                                   [&] { following.append(lookup->isFollowingSource()); });
        lookup->refresh();
        QCOMPARE(lookup->currentRow(), -1);
        lookup->setKeySeeking(true);
        // Ended here because the later moves of this test would otherwise be added to the same
        // list.
        disconnect(watch);
        QCOMPARE(lookup->value("DESCRIZIONE").toString(), QStringLiteral("COMUNE 001500"));
        QCOMPARE(following, (QVector<bool>{true, true}));

        // no key: no row, and the first row of the list can then be chosen
        QVERIFY(clienti.last());
        QCOMPARE(lookup->currentRow(), -1);
        lookup->refresh();
        QCOMPARE(lookup->currentRow(), -1);
        clienti.edit();
        // From no row the first one can be chosen by index. The client is being edited, so the
        // choice is written into C_COMUNE; cancelling then drops it.
        QVERIFY(lookup->moveTo(0));
        QCOMPARE(clienti.value("C_COMUNE").toString(), lookup->value("CODICE").toString());
        clienti.cancel();
    }

    // With this option off, open() reads no row and stands on none, index -1. The first call that
    // needs a row, here first(), does the reading.
    void openingWithoutTheFirstRow()
    {
        auto d = comuni();
        d->setAutoFetchFirst(false);
        d->open();
        QCOMPARE(d->fetchedRows(), 0);
        QCOMPARE(d->currentRow(), -1);
        QVERIFY(d->first());
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("FIDENZA"));
    }

    // refresh() looks for the same key again and falls back on the index when that key is gone.
    // BOLOGNA and CARPI sort before MODENA and push it from index 1 to 3; after it is deleted,
    // index 3 holds PARMA.
    void refreshKeepsThePositionByKey()
    {
        auto d = comuni();
        d->open();
        QVERIFY(d->locate("DESCRIZIONE", "MODENA"));
        QCOMPARE(d->currentRow(), 1);
        a->addMunicipality("BOLOGNA", "BO", "40100");
        a->addMunicipality("CARPI", "MO", "41012");
        d->refresh();
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("MODENA"));
        QCOMPARE(d->currentRow(), 3);
        // a row gone: the position stays where it was
        a->exec("DELETE FROM COMUNI WHERE DESCRIZIONE = 'MODENA'");
        d->refresh();
        QCOMPARE(d->currentRow(), 3);
        QCOMPARE(d->value("DESCRIZIONE").toString(), QStringLiteral("PARMA"));
    }

    // A column computed by a sub-select can be read but does not belong to the table being
    // updated. A value set on it must neither reach the update nor stay on screen after the post.
    void subSelectColumnsAreNeverWritten()
    {
        const int fornitore = a->addSupplier("ACME");
        a->exec("INSERT INTO ARTICOLI (CODICE, DESCRIZIONE, C_FORNITORE, DES_FORNITORE) VALUES (1, "
                "'CHIODI', :F, 'ACME')",
                {{"F", fornitore}});
        a->addYear(2030);
        a->addOrder(2030, 1, QDate(2030, 1, 1));
        const int line = a->addLine(2030, 1, 1, 2, db::Money::fromUnits(10000), 22, "CHIODI");
        Dataset righe(a->conn(), *tran);
        // The table is named by the alias D here, so the dataset has to tell the columns of
        // ORDINI_DETTAGLI from the computed one through the alias.
        righe.setSql(
            "SELECT D.*, (SELECT A.DES_FORNITORE FROM ARTICOLI A WHERE A.CODICE = D.C_ARTICOLO) "
            "AS FORNITORE FROM ORDINI_DETTAGLI D WHERE D.ANNO = :ANNO AND D.NUMERO = :NUMERO FOR "
            "UPDATE");
        righe.setKeyLinks({"ANNO", "NUMERO", "CODICE"});
        righe.setParameter("ANNO", 2030);
        righe.setParameter("NUMERO", 1);
        righe.open();
        const dataset::Column &fornitoreColumn = righe.column(righe.columnIndex("FORNITORE"));
        QVERIFY(!fornitoreColumn.isOwn());
        QVERIFY(fornitoreColumn.readOnly);
        QCOMPARE(righe.value("FORNITORE").toString(), QStringLiteral("ACME"));
        righe.edit();
        righe.setValue("FORNITORE", "ALTRO");
        // A column that does belong to the table is changed together with the computed one, so
        // that the post has something to write and must succeed.
        righe.setValue("NOTERIGHE", "URGENTE");
        QVERIFY2(righe.post(), qPrintable(messages->texts().join('\n')));
        QCOMPARE(a->scalar("SELECT NOTERIGHE FROM ORDINI_DETTAGLI WHERE CODICE = :C", {{"C", line}})
                     .toString(),
                 QStringLiteral("URGENTE"));
        QCOMPARE(righe.value("FORNITORE").toString(),
                 QStringLiteral("ACME")); // read back after posting
    }
    // A criterion as typed becomes one condition on the column, by the column's kind, with the
    // value it binds; one that cannot be read or cannot fit is refused in words.
    void criteriaBecomeConditionsByKind_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("yesNo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<Value>("bound");
        QTest::addColumn<QString>("refusal");
        // The names of the parameters come from the prefix given by the caller and a number, here
        // CRIT_1. The column is quoted and carries the alias of the parsed query, C.
        const QString starts = QStringLiteral("UPPER(C.\"NOME\") STARTING WITH :CRIT_1");
        const QString anywhere = QStringLiteral("UPPER(C.\"NOME\") CONTAINING :CRIT_1");
        const QString equals = QStringLiteral("C.\"NOME\" = :CRIT_1");
        // The blanks around the text are removed and its letters turned into capitals, to match
        // the UPPER() applied to the column.
        QTest::newRow("text, from the start")
            << int(SQL_VARYING) << false << " ros " << starts << Value("ROS") << QString();
        QTest::newRow("text, anywhere with a star")
            << int(SQL_VARYING) << false << "*ros" << anywhere << Value("ROS") << QString();
        // Only the ASCII letters are folded, so però is bound as PERò with its accent in small
        // letters. A value typed into an upper-case field is treated differently: there the
        // accented letters become capitals too.
        QTest::newRow("text, anywhere with a percent, accents kept")
            << int(SQL_VARYING) << false << "%però" << anywhere << Value("PERò") << QString();
        // The test column is 6 bytes long and ROSSINI has 7 letters, so no stored text could begin
        // with it.
        QTest::newRow("text too long for the column")
            << int(SQL_VARYING) << false << "ROSSINI" << QString() << Value() << "troppo lungo";
        QTest::newRow("yes or no, by its first letter")
            << int(SQL_TEXT) << true << "si" << equals << Value("S") << QString();
        QTest::newRow("whole number")
            << int(SQL_LONG) << false << "42" << equals << Value(42) << QString();
        QTest::newRow("number that is not one")
            << int(SQL_LONG) << false << "4x" << QString() << Value() << "non valido";
        QTest::newRow("date, day first") << int(SQL_TYPE_DATE) << false << "3/2/25" << equals
                                         << Value(QDate(2025, 2, 3)) << QString();
        // The year 1900 had no 29 February, so the two digits can only mean 2000.
        QTest::newRow("two-digit year of a day only this century has")
            << int(SQL_TYPE_DATE) << false << "29/2/00" << equals << Value(QDate(2000, 2, 29))
            << QString();
        // A moment would rarely equal a day exactly, so the column is cut down to its date before
        // the comparison.
        QTest::newRow("timestamp, compared by its day")
            << int(SQL_TIMESTAMP) << false << "2025-02-03"
            << QStringLiteral("CAST(C.\"NOME\" AS DATE) = :CRIT_1") << Value(QDate(2025, 2, 3))
            << QString();
        QTest::newRow("date that is not one")
            << int(SQL_TYPE_DATE) << false << "31/2/2025" << QString() << Value() << "non valido";
    }

    void criteriaBecomeConditionsByKind()
    {
        QFETCH(int, type);
        QFETCH(bool, yesNo);
        QFETCH(QString, typed);
        QFETCH(QString, condition);
        QFETCH(Value, bound);
        QFETCH(QString, refusal);
        // A column filled in by hand is enough, because the conditions are built from its
        // description and the parsed query; no statement is run. The length is set for the varying
        // text alone, and the 0 of the other kinds does not make them too long.
        dataset::Column column;
        column.name = column.tableColumn = QStringLiteral("NOME");
        column.displayLabel = QStringLiteral("Nome");
        column.type = short(type);
        column.yesNo = yesNo;
        column.maxBytes = type == SQL_VARYING ? 6 : 0;
        const dataset::SqlParts parts = dataset::SqlParts::parse("SELECT * FROM CLIENTI C");
        QMap<QString, Value> parameters;
        try {
            const QStringList conditions = dataset::SearchCriteria::conditions(
                parts, {column}, {{QStringLiteral("NOME"), typed}}, QStringLiteral("CRIT"),
                &parameters);
            // Reached when no exception was thrown, so the case must be one that expects no
            // refusal. In the other direction, the handler below fails a case that was refused
            // without expecting it.
            QVERIFY2(refusal.isEmpty(), "a criterion that should be refused was taken");
            QCOMPARE(conditions, QStringList{condition});
            QCOMPARE(parameters.value(QStringLiteral("CRIT_1")), bound);
        } catch (const dataset::InvalidCriterion &invalid) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(invalid.message));
            QVERIFY2(invalid.message.contains(refusal), qPrintable(invalid.message));
            // The refusal names the column by its display label, Nome, which is what the user
            // sees, and not by its name in the archive.
            QVERIFY(invalid.message.contains(QStringLiteral("\"Nome\"")));
        }
    }

    // A date typed whole, the way people write it, separators or not; anything else, and a day
    // the calendar does not have, is no date.
    void datesAreReadAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        const QDate none;
        QTest::newRow("day, month, year") << "01/01/2026" << QDate(2026, 1, 1);
        QTest::newRow("single digits, two-digit year") << "1/1/26" << QDate(2026, 1, 1);
        // Measured from the reference day in 2026, 46 is exactly twenty years ahead and is still
        // taken as 2046, while 99 would lie further on and becomes 1999.
        QTest::newRow("two-digit year up to twenty years ahead") << "1/1/46" << QDate(2046, 1, 1);
        QTest::newRow("two-digit year further on: the last century")
            << "1/1/99" << QDate(1999, 1, 1);
        QTest::newRow("run together, two-digit year") << "010126" << QDate(2026, 1, 1);
        QTest::newRow("run together, whole year") << "31012026" << QDate(2026, 1, 31);
        // Four digits are read as day and month with the year of the reference day: 0503 is 5
        // March 2026. The search in a list ordered by date reads four digits such as 2012 as a
        // year instead.
        QTest::newRow("day and month only: this year") << "0503" << QDate(2026, 3, 5);
        QTest::newRow("day and month with a slash") << "5/3" << QDate(2026, 3, 5);
        QTest::newRow("points") << "24.12.2025" << QDate(2025, 12, 24);
        QTest::newRow("dashes") << "24-12-25" << QDate(2025, 12, 24);
        QTest::newRow("spaces, around too") << "  24 12 2025 " << QDate(2025, 12, 24);
        QTest::newRow("year first") << "2025-12-24" << QDate(2025, 12, 24);
        QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
        // Without separators or with them, the parts have to form a day of the calendar. A day
        // that does not exist is refused and not carried over into the next month.
        QTest::newRow("no leap day that year") << "29/02/2025" << none;
        QTest::newRow("no 31st in April") << "310426" << none;
        QTest::newRow("no thirteenth month") << "01/13/2026" << none;
        QTest::newRow("day zero") << "00/01/2026" << none;
        QTest::newRow("three-digit year") << "1/1/202" << none;
        QTest::newRow("year of the first century") << "01/01/0026" << none;
        QTest::newRow("seven digits") << "0101202" << none;
        QTest::newRow("trailing letter") << "1/1/2026x" << none;
        QTest::newRow("words") << "domani" << none;
        QTest::newRow("empty") << "" << none;
    }

    void datesAreReadAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        // The second argument is the day taken as today. It is fixed so that the expected years do
        // not change with the clock.
        QCOMPARE(dataset::readDate(typed, QDate(2026, 12, 14)), date);
    }

    // What a value typed into a field becomes before it is kept, by the column's rules.
    void typedValuesAreNormalisedByTheColumn_data()
    {
        QTest::addColumn<bool>("upperCase");
        QTest::addColumn<bool>("emptyIsNull");
        QTest::addColumn<bool>("yesNo");
        QTest::addColumn<Value>("typed");
        QTest::addColumn<Value>("kept");
        // Here the accent follows the capitals, città to CITTÀ, unlike in search criteria, where
        // just the ASCII letters are folded.
        QTest::newRow("upper case, accents too")
            << true << false << false << Value("città") << Value("CITTÀ");
        QTest::newRow("blank is null") << false << true << false << Value("   ") << Value();
        QTest::newRow("blank kept as typed")
            << false << false << false << Value("   ") << Value("   ");
        QTest::newRow("yes") << false << false << true << Value(true) << Value("S");
        QTest::newRow("no") << false << false << true << Value(false) << Value("N");
        // Both text rules are switched on for this case, to show that they act on texts and pass a
        // number through unchanged.
        QTest::newRow("a number is left alone") << true << true << false << Value(7) << Value(7);
    }

    void typedValuesAreNormalisedByTheColumn()
    {
        QFETCH(bool, upperCase);
        QFETCH(bool, emptyIsNull);
        QFETCH(bool, yesNo);
        QFETCH(Value, typed);
        QFETCH(Value, kept);
        // normalised() works from the flags of the column and the value alone, so the test needs
        // neither a query nor an open dataset.
        dataset::Column column;
        column.upperCase = upperCase;
        column.emptyIsNull = emptyIsNull;
        column.yesNo = yesNo;
        QCOMPARE(dataset::EditBuffer::normalised(column, typed), kept);
    }
};

// Generates a main() with a QCoreApplication, so the tests run without a display. The moc file has
// to be included after the class because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
