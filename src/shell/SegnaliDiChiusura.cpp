#include "SegnaliDiChiusura.h"

#include "EmbeddedEngine.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace SegnaliDiChiusura
{

namespace
{
std::atomic<int> segnale{0};
// the client library reacted to a signal before (or instead of) our own handler
std::atomic<bool> chiestoDalClient{false};
int canale[2] = {-1, -1}; // written by the handler, read on the user-interface thread

void avvisa(int numero)
{
    int atteso = 0;
    if (numero != 0)
        segnale.compare_exchange_strong(atteso, numero);
    if (canale[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t scritti = ::write(canale[1], &byte, 1);
    }
}

void gestore(int numero)
{
    const int errnoPrima = errno; // the interrupted code keeps its own
    avvisa(numero);
    errno = errnoPrima;
}

// The client library asks before shutting down on a signal: the program says no, and ends
// in its own way.
int rifiutaChiusuraClient(const int motivo, const int, void *)
{
    if (motivo == fb_shutrsn_signal) {
        // which signal it was, our own handler tells when it runs too
        chiestoDalClient = true;
        avvisa(0);
        return 1;
    }
    return 0;
}
} // namespace

void installa()
{
    if (canale[0] < 0 && ::pipe(canale) == 0) {
        for (int fd : canale) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction azione = {};
    azione.sa_handler = gestore;
    sigemptyset(&azione.sa_mask);
    azione.sa_flags = SA_RESTART;
    sigaction(SIGINT, &azione, nullptr);
    sigaction(SIGTERM, &azione, nullptr);
    // the engine's configuration is settled before the client library first starts
    db::EmbeddedEngine::prepare();
    static bool registrato = false;
    if (!registrato) {
        ISC_STATUS_ARRAY stato;
        fb_shutdown_callback(stato, rifiutaChiusuraClient, fb_shut_confirmation, nullptr);
        registrato = true;
    }
}

int ricevuto()
{
    const int numero = segnale.load();
    return numero != 0 ? numero : (chiestoDalClient ? SIGTERM : 0);
}

void allaRicezione(QObject *contesto, std::function<void()> azione)
{
    if (canale[0] < 0)
        return;
    auto *notifica = new QSocketNotifier(canale[0], QSocketNotifier::Read, contesto);
    QObject::connect(notifica, &QSocketNotifier::activated, contesto, [azione] {
        char scarto[16];
        while (::read(canale[0], scarto, sizeof scarto) > 0) {
        }
        azione();
    });
}

} // namespace SegnaliDiChiusura
