#pragma once

#include "CsvExport.h"
#include "Dataset.h"
#include "Transaction.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>

class Sessione;

namespace controls
{
class DbGrid;
class KeyActions;
} // namespace controls

// The pattern every child window of the main window follows: its own committing transaction on
// the shared connection, connection on demand, caption and key help while active, the close guard,
// the program's own words for the commonest database errors, the grid layout file.
class TfrmArchivio : public QWidget
{
    Q_OBJECT
public:
    static const QString RigaAiutoTasti;
    static const QString MessaggioDuplicato;
    static const QString MessaggioUtilizzato;
    static const QString MessaggioCancellazione;
    static const QString MessaggioChiusura;
    static constexpr int TempoAttesaBlocco = 10; // seconds
    static const QString VoceEsporta;
    static const QString TitoloEsporta;
    static const QString FiltroEsporta;
    static const QString MessaggioEsportato;        // %1 rows, %2 file
    static const QString MessaggioEsportazioneFallita; // %1 why
    static const QString MessaggioEsportazioneInterrotta;
    static const QString MessaggioEsportaInModifica;
    static const QString DomandaSostituisci; // %1 file

    TfrmArchivio(Sessione &sessione, const QString &caption, QWidget *parent = nullptr);
    ~TfrmArchivio() override;

    // Title panel and help bar for this window; the main window calls it on activation.
    virtual void FormActivate();
    // Edit, insert or delete pending in any dataset the guard watches.
    bool inModifica() const;

    dataset::Dataset *datasetPrincipale() const { return m_principale; }

    // Writes the rows the window shows (its criteria, its order) with the grid's columns and
    // headings to a spreadsheet file, asking nothing.
    // An Excel workbook when `cartellaDiLavoro` says so, or when not said and the name ends in
    // .xlsx; a CSV file otherwise.
    dataset::CsvExport::Result EsportaFoglioCalcolo(const QString &percorso,
                                                    const dataset::CsvExport::Progress &avanza = {},
                                                    std::optional<bool> cartellaDiLavoro = {});
    // Asks for the file, then writes it behind a progress dialog that can cancel.
    void mnuEsportaClick();
    // Why a spreadsheet file must not be written at `percorso`, or an empty text: only a new
    // file or an earlier .csv file is replaced, never the archive.
    static QString destinazioneRifiutata(const QString &percorso, const QString &archivio);
    db::Transaction &Tran() { return m_tran; }

protected:
    // A dataset on the window's transaction, owned by the window.
    dataset::Dataset *nuovoDataset(const QString &sql);
    // A look-up on `tabella`, keyed by CODICE, serving `colonnaSorgente` ("TABELLA.COLONNA") of
    // `sorgente`: "SELECT * FROM tabella" unless `sql` says otherwise, with its orderings,
    // standing on item `ordinamento`.
    dataset::Dataset *nuovaConsultazione(const QString &tabella, dataset::Dataset *sorgente,
                                         const QString &colonnaSorgente,
                                         const QStringList &ordinamenti, int ordinamento = 1,
                                         const QString &sql = QString());
    // The main dataset: its errors are translated, its state guards closing, the keys drive it.
    void impostaPrincipale(dataset::Dataset *dataset, bool conRicerca);
    // Further datasets the close guard and the error translation also serve (order lines).
    void sorvegliaAnche(dataset::Dataset *dataset);
    // A dataset only the close guard watches: its errors get the dataset's own handling.
    void sorvegliaSolo(dataset::Dataset *dataset) { m_sorvegliati.append(dataset); }
    // The function keys of the main dataset.
    controls::KeyActions *tastiPrincipale() const { return m_tasti; }
    // Opens the main dataset, then the others in the order given, then loads the grid layout.
    void apri(const QList<dataset::Dataset *> &altri = {});
    void impostaFileGriglia(controls::DbGrid *griglia, const QString &nomeFile);
    void impostaRigaAiuto(const QString &testo) { m_rigaAiuto = testo; }
    // The words for a row refused because `colonna` is empty, instead of Dataset::MessageRequired.
    void impostaMessaggioObbligatorio(const QString &colonna, const QString &messaggio)
    {
        m_obbligatori.insert(colonna.toUpper(), messaggio);
    }
    // The words for a row refused by the unique index `indice`, instead of MessaggioDuplicato.
    void impostaMessaggioDoppione(const QString &indice, const QString &messaggio)
    {
        m_doppioni.insert(indice.toUpper(), messaggio);
    }
    // The close guard warns once for each busy dataset instead of once in all.
    void avvisaPerOgniDataset(bool si) { m_avvisoPerOgni = si; }

    void closeEvent(QCloseEvent *event) override;

    Sessione &m_sessione;

private:
    bool traduciErrore(const db::DbError &errore, const dataset::Dataset &dati);

    db::Transaction m_tran;
    QString m_caption;
    QString m_rigaAiuto;
    dataset::Dataset *m_principale = nullptr;
    controls::KeyActions *m_tasti = nullptr;
    QList<QPointer<dataset::Dataset>> m_sorvegliati;
    QPointer<controls::DbGrid> m_griglia;
    QString m_fileGriglia;
    QMap<QString, QString> m_obbligatori;
    QMap<QString, QString> m_doppioni;
    bool m_avvisoPerOgni = false;
};
