#pragma once

#include <QWidget>

class CampoCodiceBarre;
class FotoArticolo;
class QCheckBox;
class QLabel;
class QSplitter;

namespace dataset
{
class Dataset;
}

namespace controls
{
class DbEdit;
class DbGrid;
class DbLookupCombo;
class FoldButton;
class RecordBar;
} // namespace controls

// The fields of the orders' "Catalogo" page, by the names the window gives them.
struct CampiCatalogo {
    QSplitter *Splitter1 = nullptr;
    QSplitter *Splitter2 = nullptr;
    controls::FoldButton *XFoldButton1 = nullptr;
    QLabel *lblDatiFiltratiCat = nullptr;
    controls::DbLookupCombo *LUFornitoreCat = nullptr;
    controls::DbLookupCombo *LUCategoriaCat = nullptr;
    controls::DbEdit *IB_Edit10 = nullptr; // Descrizione
    controls::DbGrid *GrigliaCat = nullptr;
    QCheckBox *cbRidimensione = nullptr;
    FotoArticolo *Foto = nullptr;
    controls::RecordBar *BarraRigheCat = nullptr;
    controls::DbGrid *GrigliaRighe = nullptr;
    CampoCodiceBarre *CodiceCatalogo = nullptr;
};

// The orders' "Catalogo" page: the articles with a fold-away search by supplier, category and
// description, the photograph of the article browsed, and the current order's lines beside
// them, with a field for the bar-code reader. An article is chosen with a double click; what
// becomes of it is the window's business.
class PaginaCatalogo : public QWidget, public CampiCatalogo
{
    Q_OBJECT
public:
    PaginaCatalogo(dataset::Dataset *articoli, dataset::Dataset *fornitori,
                   dataset::Dataset *categorie, dataset::Dataset *righe, QWidget *parent);

    // The search's state and the photograph, after the articles were opened or searched.
    void aggiorna();

signals:
    void articoloScelto();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *creaRicerca(QWidget *genitore, dataset::Dataset *fornitori,
                         dataset::Dataset *categorie);
    QWidget *creaRighe(QWidget *genitore, dataset::Dataset *righeOrdine);
    void MostraFoto();

    dataset::Dataset *m_articoli;
};
