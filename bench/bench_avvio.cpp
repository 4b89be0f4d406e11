// The program's start on the sample archive (factor 1): the main window built, shown, connected,
// on its fiscal year and painted, against a bare Qt main window (menu bar, status bar) shown and
// painted plus an attachment to the same archive ("bare"), and the same plus a read of the years
// ("bare+years"). Measured twice: in this process (the windows alone), and as a user starts it,
// a process from its launch to its first painted main window (the program with --misura-avvio,
// the bare side bench_avvio_nudo). Rounds alternate; medians after one warm-up round of each.
// Usage: bench_avvio [--server HOST] [--folder DIR]
#include "ArchivioBench.h"
#include "Attachment.h"
#include "AvvioNudo.h"
#include "DbError.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "ProgrammaBench.h"
#include "ScriptedMessageService.h"
#include "Statement.h"
#include "TfrmMaster.h"
#include "Transaction.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace
{

using Misure::median;
using Misure::ms;

double programStart(const QString &folder)
{
    QElapsedTimer t;
    t.start();
    TfrmMaster main;
    if (!ProgrammaBench::mostra(main, folder))
        return -1;
    QCoreApplication::processEvents();
    main.repaint();
    const double elapsed = ms(t);
    return main.annoCorrente() ? elapsed : -1;
}

double bareStart(const db::ConnectionParams &params, bool readYears)
{
    QElapsedTimer t;
    t.start();
    QMainWindow window;
    AvvioNudo::componi(window);
    window.resize(1280, 1000);
    window.show();
    db::Attachment conn;
    conn.connect(params);
    if (readYears)
        AvvioNudo::leggiAnni(conn);
    QCoreApplication::processEvents();
    window.repaint();
    return ms(t);
}

// From the launch of `program` to the moment it writes, on its first painted window.
double processStart(const QString &program, const QStringList &arguments)
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const qint64 launched = qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    bool ok = false;
    const qint64 painted = lines.last().toLongLong(&ok);
    return ok ? (painted - launched) / 1e6 : -1;
}

void processTable(const QString &folder)
{
    const int rounds = 31;
    QVector<double> program, bare, bareYears;
    for (int round = 0; round <= rounds; ++round) {
        const double p =
            processStart(QStringLiteral(PROGRAMMA),
                         {QStringLiteral("--cartella"), folder, QStringLiteral("--misura-avvio")});
        const double b = processStart(QStringLiteral(NUDO), {folder});
        const double y = processStart(QStringLiteral(NUDO), {folder, QStringLiteral("anni")});
        if (p < 0 || b < 0 || y < 0) {
            std::fprintf(stderr, "a start as a process failed\n");
            return;
        }
        if (round == 0)
            continue;
        program.append(p);
        bare.append(b);
        bareYears.append(y);
    }
    std::printf("as processes, from launch to the first painted window (medians of %d, ms)\n",
                rounds);
    std::printf("%10s %10s %10s %10s %12s\n", "program", "bare", "bare+years", "ratio",
                "ratio+years");
    std::printf("%10.2f %10.2f %10.2f %10.2f %12.2f\n", median(program), median(bare),
                median(bareYears), median(program) / median(bare),
                median(program) / median(bareYears));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    QTemporaryDir temporary;
    const QString folder = ArchivioBench::cartellaEsempio(opzioni.radice(temporary), 1);
    ProgrammaBench::usaCartella(folder, opzioni.server);
    const db::ConnectionParams params = opzioni.archivio(ArchivioBench::percorso(folder));
    services::ScriptedMessageService messages;
    try {
        QVector<double> program, bare, bareYears;
        for (int round = 0; round <= 15; ++round) {
            const double p = programStart(folder);
            const double b = bareStart(params, false);
            const double y = bareStart(params, true);
            if (p < 0)
                return 1;
            if (round == 0)
                continue; // the first of each loads what every later one finds ready
            program.append(p);
            bare.append(b);
            bareYears.append(y);
        }
        std::printf("start, %s\nin this process (medians of %d rounds, ms)\n",
                    qPrintable(opzioni.descrizione()), int(program.size()));
        std::printf("%10s %10s %10s %10s %12s\n", "program", "bare", "bare+years", "ratio",
                    "ratio+years");
        std::printf("%10.2f %10.2f %10.2f %10.2f %12.2f\n", median(program), median(bare),
                    median(bareYears), median(program) / median(bare),
                    median(program) / median(bareYears));
        processTable(folder);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
