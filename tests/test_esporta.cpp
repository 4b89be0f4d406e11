// Spreadsheet export: the file format read back by Python's csv module, the rows a window shows,
// cancel and failure leaving no file. On a real embedded archive.
#include "AreaDiLavoro.h"
#include "CartellaProgramma.h"
#include "CsvExport.h"
#include "DbGrid.h"
#include "ParallelDeflate.h"
#include "ProgrammaDiProva.h"
#include "TfrmArticoli.h"
#include "TfrmClienti.h"
#include "TfrmComuni.h"
#include "TfrmTabellaCodici.h"
#include "XlsxExport.h"
#include "ZipWriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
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
        python.start(
            QStringLiteral("python3"),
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
        for (const QJsonValue riga :
             QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
            QStringList campi;
            for (const QJsonValue campo : riga.toArray())
                campi.append(campo.toString());
            righe.append(campi);
        }
        return righe;
    }

    // The system's own Python, where Debian's openpyxl is.
    static QString python()
    {
        const QString sistema =
            QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        return sistema.isEmpty() ? QStringLiteral("python3") : sistema;
    }

    // The workbook as a spreadsheet reads it (openpyxl): the sheet's name, the frozen cell, and
    // for every cell of each row "type:value:number format", the heading's cells with "bold".
    struct Cartella {
        QString foglio;
        QString bloccata;
        QVector<QStringList> righe;
        QVector<double> larghezze;
    };
    static Cartella leggiXlsx(const QString &percorso)
    {
        QProcess lettore;
        lettore.start(
            python(),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import json, sys, datetime, openpyxl\n"
                 "wb = openpyxl.load_workbook(sys.argv[1])\n"
                 "ws = wb.active\n"
                 "def cella(c):\n"
                 "    v = c.value\n"
                 "    if isinstance(v, datetime.datetime): v = v.isoformat()\n"
                 "    elif isinstance(v, float) and v == int(v) and abs(v) < 1e15: v = int(v)\n"
                 "    t = '%s:%s:%s' % (c.data_type, '' if v is None else v, c.number_format)\n"
                 "    return t + (':bold' if c.font.b else '')\n"
                 "print(json.dumps({'foglio': ws.title, 'bloccata': ws.freeze_panes,\n"
                 "    'righe': [[cella(c) for c in r] for r in ws.iter_rows()],\n"
                 "    'larghezze': [ws.column_dimensions[k].width for k in 'ABCD']}))\n"),
             percorso});
        if (!lettore.waitForFinished(30000) || lettore.exitCode() != 0) {
            qWarning() << lettore.readAllStandardError();
            return {};
        }
        const QJsonObject letto = QJsonDocument::fromJson(lettore.readAllStandardOutput()).object();
        Cartella c;
        c.foglio = letto.value("foglio").toString();
        c.bloccata = letto.value("bloccata").toString();
        for (const QJsonValue riga : letto.value("righe").toArray()) {
            QStringList celle;
            for (const QJsonValue cella : riga.toArray())
                celle.append(cella.toString());
            c.righe.append(celle);
        }
        for (const QJsonValue l : letto.value("larghezze").toArray())
            c.larghezze.append(l.toDouble());
        return c;
    }

    static QByteArray contenuto(const QString &percorso)
    {
        QFile f(percorso);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString file(const QString &nome) const { return m_dir->filePath(nome); }

    // The row of the current case of a table of awkward values.
    void unCasoDifficile()
    {
        QFETCH(QString, testo);
        QFETCH(QString, importo);
        QFETCH(QString, giorno);
        QFETCH(QString, misura);
        casiDifficili();
        exec(QStringLiteral("INSERT INTO CASI (ID, TESTO, IMPORTO, GIORNO, MISURA) VALUES (1, %1, "
                            "%2, %3, %4)")
                 .arg(testo, importo, giorno, misura));
    }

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
        QTest::newRow("quotes") << "'DETTO \"IL BARONE\"'"
                                << "1"
                                << "'2024-03-05'"
                                << "1.5"
                                << QStringList{"DETTO \"IL BARONE\"", "1,00", "05/03/2024", "1,5"};
        QTest::newRow("semicolon") << "'A;B'"
                                   << "0.333"
                                   << "NULL"
                                   << "0" << QStringList{"A;B", "0,333", "", "0"};
        QTest::newRow("new line") << "'RIGA UNO' || ASCII_CHAR(10) || 'RIGA DUE'"
                                  << "-12.5"
                                  << "'2024-12-31'"
                                  << "-0.25"
                                  << QStringList{"RIGA UNO\nRIGA DUE", "-12,50", "31/12/2024",
                                                 "-0,25"};
        QTest::newRow("formula") << "'=SOMMA(A1:A9)'"
                                 << "1234567.8912"
                                 << "NULL"
                                 << "NULL" << QStringList{"'=SOMMA(A1:A9)", "1234567,8912", "", ""};
        QTest::newRow("plus, minus, at") << "'+39 0521 1234'"
                                         << "NULL"
                                         << "NULL"
                                         << "NULL" << QStringList{"'+39 0521 1234", "", "", ""};
        QTest::newRow("minus") << "'-5% SCONTO'"
                               << "0"
                               << "NULL"
                               << "NULL" << QStringList{"'-5% SCONTO", "0,00", "", ""};
        QTest::newRow("at") << "'@SOMMA(1)'"
                            << "NULL"
                            << "NULL"
                            << "NULL" << QStringList{"'@SOMMA(1)", "", "", ""};
        QTest::newRow("accents") << "'PERCHÉ CITTÀ € ÅÇ'"
                                 << "NULL"
                                 << "NULL"
                                 << "NULL" << QStringList{"PERCHÉ CITTÀ € ÅÇ", "", "", ""};
        QTest::newRow("empty and null") << "''"
                                        << "NULL"
                                        << "NULL"
                                        << "NULL" << QStringList{"", "", "", ""};
        QTest::newRow("spaces kept") << "'  A  '"
                                     << "NULL"
                                     << "NULL"
                                     << "NULL" << QStringList{"  A  ", "", "", ""};
        QTest::newRow("tab first") << "ASCII_CHAR(9) || '=1'"
                                   << "-0.5"
                                   << "NULL"
                                   << "0.0000001" << QStringList{"'\t=1", "-0,50", "", "0,0000001"};
        QTest::newRow("tiny") << "'X'"
                              << "NULL"
                              << "NULL"
                              << "-1.25e-9" << QStringList{"X", "", "", "-0,00000000125"};
        QTest::newRow("carriage return first")
            << "ASCII_CHAR(13) || 'X'"
            << "-0.0001"
            << "NULL"
            << "1.2345678901234568e20"
            << QStringList{"'\rX", "-0,0001", "", "123456789012345680000"};
    }
    void awkwardValuesReadBackAsTheyWere()
    {
        QFETCH(QStringList, letti);
        unCasoDifficile();
        const QString percorso = file(QStringLiteral("casi.csv"));
        const dataset::CsvExport::Result esito =
            dataset::CsvExport::write(*other, {QStringLiteral("SELECT * FROM CASI"), {}},
                                      {{"TESTO", "Testo; lungo"},
                                       {"IMPORTO", "Importo \"€\""},
                                       {"GIORNO", "Giorno"},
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

    // What a CSV file loses in a spreadsheet, a workbook keeps: each value as the cell of its
    // kind, read back by a real reader.
    void aWorkbookKeepsEveryValueWhatItIs_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("importo");
        QTest::addColumn<QString>("giorno");
        QTest::addColumn<QString>("misura");
        QTest::addColumn<QStringList>("letti");
        const QString m = QStringLiteral("n:%1:#,##0.00");
        QTest::newRow("a CAP of Sardinia")
            << "'09100'"
            << "NULL"
            << "NULL"
            << "NULL" << QStringList{"s:09100:General", "n::General", "n::General", "n::General"};
        QTest::newRow("a phone") << "'0123456789'"
                                 << "NULL"
                                 << "NULL"
                                 << "NULL"
                                 << QStringList{"s:0123456789:General", "n::General", "n::General",
                                                "n::General"};
        QTest::newRow("nineteen digits") << "'1234567890123456789'"
                                         << "NULL"
                                         << "NULL"
                                         << "NULL"
                                         << QStringList{"s:1234567890123456789:General",
                                                        "n::General", "n::General", "n::General"};
        QTest::newRow("VERO") << "'VERO'"
                              << "NULL"
                              << "NULL"
                              << "NULL"
                              << QStringList{"s:VERO:General", "n::General", "n::General",
                                             "n::General"};
        QTest::newRow("an address 1/2")
            << "'1/2'"
            << "NULL"
            << "NULL"
            << "NULL" << QStringList{"s:1/2:General", "n::General", "n::General", "n::General"};
        QTest::newRow("1E5") << "'1E5'"
                             << "NULL"
                             << "NULL"
                             << "NULL"
                             << QStringList{"s:1E5:General", "n::General", "n::General",
                                            "n::General"};
        QTest::newRow("a note 1,50")
            << "'1,50'"
            << "NULL"
            << "NULL"
            << "NULL" << QStringList{"s:1,50:General", "n::General", "n::General", "n::General"};
        QTest::newRow("a formula stays text")
            << "'=SOMMA(1;2)'"
            << "NULL"
            << "NULL"
            << "NULL"
            << QStringList{"s:=SOMMA(1;2):General", "n::General", "n::General", "n::General"};
        QTest::newRow("accents and euro")
            << "'PERCHÉ CITTÀ €'"
            << "-12.5"
            << "'2024-03-05'"
            << "1.5"
            << QStringList{"s:PERCHÉ CITTÀ €:General", m.arg("-12.5"),
                           "d:2024-03-05T00:00:00:dd/mm/yyyy", "n:1.5:General"};
        QTest::newRow("four decimals kept")
            << "'X'"
            << "0.3333"
            << "'1999-12-31'"
            << "-0.25"
            << QStringList{"s:X:General", m.arg("0.3333"), "d:1999-12-31T00:00:00:dd/mm/yyyy",
                           "n:-0.25:General"};
        QTest::newRow("a large amount")
            << "'X'"
            << "1234567.8912"
            << "NULL"
            << "12"
            << QStringList{"s:X:General", m.arg("1234567.8912"), "n::General", "n:12:General"};
        QTest::newRow("a day of early 1900")
            << "'X'"
            << "NULL"
            << "'1900-01-15'"
            << "NULL"
            << QStringList{"s:X:General", "n::General", "d:1900-01-15T00:00:00:dd/mm/yyyy",
                           "n::General"};
        QTest::newRow("blanks at the ends kept")
            << "'  VIA ROMA, 1 '"
            << "NULL"
            << "NULL"
            << "NULL"
            << QStringList{"s:  VIA ROMA, 1 :General", "n::General", "n::General", "n::General"};
        // characters XML cannot carry go as the sheet's escapes (_xHHHH_), and a text that
        // reads as one has its "_" escaped: spreadsheets undo both, this reader shows them as
        // written, the program's import undoes them (test_importa)
        QTest::newRow("a control character")
            << "'A' || ASCII_CHAR(7) || 'B'"
            << "NULL"
            << "NULL"
            << "NULL"
            << QStringList{"s:A_x0007_B:General", "n::General", "n::General", "n::General"};
        QTest::newRow("a text like an escape")
            << "'_x0041_'"
            << "NULL"
            << "NULL"
            << "NULL"
            << QStringList{"s:_x005F_x0041_:General", "n::General", "n::General", "n::General"};
        QTest::newRow("empty and null")
            << "''"
            << "NULL"
            << "NULL"
            << "7" << QStringList{"n::General", "n::General", "n::General", "n:7:General"};
    }

    void aWorkbookKeepsEveryValueWhatItIs()
    {
        QFETCH(QStringList, letti);
        unCasoDifficile();
        const QString percorso = file(QStringLiteral("casi.xlsx"));
        const dataset::SheetExport::Result esito =
            dataset::XlsxExport::write(*other, {QStringLiteral("SELECT * FROM CASI"), {}},
                                       {{"TESTO", "Testo", 140},
                                        {"IMPORTO", "=Importo €", 70},
                                        {"GIORNO", "Giorno", 0},
                                        {"MISURA", "Misura", 0}},
                                       percorso, QStringLiteral("CASI"));
        QCOMPARE(esito.outcome, dataset::SheetExport::Outcome::Written);
        QCOMPARE(esito.rows, qint64(1));
        const Cartella letta = leggiXlsx(percorso);
        QCOMPARE(letta.foglio, QStringLiteral("CASI"));
        QCOMPARE(letta.bloccata, QStringLiteral("A2")); // the heading stays in view
        QCOMPARE(letta.righe.size(), 2);
        QCOMPARE(letta.righe[0], (QStringList{"s:Testo:General:bold", "s:=Importo €:General:bold",
                                              "s:Giorno:General:bold", "s:Misura:General:bold"}));
        QCOMPARE(letta.righe[1], letti);
        QVERIFY(letta.larghezze.value(0) > letta.larghezze.value(1)); // as wide as in the grid
    }

    // The articles' workbook: a unit price shows the decimals it has beyond two, as its grid.
    void aUnitPriceKeepsItsDecimalsInTheWorkbook()
    {
        exec("INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, PREZZOSCONTATO) VALUES "
             "(1, 'S', '0042', 'VITI', 1.2345)");
        auto *f = open<TfrmArticoli>("mnuArticoli");
        const QString percorso = file(QStringLiteral("articoli.xlsx"));
        QCOMPARE(f->EsportaFoglioCalcolo(percorso).outcome, dataset::SheetExport::Outcome::Written);
        const Cartella letta = leggiXlsx(percorso);
        QCOMPARE(letta.foglio, QStringLiteral("ARTICOLI"));
        QCOMPARE(letta.righe.size(), 2);
        QVERIFY2(letta.righe[1].contains(QStringLiteral("s:0042:General")),
                 qPrintable(letta.righe[1].join('|')));
        QVERIFY2(letta.righe[1].contains(QStringLiteral("n:1.2345:#,##0.00##")),
                 qPrintable(letta.righe[1].join('|')));
    }

    // A member streamed in many pieces, each deflated on its own, reads back whole through a
    // plain zip reader, with its checksum, and the member after it too.
    void aMemberOfManyPiecesReadsBackWhole()
    {
        const QString percorso = file(QStringLiteral("pezzi.zip"));
        QByteArray contenuto;
        for (int i = 0; contenuto.size() < 5 * dataset::ParallelDeflate::PieceSize / 2; ++i)
            contenuto += QByteArray::number(i * 7919 % 100003) + (i % 7 ? ";" : "\n");
        QFile archivio(percorso);
        QVERIFY(archivio.open(QIODevice::WriteOnly));
        dataset::ZipWriter zip(archivio);
        QVERIFY(zip.add("primo.txt", "uno"));
        QVERIFY(zip.begin("lungo.txt"));
        // writes of every size, across the pieces' edges
        for (qsizetype da = 0, passo = 1; da < contenuto.size();
             da += passo, passo = passo * 3 % 700001)
            QVERIFY(zip.write(contenuto.constData() + da, qMin(passo, contenuto.size() - da)));
        QVERIFY(zip.end());
        QVERIFY(zip.add("ultimo.txt", "tre"));
        QVERIFY(zip.close());
        archivio.close();
        QProcess lettore;
        lettore.start(
            python(),
            {QStringLiteral("-c"),
             QStringLiteral("import hashlib, sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1])\n"
                            "assert z.testzip() is None\n"
                            "print(z.namelist(), z.read('primo.txt'), z.read('ultimo.txt'))\n"
                            "print(hashlib.sha256(z.read('lungo.txt')).hexdigest())\n"),
             percorso});
        QVERIFY(lettore.waitForFinished(30000));
        QVERIFY2(lettore.exitCode() == 0, lettore.readAllStandardError().constData());
        const QList<QByteArray> righe = lettore.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(righe.value(0),
                 QByteArray("['primo.txt', 'lungo.txt', 'ultimo.txt'] b'uno' b'tre'"));
        QCOMPARE(righe.value(1),
                 QCryptographicHash::hash(contenuto, QCryptographicHash::Sha256).toHex());
    }

    // A cancelled or refused workbook leaves no file, and an earlier one of that name as it was.
    void aWorkbookGivenUpLeavesNoFile()
    {
        casiDifficili();
        exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1200) DO BEGIN "
             "INSERT INTO CASI (ID, TESTO) VALUES (:I, 'RIGA'); I = I + 1; END END");
        const QString percorso = file(QStringLiteral("annullato.xlsx"));
        dataset::SheetExport::Result esito =
            dataset::XlsxExport::write(*other, {"SELECT * FROM CASI", {}}, {{"ID", "N"}}, percorso,
                                       "CASI", [](qint64 righe) { return righe < 1000; });
        QCOMPARE(esito.outcome, dataset::SheetExport::Outcome::Cancelled);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter("GDB") +
                     QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter("INI"));
        {
            QFile prima(percorso);
            QVERIFY(prima.open(QIODevice::WriteOnly));
            prima.write("prima");
        }
        esito = dataset::XlsxExport::write(*other, {"SELECT * FROM NESSUNA_TABELLA", {}},
                                           {{"ID", "N"}}, percorso, "CASI");
        QCOMPARE(esito.outcome, dataset::SheetExport::Outcome::Failed);
        QCOMPARE(contenuto(percorso), QByteArray("prima"));
        // written whole, it takes the earlier file's place
        esito = dataset::XlsxExport::write(*other, {"SELECT * FROM CASI ORDER BY ID", {}},
                                           {{"ID", "N"}}, percorso, "CASI");
        QCOMPARE(esito.outcome, dataset::SheetExport::Outcome::Written);
        const Cartella letta = leggiXlsx(percorso);
        QCOMPARE(letta.righe.size(), 1201);
        QCOMPARE(letta.righe.last().first(), QStringLiteral("n:1199:General"));
        QCOMPARE(QDir(m_dir->path()).entryList({".annullato*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void timesAndLargeNumbers()
    {
        casiDifficili();
        exec("INSERT INTO CASI (ID, MISURA, ORA) VALUES (1, 12345678901234.5, "
             "'2024-03-05 14:07:09')");
        exec("INSERT INTO CASI (ID, MISURA) VALUES (2, 0.000001)");
        const QString percorso = file(QStringLiteral("ore.csv"));
        QCOMPARE(dataset::CsvExport::write(*other, {"SELECT * FROM CASI ORDER BY ID", {}},
                                           {{"ID", "N"}, {"MISURA", "M"}, {"ORA", "Ora"}}, percorso)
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
        dataset::CsvExport::Result esito = dataset::CsvExport::write(
            *other, {"SELECT * FROM CASI", {}}, {{"ID", "N"}}, percorso, [&avvisi](qint64 righe) {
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

        // a name without suffix is a workbook: a spreadsheet then keeps codes as codes
        desktop->nextFileName = file(QStringLiteral("clienti")); // the suffix is added
        voce->trigger();
        QCOMPARE(messages->texts(),
                 QStringList{TfrmArchivio::MessaggioEsportato.arg(2).arg(
                     QDir::toNativeSeparators(file(QStringLiteral("clienti.xlsx"))))});
        const Cartella cartella = leggiXlsx(file(QStringLiteral("clienti.xlsx")));
        QCOMPARE(cartella.foglio, QStringLiteral("CLIENTI"));
        QCOMPARE(cartella.righe.size(), 3);
        QStringList intestazioni;
        for (int c = 0; c < f->Griglia->model()->columnCount(); ++c)
            intestazioni.append(
                QStringLiteral("s:%1:General:bold")
                    .arg(f->Griglia->model()->headerData(c, Qt::Horizontal).toString()));
        QCOMPARE(cartella.righe[0], intestazioni);
        QCOMPARE(cartella.righe[1].value(0), QStringLiteral("s:ROSSINI LUCA:General"));
        QCOMPARE(cartella.righe[2].value(0), QStringLiteral("s:ROSSI MARIO:General"));
        QCOMPARE(cartella.righe[2].value(1), QStringLiteral("s:VIA ROMA 1; SCALA B:General"));

        // a CSV file when the name says so
        messages->clear();
        desktop->nextFileName = file(QStringLiteral("clienti.csv"));
        voce->trigger();
        const QVector<QStringList> righe = leggiCsv(file(QStringLiteral("clienti.csv")));
        QCOMPARE(righe.size(), 3);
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
            QFile c(file(QStringLiteral("vecchio.xlsx")));
            QVERIFY(c.open(QIODevice::WriteOnly));
            c.write("vecchio");
        }
        messages->clear();
        messages->answer({false});
        desktop->nextFileName = file(QStringLiteral("vecchio"));
        f->mnuEsportaClick();
        QCOMPARE(messages->questions(),
                 QStringList{TfrmArchivio::DomandaSostituisci.arg(
                     QDir::toNativeSeparators(file(QStringLiteral("vecchio.xlsx"))))});
        QCOMPARE(contenuto(file(QStringLiteral("vecchio.xlsx"))), QByteArray("vecchio"));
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
