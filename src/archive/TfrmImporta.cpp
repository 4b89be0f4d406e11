/*
 * Runs the dialog that maps the headings of a spreadsheet to the columns of a table, checks the
 * rows and imports them. The combo boxes hold the mapping, and both the check and the import read
 * it afresh through abbinamento(). ImportaFoglio does the checking and writing; its result is kept
 * in m_esito, from which the refusal list, the status text and the saved file of refused rows are
 * taken. The constructor ends with a first check, so the window opens with its preview and status
 * filled in.
 */
#include "TfrmImporta.h"

#include "DesktopService.h"
#include "MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

const QString TfrmImporta::Titolo = QStringLiteral("Importa da foglio di calcolo");
const QString TfrmImporta::NessunaColonna = QStringLiteral("(non importare)");
// The import fills %1 with the inserted rows and %2 with the updated ones, in that order.
const QString TfrmImporta::MessaggioImportate =
    QStringLiteral("Importate %1 righe nuove, %2 righe aggiornate.");
const QString TfrmImporta::MessaggioScartate = QStringLiteral(
    "Righe da correggere (vedi sotto): %1. Nessuna riga è stata importata. Correggerle nel file "
    "(\"Salva scartate…\" le scrive con il motivo) o cambiare gli abbinamenti, poi riprovare.");
// Starts with a space because it is appended to MessaggioControllate in the same label.
const QString TfrmImporta::AvvisoSenzaChiave = QStringLiteral(
    " Nessuna colonna del file è abbinata a «%1»: le righe si aggiungono tutte, anche quelle già "
    "nell'archivio.");
const QString TfrmImporta::MessaggioControllate =
    QStringLiteral("%1 righe pronte: nessun errore trovato.");
const QString TfrmImporta::TitoloSalvaScarti = QStringLiteral("Salva le righe scartate");

// The connection is held by reference and must outlive the dialog, while the table description and
// the sheet are stored as members of its own. Each entry of m_destinazioni pairs the column name,
// used as the combo data, with the text shown to the user.
TfrmImporta::TfrmImporta(db::Attachment &conn, const TabellaImportabile &tabella,
                         const Foglio &foglio, const QString &nomeFile, QWidget *parent)
    : QDialog(parent), m_conn(conn), m_tabella(tabella), m_foglio(foglio),
      m_destinazioni(ImportaFoglio::destinazioni(tabella))
{
    setObjectName(QStringLiteral("frmImporta"));
    setWindowTitle(Titolo);
    resize(820, 620);
    auto *colonna = new QVBoxLayout(this);
    colonna->addWidget(new QLabel(
        QStringLiteral("File: %1 (%2 righe). Per ogni intestazione, la colonna che riempie:")
            .arg(QFileInfo(nomeFile).fileName())
            .arg(foglio.righe.size()),
        this));

    // Proposed matches, one position per heading of the file; an empty entry means that nothing
    // was found for it.
    const QStringList abbinate = ImportaFoglio::abbina(tabella, foglio.intestazioni);
    tabAbbinamenti = new QTableWidget(int(foglio.intestazioni.size()), 3, this);
    tabAbbinamenti->setObjectName(QStringLiteral("tabAbbinamenti"));
    tabAbbinamenti->setHorizontalHeaderLabels(
        {QStringLiteral("Intestazione del file"), QStringLiteral("Colonna"),
         QStringLiteral("Primo valore")});
    tabAbbinamenti->horizontalHeader()->setStretchLastSection(true);
    tabAbbinamenti->verticalHeader()->hide();
    for (int i = 0; i < foglio.intestazioni.size(); ++i) {
        auto *intestazione = new QTableWidgetItem(foglio.intestazioni[i]);
        // Enabled without the editable flag: the heading can be read but not changed.
        intestazione->setFlags(Qt::ItemIsEnabled);
        tabAbbinamenti->setItem(i, 0, intestazione);
        auto *scelta = new QComboBox(tabAbbinamenti);
        // The empty string as data marks a heading that is not imported; abbinamento() and
        // mostra() rely on it.
        scelta->addItem(NessunaColonna, QString());
        for (const auto &d : m_destinazioni)
            scelta->addItem(d.second, d.first);
        // findData gives -1 for a column that is not among the choices; qMax turns that into 0,
        // the "do not import" entry. The signal is connected only further down, so setting this
        // initial choice does not start a check while the widgets it needs are still missing.
        scelta->setCurrentIndex(qMax(0, scelta->findData(abbinate.value(i))));
        tabAbbinamenti->setCellWidget(i, 1, scelta);
        // a small file is checked again at every change of a match; a large one on request
        connect(scelta, &QComboBox::currentIndexChanged, this, [this] {
            if (m_foglio.righe.size() <= ControlloImmediato)
                controlla();
        });
        // With no rows the sample cell stays blank, and value(i) gives an empty text when the
        // first row is shorter than the headings.
        auto *primo = new QTableWidgetItem(foglio.righe.isEmpty() ? QString()
                                                                  : foglio.righe[0].value(i));
        primo->setFlags(Qt::ItemIsEnabled);
        tabAbbinamenti->setItem(i, 2, primo);
    }
    tabAbbinamenti->resizeColumnsToContents();
    colonna->addWidget(tabAbbinamenti, 2);

    cbAggiorna = new QCheckBox(
        QStringLiteral("Aggiorna le righe dell'archivio con la stessa %1 invece di scartarle")
            .arg(tabella.univoche.isEmpty() ? QStringLiteral("sigla")
                                            : tabella.univoche.first().toLower()),
        this);
    cbAggiorna->setObjectName(QStringLiteral("cbAggiorna"));
    // Without a unique column there is nothing to recognise an existing row by, so the box is
    // hidden and stays unchecked.
    cbAggiorna->setVisible(!tabella.univoche.isEmpty());
    colonna->addWidget(cbAggiorna);

    colonna->addWidget(new QLabel(QStringLiteral("Le prime righe come saranno scritte:"), this));
    tabAnteprima = new QTableWidget(this);
    tabAnteprima->setObjectName(QStringLiteral("tabAnteprima"));
    tabAnteprima->setEditTriggers(QAbstractItemView::NoEditTriggers);
    colonna->addWidget(tabAnteprima, 2);

    lblStato = new QLabel(this);
    lblStato->setObjectName(QStringLiteral("lblStato"));
    lblStato->setWordWrap(true);
    colonna->addWidget(lblStato);
    tabScarti = new QTableWidget(0, 2, this);
    tabScarti->setObjectName(QStringLiteral("tabScarti"));
    tabScarti->setHorizontalHeaderLabels(
        {QStringLiteral("Riga del file"), QStringLiteral("Motivo")});
    tabScarti->horizontalHeader()->setStretchLastSection(true);
    tabScarti->verticalHeader()->hide();
    tabScarti->setEditTriggers(QAbstractItemView::NoEditTriggers);
    colonna->addWidget(tabScarti, 1);

    auto *pulsanti = new QDialogButtonBox(this);
    btnControlla = pulsanti->addButton(QStringLiteral("Controlla"), QDialogButtonBox::ActionRole);
    btnSalvaScarti =
        pulsanti->addButton(QStringLiteral("Salva scartate…"), QDialogButtonBox::ActionRole);
    btnImporta = pulsanti->addButton(QStringLiteral("Importa"), QDialogButtonBox::AcceptRole);
    pulsanti->addButton(QStringLiteral("Chiudi"), QDialogButtonBox::RejectRole);
    btnSalvaScarti->setEnabled(false);
    connect(btnControlla, &QPushButton::clicked, this, &TfrmImporta::controlla);
    connect(btnSalvaScarti, &QPushButton::clicked, this, &TfrmImporta::salvaScarti);
    // The dialog closes only after a successful import; on failure it stays open with the reasons
    // listed, so the matches can be changed and the import tried again.
    connect(btnImporta, &QPushButton::clicked, this, [this] {
        if (importa())
            accept();
    });
    connect(pulsanti, &QDialogButtonBox::rejected, this, &QDialog::reject);
    colonna->addWidget(pulsanti);
    // Must come last: the check writes to the preview, the refusal list, the label and the buttons
    // created above. It runs here whatever the size of the file.
    controlla();
}

// Position i of the result belongs to column i of the file, with an empty string where nothing is
// imported. The cast relies on the constructor having put a combo box in column 1 of every row.
QStringList TfrmImporta::abbinamento() const
{
    QStringList scelte;
    for (int i = 0; i < tabAbbinamenti->rowCount(); ++i)
        scelte.append(
            static_cast<QComboBox *>(tabAbbinamenti->cellWidget(i, 1))->currentData().toString());
    return scelte;
}

// Shows only the file columns that have a destination, then the refusals held in m_esito, so
// m_esito must be set before the call.
void TfrmImporta::mostra(const QVector<QStringList> &anteprima)
{
    const QStringList scelte = abbinamento();
    QStringList titoli;
    QVector<int> colonne;
    for (int i = 0; i < scelte.size(); ++i)
        if (!scelte[i].isEmpty()) {
            // Keeps the position in the file, since preview rows are indexed by file column. With
            // the choices "", A, B, colonne becomes 1, 2 and the first preview column shows value
            // 1 of each row.
            colonne.append(i);
            const auto d = std::find_if(m_destinazioni.cbegin(), m_destinazioni.cend(),
                                        [&](const auto &x) { return x.first == scelte[i]; });
            titoli.append(d != m_destinazioni.cend() ? d->second : scelte[i]);
        }
    tabAnteprima->clear();
    // The column count is set before the labels, because labels apply only to columns that exist.
    tabAnteprima->setColumnCount(int(colonne.size()));
    tabAnteprima->setRowCount(int(anteprima.size()));
    tabAnteprima->setHorizontalHeaderLabels(titoli);
    for (int r = 0; r < anteprima.size(); ++r)
        for (int c = 0; c < colonne.size(); ++c)
            tabAnteprima->setItem(r, c, new QTableWidgetItem(anteprima[r].value(colonne[c])));
    tabAnteprima->resizeColumnsToContents();

    tabScarti->setRowCount(int(m_esito.scarti.size()));
    for (int r = 0; r < m_esito.scarti.size(); ++r) {
        tabScarti->setItem(r, 0, new QTableWidgetItem(QString::number(m_esito.scarti[r].riga)));
        tabScarti->setItem(r, 1, new QTableWidgetItem(m_esito.scarti[r].motivo));
    }
    btnSalvaScarti->setEnabled(!m_esito.scarti.isEmpty());
}

bool TfrmImporta::controlla()
{
    QVector<QStringList> anteprima;
    m_esito = ImportaFoglio::controlla(m_conn, m_tabella, m_foglio, abbinamento(),
                                       cbAggiorna->isChecked(), &anteprima, 20);
    mostra(anteprima);
    // An error of the whole import takes precedence over refused rows; the ready message, with its
    // possible key warning, appears only when there is neither.
    if (!m_esito.errore.isEmpty())
        lblStato->setText(QStringLiteral("Impossibile importare: %1.").arg(m_esito.errore));
    else if (!m_esito.scarti.isEmpty())
        lblStato->setText(MessaggioScartate.arg(m_esito.scarti.size()));
    else
        lblStato->setText(MessaggioControllate.arg(m_foglio.righe.size()) + avvisoChiave());
    btnImporta->setEnabled(m_esito.errore.isEmpty() && m_esito.scarti.isEmpty());
    return m_esito.errore.isEmpty() && m_esito.scarti.isEmpty();
}

// Looks only at the first unique column. The result is empty, leaving the message unchanged, when
// the table has none or a heading is matched to it.
QString TfrmImporta::avvisoChiave() const
{
    if (m_tabella.univoche.isEmpty() || abbinamento().contains(m_tabella.univoche.first()))
        return {};
    const auto d = std::find_if(m_destinazioni.cbegin(), m_destinazioni.cend(), [this](const auto &x) {
        return x.first == m_tabella.univoche.first();
    });
    // Falls back to the bare column name when the destinations have no label for it.
    return AvvisoSenzaChiave.arg(d != m_destinazioni.cend() ? d->second : m_tabella.univoche.first());
}

bool TfrmImporta::importa()
{
    // the import checks every row itself before it writes any
    m_esito = ImportaFoglio::importa(m_conn, m_tabella, m_foglio, abbinamento(),
                                     cbAggiorna->isChecked());
    services::MessageService &messaggi = services::MessageService::current();
    if (!m_esito.scritto) {
        // Empties the preview rows and lists the refusals this attempt produced, replacing those
        // of the previous check.
        mostra({});
        lblStato->setText(m_esito.errore.isEmpty()
                              ? MessaggioScartate.arg(m_esito.scarti.size())
                              : QStringLiteral("Impossibile importare: %1.").arg(m_esito.errore));
        messaggi.error(m_esito.errore.isEmpty()
                           ? MessaggioScartate.arg(m_esito.scarti.size())
                           : QStringLiteral("Importazione non riuscita: %1\nNessuna riga è stata "
                                            "importata.")
                                 .arg(m_esito.errore));
        return false;
    }
    // Each arg call fills the lowest marker left: 3 inserted and 2 updated rows give "Importate 3
    // righe nuove, 2 righe aggiornate."
    messaggi.information(MessaggioImportate.arg(m_esito.inserite).arg(m_esito.aggiornate));
    return true;
}

// Writes the refusals of the latest check or import, under the headings of the original file.
void TfrmImporta::salvaScarti()
{
    const QString percorso = services::DesktopService::current().saveFileName(
        this, TitoloSalvaScarti, QStringLiteral("scartate.csv"),
        QStringLiteral("File CSV (*.csv)"));
    // An empty path means the file dialog was cancelled, so nothing is written and no message
    // appears.
    if (percorso.isEmpty())
        return;
    if (!ImportaFoglio::salvaScarti(percorso, m_foglio.intestazioni, m_esito.scarti))
        services::MessageService::current().error(
            QStringLiteral("Impossibile scrivere il file %1.").arg(percorso));
}
