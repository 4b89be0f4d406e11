/*
 * Makes database files for tests in three ways: as a copy of a template, built through the local
 * server, or with no schema. Each way hands back connection parameters and not an open connection,
 * so the caller connects for itself.
 */
#include "TestArchive.h"

#include "Attachment.h"
#include "CreazioneArchivio.h"

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace TestArchive
{

QString serverPassword()
{
    const QByteArray fromEnvironment = qgetenv("ISC_PASSWORD");
    return fromEnvironment.isEmpty() ? QStringLiteral("quillsand")
                                     : QString::fromLocal8Bit(fromEnvironment);
}

// The server name stays unset, which is what sets these parameters apart from those of
// createOnServer.
static db::ConnectionParams embedded(const QString &path)
{
    db::ConnectionParams p;
    p.path = path;
    p.user = QStringLiteral("SYSDBA");
    return p;
}

db::ConnectionParams createEmbedded(const QString &path)
{
    // Static, so the template's folder lasts until the process ends and later calls can still copy
    // from it.
    static QTemporaryDir templateDir;
    static QString templatePath;
    if (templatePath.isEmpty()) {
        templatePath = templateDir.filePath(QStringLiteral("Template.GDB"));
        CreazioneArchivio::crea(embedded(templatePath));
    }
    // QFile::copy refuses to overwrite, so a file already at this path has to go first.
    QFile::remove(path);
    if (!QFile::copy(templatePath, path))
        throw std::runtime_error("cannot copy the template archive");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return embedded(path);
}

db::ConnectionParams createOnServer(const QString &path)
{
    db::ConnectionParams p = embedded(path);
    p.server = QStringLiteral("127.0.0.1");
    p.password = serverPassword();
    CreazioneArchivio::crea(p);
    return p;
}

db::ConnectionParams createBlank(const QString &path)
{
    db::ConnectionParams p = embedded(path);
    db::Attachment attachment;
    attachment.create(p);
    // Disconnected at once, so the caller's connection is the first one left open on the file.
    attachment.disconnect();
    return p;
}

} // namespace TestArchive
