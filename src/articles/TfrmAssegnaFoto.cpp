/*
 * Assigns photo paths to article records by drag and drop: a read-only grid of the ARTICOLI
 * dataset on the left, a folder's picture names on the right. The folder browser fills the list,
 * and a drag from it carries just a file name, which is joined to the folder in dEdit when it
 * lands. The event filter on the grid's viewport receives the drags, accettabile judges them while
 * they hover, and rilascio settles the target row before assegna writes it. The dataset's current
 * row is the shared state: assegna writes to whichever article is current, so the row must be
 * chosen first.
 */
#include "TfrmAssegnaFoto.h"

#include "DbGrid.h"
#include "DesktopService.h"
#include "PercorsoFoto.h"
#include "TfrmArticoli.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSplitter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

const QString TfrmAssegnaFoto::NessunFile = QStringLiteral(" Nessun file presente ");
const QString TfrmAssegnaFoto::TitoloCartella =
    QStringLiteral("Selezionare la cartella dove si trovano le immagini");
const QString TfrmAssegnaFoto::RigaAiuto = QStringLiteral(
    "Trascinare i files sulla griglia a sinistra per associarli all'articolo selezionato...");

namespace
{

// The MIME type Qt's item views give to their own drags. Other Qt lists and tables use it too, so
// its presence alone does not prove that the drag came from the picture list.
const QString TipoElementi = QStringLiteral("application/x-qabstractitemmodeldatalist");

// The file name a drag from the picture list carries; empty for any other drag.
QString nomeTrascinato(const QMimeData *dati)
{
    if (!dati || !dati->hasFormat(TipoElementi))
        return {};
    QByteArray contenuto = dati->data(TipoElementi);
    QDataStream flusso(&contenuto, QIODevice::ReadOnly);
    // Qt writes each dragged item as row, column and a map of its data by role. The three must be
    // read in that order, or the stream loses its place.
    while (!flusso.atEnd()) {
        int riga = 0;
        int colonna = 0;
        QMap<int, QVariant> ruoli;
        flusso >> riga >> colonna >> ruoli;
        if (flusso.status() != QDataStream::Ok)
            return {};
        // Items without RuoloFoto, such as the NessunFile placeholder or those of a view that does
        // not set this role, give an empty string here and are passed over.
        const QString nome = ruoli.value(TfrmAssegnaFoto::RuoloFoto).toString();
        if (!nome.isEmpty())
            return nome;
    }
    return {};
}

// The desktop's small icon for a file of this name, found by the name alone.
QIcon iconaPerNome(const QString &nome)
{
    // Icons are kept for the life of the program under the lower-case extension, so "a.JPG" and
    // "b.jpg" share the entry "jpg" and the lookup below runs once for both.
    static QHash<QString, QIcon> perEstensione;
    const QString estensione = QFileInfo(nome).suffix().toLower();
    auto trovata = perEstensione.constFind(estensione);
    if (trovata != perEstensione.constEnd())
        return *trovata;
    // MatchExtension keeps the lookup from opening the file, so a bare name without its folder is
    // enough.
    const QMimeType tipo = QMimeDatabase().mimeTypeForFile(nome, QMimeDatabase::MatchExtension);
    static const QFileIconProvider fornitore;
    // Falls back in steps: the theme's icon for the exact type, then the one for its generic
    // family, then the plain file icon.
    const QIcon icona = QIcon::fromTheme(
        tipo.iconName(),
        QIcon::fromTheme(tipo.genericIconName(), fornitore.icon(QFileIconProvider::File)));
    perEstensione.insert(estensione, icona);
    return icona;
}

} // namespace

TfrmAssegnaFoto::TfrmAssegnaFoto(Sessione &sessione, QWidget *parent)
    : TfrmArchivio(sessione, QStringLiteral("Assegnazione fotografie articoli"), parent)
{
    setObjectName(QStringLiteral("frmAssegnaFoto"));
    setMinimumSize(500, 400);
    impostaRigaAiuto(RigaAiuto);
    Articoli = nuovoDataset(QStringLiteral("SELECT *\nFROM ARTICOLI\nFOR UPDATE"));
    Articoli->setKeyLinks({QStringLiteral("ARTICOLI.CODICE")});
    Articoli->setOrderingItems(TfrmArticoli::ordinamentiArticoli());
    // The number depends on the fixed order of TfrmArticoli::ordinamentiArticoli(): changing that
    // list changes how this grid is sorted.
    Articoli->setOrdering(4);
    Articoli->setLabels({}, {{QStringLiteral("SIGLA"), QStringLiteral("Sigla")},
                             {QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione")},
                             {QStringLiteral("DES_FORNITORE"), QStringLiteral("Fornitore")},
                             {QStringLiteral("PERCORSOFOTO"), QStringLiteral("Fotografia")}});
    sorvegliaSolo(Articoli); // no function keys, no error translation

    auto *colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(4, 4, 4, 4);
    auto *divisore = new QSplitter(Qt::Horizontal, this);
    divisore->setHandleWidth(8);
    divisore->setStyleSheet(
        QStringLiteral("QSplitter::handle { background: navy; border: 1px outset #6070c0; }"));
    divisore->setChildrenCollapsible(false);

    Griglia = new controls::DbGrid(Articoli, divisore);
    Griglia->setObjectName(QStringLiteral("Griglia"));
    Griglia->setColumns({{QStringLiteral("SIGLA"), 80},
                         {QStringLiteral("DESCRIZIONE"), 90},
                         {QStringLiteral("DES_FORNITORE"), 70},
                         {QStringLiteral("PERCORSOFOTO"), 500}});
    Griglia->setStretchColumn(QStringLiteral("PERCORSOFOTO"));
    Griglia->setFittedColumns({QStringLiteral("SIGLA")});
    Griglia->viewport()->setAcceptDrops(true);
    // Drag and drop events of a scroll area arrive at its viewport, so the filter goes there and
    // not on the grid itself.
    Griglia->viewport()->installEventFilter(this);
    connect(Griglia, &QAbstractItemView::doubleClicked, this, &TfrmAssegnaFoto::GrigliaDblClick);
    divisore->addWidget(Griglia);

    auto *destra = new QWidget(divisore);
    auto *colonnaDestra = new QVBoxLayout(destra);
    colonnaDestra->setContentsMargins(0, 0, 0, 0);
    auto *rigaCartella = new QHBoxLayout;
    auto *etichetta = new QLabel(QStringLiteral("&Cartella"), destra);
    dEdit = new QLineEdit(destra);
    dEdit->setObjectName(QStringLiteral("dEdit"));
    dEdit->setReadOnly(true);
    etichetta->setBuddy(dEdit);
    btnCartella = new QToolButton(destra);
    btnCartella->setObjectName(QStringLiteral("btnCartella"));
    btnCartella->setText(QStringLiteral("..."));
    connect(btnCartella, &QToolButton::clicked, this, &TfrmAssegnaFoto::dEditButtonClick);
    rigaCartella->addWidget(etichetta);
    rigaCartella->addWidget(dEdit, 1);
    rigaCartella->addWidget(btnCartella);
    colonnaDestra->addLayout(rigaCartella);
    LVFoto = new QListWidget(destra);
    LVFoto->setObjectName(QStringLiteral("LVFoto"));
    LVFoto->setViewMode(QListView::ListMode);
    LVFoto->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVFoto->setDragEnabled(true);
    LVFoto->setDragDropMode(QAbstractItemView::DragOnly);
    LVFoto->setDefaultDropAction(Qt::CopyAction);
    LVFoto->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(LVFoto, &QListWidget::itemDoubleClicked, this, &TfrmAssegnaFoto::LVFotoDblClick);
    colonnaDestra->addWidget(LVFoto, 1);
    divisore->addWidget(destra);
    divisore->setStretchFactor(0, 1);
    divisore->setStretchFactor(1, 0);
    divisore->setSizes({600, 300});
    colonna->addWidget(divisore, 1);

    // The first browse starts from the program's folder, as dEdit is still empty then.
    m_cartellaIniziale = QCoreApplication::applicationDirPath();
    apri({Articoli});
}

TfrmAssegnaFoto::~TfrmAssegnaFoto() = default;

// The list is refilled even after a cancel. On a first click that is cancelled, dEdit goes from
// empty to the program's folder and the list shows the pictures found there.
void TfrmAssegnaFoto::dEditButtonClick()
{
    QString inizio = !dEdit->text().isEmpty() ? dEdit->text() : m_cartellaIniziale;
    // The folder may have been removed or unmounted since it was chosen; the browser then starts
    // from the root.
    if (!QDir(inizio).exists())
        inizio = QDir::rootPath();
    const QString scelta =
        services::DesktopService::current().folderName(this, TitoloCartella, inizio);
    // cancelling keeps the folder the browser started at
    const QString cartella = scelta.isEmpty() ? inizio : QDir::toNativeSeparators(scelta);
    dEdit->setText(cartella);
    m_cartellaIniziale = cartella;
    RiempiLista(cartella);
}

QStringList TfrmAssegnaFoto::fileImmagine(const QString &cartella)
{
    QStringList nomi;
    const QFileInfoList voci =
        QDir(cartella).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &voce : voci)
        if (PercorsoFoto::estensioneAccettata(voce.fileName()))
            nomi.append(voce.fileName());
    // Names that differ in case alone are ordered by the exact comparison, so the result does not
    // depend on the order the disk gives: "b.jpg", "a.jpg", "A.jpg" become "A.jpg", "a.jpg",
    // "b.jpg".
    std::sort(nomi.begin(), nomi.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return nomi;
}

void TfrmAssegnaFoto::RiempiLista(const QString &cartella)
{
    // The destructor puts the cursor back on any way out of the function, keeping the override
    // calls paired.
    struct Clessidra {
        Clessidra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Clessidra() { QApplication::restoreOverrideCursor(); }
    } clessidra;
    const QStringList nomi = fileImmagine(cartella);
    LVFoto->setUpdatesEnabled(false);
    LVFoto->clear();
    for (const QString &nome : nomi) {
        // Passing LVFoto as parent both adds the item to the list and gives the list its
        // ownership.
        auto *voce = new QListWidgetItem(iconaPerNome(nome), nome, LVFoto);
        voce->setData(RuoloFoto, nome);
    }
    // The placeholder gets no RuoloFoto, which is how the drag and double-click code tell it from
    // a picture.
    if (nomi.isEmpty())
        new QListWidgetItem(NessunFile, LVFoto);
    LVFoto->setEnabled(!nomi.isEmpty());
    LVFoto->setUpdatesEnabled(true);
}

// Runs on each drag move, so it looks at the kind of data alone. The extension of a desktop file
// and the row under the pointer are checked at the drop, in rilascio.
bool TfrmAssegnaFoto::accettabile(const QMimeData *dati)
{
    return !nomeTrascinato(dati).isEmpty() || (dati && dati->hasUrls());
}

bool TfrmAssegnaFoto::rilascio(const QMimeData *dati, const QPoint &punto)
{
    const QString trascinato = nomeTrascinato(dati);
    if (!trascinato.isEmpty()) {
        // the article under the drop point; outside the rows there is none and nothing happens
        const QModelIndex dove = Griglia->indexAt(punto);
        // moveTo makes the article under the pointer current, which is the one assegna then writes
        // to.
        if (!dove.isValid() || !Articoli->moveTo(dove.row()))
            return false;
        assegna(QDir::toNativeSeparators(QDir(dEdit->text()).filePath(trascinato)));
        return true;
    }
    if (!dati || !dati->hasUrls() || dati->urls().isEmpty())
        return false;
    // files from the desktop: the first one only, on the highlighted article
    const QUrl primo = dati->urls().first();
    // Web addresses and files of other types pass accettabile and are turned away here.
    if (!primo.isLocalFile() || !PercorsoFoto::estensioneAccettata(primo.toLocalFile()))
        return false;
    if (Articoli->currentRow() < 0)
        return false;
    assegna(QDir::toNativeSeparators(primo.toLocalFile()));
    return true;
}

// Writes the path to the current article and posts it at once. A failed post is cancelled, so the
// record does not stay in edit with an unsaved path.
void TfrmAssegnaFoto::assegna(const QString &percorso)
{
    Articoli->edit();
    if (Articoli->state() != dataset::State::Edit)
        return; // refused and told (the row is gone or held)
    Articoli->setValue(QStringLiteral("PERCORSOFOTO"), percorso);
    if (!Articoli->post())
        Articoli->cancel();
}

bool TfrmAssegnaFoto::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Griglia->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // a copy, never a move: the file stays where it is, the list keeps its item
            auto *trascinamento = static_cast<QDropEvent *>(event);
            // Enter and move events both derive from QDropEvent, so the one cast serves both. The
            // action is set before accept(), which keeps it.
            if (accettabile(trascinamento->mimeData())) {
                trascinamento->setDropAction(Qt::CopyAction);
                trascinamento->accept();
            } else {
                trascinamento->ignore();
            }
            // Returning true stops the grid's own drag handling from seeing the event and changing
            // the answer given here.
            return true;
        }
        case QEvent::Drop: {
            auto *rilasciato = static_cast<QDropEvent *>(event);
            if (rilascio(rilasciato->mimeData(), rilasciato->position().toPoint())) {
                rilasciato->setDropAction(Qt::CopyAction);
                rilasciato->accept();
            } else {
                rilasciato->ignore();
            }
            return true;
        }
        default:
            break;
        }
    }
    return TfrmArchivio::eventFilter(watched, event);
}

void TfrmAssegnaFoto::LVFotoDblClick()
{
    const QListWidgetItem *voce = LVFoto->currentItem();
    if (!voce || voce->data(RuoloFoto).toString().isEmpty())
        return;
    PercorsoFoto::apri(QDir::toNativeSeparators(QDir(dEdit->text()).filePath(voce->text())));
}

void TfrmAssegnaFoto::GrigliaDblClick()
{
    if (Articoli->currentRow() < 0)
        return;
    PercorsoFoto::apri(Articoli->value(QStringLiteral("PERCORSOFOTO")).toString());
}

void TfrmAssegnaFoto::closeEvent(QCloseEvent *event)
{
    // The base class decides first whether the window may close; if it refuses, the list stays as
    // it was.
    TfrmArchivio::closeEvent(event);
    if (event->isAccepted())
        LVFoto->clear();
}
