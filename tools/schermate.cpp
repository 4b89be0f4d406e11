// Developer tool: renders the main window and each code table, with sample data, to PNG files.
// Usage: schermate OUTPUT_FOLDER
#include "AreaDiLavoro.h"
#include "Attachment.h"
#include "CartellaProgramma.h"
#include "CreazioneArchivio.h"
#include "DatiEsempio.h"
#include "TfrmMaster.h"
#include "TfrmOpzioni.h"
#include "TfrmSelezioneAnno.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

// Builds a throwaway archive in a temporary folder, then drives the real main window through its
// own menu actions and saves a grab after each step. The program folder, INI file, archive and
// sample rows are prepared before the main window is constructed. No event loop runs, so each
// change is followed by processEvents() to deliver pending layout and paint events before the next
// grab.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Declared before the main window, so it is destroyed after it; the destructor then deletes
    // the folder with the INI file and archive.
    QTemporaryDir folder;
    CartellaProgramma::imposta(folder.path());
    QFile ini(folder.filePath(QStringLiteral("Opzioni.INI")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[DATABASE]\nSERVER=\n");
    ini.close();
    db::ConnectionParams p;
    p.path = folder.filePath(QStringLiteral("Archivio.GDB"));
    CreazioneArchivio::crea(p);
    {
        // The inner scope destroys this attachment before the main window is built.
        db::Attachment conn;
        conn.connect(p);
        DatiEsempio::riempi(conn, 1);
    }

    TfrmMaster master;
    master.resize(1280, 800);
    master.show();
    app.processEvents();
    master.grab().save(output + QStringLiteral("/principale.png"));
    for (const char *comando : {"mnuComuni", "mnuCategorie", "mnuUnita", "mnuEsercizi"}) {
        master.voceMenu(QString::fromLatin1(comando))->trigger();
        app.processEvents();
        // With output "out", mnuComuni is saved as out/mnuComuni.png.
        master.grab().save(output + QStringLiteral("/%1.png").arg(QString::fromLatin1(comando)));
        // Closing each window here keeps it out of the next grab.
        master.workspace()->activeSubWindow()->close();
        app.processEvents();
    }
    // These three stay open together so that the cascade command has several windows to arrange.
    master.voceMenu(QStringLiteral("mnuComuni"))->trigger();
    master.voceMenu(QStringLiteral("mnuCategorie"))->trigger();
    master.voceMenu(QStringLiteral("mnuEsercizi"))->trigger();
    master.voceMenu(QStringLiteral("mnuIncascataFinestre"))->trigger();
    app.processEvents();
    master.grab().save(output + QStringLiteral("/cascata.png"));
    master.voceMenu(QStringLiteral("mnuChiudiTutteFinestre"))->trigger();
    app.processEvents();
    for (const char *comando : {"mnuClienti", "mnuFornitori"}) {
        master.voceMenu(QString::fromLatin1(comando))->trigger();
        app.processEvents();
        master.grab().save(output + QStringLiteral("/%1.png").arg(QString::fromLatin1(comando)));
        auto *tabs = master.workspace()->activeSubWindow()->findChild<QTabWidget *>();
        // Indexes start at 0, so this selects the second tab for the _dettagli image.
        tabs->setCurrentIndex(1);
        app.processEvents();
        master.grab().save(output +
                           QStringLiteral("/%1_dettagli.png").arg(QString::fromLatin1(comando)));
        master.workspace()->activeSubWindow()->close();
        app.processEvents();
    }
    {
        // The block destroys this window before its parent, master, and before the next grab.
        TfrmOpzioni opzioni(master, &master);
        opzioni.show();
        app.processEvents();
        opzioni.grab().save(output + QStringLiteral("/opzioni.png"));
    }
    master.frmSelezioneAnno().show();
    app.processEvents();
    master.frmSelezioneAnno().grab().save(output + QStringLiteral("/selezioneanno.png"));
    return 0;
}
