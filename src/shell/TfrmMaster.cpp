#include "TfrmMaster.h"

#include "CartellaProgramma.h"
#include "DbError.h"
#include "MessageService.h"
#include "Statement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmMaster::TfrmMaster(QWidget *parent) : QMainWindow(parent), m_tran(m_conn)
{
    setObjectName(QStringLiteral("frmMaster"));
    QDir::setCurrent(CartellaProgramma::cartella());
    if (const QScreen *schermo = QGuiApplication::primaryScreen())
        setGeometry(schermo->availableGeometry());

    auto *centro = new QWidget(this);
    auto *colonna = new QVBoxLayout(centro);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    m_pnlAbout = new QLabel(centro);
    m_pnlAbout->setObjectName(QStringLiteral("pnlAbout"));
    m_pnlAbout->setFixedHeight(41);
    m_pnlAbout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pnlAbout->setAutoFillBackground(true);
    QFont fontTitolo(QStringLiteral("Arial"));
    fontTitolo.setBold(true);
    fontTitolo.setPixelSize(13);
    m_pnlAbout->setFont(fontTitolo);
    m_pnlAbout->setStyleSheet(QStringLiteral("background: rgb(210, 210, 210); padding-left: 8px;"));
    colonna->addWidget(m_pnlAbout);

    auto *area = new QMdiArea(centro);
    area->setObjectName(QStringLiteral("workspace"));
    colonna->addWidget(area, 1);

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
    statusBar()->installEventFilter(this);

    connect(&m_anni, &Anni::afterScroll, this, &TfrmMaster::AnniAfterScroll);
}

TfrmMaster::~TfrmMaster()
{
    try {
        Disconnetti();
    } catch (const db::DbError &) {
    }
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
    m_config = Configurazione::leggi(CartellaProgramma::opzioni());
}

void TfrmMaster::SalvaConfigurazione()
{
    Configurazione::salvaAnnoRicordato(CartellaProgramma::opzioni(), m_config.annoRicordato);
}

void TfrmMaster::ApriArchivio()
{
    if (m_conn.isConnected())
        return;
    try {
        m_conn.connect(m_config.parametriArchivio(CartellaProgramma::archivio()));
    } catch (const db::DbError &) {
        services::MessageService::current().error(QString::fromUtf8(MessaggioConnessioneFallita));
        return;
    }
    ConnAfterConnect();
}

void TfrmMaster::Disconnetti()
{
    if (!m_conn.isConnected())
        return;
    m_anni.chiudi();
    if (m_tran.isActive())
        m_tran.rollback();
    m_conn.disconnect();
}

void TfrmMaster::ConnAfterConnect()
{
    try {
        m_conn.executeImmediate(m_tran, QStringLiteral("EXECUTE PROCEDURE INIZIALIZZA_DB"));
        m_tran.commit();
    } catch (const db::DbError &) {
        // A failing initialisation must not keep the program from working with what is there.
        try {
            m_tran.rollback();
        } catch (const db::DbError &) {
        }
    }

    try {
        m_anni.apri(m_conn, m_tran);
        if (!m_anni.locate(m_config.annoRicordato) && m_anni.count() > 0)
            m_anni.vaiA(m_anni.count() - 1); // the most recent year stands in for a missing one
        m_tran.commit();
    } catch (const db::DbError &errore) {
        services::MessageService::current().error(errore.message());
    }

    applicaBarraAiuto();
}

void TfrmMaster::applicaBarraAiuto()
{
    try {
        db::Statement valoriDefault(m_conn, m_tran,
                                    QStringLiteral("SELECT BARRAAIUTO FROM VALORIDEFAULT"));
        valoriDefault.execute();
        const bool mostra =
            valoriDefault.fetch() && valoriDefault.value(0).toString() == QLatin1String("S");
        valoriDefault.close();
        m_tran.commit();
        m_pnlHelp->setVisible(mostra);
    } catch (const db::DbError &errore) {
        services::MessageService::current().error(errore.message());
    }
}

void TfrmMaster::AnniAfterScroll()
{
    const std::optional<int> anno = m_anni.anno();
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

bool TfrmMaster::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == m_pnlHelp || watched == statusBar())) {
        pnlHelpDblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
