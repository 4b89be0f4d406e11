#include "ReportPreview.h"

#include "CartellaProgramma.h"
#include "DesktopService.h"
#include "IconTheme.h"
#include "MessageService.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace report
{

// Paints one page of the report at the preview's zoom.
class PageView : public QWidget
{
public:
    explicit PageView(QWidget *parent) : QWidget(parent) {}
    const PreparedReport *report = nullptr;
    int page = 0;
    double scale = 1.0;
    bool painted = false; // a page is on screen

    void updateSize()
    {
        if (report)
            setFixedSize((report->pageSize * scale).toSize() + QSize(2, 2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (report)
            report->paint(p, page, scale);
        p.setPen(Qt::darkGray);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        painted = true;
    }
};

QStringList ReportPreview::iconNames()
{
    return {QStringLiteral("zoom-fit-best"),  QStringLiteral("zoom-original"),
            QStringLiteral("zoom-in"),        QStringLiteral("go-first"),
            QStringLiteral("go-previous"),    QStringLiteral("go-next"),
            QStringLiteral("go-last"),        QStringLiteral("document-page-setup"),
            QStringLiteral("document-print"), QStringLiteral("edit-find"),
            QStringLiteral("document-send"),  QStringLiteral("document-save"),
            QStringLiteral("document-open"),  QStringLiteral("window-close")};
}

ReportPreview::ReportPreview(const PreparedReport &report, QWidget *parent)
    : QWidget(parent), m_report(report), m_printer(QPrinter::HighResolution)
{
    setWindowTitle(QStringLiteral("Anteprima di stampa"));
    resize(900, 700);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    column->addWidget(bar);
    auto add = [&](const QString &icon, const QString &text, std::function<void()> run) {
        QAction *a = bar->addAction(IconTheme::icon(icon), text);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    // the three zooms are toggle buttons: the one in force stays pressed
    auto *zooms = new QActionGroup(this);
    auto zoomButton = [&](const QString &icon, const QString &text, Zoom zoom) {
        QAction *a = add(icon, text, [this, zoom] { setZoom(zoom); });
        a->setCheckable(true);
        zooms->addAction(a);
        return a;
    };
    actionWholePage =
        zoomButton(QStringLiteral("zoom-fit-best"), QStringLiteral("Zoom minimo"), Zoom::WholePage);
    actionNormal =
        zoomButton(QStringLiteral("zoom-original"), QStringLiteral("Vista normale"), Zoom::Normal);
    actionPageWidth =
        zoomButton(QStringLiteral("zoom-in"), QStringLiteral("Pagina intera"), Zoom::PageWidth);
    bar->addSeparator();
    actionFirst =
        add(QStringLiteral("go-first"), QStringLiteral("Prima pagina"), [this] { goToPage(0); });
    actionPrevious = add(QStringLiteral("go-previous"), QStringLiteral("Pagina precedente"),
                         [this] { goToPage(m_page - 1); });
    actionNext = add(QStringLiteral("go-next"), QStringLiteral("Pagina successiva"),
                     [this] { goToPage(m_page + 1); });
    actionLast = add(QStringLiteral("go-last"), QStringLiteral("Ultima pagina"),
                     [this] { goToPage(m_report.pageCount() - 1); });
    bar->addSeparator();
    add(QStringLiteral("document-page-setup"), QStringLiteral("Proprietà stampante"), [this] {
        QPageSetupDialog impostazioni(&m_printer, this);
        impostazioni.exec();
    });
    add(QStringLiteral("document-print"), QStringLiteral("Stampa documento"),
        [this] { printReport(); });
    add(QStringLiteral("edit-find"), QStringLiteral("Trova"), [this] { askFind(); });
    add(QStringLiteral("document-send"), QStringLiteral("Esporta in PDF"), [this] { askPdf(); });
    bar->addSeparator();
    add(QStringLiteral("document-save"), QStringLiteral("Salva il documento corrente"),
        [this] { askSave(); });
    add(QStringLiteral("document-open"), QStringLiteral("Carica un documento già stampato"),
        [this] { askLoad(); });
    bar->addSeparator();
    add(QStringLiteral("window-close"), QStringLiteral("Uscita"), [this] { close(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView(m_scroll);
    m_view->report = &m_report;
    m_scroll->setWidget(m_view);
    // the zoom follows the room the page really has, known only once the window is laid out
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);
    auto *panels = new QHBoxLayout;
    panels->setContentsMargins(6, 2, 6, 2);
    m_title = new QLabel(QCoreApplication::applicationName(), this);
    m_title->setObjectName(QStringLiteral("pannelloTitolo"));
    m_title->setFixedWidth(200);
    m_title->setAlignment(Qt::AlignCenter);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("pannelloPagina"));
    m_status->setMinimumWidth(50);
    panels->addWidget(m_title);
    panels->addWidget(m_status);
    panels->addStretch(1);
    column->addLayout(panels);
    setZoom(Zoom::PageWidth);

    // pages not laid out yet are laid out a little at a time while the window waits for the
    // user: a long list is read to its end soon after its first page is on screen
    auto *background = new QTimer(this);
    connect(background, &QTimer::timeout, this, [this, background] {
        if (m_report.pages.layingOut())
            return; // called back while a page is being laid out
        const bool counted = m_report.pages.sizeKnown();
        if (!counted && !m_view->painted)
            return; // the first page is shown before the pages are counted
        QElapsedTimer slice;
        slice.start();
        while (m_report.pages.laidOut() < m_report.pageCount() && slice.elapsed() < 10)
            m_report.pages.at(m_report.pages.laidOut());
        if (!counted && m_report.pages.sizeKnown())
            refresh(); // the page total, in the panel and on the page
        if (m_report.pages.laidOut() >= m_report.pageCount())
            background->stop();
    });
    background->start(0);
}

double ReportPreview::scale() const
{
    return m_view->scale;
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_centred || parentWidget())
        return;
    m_centred = true;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString ReportPreview::pageText() const
{
    if (!m_report.pages.sizeKnown())
        return QStringLiteral("Pagina %1 di …").arg(m_page + 1);
    return QStringLiteral("Pagina %1 di %2")
        .arg(m_report.pageCount() ? m_page + 1 : 0)
        .arg(m_report.pageCount());
}

void ReportPreview::goToPage(int page)
{
    m_page = qBound(0, page, qMax(0, m_report.pageCount() - 1));
    refresh();
}

void ReportPreview::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    QAction *pressed = zoom == Zoom::WholePage ? actionWholePage
                       : zoom == Zoom::Normal  ? actionNormal
                                               : actionPageWidth;
    pressed->setChecked(true);
    refresh();
}

void ReportPreview::refresh()
{
    const QSizeF page = m_report.pageSize.isEmpty() ? QSizeF(794, 1123) : m_report.pageSize;
    const QSize room = m_scroll->viewport()->size() - QSize(24, 24);
    switch (m_zoom) {
    case Zoom::WholePage:
        m_view->scale = qMin(room.width() / page.width(), room.height() / page.height());
        break;
    case Zoom::Normal:
        m_view->scale = 1.0;
        break;
    case Zoom::PageWidth:
        m_view->scale = room.width() / page.width();
        break;
    }
    m_view->scale = qMax(0.1, m_view->scale);
    m_view->page = m_page;
    m_view->updateSize();
    m_view->update();
    m_status->setText(pageText());
}

bool ReportPreview::saveTo(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && m_report.save(file);
}

bool ReportPreview::loadFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !m_report.load(file))
        return false;
    m_page = 0;
    refresh();
    return true;
}

bool ReportPreview::findNext(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (int page : m_report.find(text))
        if (page > m_page || (page == m_page && m_report.pageCount() == 1)) {
            goToPage(page);
            return true;
        }
    const QVector<int> found = m_report.find(text);
    if (!found.isEmpty()) {
        goToPage(found.first());
        return true;
    }
    return false;
}

void ReportPreview::askSave()
{
    const QString path = services::DesktopService::current().saveFileName(
        this, QStringLiteral("Salva il documento"), CartellaProgramma::cartella(),
        QStringLiteral("Stampe (*.QRP)"));
    if (path.isEmpty())
        return;
    if (!saveTo(path.endsWith(QLatin1String(".QRP"), Qt::CaseInsensitive)
                    ? path
                    : path + QStringLiteral(".QRP")))
        services::MessageService::current().error(
            QStringLiteral("Impossibile salvare il documento in %1").arg(path));
}

void ReportPreview::askLoad()
{
    const QString path = services::DesktopService::current().openFileName(
        this, QStringLiteral("Carica un documento"), CartellaProgramma::cartella(),
        QStringLiteral("Stampe (*.QRP)"));
    if (!path.isEmpty() && !loadFrom(path))
        services::MessageService::current().error(
            QStringLiteral("Il file %1 non è un documento salvato da Carnovelta.").arg(path));
}

void ReportPreview::askPdf()
{
    const QString path = services::DesktopService::current().saveFileName(
        this, QStringLiteral("Esporta in PDF"), CartellaProgramma::cartella(),
        QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!m_report.writePdf(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                               ? path
                               : path + QStringLiteral(".pdf")))
        services::MessageService::current().error(
            QStringLiteral("Impossibile scrivere il file %1").arg(path));
}

void ReportPreview::askFind()
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QStringLiteral("Trova"), QStringLiteral("Testo da cercare:"),
                              QLineEdit::Normal, QString(), &ok);
    if (ok && !text.isEmpty() && !findNext(text))
        services::MessageService::current().information(QStringLiteral("Testo non trovato."));
}

void ReportPreview::printReport()
{
    m_printer.setPageOrientation(m_report.landscape ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_report.print(m_printer);
}

} // namespace report
