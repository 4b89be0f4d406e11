// Bringing customers, suppliers and articles in from a spreadsheet: the files a shop brings
// (each separator and encoding, headings as people write them, rows to refuse), read by the
// windows' own descriptions, on a real embedded archive; a round trip through the export.
#include "ColonneRicerca.h"
#include "ImportaFoglio.h"
#include "LetturaFoglio.h"
#include "ProgrammaDiProva.h"
#include "TfrmArticoli.h"
#include "TfrmClienti.h"
#include "TfrmFornitori.h"
#include "TfrmImporta.h"
#include "XlsxExport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

class TestImporta : public QObject, private ProgrammaDiProva
{
    Q_OBJECT

    // The customers as "NOMINATIVO|INDIRIZZO|COMUNE|SIGLA", by name.
    QStringList clienti()
    {
        QStringList righe;
        db::Transaction t(*other, db::Transaction::Access::ReadOnly);
        db::Statement s(*other, t,
                        "SELECT NOMINATIVO, COALESCE(INDIRIZZO, ''), COALESCE((SELECT DESCRIZIONE "
                        "FROM COMUNI WHERE CODICE = C_COMUNE), ''), COALESCE(SIGLA, '') FROM "
                        "CLIENTI ORDER BY NOMINATIVO");
        s.execute();
        while (s.fetch())
            righe.append(QStringList{s.value(0).toString(), s.value(1).toString(),
                                     s.value(2).toString(), s.value(3).toString()}
                             .join('|'));
        t.commit();
        return righe;
    }

    // The system's Python (where Debian's openpyxl is) run with `argomenti`; true when it ran well.
    static bool python(const QStringList &argomenti)
    {
        QString eseguibile = QStandardPaths::findExecutable("python3", {"/usr/bin"});
        QProcess p;
        p.start(eseguibile.isEmpty() ? QStringLiteral("python3") : eseguibile, argomenti);
        if (p.waitForFinished(30000) && p.exitCode() == 0)
            return true;
        qWarning() << p.readAllStandardError();
        return false;
    }

    TabellaImportabile tabellaClienti()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        return *f->importabile();
    }

    ImportaFoglio::Esito importaClienti(const QByteArray &file, bool aggiorna = false)
    {
        const TabellaImportabile t = tabellaClienti();
        const Foglio foglio = LetturaFoglio::leggiCsv(file);
        return ImportaFoglio::importa(*other, t, foglio,
                                      ImportaFoglio::abbina(t, foglio.intestazioni), aggiorna);
    }

private slots:
    void init()
    {
        preparaProgramma();
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (1, 'PARMA', "
             "'PR', '43100')");
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (2, 'CITTÀ "
             "DI CASTELLO', 'PG', '06012')");
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (3, 'SAN "
             "TEODORO', 'SS', '07052')");
        exec("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) VALUES (4, 'SAN "
             "TEODORO', 'ME', '98034')");
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, SIGLA) VALUES (1, 'S', 'GIÀ "
             "CLIENTE', 'C001')");
        exec("SET GENERATOR GEN_CLIENTI TO 1");
        QVERIFY(avviaProgramma());
    }

    void cleanup() { chiudiProgramma(); }

    // Each file of the table: stored whole, or refused whole with the archive as it was.
    void filesAShopBrings_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("attesi"); // the customers after, or the refusals
        QTest::newRow("semicolons, UTF-8 with its mark")
            << QByteArray("\xEF\xBB\xBFNominativo;Indirizzo;Comune;Sigla\r\n"
                          "Rossi Mario;\"Via Roma 1; scala B\";parma;c002\r\n")
            << QStringList{"GIÀ CLIENTE|||C001", "ROSSI MARIO|VIA ROMA 1; SCALA B|PARMA|C002"};
        QTest::newRow("commas, quoted, no mark")
            << QByteArray("Nominativo,Indirizzo,Comune\n\"Verdi, Anna\",\"Via \"\"Po\"\" 3\","
                          "Città di Castello\n")
            << QStringList{"GIÀ CLIENTE|||C001", "VERDI, ANNA|VIA \"PO\" 3|CITTÀ DI CASTELLO|"};
        QTest::newRow("tabs, Windows-1252")
            << QByteArray("Nominativo\tIndirizzo\r\nNicol\xF2 \x80uro\tPiazza Dant\xE8\r\n")
            << QStringList{"GIÀ CLIENTE|||C001", "NICOLÒ €URO|PIAZZA DANTÈ||"};
        QTest::newRow("headings in another order and case")
            << QByteArray("INDIRIZZO;sigla;nominativo\nVia Po;X9;Bianchi\n")
            << QStringList{"BIANCHI|VIA PO||X9", "GIÀ CLIENTE|||C001"};
        QTest::newRow("no name column")
            << QByteArray("Indirizzo;Comune\nVia Po;PARMA\n")
            << QStringList{"manca la colonna «Nominativo», che ogni riga deve avere"};
        QTest::newRow("a name too long, an unknown town, an empty name")
            << QByteArray("Nominativo;Comune\n" + QByteArray(201, 'A') +
                          ";\nROSSI;ATLANTIDE\n;PARMA\nBUONO;PARMA\n")
            << QStringList{"2: «Nominativo» è troppo lungo (al più 200 caratteri)",
                           "3: Comune «ATLANTIDE» non c'è nell'archivio", "4: manca «Nominativo»"};
        QTest::newRow("a sigla twice in the file, one already in the archive")
            << QByteArray("Nominativo;Sigla\nUNO;S1\nDUE;S1\nTRE;C001\n")
            << QStringList{"3: sigla «S1» già alla riga 2 del file",
                           "4: sigla «C001» già nell'archivio (codice 1)"};
        QTest::newRow("blanks around a sigla make no other sigla")
            << QByteArray("Nominativo;Sigla\nUNO;R2 \nDUE; R2\n  ;X3\n")
            << QStringList{"3: sigla «R2» già alla riga 2 del file", "4: manca «Nominativo»"};
        QTest::newRow("a town of two provinces")
            << QByteArray("Nominativo;Comune\nUNO;San Teodoro\nDUE;San Teodoro (SS)\n")
            << QStringList{"2: Comune «San Teodoro» è più d'uno nell'archivio: scrivere quale, "
                           "come «San Teodoro (PR)»"};
        QTest::newRow("the town's province said")
            << QByteArray("Nominativo;Comune\nDUE;San Teodoro (SS)\n")
            << QStringList{"DUE||SAN TEODORO|", "GIÀ CLIENTE|||C001"};
        QTest::newRow("UTF-16, as a spreadsheet's Unicode text")
            << (QByteArray("\xFF\xFE") +
                QByteArray(
                    reinterpret_cast<const char *>(u"Nominativo\tIndirizzo\r\nPerché\tVia Sì\r\n"),
                    int(sizeof(u"Nominativo\tIndirizzo\r\nPerché\tVia Sì\r\n") - 2)))
            << QStringList{"GIÀ CLIENTE|||C001", "PERCHÉ|VIA SÌ||"};
        QTest::newRow("a row's line after a text of two lines")
            << QByteArray("Nominativo;Indirizzo\n\nUNO;\"VIA\nSECONDA\"\n;X\n")
            << QStringList{"5: manca «Nominativo»"};
        QTest::newRow("a file ending inside quotes")
            << QByteArray("Nominativo\n\"ROSSI\n")
            << QStringList{"il file finisce dentro un testo tra virgolette"};
    }

    void filesAShopBrings()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, attesi);
        const QStringList prima = clienti();
        const ImportaFoglio::Esito esito = importaClienti(file);
        if (esito.scritto) {
            QCOMPARE(clienti(), attesi);
            return;
        }
        QStringList rifiuti;
        if (!esito.errore.isEmpty())
            rifiuti.append(esito.errore);
        for (const ImportaFoglio::Scarto &s : esito.scarti)
            rifiuti.append(QStringLiteral("%1: %2").arg(s.riga).arg(s.motivo));
        QCOMPARE(rifiuti, attesi);
        QCOMPARE(clienti(), prima); // nothing written
    }

    // A large file comes in whole, in one transaction; one bad row among them keeps all out.
    void aHundredThousandRowsComeInOrNone()
    {
        QByteArray file = "Nominativo;Sigla;Comune\n";
        for (int i = 0; i < 100000; ++i)
            file += "CLIENTE " + QByteArray::number(i) + ";S" + QByteArray::number(i) + ";PARMA\n";
        QByteArray guasto = file;
        guasto += "ULTIMO;S7;PARMA\n";
        ImportaFoglio::Esito esito = importaClienti(guasto);
        QVERIFY(!esito.scritto);
        QCOMPARE(esito.scarti.size(), 1);
        QCOMPARE(esito.scarti[0].riga, 100002);
        QCOMPARE(scalar("SELECT COUNT(*) FROM CLIENTI").toInt(), qint64(1));
        esito = importaClienti(file);
        QVERIFY2(esito.scritto, qPrintable(esito.errore));
        QCOMPARE(esito.inserite, 100000);
        QCOMPARE(scalar("SELECT COUNT(*) FROM CLIENTI WHERE C_COMUNE = 1").toInt(), qint64(100000));
    }

    // Asked for, a row of a sigla the archive has changes that row; the others come in new.
    void rowsOfTheSameSiglaUpdatedOnRequest()
    {
        const ImportaFoglio::Esito esito =
            importaClienti("Nominativo;Sigla;Indirizzo\nCLIENTE DI PRIMA;C001;VIA NUOVA\n"
                           "NUOVO;C002;\n",
                           true);
        QVERIFY2(esito.scritto, qPrintable(esito.errore));
        QCOMPARE(esito.inserite, 1);
        QCOMPARE(esito.aggiornate, 1);
        QCOMPARE(clienti(), (QStringList{"CLIENTE DI PRIMA|VIA NUOVA||C001", "NUOVO|||C002"}));
        QCOMPARE(scalar("SELECT ATTIVO FROM CLIENTI WHERE SIGLA = 'C002'").toString(),
                 QStringLiteral("S")); // the window's default for a new row
    }

    // Articles: numbers and dates in the Italian forms, category, unit and supplier by name,
    // bar codes unique; a bad date refused with its line.
    void articlesWithTheirNamedTables()
    {
        exec("INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (1, 'FERRAMENTA')");
        exec("INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE) VALUES (1, 'PZ')");
        exec("INSERT INTO FORNITORI (CODICE, RAGIONESOCIALE) VALUES (1, 'GROSSISTA SPA')");
        auto *f = open<TfrmArticoli>("mnuArticoli");
        const TabellaImportabile t = *f->importabile();
        const Foglio buono = LetturaFoglio::leggiCsv(
            "Sigla;Descrizione;Categoria;Unità misura;Fornitore;Prezzo Scontato;Codice Barre;"
            "Quantità;Prezzo Acquisto\nV1;viti;Ferramenta;pz;Grossista SpA;1.234,5;0123;1.500;2\n"
            "V2;dadi;;;;0,3333;;;\n");
        ImportaFoglio::Esito esito = ImportaFoglio::importa(
            *other, t, buono, ImportaFoglio::abbina(t, buono.intestazioni), false);
        QVERIFY2(esito.scritto,
                 qPrintable(esito.errore +
                            (esito.scarti.isEmpty() ? QString() : esito.scarti[0].motivo)));
        QCOMPARE(scalar("SELECT DESCRIZIONE || '|' || C_CATEGORIA || '|' || C_UNITAMISURA || '|' "
                        "|| C_FORNITORE || '|' || DES_FORNITORE || '|' || CODICEBARRE FROM "
                        "ARTICOLI WHERE SIGLA = 'V1'")
                     .toString(),
                 QStringLiteral("VITI|1|1|1|GROSSISTA SPA|0123"));
        // the stock comes in as a correction of the warehouse ("1.500": fifteen hundred)
        QCOMPARE(scalar("SELECT QUANTITA FROM ARTICOLI WHERE SIGLA = 'V1'").toDouble(), 1500.0);
        QCOMPARE(scalar("SELECT M.CAUSALE FROM MOVIMENTI_MAGAZZINO M JOIN ARTICOLI A ON "
                        "A.CODICE = M.C_ARTICOLO WHERE A.SIGLA = 'V1' AND M.TIPO = 'R'")
                     .toString(),
                 QStringLiteral("IMPORTAZIONE"));
        QCOMPARE(scalar("SELECT VALOREMAGAZZINO FROM ARTICOLI WHERE SIGLA = 'V1'").toMoney(),
                 db::Money::fromDouble(3000));
        // what the warehouse keeps from its movements is no column a file fills
        QStringList colonne;
        for (const auto &d : ImportaFoglio::destinazioni(t))
            colonne.append(d.first);
        for (const char *tenuta : {"QUANTITAVEN", "VALOREACQ", "VALOREMAGAZZINO",
                                   "DATAULTIMOACQUISTO", "DATAULTIMAVENDITA"})
            QVERIFY2(!colonne.contains(tenuta), tenuta);
        QCOMPARE(scalar("SELECT PREZZOSCONTATO FROM ARTICOLI WHERE SIGLA = 'V1'").toMoney(),
                 db::Money::fromUnits(12345000));
        QCOMPARE(scalar("SELECT PREZZOSCONTATO FROM ARTICOLI WHERE SIGLA = 'V2'").toMoney(),
                 db::Money::fromUnits(3333));

        const Foglio cattivo = LetturaFoglio::leggiCsv(
            "Sigla;Descrizione;dataultimamodifica;Codice Barre\nV3;x;31/02/2026;\nV4;y;;0123 \n");
        esito = ImportaFoglio::importa(*other, t, cattivo,
                                       ImportaFoglio::abbina(t, cattivo.intestazioni), false);
        QVERIFY(!esito.scritto);
        QCOMPARE(esito.scarti.size(), 2);
        QCOMPARE(esito.scarti[0].riga, 2);
        QVERIFY(esito.scarti[0].motivo.contains("31/02/2026"));
        QVERIFY(esito.scarti[1].motivo.contains("0123"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM ARTICOLI").toInt(), qint64(2));
        QCOMPARE(ImportaFoglio::abbina(t, cattivo.intestazioni).value(2),
                 QStringLiteral("DATAULTIMAMODIFICA"));
    }

    // A workbook made by a spreadsheet reads as it shows: a CAP kept as a number with its zeros
    // shown, a formula's figure without the arithmetic's noise, dates, shared texts.
    void aSpreadsheetsWorkbookReadsAsItShows()
    {
        const QString file = m_dir->filePath("da_foglio.xlsx");
        QVERIFY(python({"-c",
                        "import sys, datetime, openpyxl\n"
                        "wb = openpyxl.Workbook(); ws = wb.active\n"
                        "ws.append(['Nominativo', 'CAP', 'Importo', 'Giorno', 'Vero', 'Antico'])\n"
                        "ws.append(['Perché', 9100, 10 * 1.22, datetime.date(2026, 3, 5), True,\n"
                        "           datetime.date(1900, 1, 15)])\n"
                        "ws['B2'].number_format = '00000'\n"
                        "ws['D2'].number_format = 'DD/MM/YYYY'\n"
                        "ws['F2'].number_format = 'DD/MM/YYYY'\n"
                        "ws.append([None, None, -0.5])\n"
                        "wb.save(sys.argv[1])\n",
                        file}));
        const Foglio letto = LetturaFoglio::leggi(file);
        QVERIFY2(letto.errore.isEmpty(), qPrintable(letto.errore));
        QCOMPARE(letto.intestazioni,
                 (QStringList{"Nominativo", "CAP", "Importo", "Giorno", "Vero", "Antico"}));
        QCOMPARE(letto.righe.size(), 2);
        // a day before March 1900 as the sheet counts it, with its 29 February
        QCOMPARE(letto.righe[0],
                 (QStringList{"Perché", "09100", "12,2", "05/03/2026", "S", "15/01/1900"}));
        QCOMPARE(letto.righe[1], (QStringList{"", "", "-0,5"}));
        QCOMPARE(letto.lineaDi(1), 3);
    }

    // A sheet writes the characters XML cannot carry as _xHHHH_, and a "_" that would read as
    // one as _x005F_: both are undone, in inline and in shared texts.
    void aSheetsEscapesAreUndone()
    {
        const QString file = m_dir->filePath("escape.xlsx");
        QVERIFY(python(
            {"-c",
             "import sys, zipfile\n"
             "m = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'\n"
             "r = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'\n"
             "p = 'http://schemas.openxmlformats.org/package/2006/relationships'\n"
             "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
             "z.writestr('xl/workbook.xml', '<workbook xmlns=\"%s\" xmlns:r=\"%s\"><sheets>"
             "<sheet name=\"F\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>' % (m, r))\n"
             "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns=\"%s\">"
             "<Relationship Id=\"rId1\" Type=\"%s/worksheet\" "
             "Target=\"worksheets/sheet1.xml\"/></Relationships>' % (p, r))\n"
             "z.writestr('xl/sharedStrings.xml', '<sst xmlns=\"%s\"><si><t>Nota</t></si>"
             "<si><t>C_x000D_D</t></si></sst>' % m)\n"
             "z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns=\"%s\"><sheetData>"
             "<row r=\"1\"><c t=\"s\"><v>0</v></c></row>"
             "<row r=\"2\"><c t=\"inlineStr\"><is><t>A_x0007_B _x005F_x0041_ _x00</t>"
             "</is></c></row><row r=\"3\"><c t=\"s\"><v>1</v></c></row>"
             "</sheetData></worksheet>' % m)\n"
             "z.close()\n",
             file}));
        const Foglio letto = LetturaFoglio::leggi(file);
        QVERIFY2(letto.errore.isEmpty(), qPrintable(letto.errore));
        QCOMPARE(letto.intestazioni, QStringList{"Nota"});
        QCOMPARE(letto.righe.size(), 2);
        QCOMPARE(letto.righe[0], QStringList{QStringLiteral("A\x07"
                                                            "B _x0041_ _x00")});
        QCOMPARE(letto.righe[1], QStringList{QStringLiteral("C\rD")});
    }

    // A workbook cut short (its sheet ends in the middle) is refused, not read in part.
    void aDamagedWorkbookIsRefused()
    {
        auto *f = open<TfrmClienti>("mnuClienti");
        const QString intero = m_dir->filePath("intero.xlsx");
        QCOMPARE(f->EsportaFoglioCalcolo(intero).outcome, dataset::SheetExport::Outcome::Written);
        QVERIFY(LetturaFoglio::leggi(intero).errore.isEmpty());
        const QString tagliato = m_dir->filePath("tagliato.xlsx");
        QVERIFY(python({"-c",
                        "import sys, zipfile\n"
                        "a = zipfile.ZipFile(sys.argv[1]); b = zipfile.ZipFile(sys.argv[2], 'w')\n"
                        "for n in a.namelist():\n"
                        "    d = a.read(n)\n"
                        "    b.writestr(n, d[:len(d) // 2] if n.endswith('sheet1.xml') else d)\n"
                        "b.close()\n",
                        intero, tagliato}));
        const Foglio letto = LetturaFoglio::leggi(tagliato);
        QVERIFY2(letto.errore.contains("danneggiato"), qPrintable(letto.errore));
        QFile corto(m_dir->filePath("corto.xlsx"));
        QVERIFY(corto.open(QIODevice::WriteOnly));
        QFile sorgente(intero);
        QVERIFY(sorgente.open(QIODevice::ReadOnly));
        corto.write(sorgente.readAll().left(400));
        corto.close();
        QVERIFY(!LetturaFoglio::leggi(corto.fileName()).errore.isEmpty());
    }

    // The window: its matches can be changed, the preview shows the rows as stored, the refused
    // rows are saved with their reason, and mended they come in.
    void theWindowMatchesChecksAndImports()
    {
        const QString file = m_dir->filePath("nuovi.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Cliente;Via;Comune\nRossi;Via Po;Parma\nBianchi;;Atlantide\n");
        }
        auto *f = open<TfrmClienti>("mnuClienti");
        TfrmImporta finestra(*other, *f->importabile(), LetturaFoglio::leggi(file), file);
        QCOMPARE(finestra.abbinamento(), (QStringList{"", "", "C_COMUNE"}));
        QVERIFY(!finestra.btnImporta->isEnabled()); // no name column yet
        auto scegli = [&](int riga, const QString &colonna) {
            auto *c = static_cast<QComboBox *>(finestra.tabAbbinamenti->cellWidget(riga, 1));
            c->setCurrentIndex(c->findData(colonna));
        };
        scegli(0, "NOMINATIVO");
        scegli(1, "INDIRIZZO");
        QVERIFY(!finestra.controlla());
        QCOMPARE(finestra.tabScarti->rowCount(), 1);
        QCOMPARE(finestra.tabAnteprima->item(0, 0)->text(), QStringLiteral("ROSSI"));
        QCOMPARE(finestra.tabAnteprima->item(0, 2)->text(), QStringLiteral("PARMA")); // by name
        // the copies in capitals the archive keeps for its searches are no column to fill
        for (const auto &d : ImportaFoglio::destinazioni(*f->importabile()))
            QVERIFY2(d.first != ColonneRicerca::copia("NOMINATIVO"), qPrintable(d.first));
        const QString scartate = m_dir->filePath("scartate.csv");
        desktop->nextFileName = scartate;
        finestra.btnSalvaScarti->click();
        const Foglio salvate = LetturaFoglio::leggi(scartate);
        QCOMPARE(salvate.intestazioni, (QStringList{"Cliente", "Via", "Comune", "Motivo"}));
        QCOMPARE(salvate.righe.size(), 1);
        QCOMPARE(salvate.righe[0].value(0), QStringLiteral("Bianchi"));
        QVERIFY(salvate.righe[0].value(3).contains("ATLANTIDE", Qt::CaseInsensitive));
        QCOMPARE(clienti().size(), 1);

        scegli(2, QString()); // the town left out: both rows come in
        QVERIFY(finestra.controlla());
        // no sigla among the headings: told that every row comes in as a new one
        QVERIFY2(
            finestra.lblStato->text().contains("Nessuna colonna del file è abbinata a «Sigla»"),
            qPrintable(finestra.lblStato->text()));
        messages->clear();
        QVERIFY(finestra.importa());
        QCOMPARE(messages->texts(), QStringList{TfrmImporta::MessaggioImportate.arg(2).arg(0)});
        QCOMPARE(clienti(), (QStringList{"BIANCHI|||", "GIÀ CLIENTE|||C001", "ROSSI|VIA PO||"}));
    }

    // Exported, imported into an empty archive, exported again: the same file, CSV and workbook.
    void aRoundTripGivesTheSameFile()
    {
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, INDIRIZZO, TELEFONO1, NOTEBREVI) "
             "VALUES (2, 'S', '=ROSSI', 'VIA 1/2', '0521 0042', '1,50')");
        exec("INSERT INTO CLIENTI (CODICE, ATTIVO, NOMINATIVO, INDIRIZZO, NOTEBREVI) VALUES (3, "
             "'S', 'PERCHÉ; \"SÌ\"', '09100', 'A' || ASCII_CHAR(7) || '_X0041_')");
        auto *f = open<TfrmClienti>("mnuClienti");
        f->Principale->refresh();
        for (const char *formato : {"csv", "xlsx"}) {
            const QString primo = m_dir->filePath(QStringLiteral("primo.%1").arg(formato));
            QCOMPARE(f->EsportaFoglioCalcolo(primo).outcome,
                     dataset::SheetExport::Outcome::Written);
            exec("DELETE FROM CLIENTI");
            const ImportaFoglio::Esito esito = f->ImportaFoglioCalcolo(primo, false);
            QVERIFY2(esito.scritto, qPrintable(esito.errore));
            QCOMPARE(esito.inserite, 3);
            // a control character and a text like a sheet's escape come back as they were
            // (in capitals, as the import writes notes)
            QCOMPARE(scalar("SELECT NOTEBREVI FROM CLIENTI WHERE NOMINATIVO STARTING WITH 'PERCH'")
                         .toString(),
                     QStringLiteral("A\x07_X0041_"));
            const QString secondo = m_dir->filePath(QStringLiteral("secondo.%1").arg(formato));
            QCOMPARE(f->EsportaFoglioCalcolo(secondo).outcome,
                     dataset::SheetExport::Outcome::Written);
            const Foglio a = LetturaFoglio::leggi(primo), b = LetturaFoglio::leggi(secondo);
            QCOMPARE(b.intestazioni, a.intestazioni);
            QCOMPARE(b.righe, a.righe);
            if (QLatin1String(formato) == QLatin1String("csv")) {
                QFile x(primo), y(secondo);
                QVERIFY(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly));
                QCOMPARE(y.readAll(), x.readAll());
            }
        }
    }
};

QTEST_MAIN(TestImporta)
#include "test_importa.moc"
