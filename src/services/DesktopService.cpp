#include "DesktopService.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QUrl>

namespace services
{

namespace
{
DesktopService *installed = nullptr;
}

DesktopService &DesktopService::current()
{
    static RealDesktopService real;
    return installed ? *installed : real;
}

void DesktopService::install(DesktopService *service)
{
    installed = service;
}

QString RealDesktopService::openFileName(QWidget *parent, const QString &title,
                                         const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString RealDesktopService::saveFileName(QWidget *parent, const QString &title,
                                         const QString &folder, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, title, folder, filter);
}

QString RealDesktopService::folderName(QWidget *parent, const QString &title, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

void RealDesktopService::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

bool RealDesktopService::openFile(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace services
