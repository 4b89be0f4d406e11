#include "TfrmMaster.h"

#include "CodiciABarre.h"
#include "ColonneRicerca.h"
#include "GuidaPrimoAvvio.h"
#include "IndiciOrdinamento.h"
#include "Magazzino.h"
#include "SegnaliDiChiusura.h"
#include "TotaliDocumento.h"
#include "VersioneArchivio.h"

#include "Applicazione.h"
#include "AreaDiLavoro.h"
#include "BackgroundJob.h"
#include "Banner.h"
#include "CartellaProgramma.h"
#include "CopieDiSicurezza.h"
#include "DbError.h"
#include "DesktopService.h"
#include "Icone.h"
#include "MessageService.h"
#include "Navigatore.h"
#include "Statement.h"
#include "TfrmAbout.h"
#include "TfrmArticoli.h"
#include "TfrmAssegnaFoto.h"
#include "TfrmCarichi.h"
#include "TfrmCategorie.h"
#include "TfrmClienti.h"
#include "TfrmComuni.h"
#include "TfrmEsercizi.h"
#include "TfrmFastReport.h"
#include "TfrmFornitori.h"
#include "TfrmOpzioni.h"
#include "TfrmOrdini.h"
#include "TfrmSelezioneAnno.h"
#include "TfrmSottoScorta.h"
#include "TfrmStatArticoli.h"
#include "TfrmUnitaMisura.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QVBoxLayout>

const QString TfrmMaster::MessaggioConnessioneInCorso = QStringLiteral("Connessione all'archivio…");
const QString TfrmMaster::DomandaRicalcoloGiacenze = QStringLiteral(
    "Ricalcolo le giacenze di tutti gli articoli dai soli movimenti di magazzino (carichi, "
    "vendite e rettifiche)? Le quantità scritte prima che il programma tenesse il magazzino "
    "vanno perse.");
const QString TfrmMaster::RicalcoloRiuscito =
    QStringLiteral("Giacenze ricalcolate dai movimenti di magazzino.");
const QString TfrmMaster::RicalcoloNonRiuscito =
    QStringLiteral("Il ricalcolo delle giacenze non è riuscito: %1\nNessuna giacenza è "
                   "cambiata.");
const QString TfrmMaster::StatoSottoScorta = QStringLiteral("%1 articoli sotto scorta");
const QString TfrmMaster::StatoUnoSottoScorta = QStringLiteral("1 articolo sotto scorta");
const QString TfrmMaster::StatoNessunoSottoScorta = QStringLiteral("Nessun articolo sotto scorta");
const QString TfrmMaster::MessaggioConnessioneFallita =
    QStringLiteral("Impossibile connettersi all'archivio del programma!!!");
const QString TfrmMaster::MotivoConnessioneFallita = QStringLiteral("Motivo: %1");
const QString TfrmMaster::MessaggioChiudereFinestre =
    QStringLiteral("Chiudere tutte le finestre attive");
const QString TfrmMaster::MessaggioGuidaNonAperta = QStringLiteral(
    "Impossibile aprire la guida: nessun programma del sistema apre le pagine web (va installato "
    "il pacchetto xdg-utils). La guida si può leggere con un browser: %1");
const QString TfrmMaster::MessaggioNonDisponibile =
    QStringLiteral("Questa funzione non è ancora disponibile in questa versione del programma.");

const QString TfrmMaster::TitoloAttesa = QStringLiteral("ATTENDERE... OPERAZIONE IN CORSO...");
const QString TfrmMaster::MessaggioAggiornamentoTabelle =
    QStringLiteral("Aggiornamento dell'archivio: tabella %1 di %2…");
const QString TfrmMaster::MessaggioAggiornamentoTotali =
    QStringLiteral("Aggiornamento dell'archivio: totali dei documenti, passo %1 di %2…");
const QString TfrmMaster::MessaggioAggiornamentoIndici =
    QStringLiteral("Aggiornamento dell'archivio: indice %1 di %2…");
const QString TfrmMaster::DomandaCopia =
    QStringLiteral("Effettuo la copia di sicurezza dell'archivio?");
const QString TfrmMaster::DomandaRipristino =
    QStringLiteral("Ripristino la copia di sicurezza dell'archivio?\nATTENZIONE!!! L'archivio "
                   "corrente verrà sovrascritto.\nContinuo lo stesso ?");
const QString TfrmMaster::DomandaCopiaSenzaProva = QStringLiteral(
    "La copia scelta non ha la prova della sua integrità (è stata fatta a mano o da una versione "
    "precedente del programma): non può essere verificata del tutto.\nIl programma la "
    "ripristinerà e controllerà l'archivio ottenuto prima di sostituire quello attuale.\n"
    "Continuo lo stesso ?");
const QString TfrmMaster::CopiaRiuscita =
    QStringLiteral("Copia di sicurezza effettuata correttamente");
const QString TfrmMaster::CopiaFallita =
    QStringLiteral("IMPOSSIBILE effettuare la copia di sicurezza");
const QString TfrmMaster::RipristinoRiuscito =
    QStringLiteral("Ripristino della copia di sicurezza effettuato correttamente");
const QString TfrmMaster::RipristinoFallito =
    QStringLiteral("IMPOSSIBILE ripristinare la copia di sicurezza");
const QString TfrmMaster::TitoloSceltaCopia =
    QStringLiteral("Selezionare la copia di sicurezza da ripristinare...");
// the files of either case: on this system names are not compared without case
const QString TfrmMaster::FiltroCopie = QStringLiteral("Copie sicurezza (*.GBK *.gbk)");

const QString TfrmMaster::MessaggioOpzioniIlleggibili =
    QStringLiteral("Impossibile leggere il file di configurazione %1: il programma usa le "
                   "impostazioni predefinite e non lo modificherà.");

namespace
{
QString senzaAcceleratori(QString testo)
{
    return testo.remove(QLatin1Char('&'));
}

// Holds the command-busy flag for as long as a command runs, however it ends.
class ComandoInCorso
{
public:
    explicit ComandoInCorso(bool &flag) : m_flag(flag) { m_flag = true; }
    ~ComandoInCorso() { m_flag = false; }
    ComandoInCorso(const ComandoInCorso &) = delete;
    ComandoInCorso &operator=(const ComandoInCorso &) = delete;

private:
    bool &m_flag;
};
} // namespace

TfrmMaster::TfrmMaster(QWidget *parent) : QMainWindow(parent), m_tran(m_conn)
{
    setObjectName(QStringLiteral("frmMaster"));
    services::MessageService::setDialogParent(this);
    Applicazione::setGestoreErrori(
        [this](const std::exception &errore) { erroreNonGestito(errore); });
    m_conn.setReconnectHandler([this] { return ApriArchivio(); });
    QDir::setCurrent(CartellaProgramma::cartella());
    // the size it takes back from maximised, frame included, well inside the screen
    if (const QScreen *schermo = QGuiApplication::primaryScreen()) {
        const QRect area = schermo->availableGeometry();
        resize(area.size() * 0.9);
        move(area.center() - rect().center());
    }

    m_anni = new dataset::Dataset(m_conn, m_tran, this);
    m_anni->setObjectName(QStringLiteral("Anni"));
    m_anni->setSql(QStringLiteral("SELECT *\nFROM ANNI"));
    m_anni->setKeyLinks({QStringLiteral("ANNI.ANNO")});
    m_anni->setOrderingItems(
        {QStringLiteral("ANNO=ANNO;ANNO DESC"),
         QStringLiteral("INCREMENTALEORDINI=INCREMENTALEORDINI;INCREMENTALEORDINI DESC"),
         QStringLiteral("NOTEBREVI=NOTEBREVI;NOTEBREVI DESC")});
    m_anni->setOrdering(1);
    m_anni->setReadOnly(true);
    m_anni->setLabels(
        {{QStringLiteral("ANNO"), QStringLiteral("Anno")},
         {QStringLiteral("INCREMENTALEORDINI"), QStringLiteral("Incrementale Ordini")}});
    connect(m_anni, &dataset::Dataset::afterScroll, this, &TfrmMaster::AnniAfterScroll);

    auto *centro = new QWidget(this);
    auto *colonna = new QVBoxLayout(centro);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    m_pnlAbout = new QLabel(centro);
    m_pnlAbout->setObjectName(QStringLiteral("pnlAbout"));
    m_pnlAbout->setFixedHeight(AltezzaTitolo);
    QFont fontTitolo(QStringLiteral("Arial"));
    fontTitolo.setBold(true);
    fontTitolo.setPixelSize(13);
    m_pnlAbout->setFont(fontTitolo);
    m_pnlAbout->setStyleSheet(
        QStringLiteral("QLabel#pnlAbout { background: rgb(210, 210, 210); padding-left: 8px; }"));
    m_banner = new Banner(
        QStringLiteral("Carnovelta - Gestione Ordini  *  clienti, articoli, ordini e stampe"),
        m_pnlAbout);
    m_pnlAbout->installEventFilter(this);
    colonna->addWidget(m_pnlAbout);
    m_guida = new GuidaPrimoAvvio(centro);
    connect(m_guida, &GuidaPrimoAvvio::opzioniRichieste, this,
            [this] { mnuComuniClick(voceMenu(QStringLiteral("mnuOpzioni"))); });
    colonna->addWidget(m_guida);

    auto *riga = new QHBoxLayout;
    riga->setSpacing(0);
    m_navigatore = new Navigatore(centro);
    riga->addWidget(m_navigatore);
    m_area = new AreaDiLavoro(centro);
    riga->addWidget(m_area, 1);
    colonna->addLayout(riga, 1);
    connect(m_area, &QMdiArea::subWindowActivated, this, &TfrmMaster::attivazione);

    m_pnlHelp = new QLabel(centro);
    m_pnlHelp->setObjectName(QStringLiteral("pnlHelp"));
    m_pnlHelp->setFixedHeight(24);
    QFont fontAiuto(QStringLiteral("Arial"));
    fontAiuto.setPixelSize(11);
    m_pnlHelp->setFont(fontAiuto);
    m_pnlHelp->setFrameShape(QFrame::Panel);
    m_pnlHelp->setFrameShadow(QFrame::Sunken);
    m_pnlHelp->installEventFilter(this);
    colonna->addWidget(m_pnlHelp);
    setCentralWidget(centro);

    m_pannelloStato = new QLabel(QStringLiteral("Esercizio :"), this);
    m_pannelloStato->setObjectName(QStringLiteral("StatusBarPanel0"));
    m_pannelloStato->setFixedWidth(100);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(m_pannelloStato);
    m_pannelloSuggerimenti = new QLabel(this);
    m_pannelloSuggerimenti->setObjectName(QStringLiteral("StatusBarPanel1"));
    statusBar()->addWidget(m_pannelloSuggerimenti, 1);
    m_pannelloScorta = new QLabel(this);
    m_pannelloScorta->setObjectName(QStringLiteral("StatusBarScorta"));
    statusBar()->addPermanentWidget(m_pannelloScorta);
    statusBar()->installEventFilter(this);

    creaMenu();
    creaNavigatore();
    // the statistics have no visible menu entry: a shortcut of their own reaches them
    auto *statistiche = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
    statistiche->setObjectName(QStringLiteral("scStatistiche"));
    connect(statistiche, &QShortcut::activated, this, [this] {
        if (QAction *voce = voceMenu(QStringLiteral("mnuStatisticheArticoli")))
            mnuComuniClick(voce);
    });
}

// The windows a start does not show are made when first asked for.
TfrmFastReport &TfrmMaster::frmFastReport()
{
    if (!m_stampa)
        m_stampa = new TfrmFastReport(m_conn, this);
    return *m_stampa;
}

TfrmSelezioneAnno &TfrmMaster::frmSelezioneAnno()
{
    if (!m_selezioneAnno)
        m_selezioneAnno = new TfrmSelezioneAnno(m_anni, this);
    return *m_selezioneAnno;
}

TfrmMaster::~TfrmMaster()
{
    Applicazione::setGestoreErrori({});
    // windows go before the connection they use and the panels they write to; so do the
    // previews, which may still be reading the rows of a list
    qDeleteAll(m_area->findChildren<QMdiSubWindow *>());
    for (QWidget *finestra : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (finestra->isWindow())
            delete finestra;
    try {
        Disconnetti();
    } catch (const db::DbError &) {
    }
}

void TfrmMaster::creaMenu()
{
    struct Voce {
        const char *nome;
        const char *caption;
        bool separatoreDopo;
        bool visibile;
    };
    auto menu = [this](const char *nome, const QString &titolo, std::initializer_list<Voce> voci) {
        QMenu *m = menuBar()->addMenu(titolo);
        m->setObjectName(QString::fromLatin1(nome));
        for (const Voce &v : voci) {
            QAction *a = m->addAction(Icone::comando(QString::fromUtf8(v.caption)),
                                      QString::fromUtf8(v.caption));
            a->setObjectName(QString::fromLatin1(v.nome));
            a->setVisible(v.visibile);
            connect(a, &QAction::triggered, this, [this, a] { mnuComuniClick(a); });
            if (v.separatoreDopo)
                m->addSeparator();
        }
        return m;
    };
    menu("Archivi1", QStringLiteral("&Archivi"),
         {{"mnuEsercizi", "Esercizi", true, true},
          {"mnuComuni", "Comuni", false, true},
          {"mnuClienti", "Clienti", false, true},
          {"mnuFornitori", "Fornitori", false, true},
          {"mnuCategorie", "Categorie", false, true},
          {"mnuUnita", "Unità misura", true, true},
          {"mnuArticoli", "Articoli", true, true},
          {"mnuAssegnaFoto", "Assegna foto", false, true}});
    menu("mnuFunzioni", QStringLiteral("&Funzioni"),
         {{"mnuOrdini", "Ordini", false, true},
          {"mnuCarichi", "Carico merce", false, true},
          {"mnuSottoScorta", "Sotto scorta", true, true},
          {"mnuStatisticheArticoli", "Statistiche", false, false}});
    menu("Strumenti1", QStringLiteral("&Strumenti"),
         {{"mnuSelezioneAnno", "Selez. Esercizio", false, true},
          {"mnuOpzioni", "Opzioni", true, true},
          {"mnuRicalcolaGiacenze", "Ricalcola giacenze", true, true},
          {"mnuCreaCopia", "Crea copia sicurezza", false, true},
          {"mnuRipristinaCopia", "Ripristina copia sicurezza", false, true}});
    m_menuFinestre = menu("Finestre1", QStringLiteral("F&inestre"),
                          {{"mnuSistemaFinestre", "Sistema", false, true},
                           {"mnuIncascataFinestre", "In cascata", false, true},
                           {"mnuSistemaIconeFinestre", "Sistema Icone", false, true},
                           {"mnuChiudiTutteFinestre", "Chiudi Tutte", true, true},
                           {"mnuMinimizzaFinestre", "Minimizza tutte", false, true}});
    connect(m_menuFinestre, &QMenu::aboutToShow, this, &TfrmMaster::aggiornaMenuFinestre);
    menu("N1", QStringLiteral("&?"),
         {{"mnuHelp", "Help", true, true}, {"mnuAbout", "Informazioni", false, true}});
}

void TfrmMaster::creaNavigatore()
{
    m_navigatore->aggiungiGruppo(QStringLiteral("Archivi"));
    m_navigatore->aggiungiVoce(QStringLiteral("Comuni"), false);
    for (const char *voce :
         {"Clienti", "Fornitori", "Categorie", "Unità misura", "Articoli", "Assegna foto"})
        m_navigatore->aggiungiVoce(QString::fromUtf8(voce));
    m_navigatore->aggiungiGruppo(QStringLiteral("Funzioni"));
    m_navigatore->aggiungiVoce(QStringLiteral("Ordini"));
    m_navigatore->aggiungiVoce(QStringLiteral("Carico merce"));
    m_navigatore->aggiungiVoce(QStringLiteral("Sotto scorta"));
    m_navigatore->aggiungiVoce(QStringLiteral("Statistiche"), false);
    m_navigatore->aggiungiGruppo(QStringLiteral("Strumenti"));
    m_navigatore->aggiungiVoce(QStringLiteral("Selez. Esercizio"));
    m_navigatore->aggiungiVoce(QStringLiteral("Opzioni"));
    m_navigatore->setCurrentIndex(0);
    connect(m_navigatore, &Navigatore::itemClicked, this, &TfrmMaster::OutlookItemClick);
}

QAction *TfrmMaster::voceMenu(const QString &nome) const
{
    return findChild<QAction *>(nome);
}

void TfrmMaster::OutlookItemClick(const QString &gruppo, const QString &voce)
{
    for (QAction *principale : menuBar()->actions()) {
        QMenu *menu = principale->menu();
        if (!menu || senzaAcceleratori(menu->title()).compare(gruppo, Qt::CaseInsensitive) != 0)
            continue;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (QMenu *sotto = a->menu()) {
                for (QAction *s : sotto->actions())
                    if (senzaAcceleratori(s->text()) == voce) {
                        s->trigger();
                        return;
                    }
            } else if (senzaAcceleratori(a->text()) == voce) {
                a->trigger();
                return;
            }
        }
        return;
    }
}

void TfrmMaster::mnuComuniClick(QAction *voce)
{
    if (m_comandoInCorso || m_ripristinoInCorso)
        return;
    const ComandoInCorso occupato(m_comandoInCorso);
    const QString nome = voce->objectName();
    try {
        if (nome == QLatin1String("mnuEsercizi"))
            apriFinestra(
                nome, [this] { return new TfrmEsercizi(*this); }, false);
        else if (nome == QLatin1String("mnuComuni"))
            apriFinestra(
                nome, [this] { return new TfrmComuni(*this); }, false);
        else if (nome == QLatin1String("mnuCategorie"))
            apriFinestra(
                nome, [this] { return new TfrmCategorie(*this); }, false);
        else if (nome == QLatin1String("mnuUnita"))
            apriFinestra(
                nome, [this] { return new TfrmUnitaMisura(*this); }, false);
        else if (nome == QLatin1String("mnuClienti"))
            apriFinestra(
                nome, [this] { return new TfrmClienti(*this); }, true);
        else if (nome == QLatin1String("mnuFornitori"))
            apriFinestra(
                nome, [this] { return new TfrmFornitori(*this); }, true);
        else if (nome == QLatin1String("mnuArticoli"))
            apriFinestra(
                nome, [this] { return new TfrmArticoli(*this); }, true);
        else if (nome == QLatin1String("mnuAssegnaFoto"))
            apriFinestra(
                nome, [this] { return new TfrmAssegnaFoto(*this); }, true);
        else if (nome == QLatin1String("mnuOrdini"))
            apriFinestra(
                nome, [this] { return new TfrmOrdini(*this); }, true);
        else if (nome == QLatin1String("mnuCarichi"))
            apriFinestra(
                nome, [this] { return new TfrmCarichi(*this); }, true);
        else if (nome == QLatin1String("mnuSottoScorta"))
            apriFinestra(
                nome, [this] { return new TfrmSottoScorta(*this); }, true);
        else if (nome == QLatin1String("mnuStatisticheArticoli"))
            apriStatistiche();
        else if (nome == QLatin1String("mnuSelezioneAnno")) {
            if (!avvisaSeFinestreAperte())
                frmSelezioneAnno().exec();
            if (const std::optional<int> anno = annoCorrente())
                m_config.annoRicordato = *anno;
        } else if (nome == QLatin1String("mnuRicalcolaGiacenze")) {
            if (!avvisaSeFinestreAperte())
                ricalcolaGiacenze();
        } else if (nome == QLatin1String("mnuOpzioni")) {
            if (!avvisaSeFinestreAperte()) {
                TfrmOpzioni opzioni(*this, this);
                opzioni.exec();
            }
            applicaBarraAiuto();
        } else if (nome == QLatin1String("mnuCreaCopia") ||
                   nome == QLatin1String("mnuRipristinaCopia")) {
            if (!avvisaSeFinestreAperte()) {
                const bool copia = nome == QLatin1String("mnuCreaCopia");
                impostaTitolo(TitoloAttesa);
                const bool fatto =
                    CopiaSicurezza(copia ? QStringLiteral("B") : QStringLiteral("R"));
                services::MessageService &messaggi = services::MessageService::current();
                if (fatto)
                    messaggi.information(copia ? CopiaRiuscita : RipristinoRiuscito);
                else
                    messaggi.error(copia ? CopiaFallita : RipristinoFallito);
                impostaTitolo(QString());
            }
        } else if (nome == QLatin1String("mnuSistemaFinestre"))
            sistemaOrizzontale();
        else if (nome == QLatin1String("mnuIncascataFinestre"))
            m_area->cascadeSubWindows();
        else if (nome == QLatin1String("mnuSistemaIconeFinestre"))
            sistemaIcone();
        else if (nome == QLatin1String("mnuChiudiTutteFinestre"))
            chiudiTutte();
        else if (nome == QLatin1String("mnuMinimizzaFinestre")) {
            const QList<QMdiSubWindow *> finestre = m_area->subWindowList(QMdiArea::CreationOrder);
            for (int i = finestre.size() - 1; i >= 0; --i)
                finestre[i]->showMinimized();
        } else if (nome == QLatin1String("mnuHelp")) {
            if (!services::DesktopService::current().openFile(paginaAiuto()))
                services::MessageService::current().warning(
                    MessaggioGuidaNonAperta.arg(QDir::toNativeSeparators(paginaAiuto())));
        } else if (nome == QLatin1String("mnuAbout")) {
            if (!m_about) {
                m_about = new TfrmAbout;
                m_about->show();
            }
        } else
            services::MessageService::current().information(MessaggioNonDisponibile);
    } catch (const db::DbError &errore) {
        erroreNonGestito(errore);
    }
}

bool TfrmMaster::CopiaSicurezza(const QString &modo)
{
    services::MessageService &messaggi = services::MessageService::current();
    const db::ConnectionParams archivio = m_config.parametriArchivio(CartellaProgramma::archivio());
    const bool copia = modo == QLatin1String("B");
    if (!messaggi.askYesNo(copia ? DomandaCopia : DomandaRipristino))
        return false;
    QString file;
    if (!copia) {
        file = services::DesktopService::current().openFileName(
            this, TitoloSceltaCopia, CopieDiSicurezza::cartellaDi(archivio.path), FiltroCopie);
        if (file.isEmpty())
            return false;
        if (!CopieDiSicurezza::haProva(file) && !messaggi.askYesNo(DomandaCopiaSenzaProva))
            return false;
    }
    const int tabelle = CopieDiSicurezza::tabelle(m_conn);
    m_copiaInCorso = true;
    QString errore;
    if (copia) {
        errore = services::BackgroundJob::run(
            this, QStringLiteral("Copia di sicurezza dell'archivio in corso..."), tabelle,
            CopieDiSicurezza::rigaDiTabella, [&](const services::BackgroundJob::Report &riga) {
                CopieDiSicurezza::crea(archivio, riga);
            });
    } else {
        m_ripristinoInCorso = true;
        Disconnetti();
        errore = services::BackgroundJob::run(
            this, QStringLiteral("Ripristino della copia di sicurezza in corso..."), tabelle,
            CopieDiSicurezza::rigaDiTabella, [&](const services::BackgroundJob::Report &riga) {
                CopieDiSicurezza::ripristina(file, archivio, riga);
            });
        m_ripristinoInCorso = false;
    }
    m_copiaInCorso = false;
    if (!errore.isEmpty()) {
        // the reason, already an Italian sentence, then the operation's own failure message
        messaggi.error(errore);
        return false;
    }
    return true;
}

void TfrmMaster::erroreNonGestito(const std::exception &errore)
{
    const auto *db = dynamic_cast<const db::DbError *>(&errore);
    if (db && db->isConnectionLost()) {
        if (m_conn.markLost())
            services::MessageService::current().error(dataset::Dataset::MessageConnectionLost);
        return;
    }
    services::MessageService::current().error(
        db ? dataset::Dataset::MessageDatabaseError.arg(db->message())
           : QStringLiteral("Errore imprevisto: %1").arg(QString::fromLocal8Bit(errore.what())));
}

bool TfrmMaster::avvisaSeFinestreAperte()
{
    if (finestreAperte().isEmpty())
        return false;
    services::MessageService::current().warning(MessaggioChiudereFinestre);
    return true;
}

QList<QWidget *> TfrmMaster::finestreAperte() const
{
    QList<QWidget *> finestre;
    for (QMdiSubWindow *s : m_area->subWindowList(QMdiArea::CreationOrder))
        if (s->widget())
            finestre.append(s->widget());
    return finestre;
}

void TfrmMaster::apriFinestra(const QString &nome, std::function<QWidget *()> crea,
                              bool massimizzata)
{
    QPointer<QMdiSubWindow> &riferimento = m_riferimenti[nome];
    // a window already closed may wait a moment to be freed: it no longer counts
    if (riferimento && !m_area->subWindowList().contains(riferimento))
        riferimento = nullptr;
    if (!riferimento)
        riferimento = aggiungiFinestra(nome, crea());
    mostraFinestra(riferimento, massimizzata);
}

QMdiSubWindow *TfrmMaster::aggiungiFinestra(const QString &nome, QWidget *finestra)
{
    QMdiSubWindow *contenitore = m_area->addSubWindow(finestra);
    contenitore->setAttribute(Qt::WA_DeleteOnClose);
    contenitore->setWindowIcon(voceMenu(nome) ? voceMenu(nome)->icon() : QIcon());
    connect(contenitore, &QObject::destroyed, this, [this] {
        // the window just closed cleared the panels: the one now active writes them again
        QTimer::singleShot(0, this, [this] { attivazione(m_area->activeSubWindow()); });
    });
    return contenitore;
}

void TfrmMaster::mostraFinestra(QMdiSubWindow *contenitore, bool massimizzata)
{
    contenitore->show();
    m_area->setActiveSubWindow(contenitore);
    if (massimizzata)
        contenitore->showMaximized();
}

void TfrmMaster::apriStatistiche()
{
    if (!connesso() && !ApriArchivio())
        return;
    mostraFinestra(
        aggiungiFinestra(QStringLiteral("mnuStatisticheArticoli"), new TfrmStatArticoli(*this)),
        true);
}

void TfrmMaster::attivazione(QMdiSubWindow *finestra)
{
    // what the window left may have changed the stock
    aggiornaSottoScorta();
    if (!finestra)
        return;
    if (auto *archivio = qobject_cast<TfrmArchivio *>(finestra->widget()))
        archivio->FormActivate();
    else if (auto *statistiche = qobject_cast<TfrmStatArticoli *>(finestra->widget()))
        statistiche->FormActivate();
}

void TfrmMaster::sistemaOrizzontale()
{
    QList<QMdiSubWindow *> finestre;
    for (QMdiSubWindow *s : m_area->subWindowList(QMdiArea::CreationOrder))
        if (!s->isMinimized())
            finestre.append(s);
    if (finestre.isEmpty())
        return;
    const QRect area = m_area->viewport()->rect();
    const int altezza = area.height() / finestre.size();
    for (int i = 0; i < finestre.size(); ++i) {
        finestre[i]->showNormal();
        finestre[i]->setGeometry(0, i * altezza, area.width(), altezza);
    }
}

void TfrmMaster::sistemaIcone()
{
    int x = 0;
    const int y = m_area->viewport()->height();
    for (QMdiSubWindow *s : m_area->subWindowList(QMdiArea::CreationOrder)) {
        if (!s->isMinimized())
            continue;
        s->move(x, y - s->height());
        x += s->width();
    }
}

void TfrmMaster::chiudiTutte()
{
    const QList<QMdiSubWindow *> finestre = m_area->subWindowList(QMdiArea::CreationOrder);
    for (int i = finestre.size() - 1; i >= 0; --i)
        finestre[i]->close();
}

void TfrmMaster::aggiornaMenuFinestre()
{
    qDeleteAll(m_vociFinestre);
    m_vociFinestre.clear();
    const QList<QMdiSubWindow *> finestre = m_area->subWindowList(QMdiArea::CreationOrder);
    if (!finestre.isEmpty())
        m_vociFinestre.append(m_menuFinestre->addSeparator());
    for (int i = 0; i < finestre.size(); ++i) {
        QMdiSubWindow *s = finestre[i];
        QAction *a =
            m_menuFinestre->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(s->windowTitle()));
        a->setCheckable(true);
        a->setChecked(s == m_area->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, s] { m_area->setActiveSubWindow(s); });
        m_vociFinestre.append(a);
    }
}

QPoint TfrmMaster::posizioneSfondo(const QSize &areaCliente, const QSize &immagine)
{
    return QPoint((areaCliente.width() - immagine.width() - LarghezzaNavigatore) / 2,
                  (areaCliente.height() - immagine.height() - AltezzaTitolo - 50) / 2);
}

void TfrmMaster::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_area->setPosizioneSfondo(posizioneSfondo(size(), m_area->sfondo().size()));
}

void TfrmMaster::impostaTitolo(const QString &testo)
{
    if (m_pnlAbout)
        m_pnlAbout->setText(testo);
}

void TfrmMaster::impostaAiuto(const QString &testo)
{
    if (m_pnlHelp)
        m_pnlHelp->setText(testo);
}

void TfrmMaster::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_mostrato)
        return;
    m_mostrato = true;
    m_comandoInCorso = false;
    m_ripristinoInCorso = false;
    setWindowTitle(QString::fromLatin1(TitoloApplicazione) + QLatin1Char(' ') +
                   QString::fromLatin1(Versione));
    LeggiConfigurazione();
    ApriArchivio();
}

void TfrmMaster::closeEvent(QCloseEvent *event)
{
    if (m_copiaInCorso) {
        event->ignore(); // the backup or the restore ends first
        return;
    }
    chiudiTutte();
    if (!finestreAperte().isEmpty()) {
        event->ignore(); // a window in the middle of an edit keeps the program open
        return;
    }
    if (m_configLeggibile)
        SalvaConfigurazione();
    try {
        Disconnetti();
    } catch (const db::DbError &) {
        // the session is gone either way
    }
    event->accept();
}

void TfrmMaster::LeggiConfigurazione()
{
    const QString file = CartellaProgramma::opzioni();
    m_configLeggibile = Configurazione::leggibile(file);
    if (!m_configLeggibile) {
        // a file that cannot be read is never written over: it may hold settings still needed
        services::MessageService::current().error(MessaggioOpzioniIlleggibili.arg(file));
        m_config = Configurazione::leggi(QString());
        return;
    }
    m_config = Configurazione::leggi(file);
}

void TfrmMaster::iniziaConnessione()
{
    const QString file = CartellaProgramma::opzioni();
    if (Configurazione::leggibile(file))
        db::Attachment::beginEarly(
            Configurazione::leggi(file).parametriArchivio(CartellaProgramma::archivio()));
}

void TfrmMaster::SalvaConfigurazione()
{
    Configurazione::salvaAnnoRicordato(CartellaProgramma::opzioni(), m_config.annoRicordato);
}

bool TfrmMaster::ApriArchivio()
{
    if (m_conn.isConnected())
        return true;
    // said while the server is waited for: on the splash, which stays meanwhile, and below
    const QString suggerimentoPrima = m_pannelloSuggerimenti->text();
    const QPointer<TfrmAbout> splash = qobject_cast<TfrmAbout *>(m_about.data());
    const auto inAttesa = [&](bool attesa) {
        m_pannelloSuggerimenti->setText(attesa ? MessaggioConnessioneInCorso : suggerimentoPrima);
        if (splash) {
            splash->setStato(attesa ? MessaggioConnessioneInCorso : QString());
            splash->trattieni(attesa);
        }
    };
    inAttesa(true);
    try {
        m_conn.connect(m_config.parametriArchivio(CartellaProgramma::archivio()));
        inAttesa(false);
    } catch (const db::DbError &e) {
        inAttesa(false);
        if (SegnaliDiChiusura::ricevuto() != 0)
            return false; // the program is closing: nobody is left to read a box
        // an archive another program keeps to itself: say who to close; else what the engine
        // said, which tells a missing archive from a folder the user may not write
        const QString motivo =
            e.isHeldExclusively()
                ? CopieDiSicurezza::ArchivioEsclusivo.left(1).toUpper() +
                      CopieDiSicurezza::ArchivioEsclusivo.mid(1)
                : MotivoConnessioneFallita.arg(e.message()
                                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                                   .join(QStringLiteral(" – ")));
        services::MessageService::current().error(MessaggioConnessioneFallita + QLatin1Char('\n') +
                                                  motivo);
        return false;
    }
    ConnAfterConnect();
    return true;
}

void TfrmMaster::Disconnetti()
{
    if (!m_conn.isConnected())
        return;
    m_anni->close();
    if (m_tran.isActive())
        m_tran.rollback();
    m_conn.disconnect();
}

void TfrmMaster::aggiornaArchivio()
{
    try {
        if (m_tran.isActive())
            m_tran.commit(); // the tables it read are free for the changes
    } catch (const db::DbError &) {
    }
    // on a large archive of an earlier version this takes a while: the user sees why, and
    // nothing else can be done meanwhile
    std::unique_ptr<QProgressDialog> attesa;
    auto avanza = [&](const QString &testo, int fatti, int totale) {
        if (!attesa) {
            attesa = std::make_unique<QProgressDialog>(this);
            attesa->setWindowTitle(QCoreApplication::applicationName());
            attesa->setWindowModality(Qt::ApplicationModal);
            attesa->setCancelButton(nullptr);
            attesa->setMinimumDuration(0);
            attesa->show();
            attesa->raise();
        }
        attesa->setMaximum(totale);
        attesa->setLabelText(testo.arg(fatti + 1).arg(totale));
        attesa->setValue(fatti);
        QCoreApplication::processEvents();
    };
    bool completo = false;
    try {
        ColonneRicerca::aggiungiMancanti(m_conn, [&](int fatti, int totale) {
            avanza(MessaggioAggiornamentoTabelle, fatti, totale);
        });
        // before the indexes: some of them are on the new columns and tables
        Magazzino::aggiungiMancanti(m_conn);
        TotaliDocumento::aggiungiMancanti(m_conn, [&](int fatti, int totale) {
            avanza(MessaggioAggiornamentoTotali, fatti, totale);
        });
        IndiciOrdinamento::aggiungiMancanti(m_conn, [&](int fatti, int totale) {
            avanza(MessaggioAggiornamentoIndici, fatti, totale);
        });
        completo = ColonneRicerca::complete(m_conn) && Magazzino::completo(m_conn) &&
                   TotaliDocumento::completi(m_conn) && IndiciOrdinamento::tuttiPresenti(m_conn);
    } catch (const db::DbError &) {
        // without them the lists are slower to jump through, not wrong
    }
    attesa.reset();
    try {
        completo = CodiciABarre::rendiUnici(m_conn) && completo;
    } catch (const db::DbError &) {
        completo = false; // the articles window still refuses a code another article carries
    }
    try {
        // what could not be done now is tried again at the next start
        if (completo)
            VersioneArchivio::segna(m_conn);
    } catch (const db::DbError &) {
    }
}

void TfrmMaster::ConnAfterConnect()
{
    // one question tells what the archive still needs; none for an archive already in order
    VersioneArchivio::Stato stato;
    try {
        stato = VersioneArchivio::leggi(m_conn, m_tran);
    } catch (const db::DbError &) {
        // the steps below meet the same trouble and go on without
    }
    // at the opening only: a connection found again in the middle of a window's command changes
    // no schema and shows no box
    if (!m_anni->isOpen() && !stato.aggiornato())
        aggiornaArchivio();
    if (!stato.inizializzato()) {
        try {
            m_conn.executeImmediate(m_tran, QStringLiteral("EXECUTE PROCEDURE INIZIALIZZA_DB"));
            m_tran.commit();
        } catch (const db::DbError &) {
            // A failing initialisation must not keep the program from working with what is
            // there.
            try {
                m_tran.rollback();
            } catch (const db::DbError &) {
            }
        }
    }

    if (m_anni->isOpen()) {
        // A connection found again in the middle of a window's command: the years the program
        // holds are those it had, and reading them afresh would send every window that follows
        // the year back to its list. They are read again at the next start.
        applicaBarraAiuto();
        return;
    }
    posizionaAnni();
}

void TfrmMaster::posizionaAnni()
{
    m_anni->close();
    m_anni->open();
    if (!m_anni->locate(QStringLiteral("ANNO"), m_config.annoRicordato))
        m_anni->last(); // the most recent year stands in for a missing one
    applicaBarraAiuto();
    // once the window is up and usable: the start does not wait for it (its first read of the
    // articles loads their table's description, several milliseconds on a large archive)
    QTimer::singleShot(RitardoSottoScorta, this, &TfrmMaster::aggiornaSottoScorta);
}

void TfrmMaster::ricalcolaGiacenze()
{
    services::MessageService &messaggi = services::MessageService::current();
    if (!messaggi.askYesNo(DomandaRicalcoloGiacenze))
        return;
    try {
        if (!m_conn.ensureConnected())
            return;
        db::Transaction scrittura(m_conn);
        m_conn.executeImmediate(scrittura, QStringLiteral("EXECUTE PROCEDURE RICALCOLA_GIACENZE"));
        scrittura.commit();
    } catch (const db::DbError &errore) {
        messaggi.error(RicalcoloNonRiuscito.arg(errore.message()));
        return;
    }
    aggiornaSottoScorta();
    messaggi.information(RicalcoloRiuscito);
}

void TfrmMaster::aggiornaSottoScorta()
{
    if (!m_conn.isConnected() || m_ripristinoInCorso)
        return;
    try {
        const qint64 n = TfrmSottoScorta::quanti(m_conn);
        m_pannelloScorta->setText(n == 0   ? StatoNessunoSottoScorta
                                  : n == 1 ? StatoUnoSottoScorta
                                           : StatoSottoScorta.arg(n));
    } catch (const db::DbError &) {
        m_pannelloScorta->clear(); // an archive without the warehouse yet, or the link gone
    }
}

void TfrmMaster::applicaBarraAiuto()
{
    if (!m_conn.isConnected())
        return;
    try {
        db::Statement valoriDefault(
            m_conn, m_tran, QStringLiteral("SELECT BARRAAIUTO, RAGIONESOCIALE FROM VALORIDEFAULT"));
        valoriDefault.execute();
        const bool letto = valoriDefault.fetch();
        const bool mostra = letto && valoriDefault.value(0).toString() == QLatin1String("S");
        // a newcomer is told where the business's name is set, which every list prints
        const bool senzaNome = letto && valoriDefault.value(1).toString().trimmed().isEmpty();
        valoriDefault.close();
        m_tran.commit();
        m_pnlHelp->setVisible(mostra);
        m_guida->setVisible(senzaNome);
    } catch (const db::DbError &errore) {
        erroreNonGestito(errore);
    }
}

std::optional<int> TfrmMaster::annoCorrente() const
{
    if (!m_anni->isOpen() || m_anni->currentRow() < 0)
        return std::nullopt;
    return int(m_anni->value(QStringLiteral("ANNO")).toInt());
}

void TfrmMaster::AnniAfterScroll()
{
    const std::optional<int> anno = annoCorrente();
    m_pannelloStato->setText(anno ? QStringLiteral("Esercizio : %1").arg(*anno)
                                  : QStringLiteral("Esercizio :"));
}

QString TfrmMaster::testoStato() const
{
    return m_pannelloStato->text();
}

bool TfrmMaster::barraAiutoVisibile() const
{
    return !m_pnlHelp->isHidden();
}

void TfrmMaster::pnlHelpDblClick()
{
    m_pnlHelp->setFixedHeight(m_pnlHelp->height() > 23 ? 6 : 24);
}

QString TfrmMaster::paginaAiuto()
{
    // with the program, also when the program's folder is another one
    const QString nome = QStringLiteral("Carnovelta.html");
    const QString installata = CartellaProgramma::fileInstallato(nome);
    return installata.isEmpty() ? CartellaProgramma::percorso(nome) : installata;
}

bool TfrmMaster::event(QEvent *event)
{
    // a button's hint goes beside the fiscal year, never over it
    if (event->type() == QEvent::StatusTip) {
        m_pannelloSuggerimenti->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TfrmMaster::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == m_pnlHelp || watched == statusBar())) {
        pnlHelpDblClick();
        return true;
    }
    if (watched == m_pnlAbout && event->type() == QEvent::Resize)
        m_banner->move(m_pnlAbout->width() - m_banner->width() - 20,
                       (m_pnlAbout->height() - m_banner->height()) / 2);
    return QMainWindow::eventFilter(watched, event);
}
