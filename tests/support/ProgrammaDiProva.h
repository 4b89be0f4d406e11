#pragma once

#include "AreaDiLavoro.h"
#include "CartellaDiProva.h"
#include "DesktopService.h"
#include "Interroga.h"
#include "ScriptedMessageService.h"
#include "TfrmFastReport.h"
#include "TfrmMaster.h"

#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <memory>

// The program as the window tests drive it, made anew for each test case: a program folder with
// a fresh archive and its defaults row, scripted message boxes and desktop, a connection of the
// test's own (another user), the main window, and the reports it would have shown.
class ProgrammaDiProva
{
protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<services::ScriptedMessageService> messages;
    std::unique_ptr<services::ScriptedDesktopService> desktop;
    std::unique_ptr<db::Attachment> other;
    std::unique_ptr<TfrmMaster> w;
    QVector<report::PreparedReport> printed;

    // Folder, archive, services and the other connection: the test then adds its rows.
    void preparaProgramma()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        messages = std::make_unique<services::ScriptedMessageService>();
        desktop = std::make_unique<services::ScriptedDesktopService>();
        other = std::make_unique<db::Attachment>();
        other->connect(preparaCartellaDiProva(*m_dir, "[DATABASE]\nSERVER=\n"));
        exec("EXECUTE PROCEDURE INIZIALIZZA_DB");
    }

    // The main window, shown and connected; its reports go to `printed`. False when it did not
    // connect.
    bool avviaProgramma()
    {
        w = std::make_unique<TfrmMaster>();
        w->resize(1200, 900);
        w->show();
        printed.clear();
        w->frmFastReport().setMostra(
            [this](const report::PreparedReport &r) { printed.append(r); });
        return w->connesso();
    }

    void chiudiProgramma()
    {
        w.reset();
        other.reset();
        desktop.reset();
        messages.reset();
        m_dir.reset();
    }

    // The window a menu command opens (or brings forward).
    template <class T> T *open(const char *command)
    {
        w->voceMenu(QString::fromLatin1(command))->trigger();
        return qobject_cast<T *>(w->workspace()->activeSubWindow()->widget());
    }

    db::Value scalar(const QString &sql, const QMap<QString, db::Value> &values = {})
    {
        return Interroga::scalar(*other, sql, values);
    }

    void exec(const QString &sql) { Interroga::exec(*other, sql); }
};
