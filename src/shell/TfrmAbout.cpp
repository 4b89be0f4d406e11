/*
 * Draws a frameless, scalloped window that serves as both splash and about box and closes without
 * any user action. A timer started in the constructor and the hold set through trattieni share two
 * flags. Whichever of the two ends last calls close, and closing also deletes the object, so
 * outside pointers to it must tolerate that. setStato only stores the text and asks for a repaint,
 * and paintEvent draws everything anew.
 */
#include "TfrmAbout.h"

#include "Icone.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>

namespace
{

// The rectangle with circles of radius 10 cut out every 20 pixels along the edges.
QRegion contornoSmerlato(int larghezza, int altezza)
{
    constexpr int raggio = 10;
    QRegion regione(0, 0, larghezza, altezza);
    auto taglia = [&](int x, int y) {
        regione -= QRegion(x - raggio, y - raggio, 2 * raggio, 2 * raggio, QRegion::Ellipse);
    };
    // At 400 by 266 this pass cuts at x = 0, 20 … 400, corners included. The side pass therefore
    // starts at 20 and stops at 260.
    for (int x = 0; x <= larghezza; x += 20) {
        taglia(x, 0);
        taglia(x, altezza);
    }
    for (int y = 20; y <= altezza; y += 20) {
        taglia(0, y);
        taglia(larghezza, y);
    }
    return regione;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(400, 266);
    setMask(contornoSmerlato(width(), height()));
    if (const QScreen *schermo = QGuiApplication::primaryScreen())
        move(schermo->geometry().center() - rect().center());
    // Passing this as context drops the timer if the window is destroyed earlier.
    QTimer::singleShot(DurataMs, this, [this] {
        m_scaduta = true;
        if (!m_trattenuta)
            close();
    });
}

void TfrmAbout::trattieni(bool trattenuta)
{
    m_trattenuta = trattenuta;
    // Releasing before the time is up closes nothing: the timer then finds the flag cleared and
    // closes the window itself.
    if (!trattenuta && m_scaduta)
        close();
}

void TfrmAbout::setStato(const QString &testo)
{
    m_stato = testo;
    update();
}

void TfrmAbout::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 185));

    QFont titolo(QStringLiteral("Arial"));
    titolo.setBold(true);
    titolo.setPixelSize(27);
    p.setFont(titolo);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 40, width(), 40), Qt::AlignCenter, QStringLiteral("Carnovelta"));

    QFont sottotitolo = titolo;
    sottotitolo.setPixelSize(21);
    p.setFont(sottotitolo);
    p.setPen(QColor(128, 0, 0));
    p.drawText(QRect(0, 85, width(), 30), Qt::AlignCenter, QStringLiteral("Gestione Ordini"));

    QFont crediti = titolo;
    crediti.setPixelSize(12);
    p.setFont(crediti);
    p.setPen(Qt::black);
    // the four things the program looks after, as the credits name them
    const QIcon icone[] = {Icone::comando(QStringLiteral("Clienti")),
                           Icone::comando(QStringLiteral("Articoli")),
                           Icone::comando(QStringLiteral("Ordini")), Icone::stampa()};
    constexpr int Lato = 32, Spazio = 16;
    // Four icons and three gaps take 176 of the 400 pixels, so the row starts at 112.
    int x = (width() - 4 * Lato - 3 * Spazio) / 2;
    for (const QIcon &icona : icone) {
        icona.paint(&p, QRect(x, 118, Lato, Lato));
        x += Lato + Spazio;
    }
    p.drawText(QRect(20, 150, width() - 40, 80), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Versione 1,03\nClienti, articoli, ordini e stampe\n"
                              "su archivio Firebird"));
    if (!m_stato.isEmpty()) {
        crediti.setBold(false);
        p.setFont(crediti);
        p.drawText(QRect(20, 228, width() - 40, 20), Qt::AlignCenter, m_stato);
    }
}
