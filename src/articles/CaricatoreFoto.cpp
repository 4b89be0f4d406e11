#include "CaricatoreFoto.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <optional>

namespace
{

// One reader for all photo boxes, ended with the application: the machine has few cores and the
// window needs one.
QThreadPool &lettori()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, pool,
                         [] { pool->clear(); });
    }
    return *pool;
}

CaricatoreFoto::Impronta improntaDi(const QString &percorso)
{
    const QFileInfo file(percorso);
    if (!file.isFile())
        return {};
    return {file.lastModified().toMSecsSinceEpoch(), file.size()};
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

// Reads a file known to be there.
QImage decodifica(const QString &percorso, const QSize &area, bool riempi)
{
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
    return decodifica(percorso, area, riempi);
}

void CaricatoreFoto::chiedi(const QString &percorso, const QSize &area, bool riempi)
{
    const int richiesta = ++*m_ultima;
    const QString k = chiave(percorso, area, riempi);
    std::optional<Impronta> nota;
    if (const Letta *trovata = m_cache.object(k)) {
        // shown at once; the file is looked at again behind it
        nota = trovata->impronta;
        m_inCorso = false;
        emit pronta(trovata->immagine);
    } else if (percorso.isEmpty() || area.isEmpty()) {
        m_inCorso = false;
        emit pronta(QImage());
        return;
    } else {
        m_inCorso = true;
    }
    const std::shared_ptr<std::atomic<int>> ultima = m_ultima;
    const QPointer<CaricatoreFoto> io(this);
    lettori().start([=] {
        if (*ultima != richiesta)
            return; // replaced before it started
        Letta letta;
        letta.impronta = improntaDi(percorso);
        if (nota && *nota == letta.impronta)
            return; // the picture shown is the file's
        if (letta.impronta.dimensione >= 0)
            letta.immagine = decodifica(percorso, area, riempi); // the file was just found
        if (*ultima != richiesta)
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [=] {
            if (io)
                io->consegna(richiesta, k, letta);
        });
    });
}

void CaricatoreFoto::annulla()
{
    ++*m_ultima;
    m_inCorso = false;
}

void CaricatoreFoto::consegna(int richiesta, const QString &k, const Letta &letta)
{
    if (richiesta != *m_ultima)
        return;
    m_inCorso = false;
    // a missing file may appear later: only pictures are kept
    if (letta.immagine.isNull())
        m_cache.remove(k);
    else
        m_cache.insert(k, new Letta(letta),
                       qMax<qsizetype>(1, letta.immagine.sizeInBytes() / 1024));
    emit pronta(letta.immagine);
}
