/*
 * Reads the settings with their defaults, writes back the remembered year and turns server and
 * password into connection parameters.
 */
#include "Configurazione.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <optional>

bool Configurazione::leggibile(const QString &fileIni)
{
    const QFileInfo info(fileIni);
    // exists() follows links, so a link to nothing looks absent; isSymLink() keeps it from passing
    // as a missing file, and isFile() below then refuses it.
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(fileIni);
    return info.isFile() && file.open(QIODevice::ReadOnly);
}

Configurazione Configurazione::leggi(const QString &fileIni)
{
    std::optional<QSettings> ini;
    // With an empty name no QSettings is made, and valore gives the defaults.
    if (!fileIni.isEmpty())
        ini.emplace(fileIni, QSettings::IniFormat);
    auto valore = [&](const QString &chiave, const QVariant &predefinito = QVariant()) {
        return ini ? ini->value(chiave, predefinito) : predefinito;
    };
    Configurazione c;
    bool numero = false;
    // " 2024 " gives 2024; a missing key or "abc" leaves numero false, and the current year is
    // taken.
    const int anno = valore(QStringLiteral("GENERALI/ANNO")).toString().trimmed().toInt(&numero);
    c.annoRicordato = numero ? anno : QDate::currentDate().year();
    // Only a missing key takes the default: one present but empty stays empty, which selects the
    // embedded engine.
    c.server = valore(QStringLiteral("DATABASE/SERVER"), QString::fromLatin1(ServerPredefinito))
                   .toString()
                   .trimmed();
    // The environment wins over the file; a variable set to nothing counts as not set.
    const QByteArray ambiente = qgetenv("ISC_PASSWORD");
    if (!ambiente.isEmpty())
        c.password = QString::fromLocal8Bit(ambiente);
    else
        c.password =
            valore(QStringLiteral("DATABASE/PASSWORD"), QString::fromLatin1(PasswordPredefinita))
                .toString();
    return c;
}

void Configurazione::salvaAnnoRicordato(const QString &fileIni, int anno)
{
    QSettings ini(fileIni, QSettings::IniFormat);
    ini.setValue(QStringLiteral("GENERALI/ANNO"), anno);
    ini.sync();
}

db::ConnectionParams Configurazione::parametriArchivio(const QString &percorsoArchivio) const
{
    db::ConnectionParams p;
    p.server = server;
    p.path = percorsoArchivio;
    p.user = QString::fromLatin1(UtenteArchivio);
    p.password = password;
    p.characterSet = QStringLiteral("NONE");
    p.dialect = 3;
    p.pageSize = 8192;
    return p;
}
