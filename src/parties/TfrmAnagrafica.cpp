#include "TfrmAnagrafica.h"

#include "DbCheckBox.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"
#include "DesktopService.h"
#include "IncrementalSearchBox.h"
#include "Sessione.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

// The description is copied into m_d because eventFilter and indirizzoRiga read it long after the
// argument, often a temporary, is gone.
TfrmAnagrafica::TfrmAnagrafica(Sessione &sessione, const Descrizione &d, QWidget *parent)
    : TfrmArchivioElenco(sessione, d, parent), m_d(d)
{
    connect(Principale, &dataset::Dataset::newRecord, this, &TfrmAnagrafica::NewRecord);

    // Has to exist before creaDettagli, whose combo box is built on it. For the table CLIENTI the
    // linking column becomes CLIENTI.C_COMUNE.
    Comuni = nuovaConsultazione(QStringLiteral("COMUNI"), Principale,
                                d.tabella + QStringLiteral(".C_COMUNE"),
                                {QStringLiteral("DESCRIZIONE")});
    Comuni->setUpperCaseColumns({QStringLiteral("DESCRIZIONE")});
    // Without this connection a municipality chosen while editing an existing row leaves CAP as it
    // was; LUComuniCloseUp acts on inserted rows alone.
    if (d.capDaComuneInModifica)
        connect(Comuni, &dataset::Dataset::afterScroll, this, &TfrmAnagrafica::ComuniAfterScroll);
    ValoriDefault = nuovoDataset(QStringLiteral("SELECT *\nFROM VALORIDEFAULT"));
    ValoriDefault->setReadOnly(true);

    // The page comes first because it creates IB_Edit1, which the next call needs; completa then
    // receives the finished page and both datasets.
    QWidget *dettagli = creaDettagli();
    impostaPrimoCampo(IB_Edit1);
    completa(dettagli, {Comuni, ValoriDefault});
}

// The grid has five columns, and riga moves on in the statement that places the last widget of a
// row. A field added at the end of a row must take over that increment, or the next row lands on
// top of it.
QWidget *TfrmAnagrafica::creaDettagli()
{
    auto *pagina = new QWidget(PageControl1);
    auto *griglia = new QGridLayout(pagina);
    int riga = 0;
    auto etichetta = [&](const QString &testo) { return new QLabel(testo, pagina); };
    // The width is a minimum, and 0 sets none. Fields that must not grow, such as the 105 wide
    // SIGLA, get the same figure as their maximum too.
    auto campo = [&](const QString &colonnaDati, int larghezza) {
        auto *e = new controls::DbEdit(Principale, colonnaDati, pagina);
        if (larghezza > 0)
            e->setMinimumWidth(larghezza);
        return e;
    };

    IB_Edit1 = campo(m_d.colonnaNome, 297);
    IB_Edit1->setObjectName(QStringLiteral("IB_Edit1"));
    griglia->addWidget(etichetta(m_d.captionNome), riga, 0);
    griglia->addWidget(IB_Edit1, riga, 1, 1, 2);
    griglia->addWidget(etichetta(QStringLiteral("Sigla")), riga, 3, Qt::AlignRight);
    auto *sigla = campo(QStringLiteral("SIGLA"), 105);
    sigla->setMaximumWidth(105);
    griglia->addWidget(sigla, riga++, 4);

    griglia->addWidget(etichetta(QStringLiteral("Indirizzo")), riga, 0);
    griglia->addWidget(campo(QStringLiteral("INDIRIZZO"), 453), riga++, 1, 1, 4);

    griglia->addWidget(etichetta(QStringLiteral("Comune")), riga, 0);
    LUComuni = new controls::DbLookupCombo(Comuni, QStringLiteral("DESCRIZIONE"), pagina);
    LUComuni->setObjectName(QStringLiteral("LUComuni"));
    LUComuni->setDropDownColumns(
        {{QStringLiteral("DESCRIZIONE"), 0}, {QStringLiteral("SIGLAPROVINCIA"), 50}});
    connect(LUComuni, &controls::DbLookupCombo::closedUp, this, &TfrmAnagrafica::LUComuniCloseUp);
    griglia->addWidget(LUComuni, riga, 1, 1, 2);
    griglia->addWidget(etichetta(QStringLiteral("CAP")), riga, 3, Qt::AlignRight);
    auto *cap = campo(QStringLiteral("CAP"), 68);
    cap->setMaximumWidth(68);
    griglia->addWidget(cap, riga++, 4);

    griglia->addWidget(etichetta(QStringLiteral("Codice Fiscale / P.IVA")), riga, 0);
    auto *codice = campo(QStringLiteral("CODFISCPIVA"), 269);
    codice->setMaximumWidth(269);
    griglia->addWidget(codice, riga, 1);
    controls::DbCheckBox *attivo = casellaAttivo(pagina);
    griglia->addWidget(attivo, riga++, 2, 1, 3, Qt::AlignRight);

    griglia->addWidget(etichetta(m_d.documento.caption), riga, 0);
    auto *documento = campo(m_d.documento.colonna, m_d.documento.larghezza);
    documento->setMaximumWidth(m_d.documento.larghezza);
    griglia->addWidget(documento, riga++, 1, 1, 2);

    const QList<QPair<QString, QString>> telefoni{
        {QStringLiteral("Tel. 1"), QStringLiteral("TELEFONO1")},
        {QStringLiteral("Tel. 2"), QStringLiteral("TELEFONO2")},
        {QStringLiteral("Tel. 3"), QStringLiteral("TELEFONO3")},
        {QStringLiteral("Fax"), QStringLiteral("FAX")}};
    // The four numbers share a layout of their own across all five columns, each field with
    // stretch 1, so that their labels don't disturb the column widths of the grid.
    auto *rigaTelefoni = new QHBoxLayout;
    for (const auto &t : telefoni) {
        rigaTelefoni->addWidget(etichetta(t.first));
        rigaTelefoni->addWidget(campo(t.second, 0), 1);
    }
    griglia->addWidget(etichetta(QString()), riga, 0);
    griglia->addLayout(rigaTelefoni, riga++, 0, 1, 5);
    griglia->addWidget(etichetta(QStringLiteral("E-mail")), riga, 0);
    griglia->addWidget(campo(QStringLiteral("EMAIL"), 0), riga++, 1, 1, 4);
    griglia->addWidget(etichetta(QStringLiteral("Note brevi")), riga, 0);
    griglia->addWidget(campo(QStringLiteral("NOTEBREVI"), 0), riga++, 1, 1, 4);
    griglia->addWidget(etichetta(QStringLiteral("Note estese")), riga++, 0, 1, 5);
    IB_Memo1 = new controls::DbMemo(Principale, QStringLiteral("NOTE"), pagina);
    IB_Memo1->setObjectName(QStringLiteral("IB_Memo1"));
    postaUscendo(IB_Memo1);
    griglia->addWidget(IB_Memo1, riga, 0, 1, 5);
    // riga was not advanced after the memo, so this is still the memo's row: it takes the spare
    // height.
    griglia->setRowStretch(riga, 1);
    griglia->setColumnStretch(2, 1);
    return pagina;
}

// Starts a new row on the default municipality; with a null default, both C_COMUNE and CAP are
// left alone. The look-up is moved explicitly before CAP is read, because it may still stand on
// the municipality of the previous row.
void TfrmAnagrafica::NewRecord()
{
    const db::Value comune = ValoriDefault->value(QStringLiteral("C_COMUNE"));
    if (comune.isNull())
        return;
    Principale->setValue(QStringLiteral("C_COMUNE"), comune.toInt());
    Comuni->locate(QStringLiteral("CODICE"), comune.toInt());
    Principale->setValue(QStringLiteral("CAP"), Comuni->value(QStringLiteral("CAP")));
}

// Comuni also scrolls when the user merely moves to another row, and writing CAP then would
// replace a postal code typed by hand with the municipality's own. Hence the two guards: the
// scroll must not come from following the row, and the row must already be in Edit or Insert.
void TfrmAnagrafica::ComuniAfterScroll()
{
    const dataset::State stato = Principale->state();
    // a choice of the user, not the look-up catching up with the row
    if (Comuni->isFollowingSource())
        return;
    if (stato == dataset::State::Edit || stato == dataset::State::Insert)
        Principale->setValue(QStringLiteral("CAP"), Comuni->value(QStringLiteral("CAP")));
}

// Covers new rows whether or not the scroll handler is connected. In Edit it does nothing, so a
// CAP already stored survives the opening and closing of the list.
void TfrmAnagrafica::LUComuniCloseUp()
{
    if (Principale->state() == dataset::State::Insert)
        Principale->setValue(QStringLiteral("CAP"), Comuni->value(QStringLiteral("CAP")));
}

// Gives, for example, "NOME VIA ROMA 1 00100 ROMA (RM)". Separators are fixed, so an empty address
// leaves two spaces in a row and an empty province leaves "()".
QString TfrmAnagrafica::indirizzoRiga() const
{
    Comuni->followSourceNow(); // its box may be out of sight
    auto v = [](dataset::Dataset *d, const char *colonna) {
        return d->value(QString::fromLatin1(colonna)).toString();
    };
    // The temporary byte array of the column name lives until the end of this whole expression, so
    // the pointer stays valid inside v.
    return v(Principale, m_d.colonnaNome.toLatin1().constData()) + QLatin1Char(' ') +
           v(Principale, "INDIRIZZO") + QLatin1Char(' ') + v(Principale, "CAP") + QLatin1Char(' ') +
           v(Comuni, "DESCRIZIONE") + QStringLiteral(" (") + v(Comuni, "SIGLAPROVINCIA") +
           QLatin1Char(')');
}

// A key press can pass through several watched objects on its way up the parents; comparing with
// the focus widget makes it count once. In Edit or Insert the copy key keeps its plain meaning for
// the text of the field.
bool TfrmAnagrafica::eventFilter(QObject *watched, QEvent *event)
{
    if (m_d.copiaIndirizzo && event->type() == QEvent::KeyPress &&
        watched == QApplication::focusWidget()) {
        auto *tasto = static_cast<QKeyEvent *>(event);
        if (tasto->matches(QKeySequence::Copy) && Principale->state() == dataset::State::Browse &&
            Principale->currentRow() >= 0)
            services::DesktopService::current().setClipboardText(
                indirizzoRiga()); // the key goes on as usual
    }
    return TfrmArchivioElenco::eventFilter(watched, event);
}

std::optional<TabellaImportabile> TfrmAnagrafica::importabile() const
{
    TabellaImportabile t = tabellaImportabile(m_d.colonnaNome, {QStringLiteral("SIGLA")});
    t.consultazioni.append({QStringLiteral("C_COMUNE"), QStringLiteral("COMUNI"),
                            QStringLiteral("DESCRIZIONE"), QStringLiteral("Comune"), QString(),
                            QStringLiteral("SIGLAPROVINCIA")});
    return t;
}
