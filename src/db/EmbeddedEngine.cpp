#include "EmbeddedEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <mutex>

namespace db
{

namespace
{

bool g_shared = false;

const char *const SystemConfiguration = "/etc/firebird/3.0/firebird.conf";

bool write(const QString &file, const QByteArray &text)
{
    QFile current(file);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return true;
    current.close();
    QSaveFile saved(file);
    return saved.open(QIODevice::WriteOnly) && saved.write(text) == text.size() && saved.commit();
}

void prepareOnce()
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return; // an installation of its own decides
    const QString folder = EmbeddedEngine::configurationFolder();
    // the folder is the user's own: nobody else may put a configuration (and its plugins) here
    if (folder.isEmpty() || !QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner))
        return;
    const QString system =
        QFileInfo(QString::fromLatin1(SystemConfiguration)).isFile() ? SystemConfiguration : "";
    if (!write(folder + QStringLiteral("/firebird.conf"), EmbeddedEngine::configuration(system)))
        return;
    qputenv("FIREBIRD", QFile::encodeName(folder));
    g_shared = true;
}

} // namespace

QString EmbeddedEngine::configurationFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/carnovelta/firebird");
}

QByteArray EmbeddedEngine::configuration(const QString &systemFile)
{
    QByteArray text = "# Written by the program at every start: changes here are lost.\n";
    if (!systemFile.isEmpty())
        text += "include " + QFile::encodeName(systemFile) + "\n";
    text += "ServerMode = Classic\n";
    return text;
}

void EmbeddedEngine::prepare()
{
    static std::once_flag once;
    std::call_once(once, prepareOnce);
}

bool EmbeddedEngine::shared()
{
    return g_shared;
}

} // namespace db
