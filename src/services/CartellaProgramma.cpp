#include "CartellaProgramma.h"

#include <QCoreApplication>
#include <QDir>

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
    return QCoreApplication::applicationDirPath();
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
