#pragma once

#include "DatasetModel.h"
#include "ImportaFoglio.h"
#include "TfrmArchivio.h"

#include <optional>

class QHBoxLayout;
class QLabel;
class QMenu;
class QTabWidget;
class QVBoxLayout;
class QToolButton;

namespace controls
{
class DbCheckBox;
class DbGrid;
class IncrementalSearchBox;
class RecordBar;
} // namespace controls

// An archive window with a list page and a details page: the record bar with the print button and
// its two lists, "DATI FILTRATI", the incremental search box beside the page tabs, the grid with
// its layout file, Enter moving between fields, fields that post when the focus leaves them, and
// printed lists holding exactly the rows the window shows. A window describes its table, builds
// its details page and calls completa().
class TfrmArchivioElenco : public TfrmArchivio
{
    Q_OBJECT
public:
    enum class Invio {
        TranneRicercaIncrementale, // Enter moves the focus; in the search box it is the box's own
        Sempre // Enter runs the search in search state, otherwise moves; always consumed
    };

    struct Descrizione {
        QString caption;
        QString tabella;
        QString sql;        // "SELECT * FROM tabella FOR UPDATE" when empty
        QStringList chiavi; // tabella.CODICE when empty
        QString generatore; // none when empty
        QSize dimensioneMinima{540, 430};
        QStringList maiuscole;
        QStringList vuotiNulli;
        QStringList siNo{QStringLiteral("ATTIVO")};
        QMap<QString, db::Value> predefiniti;
        QStringList ordinamenti;
        int ordinamentoIniziale = 4;
        QMap<QString, QString> etichette;
        QMap<QString, QString> etichetteGriglia;
        QVector<dataset::DatasetModel::GridColumn> colonneGriglia;
        QString colonnaEstesa; // the grid column that takes the spare width; the first otherwise
        QString fileGriglia;
        // columns the grid file of an earlier version names otherwise: old name, new name
        QMap<QString, QString> colonneRinominate;
        QString titoloStampa;
        QStringList colonneTabellare;
        QStringList colonneDettagli;
        QString sottoSelezioniStampa; // inserted before the first FROM of the print statement
        Invio invio = Invio::TranneRicercaIncrementale;
        bool ricercaIncrementale = true;
        int larghezzaRicerca = 220; // 0: the search box takes the width beside the tabs
        // the print button offers the two lists ("Tabellare", "Dettagli"); otherwise the window
        // fills its menu itself
        bool elenchiStampa = true;
        bool stampaSoloInConsultazione = true;
    };

    TfrmArchivioElenco(Sessione &sessione, const Descrizione &descrizione,
                       QWidget *parent = nullptr);

    // "COL=COL;COL DESC" for each column of `tabella`: ordering items ascending and descending,
    // by the column's copy in capitals where it has one.
    static QStringList ordinamenti(const QString &tabella,
                                   std::initializer_list<const char *> colonne);

    // The statement the printed list runs: the window's rows with the print's sub-selects, in
    // the window's order; criteria stay parameters.
    dataset::BoundStatement statementoStampa() const;
    // "Tabellare" (false) or "Dettagli" (true), after the confirmation dialog.
    void btnStampaClick(bool dettagli);

    static const QString VoceImporta;
    static const QString FiltroImporta;
    static const QString MessaggioImportaInModifica;
    // The table as an import from a spreadsheet fills it; none for a window that takes none.
    virtual std::optional<TabellaImportabile> importabile() const { return std::nullopt; }
    // "Importa da foglio di calcolo…": the file asked for, then the matching, the check and the
    // import in their window; the list read again after it.
    void mnuImportaClick();
    // The same asking nothing, the headings matched as they stand: for the command line.
    ImportaFoglio::Esito ImportaFoglioCalcolo(const QString &percorso, bool aggiorna);

    dataset::Dataset *Principale = nullptr;
    QWidget *pnlMaster = nullptr; // record bar, print button, filter label
    controls::RecordBar *Barra = nullptr;
    QToolButton *btnStampa = nullptr;
    QMenu *pupStampa = nullptr;
    QLabel *lblFiltro = nullptr;
    QTabWidget *PageControl1 = nullptr;
    controls::IncrementalSearchBox *IncSearch = nullptr;
    controls::DbGrid *Griglia = nullptr;

protected:
    // What every importable window starts from: its table, generator and columns, the defaults
    // of a new row; `nome` the column no row goes without, `univoche` those no two rows share.
    TabellaImportabile tabellaImportabile(const QString &nome, const QStringList &univoche) const;
    // The last step of a window's constructor: adds the details page (unless the window added
    // its pages itself), opens the main dataset and then `altri` in that order, and shows the
    // state.
    void completa(QWidget *dettagli, const QList<dataset::Dataset *> &altri);
    // The page that search, edit, insert and delete bring forward.
    void impostaPaginaDettagli(QWidget *pagina) { m_paginaDettagli = pagina; }
    // Enter is left to this control and to those within it.
    void impostaInvioLibero(QWidget *controllo) { m_invioLiberi.append(controllo); }
    // The window's column of panels: below the pages further panels can be added.
    QVBoxLayout *colonnaPrincipale() const { return m_colonna; }
    // The field that takes the focus when a new row starts.
    void impostaPrimoCampo(QWidget *campo) { m_primoCampo = campo; }
    // Leaving this field (signal `exited`) posts the row of `dati` (the main dataset when not
    // given) being edited or inserted.
    template <class Campo> void postaUscendo(Campo *campo, dataset::Dataset *dati = nullptr)
    {
        connect(campo, &Campo::exited, this, [this, dati] { postaSeInModifica(dati); });
    }
    // The "Attivo?" check box of the details page, on ATTIVO: bold, 16 pixels, its own colour.
    controls::DbCheckBox *casellaAttivo(QWidget *pagina);
    // Gives a field the focus for a new row: the field left does not post it.
    void portaFuocoA(QWidget *campo);
    // Beside the tabs, right of the incremental search box.
    QHBoxLayout *angoloSchede() const { return m_angolo; }

    // Called on every change of the main dataset's state, after the common steps.
    virtual void statoCambiato(dataset::State) {}
    // Enter in the incremental search box, with what it holds: true when the window took it (the
    // box keeps the focus), false for the usual move to the next field.
    virtual bool invioRicerca(const QString &) { return false; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DsStateChanged(dataset::State stato);
    void postaSeInModifica(dataset::Dataset *dati);
    bool invioLibero(const QWidget *controllo) const;

    Descrizione m_d;
    QWidget *m_primoCampo = nullptr;
    bool m_fuocoPerNuovaRiga = false;
    QWidget *m_paginaDettagli = nullptr;
    QList<QWidget *> m_invioLiberi;
    QHBoxLayout *m_angolo = nullptr;
    QVBoxLayout *m_colonna = nullptr;
};
