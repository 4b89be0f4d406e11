#include "MessageService.h"

#include <QApplication>
#include <QMessageBox>

namespace services
{

namespace
{
MessageService *installed = nullptr;

QWidget *parentWindow()
{
    return QApplication::activeWindow();
}

QString title()
{
    return QApplication::applicationName();
}
} // namespace

MessageService &MessageService::current()
{
    static WidgetMessageService widgets;
    return installed ? *installed : widgets;
}

void MessageService::install(MessageService *service)
{
    installed = service;
}

void WidgetMessageService::show(MessageIcon icon, const QString &text)
{
    switch (icon) {
    case MessageIcon::Error:
        QMessageBox::critical(parentWindow(), title(), text);
        break;
    case MessageIcon::Warning:
        QMessageBox::warning(parentWindow(), title(), text);
        break;
    case MessageIcon::Information:
        QMessageBox::information(parentWindow(), title(), text);
        break;
    }
}

bool WidgetMessageService::askYesNo(const QString &text)
{
    return QMessageBox::question(parentWindow(), title(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool WidgetMessageService::askOkCancel(const QString &text)
{
    return QMessageBox::question(parentWindow(), title(), text,
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
}

} // namespace services
