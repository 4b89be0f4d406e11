#include "TfrmAnagrafica.h"

#include "DbCheckBox.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"
#include "DesktopService.h"
#include "FieldLink.h"
#include "IncrementalSearchBox.h"
#include "RecordBar.h"
#include "Sessione.h"
#include "TfrmFastReport.h"
#include "TfrmStampaAnagrafica.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfrmAnagrafica::TfrmAnagrafica(Sessione &sessione, const Descrizione &d, QWidget *parent)
    : TfrmArchivio(sessione, d.caption, parent), m_d(d)
{
    setMinimumSize(540, 430);
    Principale = nuovoDataset(QStringLiteral("SELECT *\nFROM %1\nFOR UPDATE").arg(d.tabella));
    Principale->setKeyLinks({d.tabella + QStringLiteral(".CODICE")});
    Principale->setGeneratorLink(QStringLiteral("CODICE"), d.generatore);
    Principale->setYesNoColumns({QStringLiteral("ATTIVO")});
    Principale->setUpperCaseColumns(d.maiuscole);
    Principale->setEmptyIsNullColumns(d.vuotiNulli);
    for (auto it = d.predefiniti.begin(); it != d.predefiniti.end(); ++it)
        Principale->setDefaultValue(it.key(), it.value());
    Principale->setOrderingItems(d.ordinamenti);
    Principale->setOrdering(4);
    Principale->setLabels(d.etichette, d.etichetteGriglia);
    impostaPrincipale(Principale, true);
    connect(Principale, &dataset::Dataset::newRecord, this, &TfrmAnagrafica::NewRecord);
    connect(Principale, &dataset::Dataset::stateChanged, this, &TfrmAnagrafica::DsStateChanged);
    // criteria also change without a change of state (cleared from code): the label follows the
    // rows read
    connect(Principale, &dataset::Dataset::reset, this,
            [this] { lblFiltro->setVisible(Principale->hasCriteria()); });

    Comuni = nuovoDataset(QStringLiteral("SELECT *\nFROM COMUNI"));
    Comuni->setKeyLinks({QStringLiteral("COMUNI.CODICE")});
    Comuni->setUpperCaseColumns({QStringLiteral("DESCRIZIONE")});
    Comuni->setOrderingItems({QStringLiteral("DESCRIZIONE")});
    Comuni->setOrdering(1);
    Comuni->setKeySource(Principale, d.tabella + QStringLiteral(".C_COMUNE"),
                         QStringLiteral("COMUNI.CODICE"));
    if (d.capDaComuneInModifica)
        connect(Comuni, &dataset::Dataset::afterScroll, this, &TfrmAnagrafica::ComuniAfterScroll);
    ValoriDefault = nuovoDataset(QStringLiteral("SELECT *\nFROM VALORIDEFAULT"));
    ValoriDefault->setReadOnly(true);

    auto *colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(4, 4, 4, 4);
    auto *barra = new QHBoxLayout;
    Barra = new controls::RecordBar(Principale,
                                    controls::RecordBar::Navigation | controls::RecordBar::Update |
                                        controls::RecordBar::Refresh | controls::RecordBar::Search,
                                    this);
    barra->addWidget(Barra);
    btnStampa = new QToolButton(this);
    btnStampa->setObjectName(QStringLiteral("btnStampa"));
    btnStampa->setText(QStringLiteral("Stampa"));
    btnStampa->setToolTip(QStringLiteral("Stampa tutti i record correntemente visualizzati"));
    auto *pupStampa = new QMenu(btnStampa);
    QAction *tabellare = pupStampa->addAction(QStringLiteral("Tabellare"));
    tabellare->setObjectName(QStringLiteral("mnuStampaTabellare"));
    QAction *dettagli = pupStampa->addAction(QStringLiteral("Dettagli"));
    dettagli->setObjectName(QStringLiteral("mnuStampaDettagli"));
    btnStampa->setMenu(pupStampa);
    btnStampa->setPopupMode(QToolButton::MenuButtonPopup);
    connect(btnStampa, &QToolButton::clicked, this, [this] { btnStampaClick(false); });
    connect(tabellare, &QAction::triggered, this, [this] { btnStampaClick(false); });
    connect(dettagli, &QAction::triggered, this, [this] { btnStampaClick(true); });
    barra->addWidget(btnStampa);
    barra->addStretch();
    lblFiltro = new QLabel(QStringLiteral("DATI FILTRATI"), this);
    lblFiltro->setObjectName(QStringLiteral("lblFiltro"));
    lblFiltro->setStyleSheet(QStringLiteral("color: teal; font-weight: bold;"));
    lblFiltro->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblFiltro->hide();
    barra->addWidget(lblFiltro);
    colonna->addLayout(barra);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    IncSearch = new controls::IncrementalSearchBox(Principale, PageControl1);
    IncSearch->setFixedWidth(220);
    PageControl1->setCornerWidget(IncSearch, Qt::TopRightCorner);
    Griglia = new controls::DbGrid(Principale, PageControl1);
    Griglia->setObjectName(QStringLiteral("Griglia"));
    Griglia->setColumns(d.colonneGriglia);
    Griglia->setStretchColumn(d.colonneGriglia.first().name);
    PageControl1->addTab(Griglia, QStringLiteral("&Elenco"));
    PageControl1->addTab(creaDettagli(), QStringLiteral("&Dettagli"));
    connect(Griglia, &QAbstractItemView::doubleClicked, this,
            [this] { PageControl1->setCurrentIndex(1); });
    colonna->addWidget(PageControl1, 1);

    impostaFileGriglia(Griglia, d.fileGriglia);
    apri({Comuni, ValoriDefault});
    DsStateChanged(Principale->state());

    // the window sees keys before its controls
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

QWidget *TfrmAnagrafica::creaDettagli()
{
    auto *pagina = new QWidget(PageControl1);
    auto *griglia = new QGridLayout(pagina);
    int riga = 0;
    auto etichetta = [&](const QString &testo) { return new QLabel(testo, pagina); };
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
    auto *attivo = new controls::DbCheckBox(QStringLiteral("Attivo?"), Principale,
                                            QStringLiteral("ATTIVO"), pagina);
    QFont grassetto = attivo->font();
    grassetto.setBold(true);
    grassetto.setPixelSize(16);
    attivo->setFont(grassetto);
    attivo->link()->setColourExempt(true);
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
    connect(IB_Memo1, &controls::DbMemo::exited, this, &TfrmAnagrafica::IB_Memo1Exit);
    griglia->addWidget(IB_Memo1, riga, 0, 1, 5);
    griglia->setRowStretch(riga, 1);
    griglia->setColumnStretch(2, 1);
    return pagina;
}

QStringList TfrmAnagrafica::ordinamenti(std::initializer_list<const char *> colonne)
{
    QStringList items;
    for (const char *c : colonne)
        items.append(QStringLiteral("%1=%1;%1 DESC").arg(QString::fromLatin1(c)));
    return items;
}

void TfrmAnagrafica::NewRecord()
{
    const db::Value comune = ValoriDefault->value(QStringLiteral("C_COMUNE"));
    if (comune.isNull())
        return;
    Principale->setValue(QStringLiteral("C_COMUNE"), comune.toInt());
    Comuni->locate(QStringLiteral("CODICE"), comune.toInt());
    Principale->setValue(QStringLiteral("CAP"), Comuni->value(QStringLiteral("CAP")));
}

void TfrmAnagrafica::ComuniAfterScroll()
{
    const dataset::State stato = Principale->state();
    if (stato == dataset::State::Edit || stato == dataset::State::Insert)
        Principale->setValue(QStringLiteral("CAP"), Comuni->value(QStringLiteral("CAP")));
}

void TfrmAnagrafica::LUComuniCloseUp()
{
    if (Principale->state() == dataset::State::Insert)
        Principale->setValue(QStringLiteral("CAP"), Comuni->value(QStringLiteral("CAP")));
}

void TfrmAnagrafica::DsStateChanged(dataset::State stato)
{
    if (stato == dataset::State::Search || stato == dataset::State::Edit ||
        stato == dataset::State::Insert || stato == dataset::State::DeletePending)
        PageControl1->setCurrentIndex(1);
    if (stato == dataset::State::Insert)
        IB_Edit1->setFocus();
    lblFiltro->setVisible(Principale->hasCriteria());
    btnStampa->setEnabled(stato == dataset::State::Browse);
}

void TfrmAnagrafica::IB_Memo1Exit()
{
    const dataset::State stato = Principale->state();
    if (stato == dataset::State::Edit || stato == dataset::State::Insert)
        Principale->post();
}

QString TfrmAnagrafica::indirizzoRiga() const
{
    auto v = [](dataset::Dataset *d, const char *colonna) {
        return d->value(QString::fromLatin1(colonna)).toString();
    };
    return v(Principale, m_d.colonnaNome.toLatin1().constData()) + QLatin1Char(' ') +
           v(Principale, "INDIRIZZO") + QLatin1Char(' ') + v(Principale, "CAP") + QLatin1Char(' ') +
           v(Comuni, "DESCRIZIONE") + QStringLiteral(" (") + v(Comuni, "SIGLAPROVINCIA") +
           QLatin1Char(')');
}

bool TfrmAnagrafica::eventFilter(QObject *watched, QEvent *event)
{
    // only the key as it reaches the focused control, not again as it travels up to the parents
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        auto *tasto = static_cast<QKeyEvent *>(event);
        if ((tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter) &&
            watched != IncSearch && qobject_cast<QWidget *>(watched) &&
            !qobject_cast<QAbstractItemView *>(watched->parent())) {
            focusNextPrevChild(!(tasto->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (m_d.copiaIndirizzo && tasto->matches(QKeySequence::Copy) &&
            Principale->state() == dataset::State::Browse && Principale->currentRow() >= 0)
            services::DesktopService::current().setClipboardText(
                indirizzoRiga()); // the key goes on as usual
    }
    return TfrmArchivio::eventFilter(watched, event);
}

dataset::BoundStatement TfrmAnagrafica::statementoStampa() const
{
    dataset::BoundStatement b = Principale->boundStatement(false);
    const QRegularExpression stella(QStringLiteral("\\*"));
    b.sql.replace(b.sql.indexOf(stella), 1, m_d.tabella + QStringLiteral(".*"));
    const int from = b.sql.indexOf(QRegularExpression(QStringLiteral("\\bFROM\\b"),
                                                      QRegularExpression::CaseInsensitiveOption));
    b.sql.replace(from, 4, m_d.sottoSelezioniStampa + QStringLiteral(" FROM "));
    b.sql +=
        QStringLiteral(" ORDER BY ") + Principale->orderingColumn() +
        (Principale->orderingDescending() ? QStringLiteral(" DESC ") : QStringLiteral(" ASC "));
    return b;
}

void TfrmAnagrafica::btnStampaClick(bool dettagli)
{
    TfrmStampaAnagrafica conferma(this);
    const qint64 righe = Principale->countRows();
    if (righe < 0)
        return; // the failure was told
    conferma.ImpostaStampa(Principale, Principale->hasCriteria(), righe);
    if (conferma.exec() != QDialog::Accepted)
        return;
    m_sessione.frmFastReport().StampaElenco(
        statementoStampa(), dettagli, dettagli ? QStringLiteral("G") : QStringLiteral("T"),
        m_d.titoloStampa, dettagli ? m_d.colonneDettagli : m_d.colonneTabellare);
}
