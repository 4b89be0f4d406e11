#pragma once

#include <QString>

namespace services
{

enum class MessageIcon { Error, Warning, Information };

// Every message box of the program goes through the current service, so that tests can put a
// scripted one in its place.
class MessageService
{
public:
    virtual ~MessageService() = default;

    // A box with only an OK button.
    virtual void show(MessageIcon icon, const QString &text) = 0;
    // Yes / No; true for Yes.
    virtual bool askYesNo(const QString &text) = 0;
    // OK / Cancel; true for OK.
    virtual bool askOkCancel(const QString &text) = 0;

    void error(const QString &text) { show(MessageIcon::Error, text); }
    void warning(const QString &text) { show(MessageIcon::Warning, text); }
    void information(const QString &text) { show(MessageIcon::Information, text); }

    static MessageService &current();
    // Replaces the service; nullptr puts back the one showing real boxes. Not owned.
    static void install(MessageService *service);
};

// Real message boxes, titled with the application's name.
class WidgetMessageService : public MessageService
{
public:
    void show(MessageIcon icon, const QString &text) override;
    bool askYesNo(const QString &text) override;
    bool askOkCancel(const QString &text) override;
};

} // namespace services
