#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace services
{

// File dialogs and handing files to the desktop, replaceable in tests like the message service.
class DesktopService
{
public:
    virtual ~DesktopService() = default;

    // The chosen file's full path, or empty when the user cancels.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter) = 0;
    // The file name to save into, or empty when the user cancels.
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter) = 0;
    // The folder chosen, starting at `folder`; empty when the user cancels.
    virtual QString folderName(QWidget *parent, const QString &title, const QString &folder) = 0;
    virtual void setClipboardText(const QString &text) = 0;
    // Opens a file with the program the desktop associates with it; false if that failed.
    virtual bool openFile(const QString &path) = 0;

    static DesktopService &current();
    static void install(DesktopService *service);
};

class RealDesktopService : public DesktopService
{
public:
    QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter) override;
    QString folderName(QWidget *parent, const QString &title, const QString &folder) override;
    void setClipboardText(const QString &text) override;
    bool openFile(const QString &path) override;
};

// Test double: gives the scripted file names and records what it was asked.
class ScriptedDesktopService : public DesktopService
{
public:
    ScriptedDesktopService() { install(this); }
    ~ScriptedDesktopService() override { install(nullptr); }

    QString nextFileName; // empty: the user cancels
    QString nextFolder;   // empty: the user cancels
    QStringList dialogTitles;
    QStringList dialogFolders;
    QStringList openedFiles;
    QStringList clipboard; // every text put there

    QString openFileName(QWidget *, const QString &title, const QString &folder,
                         const QString &) override
    {
        dialogTitles.append(title);
        dialogFolders.append(folder);
        return nextFileName;
    }
    QString saveFileName(QWidget *, const QString &title, const QString &folder,
                         const QString &) override
    {
        dialogTitles.append(title);
        dialogFolders.append(folder);
        return nextFileName;
    }
    QString folderName(QWidget *, const QString &title, const QString &folder) override
    {
        dialogTitles.append(title);
        dialogFolders.append(folder);
        return nextFolder;
    }
    void setClipboardText(const QString &text) override { clipboard.append(text); }
    bool opens = true; // false: no program of the system opens files
    bool openFile(const QString &path) override
    {
        openedFiles.append(path);
        return opens;
    }
};

} // namespace services
