/*
 * Catches what escapes an event handler and hands it to the installed handler or, without one, to
 * a message box. The static helpers prepare Qt's translations and the icon theme.
 */
#include "Applicazione.h"

#include "DbError.h"
#include "IconTheme.h"
#include "Icone.h"
#include "MessageService.h"
#include "RecordBar.h"
#include "ReportPreview.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace
{
Applicazione::GestoreErrori gestoreErrori;
}

Applicazione::Applicazione(int &argc, char **argv) : QApplication(argc, argv) {}

QStringList Applicazione::caricaIcone()
{
    IconTheme::use();
    QStringList usate = Icone::nomiDelTema() + controls::RecordBar::iconNames() +
                        report::ReportPreview::iconNames();
    // The three lists may share names; each missing icon is to be told once.
    usate.removeDuplicates();
    return IconTheme::missing(usate);
}

bool Applicazione::caricaTraduzioni(QCoreApplication &app)
{
    // installTranslator takes no ownership: the parent keeps the translator alive as long as the
    // application.
    auto *traduzione = new QTranslator(&app);
    if (!traduzione->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traduzione;
        return false;
    }
    return app.installTranslator(traduzione);
}

bool Applicazione::notify(QObject *destinatario, QEvent *evento)
{
    // Exceptions must not travel through Qt's event loop, so they stop here; false then tells Qt
    // the event was not handled.
    try {
        return QApplication::notify(destinatario, evento);
    } catch (const std::exception &errore) {
        segnala(errore);
    } catch (...) {
        // Wrapped, so that handlers get a std::exception whatever was thrown.
        segnala(std::runtime_error("errore sconosciuto"));
    }
    return false;
}

void Applicazione::setGestoreErrori(GestoreErrori gestore)
{
    gestoreErrori = std::move(gestore);
}

void Applicazione::segnala(const std::exception &errore)
{
    if (gestoreErrori) {
        gestoreErrori(errore);
        return;
    }
    // A DbError carries its text as a QString; other exceptions give bytes, decoded in the local
    // encoding.
    const auto *db = dynamic_cast<const db::DbError *>(&errore);
    services::MessageService::current().error(
        QStringLiteral("Errore imprevisto: %1")
            .arg(db ? db->message() : QString::fromLocal8Bit(errore.what())));
}
