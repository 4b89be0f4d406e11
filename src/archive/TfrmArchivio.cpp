/*
 * Carries an archive window from connecting to closing, around one transaction and one main
 * dataset. The constructor asks for the connection; a derived window then makes its datasets,
 * names the main one with impostaPrincipale and calls apri to open them. The datasets in
 * m_sorvegliati decide inModifica, and both the export and closeEvent refuse to go on while one of
 * them has a row pending. The export hands the main dataset's bound statement and the grid's shown
 * columns to a file writer, and closeEvent closes the datasets before it commits.
 */
#include "TfrmArchivio.h"

#include "CartellaProgramma.h"
#include "DbGrid.h"
#include "XlsxExport.h"
#include "KeyActions.h"
#include "MessageService.h"
#include "Sessione.h"

#include "DesktopService.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <algorithm>

const QString TfrmArchivio::RigaAiutoTasti =
    QStringLiteral("F2 : Modifica -- F3 : Aggiungi -- F4 : Cancella -- F5 : Conferma -- F6 : "
                   "Annulla -- F7 : Aggiorna -- F8 : Ricerca");
const QString TfrmArchivio::MessaggioDuplicato =
    QStringLiteral("Stai cercando di inserire un record già presente!!!");
const QString TfrmArchivio::MessaggioUtilizzato =
    QStringLiteral("Questo record è utilizzato in altre tabelle e non può essere cancellato!!!");
// The delete handler shows this whatever the error was, while a foreign key error that reaches
// traduciErrore shows MessaggioUtilizzato.
const QString TfrmArchivio::MessaggioCancellazione =
    QStringLiteral("Stai cercando di cancellare una registrazione utilizzata !!!");
const QString TfrmArchivio::MessaggioChiusura =
    QStringLiteral("Per chiudere la finestra è necessario completare l'operazione in corso");

const QString TfrmArchivio::VoceEsporta = QStringLiteral("Esporta in foglio di calcolo…");
const QString TfrmArchivio::TitoloEsporta = QStringLiteral("Esporta in foglio di calcolo");
// The save dialog gives back a path and not the filter picked, so the suffix of the name decides
// between workbook and CSV.
const QString TfrmArchivio::FiltroEsporta =
    QStringLiteral("Cartella di lavoro Excel (*.xlsx);;File CSV (*.csv);;Tutti i file (*)");
const QString TfrmArchivio::MessaggioEsportato = QStringLiteral("Esportate %1 righe in %2.");
const QString TfrmArchivio::MessaggioEsportazioneFallita =
    QStringLiteral("Esportazione non riuscita: %1\nNessun file è stato scritto.");
const QString TfrmArchivio::MessaggioEsportazioneInterrotta = QStringLiteral(
    "Esportazione interrotta: la connessione con l'archivio si è interrotta. Nessun file è "
    "stato scritto; il programma si ricollegherà al prossimo comando.");
const QString TfrmArchivio::DomandaSostituisci =
    QStringLiteral("Il file %1 esiste già. Lo sostituisco?");
const QString TfrmArchivio::MessaggioEsportaInModifica =
    QStringLiteral("Per esportare è necessario completare l'operazione in corso");

// The transaction is built on the session's connection object before ApriArchivio is called, so a
// window can exist without a live connection. In that case apri returns early and the datasets
// stay closed.
TfrmArchivio::TfrmArchivio(Sessione &sessione, const QString &caption, QWidget *parent)
    : QWidget(parent), m_sessione(sessione), m_tran(sessione.Conn()), m_caption(caption),
      m_rigaAiuto(RigaAiutoTasti)
{
    // a row another user holds is waited for a while, then reported as in use
    m_tran.setLockTimeout(TempoAttesaBlocco);
    setWindowTitle(caption);
    QFont carattere(QStringLiteral("Arial"));
    carattere.setPixelSize(13);
    setFont(carattere);
    m_sessione.ApriArchivio();
}

TfrmArchivio::~TfrmArchivio()
{
    m_sessione.impostaTitolo(QString());
    m_sessione.impostaAiuto(QString());
}

// The help text is read again at every activation, so a text given to impostaRigaAiuto appears the
// next time this runs.
void TfrmArchivio::FormActivate()
{
    m_sessione.impostaTitolo(m_caption);
    m_sessione.impostaAiuto(m_rigaAiuto);
}

// The window is the Qt parent: it deletes the dataset with itself, and closeEvent finds the
// dataset among its children to close it.
dataset::Dataset *TfrmArchivio::nuovoDataset(const QString &sql)
{
    auto *d = new dataset::Dataset(m_sessione.Conn(), m_tran, this);
    d->setSql(sql);
    return d;
}

// The table name builds the key even when a statement is given: ARTICOLI yields ARTICOLI.CODICE,
// used both as the key link and as the column matched with the source. A custom statement must
// therefore keep that table name usable and return its CODICE.
dataset::Dataset *TfrmArchivio::nuovaConsultazione(const QString &tabella,
                                                   dataset::Dataset *sorgente,
                                                   const QString &colonnaSorgente,
                                                   const QStringList &ordinamenti, int ordinamento,
                                                   const QString &sql)
{
    dataset::Dataset *d =
        nuovoDataset(!sql.isEmpty() ? sql : QStringLiteral("SELECT *\nFROM %1").arg(tabella));
    const QString chiave = tabella + QStringLiteral(".CODICE");
    d->setKeyLinks({chiave});
    d->setOrderingItems(ordinamenti);
    d->setOrdering(ordinamento);
    d->setKeySource(sorgente, colonnaSorgente, chiave);
    return d;
}

void TfrmArchivio::impostaPrincipale(dataset::Dataset *dataset, bool conRicerca)
{
    m_principale = dataset;
    sorvegliaAnche(dataset);
    m_tasti = new controls::KeyActions(this, dataset, conRicerca);
}

// The list holds QPointer entries, so a dataset deleted earlier turns null there and is skipped by
// the guard. The handler captures the dataset itself because traduciErrore needs its columns to
// find a label.
void TfrmArchivio::sorvegliaAnche(dataset::Dataset *dataset)
{
    m_sorvegliati.append(dataset);
    dataset->setErrorHandler(
        [this, dataset](const db::DbError &e) { return traduciErrore(e, *dataset); });
    dataset->setDeleteErrorHandler([](const db::DbError &) {
        services::MessageService::current().error(MessaggioCancellazione);
        return true;
    });
}

// Returns true once a message has been shown and false for an error it has no words for. The words
// come from three places in turn: those registered for the column or index, then the column's
// label or the raw name, then the general message.
bool TfrmArchivio::traduciErrore(const db::DbError &errore, const dataset::Dataset &dati)
{
    if (errore.hasCode(db::isc::NotNull)) {
        // validation error for column "ORDINI"."NUMERO", value "*** null ***"
        static const QRegularExpression colonna(
            QStringLiteral("column \"?[^\".]+\"?\\.\"?([^\",]+)\"?"));
        // The pattern skips the table and captures the column, NUMERO in the message above. The
        // capitals match the keys stored by impostaMessaggioObbligatorio; without a match the name
        // is empty and the general text is used.
        const QString nome = colonna.match(errore.message()).captured(1).toUpper();
        const int indice = dati.columnIndex(nome);
        const QString etichetta = indice >= 0 ? dati.column(indice).displayLabel : nome;
        services::MessageService::current().error(
            m_obbligatori.value(nome, dataset::Dataset::MessageRequired.arg(etichetta)));
        return true;
    }
    if (errore.isDuplicate()) {
        // attempt to store duplicate value ... in unique index "UX_ARTICOLI_CODICEBARRE"
        static const QRegularExpression indice(QStringLiteral("index \"?([A-Za-z0-9_$]+)\"?"));
        const QString nome = indice.match(errore.message()).captured(1).toUpper();
        services::MessageService::current().error(m_doppioni.value(nome, MessaggioDuplicato));
        return true;
    }
    if (errore.isForeignKey()) {
        services::MessageService::current().error(MessaggioUtilizzato);
        return true;
    }
    return false;
}

void TfrmArchivio::apri(const QList<dataset::Dataset *> &altri)
{
    // the window's creation tried to connect and told a failure: no second attempt, no second
    // message
    if (!m_sessione.Conn().isConnected())
        return;
    if (m_principale)
        m_principale->open();
    for (dataset::Dataset *d : altri)
        d->open();
    if (m_griglia && !m_fileGriglia.isEmpty())
        m_griglia->loadColumns(CartellaProgramma::percorso(m_fileGriglia));
}

// The main dataset and the grid must both be set, as neither is tested here; mnuEsportaClick tests
// them first. When the caller does not choose a format the last suffix does, in any letter case:
// listino.XLSX becomes a workbook, listino.xlsx.csv a CSV file.
dataset::CsvExport::Result TfrmArchivio::EsportaFoglioCalcolo(const QString &percorso,
                                                              const dataset::CsvExport::Progress &avanza,
                                                              std::optional<bool> cartellaDiLavoro)
{
    // a workbook keeps codes as codes and dates as dates; a CSV file is plain text
    if (cartellaDiLavoro.value_or(
            QFileInfo(percorso).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0))
        return dataset::XlsxExport::write(m_sessione.Conn(), m_principale->boundStatement(),
                                          m_griglia->shownColumns(), percorso,
                                          m_principale->tableName(), avanza);
    return dataset::CsvExport::write(m_sessione.Conn(), m_principale->boundStatement(),
                                     m_griglia->shownColumns(), percorso, avanza);
}

void TfrmArchivio::mnuEsportaClick()
{
    services::MessageService &messaggi = services::MessageService::current();
    if (!m_principale || !m_griglia || !m_principale->isOpen())
        return;
    if (inModifica()) {
        messaggi.warning(MessaggioEsportaInModifica);
        return;
    }
    QString percorso = services::DesktopService::current().saveFileName(
        this, TitoloEsporta, CartellaProgramma::percorso(m_caption + QStringLiteral(".xlsx")),
        FiltroEsporta);
    if (percorso.isEmpty())
        return;
    // A typed name such as clienti becomes clienti.xlsx, which may exist although clienti did not.
    // The replacement question is therefore asked again here, before the destination is checked
    // under its final name.
    if (QFileInfo(percorso).suffix().isEmpty()) {
        // the dialog asked about the name without the suffix
        percorso += QStringLiteral(".xlsx");
        if (QFileInfo::exists(percorso) &&
            !messaggi.askYesNo(DomandaSostituisci.arg(QDir::toNativeSeparators(percorso))))
            return;
    }
    const QString rifiuto = destinazioneRifiutata(percorso, CartellaProgramma::archivio());
    if (!rifiuto.isEmpty()) {
        messaggi.error(rifiuto);
        return;
    }

    // The row total is not known, so minimum and maximum are both 0 and the bar shows activity
    // without a percentage. An export shorter than half a second normally shows no dialog.
    QProgressDialog avanzamento(QStringLiteral("Esportazione in corso..."),
                                QStringLiteral("Annulla"), 0, 0, this);
    avanzamento.setWindowTitle(m_caption);
    avanzamento.setWindowModality(Qt::WindowModal);
    avanzamento.setMinimumDuration(500);
    // The writer calls the lambda with the rows written so far, and a false answer asks it to
    // stop. Handling events there lets the Cancel button respond, since the export runs in the
    // window's own thread.
    const dataset::CsvExport::Result esito =
        EsportaFoglioCalcolo(CartellaProgramma::destinazioneReale(percorso), [&avanzamento](qint64 righe) {
            avanzamento.setLabelText(QStringLiteral("Esportazione in corso: %L1 righe scritte").arg(righe));
            avanzamento.setValue(0);
            QCoreApplication::processEvents();
            return !avanzamento.wasCanceled();
        });
    avanzamento.reset();
    // The path is filled in last, after the row count, so a percent sign followed by a digit in a
    // file name is not taken for a placeholder.
    if (esito.outcome == dataset::CsvExport::Outcome::Written)
        messaggi.information(MessaggioEsportato.arg(esito.rows).arg(QDir::toNativeSeparators(percorso)));
    else if (esito.outcome != dataset::CsvExport::Outcome::Failed || esito.alreadyTold)
        return; // cancelled, or the failed reconnection said why
    else if (esito.connectionLost)
        messaggi.error(MessaggioEsportazioneInterrotta);
    else
        messaggi.error(MessaggioEsportazioneFallita.arg(esito.error));
}

// The lambda gives the rule for file types and looks at the last suffix: listino.CSV passes,
// listino.csv.bak does not.
QString TfrmArchivio::destinazioneRifiutata(const QString &percorso, const QString &archivio)
{
    return CartellaProgramma::sostituzioneRifiutata(
        percorso, archivio, QStringLiteral("il file"), QStringLiteral("un file .csv o .xlsx"),
        [](const QString &p) {
            const QString suffisso = QFileInfo(p).suffix();
            return suffisso.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ||
                   suffisso.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
        });
}

void TfrmArchivio::impostaFileGriglia(controls::DbGrid *griglia, const QString &nomeFile)
{
    m_griglia = griglia;
    m_fileGriglia = nomeFile;
}

bool TfrmArchivio::inModifica() const
{
    for (const auto &d : m_sorvegliati)
        if (d && d->isEditing())
            return true;
    return false;
}

// Refusing the event keeps the window open with its pending row intact. With one warning per
// dataset, an order and its lines both being edited give 2 warnings instead of 1.
void TfrmArchivio::closeEvent(QCloseEvent *event)
{
    if (inModifica()) {
        int avvisi = 1;
        if (m_avvisoPerOgni)
            avvisi = int(std::count_if(m_sorvegliati.begin(), m_sorvegliati.end(),
                                       [](const auto &d) { return d && d->isEditing(); }));
        for (int i = 0; i < avvisi; ++i)
            services::MessageService::current().warning(MessaggioChiusura);
        event->ignore();
        return;
    }
    // The layout is saved once closing is certain, under the same file name that apri loads it
    // from.
    if (m_griglia && !m_fileGriglia.isEmpty())
        m_griglia->saveColumns(CartellaProgramma::percorso(m_fileGriglia)); // a failure is ignored
    // the window's transactions end now, not when the window is freed later
    for (dataset::Dataset *d : findChildren<dataset::Dataset *>())
        d->close();
    // The commit comes after the datasets are closed, and an error from it does not keep the
    // window open.
    try {
        m_tran.commit();
    } catch (const db::DbError &) {
    }
    event->accept();
}
