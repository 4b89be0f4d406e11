#include "Configurazione.h"

#include <QDate>
#include <QSettings>

Configurazione Configurazione::leggi(const QString &fileIni)
{
    QSettings ini(fileIni, QSettings::IniFormat);
    Configurazione c;
    bool numero = false;
    const int anno = ini.value(QStringLiteral("GENERALI/ANNO")).toString().trimmed().toInt(&numero);
    c.annoRicordato = numero ? anno : QDate::currentDate().year();
    c.server = ini.value(QStringLiteral("DATABASE/SERVER"), QString::fromLatin1(ServerPredefinito))
                   .toString()
                   .trimmed();
    const QByteArray ambiente = qgetenv("ISC_PASSWORD");
    if (!ambiente.isEmpty())
        c.password = QString::fromLocal8Bit(ambiente);
    else
        c.password =
            ini.value(QStringLiteral("DATABASE/PASSWORD"), QString::fromLatin1(PasswordPredefinita))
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
