#include "Applicazione.h"

#include "DbError.h"
#include "MessageService.h"

namespace
{
Applicazione::GestoreErrori gestoreErrori;
}

Applicazione::Applicazione(int &argc, char **argv) : QApplication(argc, argv) {}

bool Applicazione::notify(QObject *destinatario, QEvent *evento)
{
    try {
        return QApplication::notify(destinatario, evento);
    } catch (const std::exception &errore) {
        segnala(errore);
    } catch (...) {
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
    const auto *db = dynamic_cast<const db::DbError *>(&errore);
    services::MessageService::current().error(
        QStringLiteral("Errore imprevisto: %1")
            .arg(db ? db->message() : QString::fromLocal8Bit(errore.what())));
}
