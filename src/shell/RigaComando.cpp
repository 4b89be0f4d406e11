#include "RigaComando.h"

#include "AreaDiLavoro.h"
#include "Attachment.h"
#include "BackupService.h"
#include "CartellaProgramma.h"
#include "Configurazione.h"
#include "CopieDiSicurezza.h"
#include "CreazioneArchivio.h"
#include "DatiEsempio.h"
#include "DbError.h"
#include "MessageService.h"
#include "Prodotto.h"
#include "SegnaliDiChiusura.h"
#include "StatisticheIndici.h"
#include "TfrmArchivio.h"
#include "TfrmArchivioElenco.h"
#include "TfrmFastReport.h"
#include "TfrmImporta.h"
#include "TfrmMaster.h"
#include "TotaliDocumento.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <csignal>
#include <cstdio>

namespace
{

void scrivi(FILE *flusso, const QString &testo)
{
    std::fputs(testo.toLocal8Bit().constData(), flusso);
    std::fputc('\n', flusso);
    std::fflush(flusso);
}

// Why the PDF must not be written there, or an empty text: only a new file or an earlier PDF is
// ever replaced.
QString destinazionePdfRifiutata(const QString &pdf, const QString &archivio)
{
    return CartellaProgramma::sostituzioneRifiutata(
        pdf, archivio, QStringLiteral("il PDF"), QStringLiteral("un PDF"), [](const QString &p) {
            QFile file(p);
            return file.open(QIODevice::ReadOnly) &&
                   (file.size() == 0 || file.read(5).startsWith("%PDF-"));
        });
}

// The window of the menu command `voce`, opened unseen in a main window that is never shown and
// is connected to the archive; null when it could not open (the failure was told).
template <class Finestra> Finestra *finestraNascosta(TfrmMaster &principale, const QString &voce)
{
    principale.LeggiConfigurazione();
    if (!principale.ApriArchivio())
        return nullptr;
    principale.mnuComuniClick(principale.voceMenu(voce));
    QMdiSubWindow *finestra = principale.workspace()->activeSubWindow();
    auto *f = finestra ? qobject_cast<Finestra *>(finestra->widget()) : nullptr;
    return f && f->datasetPrincipale()->isOpen() ? f : nullptr;
}

// Opens the table's window, unseen, and brings the file's rows in: all of them, or none with the
// refused ones told line by line.
int importaTabella(const RigaComando &riga)
{
    const QString file = QFileInfo(riga.fileImporta).absoluteFilePath();
    TfrmMaster principale;
    auto *elenco = finestraNascosta<TfrmArchivioElenco>(
        principale, RigaComando::tabelleImportabili().value(riga.importa));
    if (!elenco)
        return 1;
    const ImportaFoglio::Esito esito = elenco->ImportaFoglioCalcolo(file, riga.aggiorna);
    if (!esito.scritto) {
        QStringList righe;
        if (!esito.errore.isEmpty())
            righe.append(QStringLiteral("Importazione non riuscita: %1.").arg(esito.errore));
        for (const ImportaFoglio::Scarto &s : esito.scarti)
            righe.append(QStringLiteral("riga %1: %2").arg(s.riga).arg(s.motivo));
        if (!esito.scarti.isEmpty())
            righe.append(QStringLiteral("Nessuna riga è stata importata: %1 righe da correggere.")
                             .arg(esito.scarti.size()));
        scrivi(stderr, righe.join(QLatin1Char('\n')));
        return 1;
    }
    scrivi(stdout, TfrmImporta::MessaggioImportate.arg(esito.inserite).arg(esito.aggiornate));
    return 0;
}

// Opens the table's window, unseen, in a main window that is never shown, and writes what the
// window would show on opening: the columns, headings and order a user sees.
int esportaTabella(const RigaComando &riga, const QString &archivio)
{
    // the main window makes the program's folder the current one: a relative name means the
    // folder the command was given in
    const bool cartellaDiLavoro = !riga.xlsx.isEmpty();
    const QString csv = QFileInfo(cartellaDiLavoro ? riga.xlsx : riga.csv).absoluteFilePath();
    const QString rifiuto = TfrmArchivio::destinazioneRifiutata(csv, archivio);
    if (!rifiuto.isEmpty()) {
        scrivi(stderr, rifiuto);
        return 2;
    }
    TfrmMaster principale;
    auto *archivioFinestra = finestraNascosta<TfrmArchivio>(
        principale, RigaComando::tabelleEsportabili().value(riga.esporta));
    if (!archivioFinestra)
        return 1;
    const dataset::CsvExport::Result esito = archivioFinestra->EsportaFoglioCalcolo(
        CartellaProgramma::destinazioneReale(csv), {}, cartellaDiLavoro);
    if (esito.outcome != dataset::CsvExport::Outcome::Written) {
        scrivi(stderr, esito.connectionLost
                           ? TfrmArchivio::MessaggioEsportazioneInterrotta
                           : TfrmArchivio::MessaggioEsportazioneFallita.arg(esito.error));
        return 1;
    }
    scrivi(stdout, TfrmArchivio::MessaggioEsportato.arg(esito.rows).arg(csv));
    return 0;
}

} // namespace

const QMap<QString, QString> &RigaComando::tabelleImportabili()
{
    static const QMap<QString, QString> tabelle{
        {QStringLiteral("clienti"), QStringLiteral("mnuClienti")},
        {QStringLiteral("fornitori"), QStringLiteral("mnuFornitori")},
        {QStringLiteral("articoli"), QStringLiteral("mnuArticoli")}};
    return tabelle;
}

const QMap<QString, QString> &RigaComando::tabelleEsportabili()
{
    static const QMap<QString, QString> tabelle{
        {QStringLiteral("clienti"), QStringLiteral("mnuClienti")},
        {QStringLiteral("fornitori"), QStringLiteral("mnuFornitori")},
        {QStringLiteral("articoli"), QStringLiteral("mnuArticoli")},
        {QStringLiteral("carichi"), QStringLiteral("mnuCarichi")},
        {QStringLiteral("ordini"), QStringLiteral("mnuOrdini")},
        {QStringLiteral("comuni"), QStringLiteral("mnuComuni")},
        {QStringLiteral("categorie"), QStringLiteral("mnuCategorie")},
        {QStringLiteral("unita"), QStringLiteral("mnuUnita")}};
    return tabelle;
}

namespace
{
// The options followed by a value, which may also be joined to it with "=" as GNU programs take
// them ("--cartella=/x").
const QStringList ConValore{QStringLiteral("--cartella"),
                            QStringLiteral("--dati-esempio"),
                            QStringLiteral("--stampa-ordine"),
                            QStringLiteral("--pdf"),
                            QStringLiteral("--ripristina-copia"),
                            QStringLiteral("--esporta"),
                            QStringLiteral("--csv"),
                            QStringLiteral("--xlsx")};
// --importa takes two values: they are written apart
} // namespace

RigaComando RigaComando::analizza(const QStringList &scritti)
{
    RigaComando r;
    QStringList argomenti;
    for (const QString &a : scritti) {
        const int uguale = int(a.indexOf(QLatin1Char('=')));
        if (!a.startsWith(QLatin1String("--")) || uguale < 0 || argomenti.isEmpty()) {
            argomenti.append(a);
            continue;
        }
        const QString opzione = a.left(uguale);
        if (!ConValore.contains(opzione)) {
            r.errore = QStringLiteral("L'opzione %1 non vuole un valore.").arg(opzione);
            return r;
        }
        if (uguale + 1 == a.size()) {
            // "--cartella=$DIR" with DIR empty must not fall back to the user's own archive
            r.errore = QStringLiteral("Manca il valore dopo %1=.").arg(opzione);
            return r;
        }
        argomenti << opzione << a.mid(uguale + 1);
    }
    for (int i = 1; i < argomenti.size(); ++i) {
        const QString &a = argomenti[i];
        if (a == QLatin1String("--cartella")) {
            if (i + 1 >= argomenti.size() || argomenti[i + 1].isEmpty()) {
                r.errore = QStringLiteral("Manca la cartella dopo --cartella.");
                return r;
            }
            r.cartella = argomenti[++i];
        } else if (a == QLatin1String("--crea-archivio")) {
            r.creaArchivio = true;
        } else if (a == QLatin1String("--dati-esempio")) {
            bool numero = false;
            const int fattore = i + 1 < argomenti.size() ? argomenti[i + 1].toInt(&numero) : 0;
            if (!numero || fattore < 1 || fattore > 1000) {
                r.errore =
                    QStringLiteral("Dopo --dati-esempio serve un fattore intero da 1 a 1000.");
                return r;
            }
            r.datiEsempio = fattore;
            ++i;
        } else if (a == QLatin1String("--stampa-ordine")) {
            bool annoOk = false, numeroOk = false;
            const int anno = argomenti.value(i + 1).toInt(&annoOk);
            const int numero = argomenti.value(i + 2).toInt(&numeroOk);
            if (!annoOk || !numeroOk) {
                r.errore =
                    QStringLiteral("Dopo --stampa-ordine servono l'anno e il numero dell'ordine.");
                return r;
            }
            r.stampaOrdine = std::make_pair(anno, numero);
            i += 2;
        } else if (a == QLatin1String("--pdf")) {
            if (i + 1 >= argomenti.size()) {
                r.errore = QStringLiteral("Manca il nome del file dopo --pdf.");
                return r;
            }
            r.pdf = argomenti[++i];
        } else if (a == QLatin1String("--crea-copia")) {
            r.creaCopia = true;
        } else if (a == QLatin1String("--ripristina-copia")) {
            if (i + 1 >= argomenti.size()) {
                r.errore = QStringLiteral("Manca il nome del file dopo --ripristina-copia.");
                return r;
            }
            r.ripristinaCopia = argomenti[++i];
        } else if (a == QLatin1String("--esporta")) {
            if (i + 1 >= argomenti.size() || !tabelleEsportabili().contains(argomenti[i + 1])) {
                r.errore = QStringLiteral("Dopo --esporta va indicata una tabella tra: %1.")
                               .arg(tabelleEsportabili().keys().join(QStringLiteral(", ")));
                return r;
            }
            r.esporta = argomenti[++i];
        } else if (a == QLatin1String("--csv")) {
            if (i + 1 >= argomenti.size()) {
                r.errore = QStringLiteral("Manca il nome del file dopo --csv.");
                return r;
            }
            r.csv = argomenti[++i];
        } else if (a == QLatin1String("--importa")) {
            if (i + 1 >= argomenti.size() || !tabelleImportabili().contains(argomenti[i + 1])) {
                r.errore = QStringLiteral("Dopo --importa va indicata una tabella tra: %1.")
                               .arg(tabelleImportabili().keys().join(QStringLiteral(", ")));
                return r;
            }
            if (i + 2 >= argomenti.size()) {
                r.errore =
                    QStringLiteral("Dopo --importa %1 va indicato il file.").arg(argomenti[i + 1]);
                return r;
            }
            r.importa = argomenti[++i];
            r.fileImporta = argomenti[++i];
        } else if (a == QLatin1String("--aggiorna")) {
            r.aggiorna = true;
        } else if (a == QLatin1String("--xlsx")) {
            if (i + 1 >= argomenti.size()) {
                r.errore = QStringLiteral("Manca il nome del file dopo --xlsx.");
                return r;
            }
            r.xlsx = argomenti[++i];
        } else if (a == QLatin1String("--statistiche")) {
            r.statistiche = true;
        } else if (a == QLatin1String(OpzioneMisuraAvvio)) {
            r.misuraAvvio = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            r.aiuto = true;
        } else if (a == QLatin1String("--version")) {
            r.versione = true;
        } else if (a.startsWith(QLatin1Char('-'))) {
            r.errore = QStringLiteral("Opzione sconosciuta: %1").arg(a);
            return r;
        }
    }
    if (r.stampaOrdine && r.pdf.isEmpty())
        r.errore = QStringLiteral("--stampa-ordine richiede --pdf FILE.");
    if (!r.esporta.isEmpty() && r.csv.isEmpty() && r.xlsx.isEmpty())
        r.errore = QStringLiteral("--esporta richiede --csv FILE o --xlsx FILE.");
    if (!r.csv.isEmpty() && !r.xlsx.isEmpty())
        r.errore = QStringLiteral("Indicare --csv FILE oppure --xlsx FILE, non entrambi.");
    return r;
}

QString RigaComando::uso()
{
    return QStringLiteral(
        "Uso: carnovelta [--cartella DIR] [--crea-archivio] [--dati-esempio N]\n"
        "                [--stampa-ordine ANNO NUMERO --pdf FILE] [--crea-copia]\n"
        "                [--ripristina-copia FILE] [--esporta TABELLA --csv|--xlsx FILE]\n"
        "                [--importa TABELLA FILE [--aggiorna]]\n"
        "                [--statistiche] [--version] [--help]\n"
        "  --cartella DIR     usa DIR come cartella del programma (archivio, Opzioni.INI, copie)\n"
        "  --crea-archivio    crea un Archivio.GDB vuoto; non tocca un archivio esistente\n"
        "  --dati-esempio N   riempie un archivio vuoto con dati di esempio (1 = piccolo negozio,\n"
        "                     100 = 100.000 articoli e circa 1.000.000 di righe d'ordine)\n"
        "  --stampa-ordine ANNO NUMERO --pdf FILE\n"
        "                     scrive il documento dell'ordine in un file PDF\n"
        "  --crea-copia       fa una copia di sicurezza dell'archivio nella cartella BAK e ne\n"
        "                     scrive il nome\n"
        "  --ripristina-copia FILE\n"
        "                     rimette la copia FILE al posto dell'archivio (l'archivio resta\n"
        "                     com'era se la copia non è buona)\n"
        "  --esporta TABELLA --csv FILE | --xlsx FILE\n"
        "                     scrive in FILE, per i fogli di calcolo, le righe della tabella\n"
        "                     come le mostra la sua finestra (clienti, fornitori, articoli,\n"
        "                     carichi, ordini dell'esercizio corrente, comuni, categorie,\n"
        "                     unita): --xlsx come cartella di lavoro Excel, che tiene codici,\n"
        "                     importi e date per quello che sono; --csv come testo\n"
        "  --importa TABELLA FILE [--aggiorna]\n"
        "                     porta nella tabella (clienti, fornitori, articoli) le righe di un\n"
        "                     foglio di calcolo (.xlsx o .csv), le intestazioni come nomi delle\n"
        "                     colonne: tutte o nessuna, le righe da correggere elencate;\n"
        "                     --aggiorna cambia le righe dell'archivio con la stessa sigla\n"
        "  --statistiche      avvia il programma con la finestra delle statistiche articoli\n"
        "                     aperta (nei menu non compare; Ctrl+Maiusc+S ne apre un'altra)\n"
        "  --version          scrive il nome e la versione del programma\n"
        "  --help             scrive questo aiuto\n"
        "Le opzioni con un valore si scrivono anche unite: --cartella=DIR.\n"
        "Senza azioni avvia il programma.");
}

namespace
{
// Without a window, messages go to the error stream.
class MessaggiConsole : public services::MessageService
{
public:
    MessaggiConsole() { install(this); }
    ~MessaggiConsole() override { install(nullptr); }
    // questions get their default answer: nobody is there to give another
    services::MessageAnswer present(const services::MessageBox &box) override
    {
        scrivi(stderr, box.text);
        return box.defaultButton;
    }
};
} // namespace

namespace
{
// The words for an error of the archive met by `operazione` ("Caricamento dei dati di esempio
// non riuscito"): the program's own words as they are, the engine's inside a sentence that names
// what failed.
QString erroreDi(const QString &operazione, const db::DbError &errore)
{
    if (errore.isHeldExclusively())
        return CopieDiSicurezza::ArchivioEsclusivo;
    if (errore.code() == 0)
        return errore.message();
    if (errore.isConnectionLost())
        return operazione + QStringLiteral(": la connessione con l'archivio si è interrotta.");
    if (errore.isLockConflict())
        return operazione +
               QStringLiteral(": l'archivio è in uso da un altro utente, riprovare più tardi.");
    return operazione + QStringLiteral(": errore dell'archivio (%1).").arg(errore.message());
}

// True, and said, when the embedded engine's archive file is not there to be opened.
bool archivioMancante(const db::ConnectionParams &parametri)
{
    if (!parametri.isEmbedded() || QFileInfo::exists(parametri.path))
        return false;
    scrivi(stderr, QStringLiteral("L'archivio %1 non esiste: crearlo con --crea-archivio.")
                       .arg(parametri.path));
    return true;
}
} // namespace

int eseguiAzioni(const RigaComando &riga)
{
    MessaggiConsole messaggi;
    if (riga.aiuto) {
        scrivi(stdout, RigaComando::uso());
        return 0;
    }
    if (riga.versione) {
        scrivi(stdout, QString::fromLatin1(Prodotto::Titolo) + QLatin1Char(' ') +
                           QString::fromLatin1(Prodotto::Versione));
        return 0;
    }
    QDir().mkpath(CartellaProgramma::cartella());
    // a settings file that is not a file (a pipe, a folder) would block or mislead the command
    if (!Configurazione::leggibile(CartellaProgramma::opzioni())) {
        scrivi(stderr, QStringLiteral("Impossibile leggere il file di configurazione %1 (non è un "
                                      "file che si possa leggere): il comando non viene eseguito.")
                           .arg(CartellaProgramma::opzioni()));
        return 2;
    }
    const Configurazione config = Configurazione::leggi(CartellaProgramma::opzioni());
    const db::ConnectionParams parametri = config.parametriArchivio(CartellaProgramma::archivio());
    QString operazione;
    try {
        if (riga.creaArchivio) {
            operazione = QStringLiteral("Creazione dell'archivio non riuscita");
            if (QFile::exists(parametri.path)) {
                scrivi(stderr, QStringLiteral("L'archivio %1 esiste già: non viene toccato.")
                                   .arg(parametri.path));
                return 3;
            }
            CreazioneArchivio::crea(parametri);
            scrivi(stdout, QStringLiteral("Archivio creato: %1").arg(parametri.path));
        }
        if (riga.datiEsempio) {
            operazione = QStringLiteral("Caricamento dei dati di esempio non riuscito");
            if (archivioMancante(parametri))
                return 1;
            QElapsedTimer tempo;
            tempo.start();
            // in place before the engine starts: a signal while it attaches ends the load too
            SegnaliDiChiusura::installa();
            db::Attachment archivio;
            archivio.connect(parametri);
            SegnaliDiChiusura::installa(); // again over what the client library set while attaching
            DatiEsempio::Quantita q;
            try {
                q = DatiEsempio::riempi(
                    archivio, *riga.datiEsempio,
                    [](const QString &passo) { scrivi(stdout, passo); },
                    [] { return SegnaliDiChiusura::ricevuto() != 0; });
            } catch (const DatiEsempio::Interruzione &) {
                // Rolled back by now. The process ends without detaching: after a signal that
                // came while the engine started, its detach has been seen to spin for ever, and
                // ending the process releases the archive all the same.
                scrivi(stderr, QStringLiteral("Caricamento interrotto: nessun dato di esempio è "
                                              "stato salvato, l'archivio è com'era."));
                db::BackupService::quickExit(128 + SegnaliDiChiusura::ricevuto());
            }
            // the plans follow the figures of the data just loaded (the data stay if this fails)
            try {
                StatisticheIndici::aggiorna(archivio);
            } catch (const db::DbError &) {
            }
            archivio.disconnect();
            scrivi(stdout, QStringLiteral("Dati di esempio caricati in %1 s: %2 clienti, "
                                          "%3 fornitori, %4 articoli, %5 ordini, %6 righe.")
                               .arg(tempo.elapsed() / 1000.0, 0, 'f', 1)
                               .arg(q.clienti)
                               .arg(q.fornitori)
                               .arg(q.articoli)
                               .arg(q.ordini)
                               .arg(q.righe));
        }
        if (!riga.importa.isEmpty()) {
            operazione = QStringLiteral("Importazione non riuscita");
            if (archivioMancante(parametri))
                return 1;
            const int esito = importaTabella(riga);
            if (esito != 0)
                return esito;
        }
        if (riga.stampaOrdine) {
            operazione = QStringLiteral("Stampa dell'ordine non riuscita");
            if (archivioMancante(parametri))
                return 1;
            const QString rifiuto = destinazionePdfRifiutata(riga.pdf, parametri.path);
            if (!rifiuto.isEmpty()) {
                scrivi(stderr, rifiuto);
                return 2;
            }
            db::Attachment archivio;
            archivio.connect(parametri);
            // an archive no window of this version has opened yet: the document's figures to
            // the cent first, or the paper would not add up (nothing to do on one in order)
            TotaliDocumento::aggiungiMancanti(archivio);
            TfrmFastReport stampa(archivio);
            const auto documento =
                stampa.preparaDocumentoOrdine(riga.stampaOrdine->first, riga.stampaOrdine->second);
            archivio.disconnect();
            if (!documento)
                return 1;
            if (!documento->writePdf(CartellaProgramma::destinazioneReale(riga.pdf))) {
                scrivi(stderr, QStringLiteral("Impossibile scrivere il file %1 (disco pieno o "
                                              "cartella non scrivibile): nessun file è stato "
                                              "lasciato a metà.")
                                   .arg(riga.pdf));
                return 1;
            }
            const int pagine = documento->pageCount();
            scrivi(stdout,
                   QStringLiteral("Documento scritto in %1 (%2 %3).")
                       .arg(riga.pdf)
                       .arg(pagine)
                       .arg(pagine == 1 ? QStringLiteral("pagina") : QStringLiteral("pagine")));
        }
        if (!riga.esporta.isEmpty()) {
            operazione = QStringLiteral("Esportazione non riuscita");
            const int esito = esportaTabella(riga, parametri.path);
            if (esito != 0)
                return esito;
        }
        operazione = QStringLiteral("Copia di sicurezza non riuscita");
        if (riga.creaCopia) {
            if (archivioMancante(parametri))
                return 1; // said in words rather than by the engine's "I/O error"
            scrivi(stdout, CopieDiSicurezza::crea(parametri));
        }
        operazione = QStringLiteral("Ripristino non riuscito");
        if (!riga.ripristinaCopia.isEmpty()) {
            const QString copia = QFileInfo(riga.ripristinaCopia).absoluteFilePath();
            if (QFileInfo(copia).isFile() && !CopieDiSicurezza::haProva(copia))
                scrivi(stderr, QStringLiteral("Attenzione: la copia %1 non ha la prova della sua "
                                              "integrità e non può essere verificata del tutto; "
                                              "l'archivio ripristinato viene controllato prima di "
                                              "sostituire quello attuale.")
                                   .arg(copia));
            CopieDiSicurezza::ripristina(copia, parametri);
            scrivi(stdout, QStringLiteral("Ripristino della copia di sicurezza effettuato "
                                          "correttamente"));
        }
    } catch (const db::DbError &errore) {
        scrivi(stderr, erroreDi(operazione, errore));
        return 1;
    }
    return 0;
}
