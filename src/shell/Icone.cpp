#include "Icone.h"

#include "IconTheme.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace Icone
{

namespace
{
const QHash<QString, QString> &temaComandi()
{
    static const QHash<QString, QString> nomi{
        {QStringLiteral("Esercizi"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("Comuni"), QStringLiteral("mark-location")},
        {QStringLiteral("Clienti"), QStringLiteral("system-users")},
        {QStringLiteral("Fornitori"), QStringLiteral("x-office-address-book")},
        {QStringLiteral("Categorie"), QStringLiteral("folder")},
        {QStringLiteral("Unità misura"), QStringLiteral("accessories-calculator")},
        {QStringLiteral("Articoli"), QStringLiteral("package-x-generic")},
        {QStringLiteral("Assegna foto"), QStringLiteral("image-x-generic")},
        {QStringLiteral("Ordini"), QStringLiteral("x-office-document")},
        {QStringLiteral("Carico merce"), QStringLiteral("emblem-downloads")},
        {QStringLiteral("Sotto scorta"), QStringLiteral("dialog-warning")},
        {QStringLiteral("Ricalcola giacenze"), QStringLiteral("view-refresh")},
        {QStringLiteral("Statistiche"), QStringLiteral("x-office-presentation")},
        {QStringLiteral("Selez. Esercizio"), QStringLiteral("appointment-new")},
        {QStringLiteral("Opzioni"), QStringLiteral("preferences-system")},
        {QStringLiteral("Crea copia sicurezza"), QStringLiteral("document-save")},
        {QStringLiteral("Ripristina copia sicurezza"), QStringLiteral("document-revert")},
        {QStringLiteral("Help"), QStringLiteral("help-browser")},
        {QStringLiteral("Informazioni"), QStringLiteral("help-about")}};
    return nomi;
}
} // namespace

QIcon programma()
{
    return QIcon(QStringLiteral(":/carnovelta.svg"));
}

QIcon stampa()
{
    return IconTheme::icon(QStringLiteral("document-print"));
}

QStringList nomiDelTema()
{
    return temaComandi().values() << QStringLiteral("document-print");
}

QIcon comando(const QString &caption)
{
    if (!temaComandi().contains(caption))
        return QIcon(); // the window commands have none
    const QIcon delTema = IconTheme::icon(temaComandi().value(caption));
    if (!delTema.isNull())
        return delTema;

    static const QHash<QString, QColor> colori{
        {QStringLiteral("Esercizi"), QColor(90, 120, 180)},
        {QStringLiteral("Comuni"), QColor(70, 150, 110)},
        {QStringLiteral("Clienti"), QColor(200, 120, 40)},
        {QStringLiteral("Fornitori"), QColor(150, 90, 160)},
        {QStringLiteral("Categorie"), QColor(60, 140, 160)},
        {QStringLiteral("Unità misura"), QColor(120, 120, 60)},
        {QStringLiteral("Articoli"), QColor(180, 70, 70)},
        {QStringLiteral("Assegna foto"), QColor(60, 110, 200)},
        {QStringLiteral("Ordini"), QColor(40, 130, 60)},
        {QStringLiteral("Carico merce"), QColor(60, 130, 130)},
        {QStringLiteral("Sotto scorta"), QColor(190, 140, 30)},
        {QStringLiteral("Statistiche"), QColor(170, 100, 40)},
        {QStringLiteral("Selez. Esercizio"), QColor(90, 90, 150)},
        {QStringLiteral("Opzioni"), QColor(110, 110, 110)}};
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colore = colori.value(caption, QColor(100, 100, 140));
    QLinearGradient sfumatura(0, 0, 0, 32);
    sfumatura.setColorAt(0, colore.lighter(140));
    sfumatura.setColorAt(1, colore.darker(120));
    p.setBrush(sfumatura);
    p.setPen(QPen(colore.darker(160), 1));
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    QFont carattere(QStringLiteral("Arial"));
    carattere.setBold(true);
    carattere.setPixelSize(15);
    p.setFont(carattere);
    p.setPen(Qt::white);
    const QString iniziali = caption.left(1).toUpper() + caption.mid(1, 1).toLower();
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, iniziali);
    return QIcon(pixmap);
}

QImage sfondo()
{
    QImage immagine(500, 50, QImage::Format_RGB888);
    QPainter p(&immagine);
    QLinearGradient sfumatura(0, 0, 500, 0);
    sfumatura.setColorAt(0, QColor(160, 160, 160));
    sfumatura.setColorAt(0.5, QColor(205, 205, 215));
    sfumatura.setColorAt(1, QColor(160, 160, 160));
    p.fillRect(immagine.rect(), sfumatura);
    QFont carattere(QStringLiteral("Arial"));
    carattere.setBold(true);
    carattere.setPixelSize(28);
    p.setFont(carattere);
    p.setPen(QColor(90, 90, 110));
    p.drawText(immagine.rect(), Qt::AlignCenter, QStringLiteral("Carnovelta - Gestione Ordini"));
    return immagine;
}

} // namespace Icone
