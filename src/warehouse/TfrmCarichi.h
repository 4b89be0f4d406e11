#pragma once

#include "TfrmArchivioElenco.h"

#include <optional>

class CampoCodiceBarre;

namespace controls
{
class DbEdit;
class DbGrid;
class DbLookupCombo;
class KeyActions;
class RecordBar;
} // namespace controls

// "Carico Merce": the goods received from a supplier, with the supplier's document and its
// lines (article, quantity, purchase price). Each line posted loads its article's stock, in the
// database, for every user.
class TfrmCarichi : public TfrmArchivioElenco
{
    Q_OBJECT
public:
    static const QString NessunCaricoPronto;

    explicit TfrmCarichi(Sessione &sessione, QWidget *parent = nullptr);

    // A code read by the scanner (a bar code or a sigla): one more of that article on the line
    // read last, or a new line of one at the article's last purchase price.
    void LeggiCodice(const QString &codice);

    dataset::Dataset *Righe = nullptr;
    dataset::Dataset *Fornitori = nullptr;
    dataset::Dataset *Articoli = nullptr;
    controls::DbLookupCombo *LUFornitori = nullptr;
    controls::DbLookupCombo *LUArticoli = nullptr;
    controls::DbEdit *edtQuantita = nullptr;
    controls::DbEdit *edtPrezzo = nullptr;
    controls::RecordBar *BarraRighe = nullptr;
    CampoCodiceBarre *CodiceRighe = nullptr;
    controls::DbGrid *GrigliaRighe = nullptr;

protected:
    void statoCambiato(dataset::State stato) override;

private:
    QWidget *creaDettagli();
    QWidget *creaRighe(QWidget *genitore);
    void NewRecord();
    void ArticoliAfterScroll();
    void abilitaRighe();
    bool caricoPronto() const;
    // The article's last purchase price as the archive keeps it now.
    db::Value prezzoAcquisto(qint64 articolo);

    controls::KeyActions *m_tastiRighe = nullptr;
    QWidget *m_riquadroRighe = nullptr;
    qint64 m_articoloLetto = -1;
};
