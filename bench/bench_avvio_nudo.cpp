// The bare start bench_avvio sets the program's against, as a process of its own: a Qt main
// window (menu bar, status bar) shown, an attachment to the archive of FOLDER as its settings
// name it and, with "anni", a read of the years; once painted, the moment (CLOCK_MONOTONIC, ns)
// on standard output.
// Usage: bench_avvio_nudo FOLDER [anni]
#include "AvvioNudo.h"
#include "Configurazione.h"

#include <QApplication>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QMainWindow window;
    AvvioNudo::componi(window);
    window.showMaximized();
    db::Attachment conn;
    conn.connect(Configurazione::leggi(folder + QStringLiteral("/Opzioni.INI"))
                     .parametriArchivio(folder + QStringLiteral("/Archivio.GDB")));
    if (argc > 2)
        AvvioNudo::leggiAnni(conn);
    QCoreApplication::processEvents();
    window.repaint();
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::printf("%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
    std::fflush(stdout);
    std::_Exit(0); // as the program's measured start, which ends without closing
}
