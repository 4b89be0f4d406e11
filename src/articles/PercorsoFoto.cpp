/*
 * Holds the photo rules that need only a file name or path, and passes a photo to the desktop.
 */
#include "PercorsoFoto.h"

#include "DesktopService.h"

#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

namespace PercorsoFoto
{

bool estensioneAccettata(const QString &nomeFile)
{
    // Only what follows the last dot counts: "vite.old.jpg" gives "JPG", and a name without a dot
    // gives nothing and is refused.
    const QString estensione = QFileInfo(nomeFile).suffix().toUpper();
    return estensione == QLatin1String("JPG") || estensione == QLatin1String("JPEG") ||
           estensione == QLatin1String("BMP");
}

QString filtroImmagini()
{
    QStringList modelli;
    // file names on this system are told apart by case: both forms are listed
    for (const QByteArray &formato : QImageReader::supportedImageFormats()) {
        // "png" gives "*.png" and "*.PNG"; a mixed form such as "*.Png" is found only under "Tutti
        // i file".
        const QString estensione = QString::fromLatin1(formato).toLower();
        modelli.append(QStringLiteral("*.") + estensione);
        modelli.append(QStringLiteral("*.") + estensione.toUpper());
    }
    return QStringLiteral("Immagini (%1);;Tutti i file (*)").arg(modelli.join(QLatin1Char(' ')));
}

void apri(const QString &percorso)
{
    if (!percorso.isEmpty())
        services::DesktopService::current().openFile(percorso);
}

} // namespace PercorsoFoto
