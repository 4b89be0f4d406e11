// Spreadsheet export: the file format read back by Python's csv module, the rows a window shows,
// cancel and failure leaving no file. On a real embedded archive.
#include "AreaDiLavoro.h"
#include "CartellaProgramma.h"
#include "CsvExport.h"
#include "DbGrid.h"
#include "ProgrammaDiProva.h"
#include "TfrmClienti.h"
#include "TfrmComuni.h"
#include "TfrmTabellaCodici.h"

#include <QBuffer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

// A device that takes some bytes, then refuses the rest, as a full disk does.
class DiscoPieno : public QBuffer
{
public:
    qint64 spazio = 20000;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (len > spazio)
            return -1;
        spazio -= len;
        return QBuffer::writeData(data, len);
    }
};

class TestEsporta : public QObject, private ProgrammaDiProva
{
    Q_OBJECT

    // The file as a spreadsheet user's CSV reader sees it: rows of fields.
    static QVector<QStringList> leggiCsv(const QString &percorso)
    {
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv, json, sys\n"
                                     "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                     "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n"),
                      percorso});
        if (!python.waitForFinished(30000) || python.exitCode() != 0) {
            qWarning() << python.readAllStandardError();
            return {};
        }
        QVector<QStringList> righe;
        for (const QJsonValue riga : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
            QStringList campi;
            for (const QJsonValue campo : riga.toArray())
                campi.append(campo.toString());
            righe.append(campi);
        }
        return righe;
    }

    static QByteArray contenuto(const QString &percorso)
    {
        QFile f(percorso);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString file(const QString &nome) const { return m_dir->filePath(nome); }

    void casiDifficili()
    {
        exec("CREATE TABLE CASI (ID INTEGER, TESTO VARCHAR(100), IMPORTO NUMERIC(18,4), "
             "GIORNO DATE, MISURA DOUBLE PRECISION, ORA TIMESTAMP)");
    }

private slots:
    void init()
    {
        preparaProgramma();
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (1, 'PARMA', "
             "'PR', '43100')");
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (2, 'FIDENZA', "
             "'PR', '43036')");
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (3, 'BARDI', "
             "'PR', '43032')");
        exec("SET GENERATOR GEN_COMUNI TO 3");
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, INDIRIZZO) VALUES (1, 'S', "
             "'ROSSI MARIO', 'VIA ROMA 1; SCALA B')");
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, INDIRIZZO) VALUES (2, 'S', "
             "'=HYPERLINK(\"http://x\")', '-VIA PO')");
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (3, 'S', 'VERDI ANNA')");
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO) VALUES (4, 'S', 'ROSSINI LUCA')");
        exec("SET GENERATOR GEN_CLIENTI TO 4");
        QVERIFY(avviaProgramma());
    }

    void cleanup() { chiudiProgramma(); }

    void awkwardValuesReadBackAsTheyWere_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("importo");
        QTest::addColumn<QString>("giorno");
        QTest::addColumn<QString>("misura");
        QTest::addColumn<QStringList>("letti");
        QTest::newRow("quotes") << "'DETTO \"IL BARONE\"'" << "1" << "'2024-03-05'" << "1.5"
                                << QStringList{"DETTO \"IL BARONE\"", "1,00", "05/03/2024", "1,5"};
        QTest::newRow("semicolon") << "'A;B'" << "0.333" << "NULL" << "0"
                                   << QStringList{"A;B", "0,333", "", "0"};
        QTest::newRow("new line") << "'RIGA UNO' || ASCII_CHAR(10) || 'RIGA DUE'" << "-12.5"
                                  << "'2024-12-31'" << "-0.25"
                                  << QStringList{"RIGA UNO\nRIGA DUE", "-12,50", "31/12/2024",
                                                 "-0,25"};
        QTest::newRow("formula") << "'=SOMMA(A1:A9)'" << "1234567.8912" << "NULL" << "NULL"
                                 << QStringList{"'=SOMMA(A1:A9)", "1234567,8912", "", ""};
        QTest::newRow("plus, minus, at") << "'+39 0521 1234'" << "NULL" << "NULL" << "NULL"
                                         << QStringList{"'+39 0521 1234", "", "", ""};
        QTest::newRow("minus") << "'-5% SCONTO'" << "0" << "NULL" << "NULL"
                               << QStringList{"'-5% SCONTO", "0,00", "", ""};
        QTest::newRow("at") << "'@SOMMA(1)'" << "NULL" << "NULL" << "NULL"
                            << QStringList{"'@SOMMA(1)", "", "", ""};
        QTest::newRow("accents") << "'PERCHÉ CITTÀ € ÅÇ'" << "NULL" << "NULL" << "NULL"
                                 << QStringList{"PERCHÉ CITTÀ € ÅÇ", "", "", ""};
        QTest::newRow("empty and null") << "''" << "NULL" << "NULL" << "NULL"
                                        << QStringList{"", "", "", ""};
        QTest::newRow("spaces kept") << "'  A  '" << "NULL" << "NULL" << "NULL"
                                     << QStringList{"  A  ", "", "", ""};
        QTest::newRow("tab first") << "ASCII_CHAR(9) || '=1'" << "-0.5" << "NULL" << "0.0000001"
                                   << QStringList{"'\t=1", "-0,50", "", "0,0000001"};
        QTest::newRow("tiny") << "'X'" << "NULL" << "NULL" << "-1.25e-9"
                              << QStringList{"X", "", "", "-0,00000000125"};
        QTest::newRow("carriage return first") << "ASCII_CHAR(13) || 'X'" << "-0.0001" << "NULL"
                                               << "1.2345678901234568e20"
                                               << QStringList{"'\rX", "-0,0001", "",
                                                              "123456789012345680000"};
    }
    void awkwardValuesReadBackAsTheyWere()
    {
        QFETCH(QString, testo);
        QFETCH(QString, importo);
        QFETCH(QString, giorno);
        QFETCH(QString, misura);
        QFETCH(QStringList, letti);
        casiDifficili();
        exec(QStringLiteral("INSERT INTO CASI (ID, TESTO, IMPORTO, GIORNO, MISURA) VALUES (1, %1, "
                            "%2, %3, %4)")
                 .arg(testo, importo, giorno, misura));
        const QString percorso = file(QStringLiteral("casi.csv"));
        const dataset::CsvExport::Result esito = dataset::CsvExport::write(
            *other, {QStringLiteral("SELECT * FROM CASI"), {}},
            {{"TESTO", "Testo; lungo"}, {"IMPORTO", "Importo \"€\""}, {"GIORNO", "Giorno"},
             {"MISURA", "=Misura"}},
            percorso);
        QCOMPARE(esito.outcome, dataset::CsvExport::Outcome::Written);
        QCOMPARE(esito.rows, qint64(1));
        QVERIFY(contenuto(percorso).startsWith("\xEF\xBB\xBF")); // Excel reads it as UTF-8
        const QVector<QStringList> righe = leggiCsv(percorso);
        QCOMPARE(righe.size(), 2);
        QCOMPARE(righe[0], (QStringList{"Testo; lungo", "Importo \"€\"", "Giorno", "'=Misura"}));
        QCOMPARE(righe[1], letti);
    }

    void timesAndLargeNumbers()
    {
        casiDifficili();
        exec("INSERT INTO CASI (ID, MISURA, ORA) VALUES (1, 12345678901234.5, "
             "'2024-03-05 14:07:09')");
        exec("INSERT INTO CASI (ID, MISURA) VALUES (2, 0.000001)");
        const QString percorso = file(QStringLiteral("ore.csv"));
        QCOMPARE(dataset::CsvExport::write(*other, {"SELECT * FROM CASI ORDER BY ID", {}},
                                           {{"ID", "N"}, {"MISURA", "M"}, {"ORA", "Ora"}},
                                           percorso)
                     .outcome,
                 dataset::CsvExport::Outcome::Written);
        const QVector<QStringList> righe = leggiCsv(percorso);
        QCOMPARE(righe.size(), 3);
        QCOMPARE(righe[1], (QStringList{"1", "12345678901234,5", "05/03/2024 14:07:09"}));
        QCOMPARE(righe[2].value(1), QStringLiteral("0,000001"));
    }

    void cancelledOrFailedExportLeavesNoFile()
    {
        casiDifficili();
        exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1200) DO BEGIN "
             "INSERT INTO CASI (ID, TESTO) VALUES (:I, 'RIGA'); I = I + 1; END END");
        const QString percorso = file(QStringLiteral("annullato.csv"));
        QVector<qint64> avvisi;
        dataset::CsvExport::Result esito =
            dataset::CsvExport::write(*other, {"SELECT * FROM CASI", {}}, {{"ID", "N"}}, percorso,
                                      [&avvisi](qint64 righe) {
                                          avvisi.append(righe);
                                          return righe < 1000; // the user cancels
                                      });
        QCOMPARE(esito.outcome, dataset::CsvExport::Outcome::Cancelled);
        QCOMPARE(avvisi, (QVector<qint64>{500, 1000}));
        QVERIFY(!QFile::exists(percorso));
        QCOMPARE(QDir(m_dir->path()).entryList({"annullato*"}, QDir::Files), QStringList());

        // an earlier file of that name is left as it was
        {
            QFile prima(percorso);
            QVERIFY(prima.open(QIODevice::WriteOnly));
            prima.write("prima");
        }
        esito = dataset::CsvExport::write(*other, {"SELECT * FROM CASI", {}}, {{"ID", "N"}},
                                          percorso, [](qint64) { return false; });
        QCOMPARE(esito.outcome, dataset::CsvExport::Outcome::Cancelled);
        QCOMPARE(contenuto(percorso), QByteArray("prima"));

        // a statement the server refuses: the error is told, nothing is written
        esito = dataset::CsvExport::write(*other, {"SELECT * FROM NESSUNA_TABELLA", {}},
                                          {{"ID", "N"}}, percorso);
        QCOMPARE(esito.outcome, dataset::CsvExport::Outcome::Failed);
        QVERIFY(esito.error.contains("NESSUNA_TABELLA"));
        QCOMPARE(contenuto(percorso), QByteArray("prima"));

        // a folder that is not there
        esito = dataset::CsvExport::write(*other, {"SELECT * FROM CASI", {}}, {{"ID", "N"}},
                                          file(QStringLiteral("manca/casi.csv")));
        QCOMPARE(esito.outcome, dataset::CsvExport::Outcome::Failed);
        QVERIFY(!esito.error.isEmpty());
    }

    void fullDiskStopsTheExportWithoutHanging()
    {
        casiDifficili();
        exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20000) DO BEGIN "
             "INSERT INTO CASI (ID, TESTO) VALUES (:I, 'UNA RIGA DI TESTO ABBASTANZA LUNGA'); "
             "I = I + 1; END END");
        DiscoPieno disco;
        QVERIFY(disco.open(QIODevice::WriteOnly));
        const dataset::CsvExport::Result esito = dataset::CsvExport::write(
            *other, {"SELECT * FROM CASI", {}}, {{"ID", "N"}, {"TESTO", "T"}}, disco);
        QCOMPARE(esito.outcome, dataset::CsvExport::Outcome::Failed);
        QVERIFY(esito.error.contains(QStringLiteral("scrittura")));
        QVERIFY(esito.rows < 20000);
    }

    void windowExportsTheRowsItShowsInItsOrder()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        auto *voce = f->pupStampa->findChild<QAction *>(QStringLiteral("mnuEsportaFoglio"));
        QVERIFY(voce);
        QCOMPARE(voce->text(), TfrmArchivio::VoceEsporta);

        // a criterion and a descending order
        f->Principale->search();
        f->Principale->setValue("NOMINATIVO", "ROSS");
        QVERIFY(f->Principale->post());
        f->Principale->toggleOrdering("NOMINATIVO");
        QVERIFY(f->Principale->orderingDescending());
        QStringList mostrati;
        for (int r = 0; r < f->Griglia->model()->rowCount(); ++r)
            mostrati.append(f->Griglia->model()->index(r, 0).data().toString());
        QCOMPARE(mostrati, (QStringList{"ROSSINI LUCA", "ROSSI MARIO"}));

        desktop->nextFileName = file(QStringLiteral("clienti")); // the suffix is added
        voce->trigger();
        QCOMPARE(messages->texts(),
                 QStringList{TfrmArchivio::MessaggioEsportato.arg(2).arg(
                     QDir::toNativeSeparators(file(QStringLiteral("clienti.csv"))))});
        const QVector<QStringList> righe = leggiCsv(file(QStringLiteral("clienti.csv")));
        QCOMPARE(righe.size(), 3);
        QStringList intestazioni;
        for (int c = 0; c < f->Griglia->model()->columnCount(); ++c)
            intestazioni.append(f->Griglia->model()->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(righe[0], intestazioni);
        QCOMPARE(righe[1].value(0), QStringLiteral("ROSSINI LUCA"));
        QCOMPARE(righe[2].value(0), QStringLiteral("ROSSI MARIO"));
        QCOMPARE(righe[2].value(1), QStringLiteral("VIA ROMA 1; SCALA B"));

        // no criteria: every row, the formula-like name kept as text
        f->Principale->clearCriteria();
        desktop->nextFileName = file(QStringLiteral("tutti.csv"));
        voce->trigger();
        const QVector<QStringList> tutti = leggiCsv(file(QStringLiteral("tutti.csv")));
        QCOMPARE(tutti.size(), 5);
        QCOMPARE(tutti[4].value(0), QStringLiteral("'=HYPERLINK(\"http://x\")"));
        QCOMPARE(tutti[4].value(1), QStringLiteral("'-VIA PO"));

        // a column hidden and one moved: the file follows the grid as it is shown
        QHeaderView *intestazione = f->Griglia->horizontalHeader();
        const QString primo = f->Griglia->model()->headerData(0, Qt::Horizontal).toString();
        const QString secondo = f->Griglia->model()->headerData(1, Qt::Horizontal).toString();
        const QString terzo = f->Griglia->model()->headerData(2, Qt::Horizontal).toString();
        intestazione->moveSection(1, 0);
        intestazione->hideSection(2);
        desktop->nextFileName = file(QStringLiteral("colonne.csv"));
        voce->trigger();
        const QVector<QStringList> colonne = leggiCsv(file(QStringLiteral("colonne.csv")));
        QVERIFY(!colonne.isEmpty());
        QCOMPARE(colonne[0].mid(0, 2), (QStringList{secondo, primo}));
        QVERIFY(!colonne[0].contains(terzo));
        QCOMPARE(colonne[0].size(), intestazione->count() - 1);

        // the user closes the file dialog: nothing is written, nothing said
        messages->clear();
        desktop->nextFileName.clear();
        voce->trigger();
        QVERIFY(messages->texts().isEmpty());
    }

    void windowNeverWritesOverTheArchiveOrAskedFiles()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        desktop->nextFileName = CartellaProgramma::archivio();
        const QByteArray prima = contenuto(CartellaProgramma::archivio()).left(4096);
        f->mnuEsportaClick();
        QCOMPARE(messages->texts().size(), 1);
        QVERIFY(messages->texts().first().contains(QStringLiteral("archivio del programma")));
        QCOMPARE(contenuto(CartellaProgramma::archivio()).left(4096), prima);

        // the suffix added to a name makes a file that is there: asked, and No keeps it
        {
            QFile c(file(QStringLiteral("vecchio.csv")));
            QVERIFY(c.open(QIODevice::WriteOnly));
            c.write("vecchio");
        }
        messages->clear();
        messages->answer({false});
        desktop->nextFileName = file(QStringLiteral("vecchio"));
        f->mnuEsportaClick();
        QCOMPARE(messages->questions(),
                 QStringList{TfrmArchivio::DomandaSostituisci.arg(
                     QDir::toNativeSeparators(file(QStringLiteral("vecchio.csv"))))});
        QCOMPARE(contenuto(file(QStringLiteral("vecchio.csv"))), QByteArray("vecchio"));
    }

    void exportWaitsForTheRowBeingEdited()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        f->Principale->edit();
        desktop->nextFileName = file(QStringLiteral("modifica.csv"));
        f->mnuEsportaClick();
        QCOMPARE(messages->texts(), QStringList{TfrmArchivio::MessaggioEsportaInModifica});
        QVERIFY(!QFile::exists(file(QStringLiteral("modifica.csv"))));
        f->Principale->cancel();
    }

    void codeTablesExportFromTheirRecordBar()
    {
        auto *f = open<TfrmComuni>("mnuComuni");
        auto *bottone = f->findChild<QToolButton *>(QStringLiteral("btnEsporta"));
        QVERIFY(bottone);
        QCOMPARE(bottone->toolTip(), TfrmArchivio::VoceEsporta);
        desktop->nextFileName = file(QStringLiteral("comuni.csv"));
        bottone->click();
        const QVector<QStringList> righe = leggiCsv(file(QStringLiteral("comuni.csv")));
        QCOMPARE(righe.size(), 4);
        QCOMPARE(righe[1].value(0), QStringLiteral("BARDI")); // the grid's order
        QCOMPARE(righe[3].value(0), QStringLiteral("PARMA"));
    }
};

QTEST_MAIN(TestEsporta)
#include "test_esporta.moc"
