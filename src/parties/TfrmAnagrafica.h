#pragma once

#include "TfrmArchivioElenco.h"

namespace controls
{
class DbEdit;
class DbLookupCombo;
class DbMemo;
} // namespace controls

// What the customers and suppliers windows share beyond the list window: the municipality look-up
// with its postal code, new rows starting on the default municipality, the address details.
class TfrmAnagrafica : public TfrmArchivioElenco
{
    Q_OBJECT
public:
    struct Campo {
        QString caption;
        QString colonna;
        int larghezza = 0; // 0: as wide as the page allows
    };

    struct Descrizione : TfrmArchivioElenco::Descrizione {
        QString colonnaNome;                // NOMINATIVO or RAGIONESOCIALE
        QString captionNome;                // "Nominativo" or "Rag. Soc."
        Campo documento;                    // "Documento" or "Riferimento"
        bool capDaComuneInModifica = false; // customers: choosing a municipality in edit sets CAP
        bool copiaIndirizzo = false;        // customers: Ctrl+C copies the address
    };

    TfrmAnagrafica(Sessione &sessione, const Descrizione &descrizione, QWidget *parent = nullptr);

    // The one-line address of the current row.
    QString indirizzoRiga() const;

    dataset::Dataset *Comuni = nullptr;
    dataset::Dataset *ValoriDefault = nullptr;
    controls::DbEdit *IB_Edit1 = nullptr;
    controls::DbLookupCombo *LUComuni = nullptr;
    controls::DbMemo *IB_Memo1 = nullptr;

    // The rows of a spreadsheet come in with their municipality named, and a sigla of their own.
    std::optional<TabellaImportabile> importabile() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void NewRecord();
    void ComuniAfterScroll();
    void LUComuniCloseUp();
    QWidget *creaDettagli();

    Descrizione m_d;
};
