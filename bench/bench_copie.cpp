// Backup and restore of the sample archive (factor 100 unless told: 10^5 articles, about 10^6
// order lines) through the program's own path (services API, restore into a new file, check,
// swap) against running Firebird's `gbak` tool by hand on the same file (`gbak -b -g` and
// `gbak -c` into a new file). Medians of three rounds, seconds.
// Usage: bench_copie [--server HOST] [--folder DIR] [--fattore 100]
#include "ArchivioBench.h"
#include "CopieDiSicurezza.h"
#include "DbError.h"
#include "Misure.h"
#include "OpzioniBench.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

using Misure::median;

constexpr int Rounds = 3;

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// gbak by hand, given the password through its environment (ISC_PASSWORD).
bool gbak(const QStringList &arguments, const QString &password)
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_PASSWORD"), password);
    p.setProcessEnvironment(environment);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("gbak"), arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "gbak %s: %s\n", qPrintable(arguments.join(' ')),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const int factor = opzioni.fattore();
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    try {
        const QString folder = ArchivioBench::cartellaEsempio(root, factor);
        const db::ConnectionParams archive = opzioni.archivio(ArchivioBench::percorso(folder));
        const QString name = archive.databaseName();
        const QString byHand = folder + QStringLiteral("/a-mano.GBK");
        const QString restoredByHand = folder + QStringLiteral("/a-mano.GDB");
        QVector<double> backup, restore, gbakBackup, gbakRestore;
        qint64 bytes = 0;
        for (int round = 0; round < Rounds; ++round) {
            QElapsedTimer t;
            t.start();
            const QString file = CopieDiSicurezza::crea(archive);
            backup.append(seconds(t));
            bytes = QFileInfo(file).size();

            QFile::remove(byHand);
            t.start();
            if (!gbak({"-b", "-g", "-user", archive.user, name, byHand}, archive.password))
                return 1;
            gbakBackup.append(seconds(t));

            t.start();
            CopieDiSicurezza::ripristina(file, archive);
            restore.append(seconds(t));

            QFile::remove(restoredByHand);
            const QString target = archive.isEmbedded()
                                        ? restoredByHand
                                        : archive.server + QLatin1Char(':') + restoredByHand;
            t.start();
            if (!gbak({"-c", "-page_size", "8192", "-use_all_space", "-user", archive.user, byHand,
                       target},
                      archive.password))
                return 1;
            gbakRestore.append(seconds(t));
            QFile::remove(file);
        }
        QFile::remove(byHand);
        QFile::remove(restoredByHand);
        std::printf("backup and restore of the factor-%d sample archive, %s (%.0f MB archive, "
                    "%.0f MB backup; medians of %d rounds, s)\n",
                    factor, qPrintable(opzioni.descrizione()),
                    QFileInfo(archive.path).size() / 1e6, bytes / 1e6, Rounds);
        std::printf("%10s %10s %6s | %10s %10s %6s\n", "backup", "gbak -b", "ratio", "restore",
                    "gbak -c", "ratio");
        std::printf("%10.2f %10.2f %6.2f | %10.2f %10.2f %6.2f\n", median(backup),
                    median(gbakBackup), median(backup) / median(gbakBackup), median(restore),
                    median(gbakRestore), median(restore) / median(gbakRestore));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
