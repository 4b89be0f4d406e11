#include "MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace services
{

namespace
{
MessageService *installed = nullptr;
QPointer<QWidget> parentWindow;

QMessageBox::StandardButton standardButton(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon standardIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}
} // namespace

void MessageService::show(MessageIcon icon, const QString &text)
{
    present({icon, text, MessageButtons::Ok, MessageAnswer::Ok});
}

bool MessageService::askYesNo(const QString &text)
{
    return present({MessageIcon::Question, text, MessageButtons::YesNo, MessageAnswer::No}) ==
           MessageAnswer::Yes;
}

bool MessageService::askOkCancel(const QString &text)
{
    return present({MessageIcon::Question, text, MessageButtons::OkCancel,
                    MessageAnswer::Cancel}) == MessageAnswer::Ok;
}

MessageService &MessageService::current()
{
    static WidgetMessageService widgets;
    return installed ? *installed : widgets;
}

void MessageService::install(MessageService *service)
{
    installed = service;
}

void MessageService::setDialogParent(QWidget *window)
{
    parentWindow = window;
}

QWidget *MessageService::dialogParent()
{
    return parentWindow;
}

void MessageService::beep()
{
    QApplication::beep();
}

MessageAnswer WidgetMessageService::present(const MessageBox &box)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (box.buttons == MessageButtons::YesNo)
        buttons = QMessageBox::Yes | QMessageBox::No;
    else if (box.buttons == MessageButtons::OkCancel)
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    QMessageBox dialog(standardIcon(box.icon), QApplication::applicationName(), box.text, buttons,
                       dialogParent());
    dialog.setDefaultButton(standardButton(box.defaultButton));
    dialog.setEscapeButton(standardButton(box.defaultButton));
    switch (dialog.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    default:
        return box.defaultButton;
    }
}

} // namespace services
