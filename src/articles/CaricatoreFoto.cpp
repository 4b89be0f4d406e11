#include "CaricatoreFoto.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

namespace
{

// One reader for all photo boxes: the machine has few cores and the window needs one.
QThreadPool &lettori()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

QString chiave(const QString &percorso, const QSize &area, bool riempi)
{
    return QStringLiteral("%1|%2x%3|%4")
        .arg(percorso)
        .arg(area.width())
        .arg(area.height())
        .arg(riempi ? 1 : 0);
}

constexpr int CacheKb = 64 * 1024;

} // namespace

CaricatoreFoto::CaricatoreFoto(QObject *parent)
    : QObject(parent), m_ultima(std::make_shared<std::atomic<int>>(0))
{
    m_cache.setMaxCost(CacheKb);
}

CaricatoreFoto::~CaricatoreFoto()
{
    annulla();
}

QImage CaricatoreFoto::leggi(const QString &percorso, const QSize &area, bool riempi)
{
    if (percorso.isEmpty() || area.isEmpty() || !QFileInfo(percorso).isFile())
        return {};
    QImageReader lettore(percorso);
    lettore.setAutoTransform(true);
    QSize propria = lettore.size();
    if (!propria.isValid())
        return {}; // not a picture this program can read
    // a picture turned by its own orientation tag is read in its stored position
    const bool girata = lettore.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize mostrata = girata ? propria.transposed() : propria;
    QSize voluta = riempi ? area : mostrata;
    if (!riempi && (mostrata.width() > area.width() || mostrata.height() > area.height()))
        voluta = mostrata.scaled(area, Qt::KeepAspectRatio);
    voluta = voluta.expandedTo(QSize(1, 1));
    if (voluta != mostrata)
        lettore.setScaledSize(girata ? voluta.transposed() : voluta);
    QImage immagine = lettore.read();
    if (!immagine.isNull() && immagine.size() != voluta) // a reader that cannot reduce
        immagine = immagine.scaled(voluta, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return immagine;
}

void CaricatoreFoto::chiedi(const QString &percorso, const QSize &area, bool riempi)
{
    const int richiesta = ++*m_ultima;
    const QString k = chiave(percorso, area, riempi);
    if (const QImage *trovata = m_cache.object(k)) {
        m_inCorso = false;
        emit pronta(*trovata);
        return;
    }
    if (percorso.isEmpty() || area.isEmpty()) {
        m_inCorso = false;
        emit pronta(QImage());
        return;
    }
    m_inCorso = true;
    const std::shared_ptr<std::atomic<int>> ultima = m_ultima;
    const QPointer<CaricatoreFoto> io(this);
    lettori().start([=] {
        if (*ultima != richiesta)
            return; // replaced before it started
        const QImage immagine = leggi(percorso, area, riempi);
        if (*ultima != richiesta)
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [=] {
            if (io)
                io->consegna(richiesta, k, immagine);
        });
    });
}

void CaricatoreFoto::annulla()
{
    ++*m_ultima;
    m_inCorso = false;
}

void CaricatoreFoto::consegna(int richiesta, const QString &k, const QImage &immagine)
{
    if (richiesta != *m_ultima)
        return;
    m_inCorso = false;
    // a missing file may appear later: only pictures are kept
    if (!immagine.isNull())
        m_cache.insert(k, new QImage(immagine), qMax<qsizetype>(1, immagine.sizeInBytes() / 1024));
    emit pronta(immagine);
}
