#include "CartellaProgramma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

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

namespace
{
// The same file on disk, whatever the names (a symbolic or a hard link).
bool stessoFile(const QString &a, const QString &b)
{
    struct stat primo, secondo;
    return ::stat(QFile::encodeName(a).constData(), &primo) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &secondo) == 0 && primo.st_dev == secondo.st_dev &&
           primo.st_ino == secondo.st_ino;
}
} // namespace

QString sostituzioneRifiutata(const QString &percorso, const QString &archivio,
                              const QString &cosa, const QString &tipo,
                              const std::function<bool(const QString &)> &delTipo)
{
    const QFileInfo voce(percorso);
    if (!voce.exists() && !voce.isSymLink())
        return QString();
    const QString nome = QDir::toNativeSeparators(percorso);
    // a link is judged by the file it finally leads to: that is the file a writer replaces
    QString finale = voce.absoluteFilePath();
    if (voce.isSymLink()) {
        finale = voce.canonicalFilePath();
        if (finale.isEmpty())
            return QStringLiteral("%1 è un collegamento che non porta a nessun file: %2 non viene "
                                  "scritto.")
                .arg(nome, cosa);
    }
    if (stessoFile(finale, archivio))
        return QStringLiteral("%1 è l'archivio del programma: %2 non viene scritto.").arg(nome, cosa);
    const QFileInfo destinazione(finale);
    if (!destinazione.isFile() || !delTipo(finale)) {
        const QString quale = finale == voce.absoluteFilePath()
                                  ? nome
                                  : QStringLiteral("%1 (collegamento a %2)")
                                        .arg(nome, QDir::toNativeSeparators(finale));
        return QStringLiteral("Il file %1 esiste già e non è %2: non viene sovrascritto.")
            .arg(quale, tipo);
    }
    return QString();
}

QString destinazioneReale(const QString &percorso)
{
    const QFileInfo voce(percorso);
    const QString finale = voce.isSymLink() ? voce.canonicalFilePath() : QString();
    return finale.isEmpty() ? voce.absoluteFilePath() : finale;
}

} // namespace CartellaProgramma
