// Importing 10^5 articles from a CSV file (sigla, description, category and supplier by name, a
// price, a bar code) into a new archive, against a plain loop of prepared INSERTs writing the
// same rows (their category and supplier already known) into another new archive, also in one
// transaction with the same ordering indexes. The import checks every row first (lengths,
// numbers, the named tables, duplicates in the file and in the archive). Medians of 3 rounds, s.
// Usage: bench_importa [--server HOST] [--folder DIR] [--righe 100000]
#include "ArchivioBench.h"
#include "Attachment.h"
#include "CreazioneArchivio.h"
#include "Dataset.h"
#include "DbError.h"
#include "ImportaFoglio.h"
#include "LetturaFoglio.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "Statement.h"
#include "Transaction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

using ArchivioBench::esegui;

// Each round builds both archives anew, so no round finds rows left by an earlier one.
constexpr int Rounds = 3;

// A new archive with ten categories and twenty suppliers.
void nuovo(const QString &folder, db::Attachment &conn, const OpzioniBench &opzioni)
{
    // The whole folder goes, archive included, so the previous round must have disconnected first.
    // The folder is then made again before its permissions are set and the archive is created in
    // it.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Qt keeps one hex digit each for owner, user, group and others, so 0x7777 gives all of them
    // read, write and enter rights. A database server running under another account needs this to
    // create the archive here.
    QFile::setPermissions(folder, QFile::Permissions(0x7777));
    const db::ConnectionParams p = opzioni.archivio(ArchivioBench::percorso(folder));
    CreazioneArchivio::crea(p);
    conn.connect(p);
    esegui(conn, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20) DO BEGIN I = I + 1; "
                 "INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (:I, 'CATEGORIA ' || :I); "
                 "INSERT INTO FORNITORI (CODICE, ATTIVO, RAGIONESOCIALE) VALUES (:I, 'S', "
                 "'FORNITORE ' || :I); END END");
    // The rows above were given their codes explicitly, without drawing from the generators.
    // Setting these to 20 makes the next value drawn 21, clear of the codes in use.
    esegui(conn, "SET GENERATOR GEN_CATEGORIE TO 20");
    esegui(conn, "SET GENERATOR GEN_FORNITORI TO 20");
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication is constructed, since that is when Qt picks its platform
    // plugin; offscreen lets the run work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const int righe = opzioni.numero(QStringLiteral("--righe"), 100000);
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    QByteArray file = "Sigla;Descrizione;Categoria;Fornitore;Prezzo Scontato;Codice barre\n";
    // Row 12, for example, becomes A12;ARTICOLO NUMERO 12;Categoria 3;Fornitore
    // 13;12,5;801000000012. Sigla and bar code differ on each row, so the duplicate checks find
    // nothing to reject, while categories repeat every 10 rows and suppliers every 20.
    for (int i = 0; i < righe; ++i)
        file += "A" + QByteArray::number(i) + ";ARTICOLO NUMERO " + QByteArray::number(i) +
                ";Categoria " + QByteArray::number(i % 10 + 1) + ";Fornitore " +
                QByteArray::number(i % 20 + 1) + ";" + QByteArray::number(i % 997) + ",5;80" +
                QByteArray::number(1000000000 + i) + "\n";
    // Parsed once and shared by all rounds, outside the timers: the import figure leaves out the
    // reading of the CSV text.
    const Foglio foglio = LetturaFoglio::leggiCsv(file);
    try {
        QVector<double> importa, semplice;
        for (int round = 0; round < Rounds; ++round) {
            {
                db::Attachment conn;
                nuovo(root + QStringLiteral("/importa"), conn, opzioni);
                db::Transaction lettura(conn);
                // This dataset only supplies the column descriptions the import works from. Its
                // capitals and labels are set before it is opened, the columns are copied out, and
                // it is closed and its transaction committed before the timer starts.
                dataset::Dataset articoli(conn, lettura);
                articoli.setSql(QStringLiteral("SELECT * FROM ARTICOLI"));
                articoli.setKeyLinks({QStringLiteral("ARTICOLI.CODICE")});
                articoli.setUpperCaseColumns({QStringLiteral("SIGLA"), QStringLiteral("DESCRIZIONE"),
                                              QStringLiteral("DES_FORNITORE")});
                // These labels are spelled exactly like the headings of the generated file, which
                // have a space where the column names have none.
                articoli.setLabels({{QStringLiteral("PREZZOSCONTATO"), QStringLiteral("Prezzo Scontato")},
                                    {QStringLiteral("CODICEBARRE"), QStringLiteral("Codice barre")}});
                articoli.open();
                TabellaImportabile t;
                t.tabella = QStringLiteral("ARTICOLI");
                t.generatore = QStringLiteral("GEN_ARTICOLI");
                t.nome = QStringLiteral("DESCRIZIONE");
                t.univoche = {QStringLiteral("SIGLA"), QStringLiteral("CODICEBARRE")};
                // The supplier entry also names DES_FORNITORE, the article column where the plain
                // loop writes the supplier's name; the category has no such copy, so its last
                // member is empty.
                t.consultazioni = {{QStringLiteral("C_CATEGORIA"), QStringLiteral("CATEGORIE"),
                                    QStringLiteral("DESCRIZIONE"), QStringLiteral("Categoria"), {}},
                                   {QStringLiteral("C_FORNITORE"), QStringLiteral("FORNITORI"),
                                    QStringLiteral("RAGIONESOCIALE"), QStringLiteral("Fornitore"),
                                    QStringLiteral("DES_FORNITORE")}};
                // The file has no column for ATTIVO, so the value comes from here; the plain loop
                // writes the same 'S' as a literal.
                t.predefiniti = {{QStringLiteral("ATTIVO"), db::Value("S")}};
                for (int i = 0; i < articoli.columnCount(); ++i)
                    t.colonne.append(articoli.column(i));
                articoli.close();
                lettura.commit();
                QElapsedTimer tempo;
                tempo.start();
                // The pairing of headings with columns is an argument of this call, so its time
                // counts as part of the import.
                const ImportaFoglio::Esito esito = ImportaFoglio::importa(
                    conn, t, foglio, ImportaFoglio::abbina(t, foglio.intestazioni), false);
                importa.append(Misure::ms(tempo) / 1000);
                // A partial import would be compared with a loop that wrote more rows, so anything
                // short of the full count ends the run. The first rejected row's reason is printed
                // when there is one.
                if (!esito.scritto || esito.inserite != righe) {
                    std::fprintf(stderr, "import failed: %s %s\n", qPrintable(esito.errore),
                                 esito.scarti.isEmpty() ? "" : qPrintable(esito.scarti[0].motivo));
                    return 1;
                }
                conn.disconnect();
            }
            {
                db::Attachment conn;
                nuovo(root + QStringLiteral("/semplice"), conn, opzioni);
                // Started before the transaction and the prepare and read after the commit, so the
                // loop pays for both.
                QElapsedTimer tempo;
                tempo.start();
                db::Transaction tr(conn);
                db::Statement ins(conn, tr,
                                  "INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, "
                                  "C_CATEGORIA, C_FORNITORE, DES_FORNITORE, PREZZOSCONTATO, "
                                  "CODICEBARRE) VALUES (:C, 'S', :S, :D, :K, :F, :DF, :P, :B)");
                for (int i = 0; i < righe; ++i) {
                    ins.setParameter("C", i + 1);
                    ins.setParameter("S", QStringLiteral("A%1").arg(i));
                    ins.setParameter("D", QStringLiteral("ARTICOLO NUMERO %1").arg(i));
                    ins.setParameter("K", i % 10 + 1);
                    ins.setParameter("F", i % 20 + 1);
                    ins.setParameter("DF", QStringLiteral("FORNITORE %1").arg(i % 20 + 1));
                    // Money units are ten-thousandths: row 12 gives 12 * 10000 + 5000 = 125000,
                    // the same 12,5 that the CSV holds.
                    ins.setParameter("P", db::Money::fromUnits(qint64(i % 997) * 10000 + 5000));
                    ins.setParameter("B", QStringLiteral("80%1").arg(1000000000 + i));
                    ins.execute();
                }
                tr.commit();
                semplice.append(Misure::ms(tempo) / 1000);
                conn.disconnect();
            }
        }
        std::printf("import of %d articles from CSV, %s (medians of %d rounds, s)\n", righe,
                    qPrintable(opzioni.descrizione()), Rounds);
        std::printf("%12s %14s %7s\n", "import", "INSERT loop", "ratio");
        std::printf("%12.2f %14.2f %7.2f\n", Misure::median(importa), Misure::median(semplice),
                    Misure::median(importa) / Misure::median(semplice));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
