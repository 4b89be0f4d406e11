#pragma once

#include "DatasetModel.h"
#include "TfrmArchivio.h"

class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;

namespace controls
{
class DbGrid;
class DbEdit;
class DbLookupCombo;
class DbMemo;
class IncrementalSearchBox;
class RecordBar;
} // namespace controls

// What the customers and suppliers windows share: list and details pages, the municipality
// look-up with its postal code, new rows starting on the default municipality, Enter moving
// between fields, posting on leaving the notes, "DATI FILTRATI", and the printed lists.
class TfrmAnagrafica : public TfrmArchivio
{
    Q_OBJECT
public:
    struct Campo {
        QString caption;
        QString colonna;
        int larghezza = 0; // 0: as wide as the page allows
    };

    struct Descrizione {
        QString caption;
        QString tabella;
        QString generatore;
        QString colonnaNome; // NOMINATIVO or RAGIONESOCIALE
        QString captionNome; // "Nominativo" or "Rag. Soc."
        Campo documento;     // "Documento" or "Riferimento"
        QStringList maiuscole;
        QStringList vuotiNulli;
        QMap<QString, db::Value> predefiniti;
        QStringList ordinamenti;
        QMap<QString, QString> etichette;
        QMap<QString, QString> etichetteGriglia;
        QVector<dataset::DatasetModel::GridColumn> colonneGriglia;
        QString fileGriglia;
        QString titoloStampa;
        QStringList colonneTabellare;
        QStringList colonneDettagli;
        QString sottoSelezioniStampa;       // inserted before the first FROM of the print statement
        bool capDaComuneInModifica = false; // customers: choosing a municipality in edit sets CAP
        bool copiaIndirizzo = false;        // customers: Ctrl+C copies the address
    };

    TfrmAnagrafica(Sessione &sessione, const Descrizione &descrizione, QWidget *parent = nullptr);

    // "COL=COL;COL DESC" for each column: ordering items ascending and descending.
    static QStringList ordinamenti(std::initializer_list<const char *> colonne);

    // The statement the printed list runs: the window's rows with the sub-selects of the
    // municipality, in the window's order; criteria stay parameters.
    dataset::BoundStatement statementoStampa() const;
    // "Tabellare" (false) or "Dettagli" (true), after the confirmation dialog.
    void btnStampaClick(bool dettagli);
    // The one-line address of the current row.
    QString indirizzoRiga() const;

    dataset::Dataset *Principale = nullptr;
    dataset::Dataset *Comuni = nullptr;
    dataset::Dataset *ValoriDefault = nullptr;
    controls::RecordBar *Barra = nullptr;
    QToolButton *btnStampa = nullptr;
    QLabel *lblFiltro = nullptr;
    QTabWidget *PageControl1 = nullptr;
    controls::IncrementalSearchBox *IncSearch = nullptr;
    controls::DbGrid *Griglia = nullptr;
    controls::DbEdit *IB_Edit1 = nullptr;
    controls::DbLookupCombo *LUComuni = nullptr;
    controls::DbMemo *IB_Memo1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void NewRecord();
    void ComuniAfterScroll();
    void LUComuniCloseUp();
    void DsStateChanged(dataset::State stato);
    void IB_Memo1Exit();
    QWidget *creaDettagli();

    Descrizione m_d;
};
