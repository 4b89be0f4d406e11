/*
 * Edits the single row of program defaults in a tabbed dialog. ValDefault holds the row, while
 * Comuni and UnitaMisura supply the choices for two of its columns; all three datasets share the
 * dialog's own transaction. The controls write into ValDefault, the record bar drives its updates,
 * and a check on the row count runs before each post. The datasets are opened last, once the
 * controls are bound to them, and the dialog refuses to close while the row is being edited.
 */
#include "TfrmOpzioni.h"

#include "CartellaProgramma.h"
#include "DbCheckBox.h"
#include "DbEdit.h"
#include "DbLookupCombo.h"
#include "DesktopService.h"
#include "FieldLink.h"
#include "MessageService.h"
#include "RecordBar.h"
#include "Sessione.h"
#include "TfrmArchivio.h"
#include "TfrmFastReport.h"

#include <QAction>
#include <QFormLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

const QString TfrmOpzioni::DomandaAnnullaLogo = QStringLiteral("Annullo il logo associato?");
const QString TfrmOpzioni::TitoloSceltaLogo = QStringLiteral("Selezionare file logo aziendale");
const QString TfrmOpzioni::MessaggioTroppeRighe =
    QStringLiteral("Numero Righe: una pagina dell'ordine ne contiene al massimo %1.");

TfrmOpzioni::TfrmOpzioni(Sessione &sessione, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_sessione(sessione), m_tran(sessione.Conn())
{
    setObjectName(QStringLiteral("frmOpzioni"));
    setWindowTitle(QStringLiteral("Opzioni programma"));
    setMinimumSize(432, 266);
    m_sessione.ApriArchivio();

    // The statement asks for the row FOR UPDATE, so another session holding it can make this
    // dialog wait or fail; the lock timeout set further down bounds that wait.
    ValDefault = new dataset::Dataset(sessione.Conn(), m_tran, this);
    ValDefault->setSql(QStringLiteral("SELECT *\nFROM VALORIDEFAULT\nFOR UPDATE"));
    ValDefault->setKeyLinks({QStringLiteral("CODICE")});
    ValDefault->setYesNoColumns({QStringLiteral("BARRAAIUTO"), QStringLiteral("STAMPABIANCONERO"),
                                 QStringLiteral("UTILIZZOSIGLACLIENTE")});
    ValDefault->setReadOnlyColumns({QStringLiteral("PERCORSOLOGO")});
    ValDefault->setEmptyIsNullColumns({QStringLiteral("PERCORSOLOGO")});

    // Runs before each post and compares the number of rows with what the order print can hold. If
    // the limit were 30, then 30 would pass and 31 would record the error. The else branch
    // matters: without it, an error from an earlier attempt would remain after the number had been
    // corrected.
    connect(ValDefault, &dataset::Dataset::beforePost, this, [this] {
        // its own key: the field's unreadable-number error on the same column stays
        const QString limite = QStringLiteral("NUMERORIGHE:LIMITE");
        const int massimo = TfrmFastReport::righeOrdineMassime();
        if (ValDefault->value(QStringLiteral("NUMERORIGHE")).toInt() > massimo)
            ValDefault->setInputError(limite, MessaggioTroppeRighe.arg(massimo));
        else
            ValDefault->clearInputError(limite);
    });

    // Both lookups take their key from a column of ValDefault, so the combos follow the defaults
    // row: C_COMUNE selects the municipality and C_UNITAMISURA the unit of measure.
    Comuni = new dataset::Dataset(sessione.Conn(), m_tran, this);
    Comuni->setSql(QStringLiteral("SELECT * FROM COMUNI"));
    Comuni->setKeyLinks({QStringLiteral("COMUNI.CODICE")});
    Comuni->setOrderingItems({QStringLiteral("DESCRIZIONE")});
    Comuni->setOrdering(1);
    Comuni->setKeySource(ValDefault, QStringLiteral("VALORIDEFAULT.C_COMUNE"));
    UnitaMisura = new dataset::Dataset(sessione.Conn(), m_tran, this);
    UnitaMisura->setSql(QStringLiteral("SELECT * FROM UNITAMISURA"));
    UnitaMisura->setKeyLinks({QStringLiteral("UNITAMISURA.CODICE")});
    UnitaMisura->setOrderingItems({QStringLiteral("DESCRIZIONE")});
    UnitaMisura->setOrdering(1);
    UnitaMisura->setKeySource(ValDefault, QStringLiteral("VALORIDEFAULT.C_UNITAMISURA"));

    auto *colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(4, 4, 4, 4);
    Barra = new controls::RecordBar(ValDefault, controls::RecordBar::Update, this);
    // The table is treated as one fixed row, so the bar offers neither adding nor deleting.
    Barra->insert->setVisible(false);
    Barra->remove->setVisible(false);
    colonna->addWidget(Barra);

    auto *pagine = new QTabWidget(this);
    colonna->addWidget(pagine, 1);
    // Adds a tab and returns its form layout. Controls are created with the dialog as parent, and
    // adding them to the layout moves them to the tab's page.
    auto pagina = [&](const QString &titolo) {
        auto *p = new QWidget(pagine);
        auto *modulo = new QFormLayout(p);
        pagine->addTab(p, titolo);
        return modulo;
    };
    // Binds an edit box to a column of the defaults row. A width of 0, the default, leaves the
    // size to the form layout; a positive one fixes it in pixels.
    auto campo = [&](const QString &colonnaDati, int larghezza = 0) {
        auto *e = new controls::DbEdit(ValDefault, colonnaDati, this);
        if (larghezza > 0)
            e->setFixedWidth(larghezza);
        return e;
    };

    QFormLayout *generali = pagina(QStringLiteral("Generali"));
    generali->addRow(QStringLiteral("Ragione Sociale"), campo(QStringLiteral("RAGIONESOCIALE")));
    generali->addRow(QStringLiteral("Indirizzo"), campo(QStringLiteral("INDIRIZZO")));
    generali->addRow(QStringLiteral("CAP"), campo(QStringLiteral("CAP"), 70));
    generali->addRow(QStringLiteral("Comune"), campo(QStringLiteral("COMUNE")));
    generali->addRow(QStringLiteral("Prov."), campo(QStringLiteral("SIGLAPROVINCIA"), 40));
    generali->addRow(QStringLiteral("P.IVA / Cod.Fisc."), campo(QStringLiteral("PIVACODFISC")));
    generali->addRow(QStringLiteral("Tel."), campo(QStringLiteral("TELEFONO")));
    // The path column is marked read-only above, so the folder icon inside the box leads to
    // LogoButtonClick, which writes the value through the dataset.
    Logo = campo(QStringLiteral("PERCORSOLOGO"));
    Logo->setObjectName(QStringLiteral("Logo"));
    QAction *scegli =
        Logo->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    scegli->setToolTip(QStringLiteral("..."));
    connect(scegli, &QAction::triggered, this, &TfrmOpzioni::LogoButtonClick);
    generali->addRow(QStringLiteral("Logo"), Logo);
    // The empty label keeps the check box in the field column, aligned with the edit boxes above.
    generali->addRow(QString(),
                     new controls::DbCheckBox(QStringLiteral("Barra aiuto tasti funzione"),
                                              ValDefault, QStringLiteral("BARRAAIUTO"), this));

    QFormLayout *clienti = pagina(QStringLiteral("Clienti"));
    LUComuni = new controls::DbLookupCombo(Comuni, QStringLiteral("DESCRIZIONE"), this);
    clienti->addRow(QStringLiteral("Comune standard"), LUComuni);
    clienti->addRow(QString(), new controls::DbCheckBox(
                                   QStringLiteral("Controllo univocità sigle clienti"), ValDefault,
                                   QStringLiteral("UTILIZZOSIGLACLIENTE"), this));

    QFormLayout *articoli = pagina(QStringLiteral("Articoli"));
    articoli->addRow(QStringLiteral("Aliquota IVA (%)"), campo(QStringLiteral("ALIQUOTAIVA"), 57));
    LUUnita = new controls::DbLookupCombo(UnitaMisura, QStringLiteral("DESCRIZIONE"), this);
    articoli->addRow(QStringLiteral("Un.Mis. standard"), LUUnita);

    QFormLayout *ordini = pagina(QStringLiteral("Ordini"));
    ordini->addRow(QString(),
                   new controls::DbCheckBox(QStringLiteral("Stampe in bianco e nero"), ValDefault,
                                            QStringLiteral("STAMPABIANCONERO"), this));
    ordini->addRow(QStringLiteral("Numero Righe"), campo(QStringLiteral("NUMERORIGHE"), 41));

    // Set before the first open, because the locking select on the defaults row runs there.
    m_tran.setLockTimeout(TfrmArchivio::TempoAttesaBlocco);
    // without a session the failure was told when connecting: the dialog stays empty
    if (sessione.Conn().isConnected()) {
        // The defaults row comes first because the two lookups take their keys from it.
        ValDefault->open();
        UnitaMisura->open();
        Comuni->open();
    }
}

// Chooses or clears the logo path. A chosen file replaces the path at once in the row being
// edited, but it is stored only when the row is posted. Cancelling the file dialog leads to the
// question about removing the current logo.
void TfrmOpzioni::LogoButtonClick()
{
    // The icon can be clicked in any state, so outside edit and insert the click does nothing.
    const dataset::State stato = ValDefault->state();
    if (stato != dataset::State::Edit && stato != dataset::State::Insert)
        return;
    const QString scelto = services::DesktopService::current().openFileName(
        this, TitoloSceltaLogo, CartellaProgramma::cartella(),
        QStringLiteral("Immagini (*.jpg *.jpeg *.bmp *.png *.gif);;Tutti i file (*)"));
    if (!scelto.isEmpty()) {
        ValDefault->setValue(QStringLiteral("PERCORSOLOGO"), scelto);
        return;
    }
    // The question is asked only when there is a logo to remove; the order of the two conditions
    // keeps the message from appearing for an empty path.
    if (!ValDefault->value(QStringLiteral("PERCORSOLOGO")).toString().isEmpty() &&
        services::MessageService::current().askYesNo(DomandaAnnullaLogo))
        ValDefault->setValue(QStringLiteral("PERCORSOLOGO"), db::Value());
}

// Returning without calling the base leaves the dialog open, so the edit has to be posted or
// cancelled first.
void TfrmOpzioni::reject()
{
    // Escape and the close box (QDialog closes through reject) both meet this guard
    if (ValDefault->isEditing()) {
        services::MessageService::current().warning(TfrmArchivio::MessaggioChiusura);
        return;
    }
    QDialog::reject();
}

// Enter, on the main keys or the keypad, moves to the next field, and Shift+Enter to the previous
// one. The event is consumed here because QDialog would otherwise use Enter to press a default
// button.
void TfrmOpzioni::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
