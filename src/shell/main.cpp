#include "Applicazione.h"
#include "Attachment.h"
#include "BackupService.h"
#include "CartellaProgramma.h"
#include "EmbeddedEngine.h"
#include "IconTheme.h"
#include "Icone.h"
#include "PrimoAvvio.h"
#include "RigaComando.h"
#include "SegnaliDiChiusura.h"
#include "TfrmAbout.h"
#include "TfrmMaster.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace
{

QStringList argomenti(int argc, char **argv)
{
    QStringList lista;
    for (int i = 0; i < argc; ++i)
        lista.append(QString::fromLocal8Bit(argv[i]));
    return lista;
}

bool schermoDisponibile()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Nanoseconds of the system's monotonic clock, which other processes read alike.
long long istanteMonotono()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

} // namespace

int main(int argc, char **argv)
{
    // the client library reads the locale as it loads, before this line: started under the C
    // locale the program starts again under C.UTF-8, so that a folder of any name opens
    if (!db::EmbeddedEngine::localeNamesFilesInUtf8() &&
        !qEnvironmentVariableIsSet("CARNOVELTA_UTF8") && db::EmbeddedEngine::useUtf8Locale()) {
        qputenv("CARNOVELTA_UTF8", "1");
        ::execv("/proc/self/exe", argv);
    }
    // an embedded restore runs in a process of its own (this program again): a backup damaged
    // in some ways brings the engine down with the process that restores it
    if (argc >= 2 && std::strcmp(argv[1], db::BackupService::RestoreHelperOption) == 0) {
        QCoreApplication app(argc, argv);
        db::BackupService::quickExit(
            db::BackupService::runRestoreHelper(argomenti(argc, argv).mid(2)));
    }
    db::BackupService::setRestoreHelper(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    const RigaComando riga = RigaComando::analizza(argomenti(argc, argv));
    if (!riga.errore.isEmpty()) {
        std::fprintf(stderr, "%s\n%s\n", riga.errore.toLocal8Bit().constData(),
                     RigaComando::uso().toLocal8Bit().constData());
        return 2;
    }

    if (riga.soloAzioni()) {
        if (riga.stampaOrdine || !riga.esporta.isEmpty() || !riga.importa.isEmpty()) {
            // drawing a document needs fonts, and an export the window's columns: not a screen
            if (!schermoDisponibile())
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            CartellaProgramma::imposta(riga.cartella);
            QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
            return eseguiAzioni(riga);
        }
        QCoreApplication app(argc, argv);
        CartellaProgramma::imposta(riga.cartella);
        const int esito = eseguiAzioni(riga);
        if (db::BackupService::ranInProcess())
            db::BackupService::quickExit(esito);
        return esito;
    }

    if (!schermoDisponibile()) {
        std::fprintf(
            stderr, "%s\n",
            QStringLiteral("Nessuno schermo disponibile: avviare Carnovelta da una sessione "
                           "grafica, oppure senza schermo con\n  xvfb-run -a %1")
                .arg(QString::fromLocal8Bit(argv[0]))
                .toLocal8Bit()
                .constData());
        return 2;
    }

    Applicazione app(argc, argv);
    CartellaProgramma::imposta(riga.cartella);
    // without --cartella the program lives in the user's data folder, made ready the first time
    const QString primoAvvio =
        riga.cartella.isEmpty() ? PrimoAvvio::prepara(CartellaProgramma::cartella()) : QString();
    if (!primoAvvio.isEmpty())
        std::fprintf(stderr, "%s\n", primoAvvio.toLocal8Bit().constData());
    // the archive is attached while the windows are built
    TfrmMaster::iniziaConnessione();
    QLocale italiano(QLocale::Italian, QLocale::Italy);
    QLocale::setDefault(italiano);
    app.setApplicationName(QString::fromLatin1(TfrmMaster::TitoloApplicazione));
    Applicazione::caricaTraduzioni(app);
    app.setWindowIcon(Icone::programma());
    const QStringList senzaIcona = Applicazione::caricaIcone();
    if (!senzaIcona.isEmpty())
        std::fprintf(stderr, "Icone mancanti nel tema %s: %s\n", IconTheme::Name,
                     senzaIcona.join(QStringLiteral(", ")).toLocal8Bit().constData());

    // SIGTERM or Ctrl+C close the program as its close box would, at any moment of the start
    // too: a connection still waiting for the server is given up, an open box is answered with
    // its safe default
    SegnaliDiChiusura::installa();
    // a request that makes the user wait shows it with the pointer
    db::RequestRunner::setLongWaitHandler([](bool inAttesa) {
        if (inAttesa)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    db::Attachment::setAbandonCheck([] { return SegnaliDiChiusura::ricevuto() != 0; });
    QPointer<TfrmMaster> principale;
    bool avviato = false;
    SegnaliDiChiusura::allaRicezione(&app, [&principale, &avviato] {
        // by timers, not at once: a timer never runs inside a request still waiting for the
        // archive, whose box or window would be closed under its feet
        QTimer::singleShot(1, qApp, [&principale, &avviato] {
            if (QWidget *modale = QApplication::activeModalWidget())
                modale->close();
            if (avviato && principale)
                QTimer::singleShot(1, principale, [principale] { principale->close(); });
            // before that the start itself sees the signal and ends
        });
    });

    // the splash deletes itself after 3 s, possibly while the main window is still showing
    // (a message box at start waits for the user): it is only reached through a guarded pointer
    QPointer<TfrmAbout> splash = new TfrmAbout;
    splash->show();
    app.processEvents();

    TfrmMaster frmMaster;
    principale = &frmMaster;
    frmMaster.setAbout(splash); // "Informazioni" does nothing while the splash still stands
    // maximised by the window manager, so that its frame and title bar stay on the screen
    frmMaster.showMaximized();
    if (SegnaliDiChiusura::ricevuto() != 0) {
        frmMaster.close();
        // an attach given up may still be running inside the client library
        db::BackupService::quickExit(0);
    }
    avviato = true;
    if (riga.misuraAvvio) {
        QCoreApplication::processEvents();
        frmMaster.repaint();
        std::printf("%lld\n", istanteMonotono());
        std::fflush(stdout);
        db::BackupService::quickExit(0);
    }
    if (riga.statistiche && frmMaster.connesso())
        frmMaster.mnuComuniClick(frmMaster.voceMenu(QStringLiteral("mnuStatisticheArticoli")));
    if (splash)
        splash->raise();
    const int esito = app.exec();
    if (db::BackupService::ranInProcess()) {
        // the settings are written and the session closed by now
        try {
            frmMaster.Disconnetti();
        } catch (const std::exception &) {
        }
        db::BackupService::quickExit(esito);
    }
    return esito;
}
