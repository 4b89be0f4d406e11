/*
 * Draws one photo and decides when its file must be read. Changes of path, mode or size go through
 * richiedi(), which asks the loader for a picture at the box's present size; the answer arrives in
 * ricevuta(), which repaints. m_areaChiesta holds the size last asked for, so clearing it forces a
 * new reading at the same size. m_daChiedere marks a request put off while the box is hidden,
 * which showEvent() then makes.
 */
#include "FotoArticolo.h"

#include "CaricatoreFoto.h"

#include <QPainter>
#include <QResizeEvent>

FotoArticolo::FotoArticolo(QWidget *parent)
    : QWidget(parent), m_caricatore(new CaricatoreFoto(this))
{
    setObjectName(QStringLiteral("Foto"));
    setMinimumSize(40, 40);
    connect(m_caricatore, &CaricatoreFoto::pronta, this, &FotoArticolo::ricevuta);
}

void FotoArticolo::mostra(const QString &percorso)
{
    m_percorso = percorso;
    m_immagine = QImage();
    update();
    m_areaChiesta = QSize();
    richiedi();
}

void FotoArticolo::setRiempi(bool riempi)
{
    if (riempi == m_riempi)
        return;
    m_riempi = riempi;
    m_areaChiesta = QSize();
    richiedi();
    update();
}

bool FotoArticolo::inCaricamento() const
{
    return m_daChiedere || m_caricatore->inCorso();
}

void FotoArticolo::richiedi()
{
    // a hidden box waits until it is shown: rows passed by meanwhile cost nothing
    if (!isVisible() && !m_percorso.isEmpty()) {
        // Otherwise the photo asked for earlier could still arrive under the new path.
        m_caricatore->annulla();
        m_daChiedere = true;
        return;
    }
    m_daChiedere = false;
    if (m_areaChiesta == size())
        return;
    m_areaChiesta = size();
    m_caricatore->chiedi(m_percorso, size(), m_riempi);
}

void FotoArticolo::ricevuta(const QImage &immagine)
{
    m_immagine = immagine;
    update();
    emit mostrata();
}

void FotoArticolo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_daChiedere) {
        m_areaChiesta = QSize();
        richiedi();
    }
}

void FotoArticolo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_percorso.isEmpty())
        richiedi();
}

void FotoArticolo::paintEvent(QPaintEvent *)
{
    if (m_immagine.isNull())
        return;
    QPainter p(this);
    if (m_riempi) {
        p.drawImage(rect(), m_immagine);
        return;
    }
    // until the picture read for a new size arrives, the one held is fitted in
    QSize s = m_immagine.size();
    // A 400x200 picture in a 200x200 box becomes 200x100 and is drawn at (0, 50).
    if (s.width() > width() || s.height() > height())
        s.scale(size(), Qt::KeepAspectRatio);
    const QRect dove(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    p.drawImage(dove, m_immagine);
}
