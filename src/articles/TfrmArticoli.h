#pragma once

#include "TfrmArchivioElenco.h"

class FotoArticolo;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace controls
{
class DbEdit;
class DbGrid;
class DbLookupCombo;
class DbMemo;
} // namespace controls

// "Archivio Articoli": the goods sold, with category, supplier, unit, VAT rate, selling price,
// notes and an optional photo.
class TfrmArticoli : public TfrmArchivioElenco
{
    Q_OBJECT
public:
    explicit TfrmArticoli(Sessione &sessione, QWidget *parent = nullptr);

    // The orderings of every articles list, in their fixed order; item 4 is DESCRIZIONE.
    static QStringList ordinamentiArticoli();
    // The prices of one unit of an article, shown with the decimals they have beyond two.
    static QStringList prezziUnitari();

    // The ellipsis of the photo path box: picks the picture file, or drops the one assigned.
    void btnFotoClick();
    // "Rettifica giacenza": the stock set to the count typed, with its reason, after a question.
    void btnRettificaClick();
    // The rows of a spreadsheet come in with their category, unit and supplier named, and a
    // sigla and a bar code of their own.
    std::optional<TabellaImportabile> importabile() const override;

    static const QString DomandaRettifica;       // %1 article, %2 stock now, %3 counted
    static const QString MessaggioContataIllegibile;
    static const QString MessaggioCausaleMancante;
    static const QString MessaggioContataNegativa;
    static const QString MessaggioRettificaInModifica;

    dataset::Dataset *Movimenti = nullptr; // the current article's latest movements
    controls::DbGrid *GrigliaMovimenti = nullptr;
    QLineEdit *edtContata = nullptr;
    QLineEdit *edtCausale = nullptr;
    QPushButton *btnRettifica = nullptr;
    // Shows the current article's photo again.
    void AggiornaFoto();

    dataset::Dataset *Categorie = nullptr;
    dataset::Dataset *Fornitori = nullptr;
    dataset::Dataset *Unita = nullptr;
    dataset::Dataset *ValoriDefault = nullptr;
    controls::DbEdit *edtSigla = nullptr; // read-only, beside the tabs
    controls::DbEdit *edtDescrizione = nullptr;
    controls::DbEdit *edtCodiceBarre = nullptr;
    controls::DbEdit *edtIva = nullptr;
    controls::DbEdit *edtNoteBrevi = nullptr;
    controls::DbEdit *edtPercorsoFoto = nullptr;
    controls::DbLookupCombo *LUCategorie = nullptr;
    controls::DbLookupCombo *LUFornitori = nullptr;
    controls::DbLookupCombo *LUUnita = nullptr;
    controls::DbMemo *IB_Memo1 = nullptr;
    QToolButton *btnFoto = nullptr;
    QCheckBox *cbRidimensione = nullptr;
    FotoArticolo *Foto = nullptr;

    static const QString TitoloScelta;
    static const QString DomandaAnnulla;
    static const QString MessaggioCodiceBarreDoppio;
    static const QString MessaggioCodiceBarreGiaUsato;
    static const QString AvvisoCodiciDoppi;

protected:
    void statoCambiato(dataset::State stato) override;
    // A bar code read into the search box goes to its article, whatever the list's ordering.
    bool invioRicerca(const QString &testo) override;

private:
    void NewRecord();
    void IniziaModifica(dataset::State stato);
    void FornitoriAfterScroll();
    void ControllaCodiceBarre();
    void AvvisaCodiciDoppi();
    QWidget *creaDettagli();
    QWidget *creaPannelloFoto(QWidget *genitore);
    QWidget *creaPannelloMagazzino(QWidget *genitore);
};
