#include "CartellaProgramma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace CartellaProgramma
{

namespace
{
QString &scelta()
{
    static QString cartella;
    return cartella;
}
} // namespace

QString cartella()
{
    if (!scelta().isEmpty())
        return scelta();
    return predefinita();
}

QString predefinita()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/carnovelta");
}

QString fileInstallato(const QString &relativo)
{
    const QString eseguibile = QCoreApplication::applicationDirPath();
    for (const QString &cartella :
         {eseguibile, eseguibile + QStringLiteral("/../share/carnovelta")}) {
        const QString percorso = QDir(cartella).filePath(relativo);
        if (QFileInfo::exists(percorso))
            return QDir::cleanPath(percorso);
    }
    return QString();
}

void imposta(const QString &cartella)
{
    scelta() = cartella.isEmpty() ? QString() : QDir(cartella).absolutePath();
}

QString percorso(const QString &nomeFile)
{
    return QDir(cartella()).filePath(nomeFile);
}

QString sostituzioneRifiutata(const QString &percorso, const QString &archivio,
                              const QString &cosa, const QString &tipo,
                              const std::function<bool(const QString &)> &delTipo)
{
    const QFileInfo destinazione(percorso);
    if (!destinazione.exists())
        return QString();
    const QString nome = QDir::toNativeSeparators(percorso);
    if (destinazione.canonicalFilePath() == QFileInfo(archivio).canonicalFilePath())
        return QStringLiteral("%1 è l'archivio del programma: %2 non viene scritto.").arg(nome, cosa);
    if (!destinazione.isFile() || !delTipo(percorso))
        return QStringLiteral("Il file %1 esiste già e non è %2: non viene sovrascritto.")
            .arg(nome, tipo);
    return QString();
}

} // namespace CartellaProgramma
