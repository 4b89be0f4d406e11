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

} // namespace CartellaProgramma
