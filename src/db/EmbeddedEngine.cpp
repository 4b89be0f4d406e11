#include "EmbeddedEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStandardPaths>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace db
{

namespace
{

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

// The folder is a real folder of this user, closed to everybody else: nobody else may put a
// configuration (which names the engine's plugins) where this process reads it.
bool ownFolder(const QString &folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner))
        return false;
    struct stat info;
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

void prepareOnce()
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return; // an installation of its own decides
    const QString folder = EmbeddedEngine::configurationFolder();
    if (!ownFolder(folder))
        return;
    // the engine's lock files: in a folder of this user rather than the system's /tmp/firebird,
    // which the server's package keeps to its own group
    const QString locks = EmbeddedEngine::lockFolder();
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK") && ownFolder(locks))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(locks));
    QFile system(QString::fromLatin1(SystemConfiguration));
    const QByteArray systemText =
        system.open(QIODevice::ReadOnly) ? system.readAll() : QByteArray();
    if (!write(folder + QStringLiteral("/firebird.conf"),
               EmbeddedEngine::configuration(systemText)))
        return;
    qputenv("FIREBIRD", QFile::encodeName(folder));
}

bool setsMode(const QByteArray &line)
{
    const QByteArray key = line.trimmed().split('=').first().trimmed();
    return key.compare("ServerMode", Qt::CaseInsensitive) == 0 ||
           key.compare("DefaultDbCachePages", Qt::CaseInsensitive) == 0;
}

} // namespace

QString EmbeddedEngine::configurationFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/carnovelta/firebird");
}

bool EmbeddedEngine::localeNamesFilesInUtf8()
{
    const locale_t environment = ::newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (!environment)
        return false; // a locale the system lacks: the client library falls back to C
    const QByteArray codeset = QByteArray(::nl_langinfo_l(CODESET, environment)).toUpper();
    ::freelocale(environment);
    return codeset == "UTF-8" || codeset == "UTF8";
}

bool EmbeddedEngine::useUtf8Locale()
{
    const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!utf8)
        return false;
    ::freelocale(utf8);
    qputenv(qEnvironmentVariableIsSet("LC_ALL") ? "LC_ALL" : "LC_CTYPE", "C.UTF-8");
    return true;
}

QString EmbeddedEngine::lockFolder()
{
    return QStringLiteral("/tmp/carnovelta-%1").arg(::geteuid());
}

QByteArray EmbeddedEngine::configuration(const QByteArray &systemText)
{
    QByteArray text = "# Written by the program at every start from " +
                      QByteArray(SystemConfiguration) + ": changes here are lost.\n";
    for (const QByteArray &line : systemText.split('\n'))
        if (!setsMode(line) && !line.trimmed().isEmpty() && !line.trimmed().startsWith('#'))
            text += line + '\n';
    // every process of the program shares the archive; each attachment then has a cache of its
    // own, as large as the one the default mode shares
    text += "ServerMode = Classic\nDefaultDbCachePages = 2048\n";
    return text;
}

void EmbeddedEngine::prepare()
{
    static std::once_flag once;
    std::call_once(once, prepareOnce);
}

} // namespace db
