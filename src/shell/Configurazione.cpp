/*
 * Reads the local settings with a default for each, turns them into database connection
 * parameters, and writes back only the remembered year. Reading ignores a failed load, so
 * `leggibile` is what tells an unreadable file from a missing one. Each call loads the file
 * afresh; nothing is cached.
 */
#include "Configurazione.h"

#include "IniFile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

bool Configurazione::leggibile(const QString &fileIni)
{
    // `exists()` follows links, so a dangling link looks missing; `isSymLink()` sends it on to the
    // checks below, which give false.
    const QFileInfo info(fileIni);
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(fileIni);
    return info.isFile() && file.open(QIODevice::ReadOnly);
}

Configurazione Configurazione::leggi(const QString &fileIni)
{
    IniFile ini;
    if (!fileIni.isEmpty())
        ini.load(fileIni);
    const QString generali = QStringLiteral("GENERALI"), database = QStringLiteral("DATABASE");
    Configurazione c;
    c.annoRicordato =
        ini.number(generali, QStringLiteral("ANNO")).value_or(QDate::currentDate().year());
    c.server = ini.value(database, QStringLiteral("SERVER"))
                   .value_or(QString::fromLatin1(ServerPredefinito));
    // The environment wins over the file; a variable set but empty counts as unset.
    const QByteArray ambiente = qgetenv("ISC_PASSWORD");
    if (!ambiente.isEmpty())
        c.password = QString::fromLocal8Bit(ambiente);
    else
        c.password = ini.value(database, QStringLiteral("PASSWORD"))
                         .value_or(QString::fromLatin1(PasswordPredefinita));
    return c;
}

bool Configurazione::salvaAnnoRicordato(const QString &fileIni, int anno)
{
    IniFile ini;
    if (!ini.load(fileIni))
        return false; // never written over: it may hold settings still needed
    const bool cambiato =
        ini.setValue(QStringLiteral("GENERALI"), QStringLiteral("ANNO"), QString::number(anno));
    if (!cambiato && QFile::exists(fileIni))
        return true;
    return ini.save(fileIni);
}

db::ConnectionParams Configurazione::parametriArchivio(const QString &percorsoArchivio) const
{
    db::ConnectionParams p;
    p.server = server;
    p.path = percorsoArchivio;
    p.user = QString::fromLatin1(UtenteArchivio);
    p.password = password;
    // With NONE the server does no character set conversion, so text bytes arrive as stored.
    p.characterSet = QStringLiteral("NONE");
    p.dialect = 3;
    p.pageSize = 8192;
    return p;
}
