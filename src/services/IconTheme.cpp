#include "IconTheme.h"

#include <QStandardPaths>

namespace IconTheme
{

void use()
{
    // without a desktop session (a bare X server, no screen at all) Qt may know no icon folder
    QStringList folders = QIcon::themeSearchPaths();
    for (const QString &f :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory))
        if (!folders.contains(f))
            folders.append(f);
    QIcon::setThemeSearchPaths(folders);
    QIcon::setThemeName(QString::fromLatin1(Name));
}

QIcon icon(const QString &name)
{
    // no name, no icon: Qt would seek an empty name in every folder of the theme at each call
    return !name.isEmpty() && QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QIcon();
}

QStringList missing(const QStringList &names)
{
    QStringList absent;
    for (const QString &n : names)
        if (!QIcon::hasThemeIcon(n))
            absent.append(n);
    return absent;
}

} // namespace IconTheme
