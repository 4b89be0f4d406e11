#pragma once

#include <QString>

class QWidget;

namespace services
{

enum class MessageIcon { Error, Warning, Information, Question };
enum class MessageButtons { Ok, YesNo, OkCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// One message box as the program shows it.
struct MessageBox {
    MessageIcon icon = MessageIcon::Information;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageAnswer defaultButton = MessageAnswer::Ok;
};

// Every message box of the program goes through the current service, so that tests can put a
// scripted one in its place.
class MessageService
{
public:
    virtual ~MessageService() = default;

    // Shows the box and gives the button chosen (the default one when the box is closed).
    virtual MessageAnswer present(const MessageBox &box) = 0;

    // A box with only an OK button.
    void show(MessageIcon icon, const QString &text);
    void error(const QString &text) { show(MessageIcon::Error, text); }
    void warning(const QString &text) { show(MessageIcon::Warning, text); }
    void information(const QString &text) { show(MessageIcon::Information, text); }
    // Yes / No, No the default; true for Yes.
    bool askYesNo(const QString &text);
    // OK / Cancel, Cancel the default; true for OK.
    bool askOkCancel(const QString &text);
    // The short sound of a refused key.
    virtual void beep();

    static MessageService &current();
    // Replaces the service; nullptr puts back the one showing real boxes. Not owned.
    static void install(MessageService *service);

    // The window every box and dialog of the program stands on: the main window, which lives as
    // long as the program. Never the window that happens to be active (at start that is the
    // splash screen, which goes away on its own). Null until set: boxes are then top-level.
    static void setDialogParent(QWidget *window);
    static QWidget *dialogParent();
};

// Real message boxes, titled with the application's name.
class WidgetMessageService : public MessageService
{
public:
    MessageAnswer present(const MessageBox &box) override;
};

} // namespace services
