// Backup and restore of the sample archive (factor 100 unless told: 10^5 articles, about 10^6
// order lines) through the program's own path (services API, proof, restore into a new file,
// full check, swap) against running Firebird's `gbak` tool by hand on the same file (`gbak -b -g`
// and `gbak -c` into a new file); the restore's check (validation, counts, schema) against the
// restore alone. Then the three statistics routines over the busiest year, on a copy of the
// archive with the index statistics its load left, and after refreshing them. Medians of three
// rounds.
// Usage: bench_copie [--server HOST] [--folder DIR] [--fattore 100]
#include "ArchivioBench.h"
#include "BackupService.h"
#include "CopieDiSicurezza.h"
#include "DbError.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "ProvaCopia.h"
#include "Statement.h"
#include "StatisticheIndici.h"
#include "VerificaArchivio.h"

#include <QCoreApplication>
#include <QDate>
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

// Milliseconds to read every row of `sql`.
double tempoDi(db::Attachment &conn, const QString &sql, const QMap<QString, db::Value> &valori,
               int *righe)
{
    QElapsedTimer t;
    t.start();
    db::Transaction lettura(conn, db::Transaction::Access::ReadOnly);
    db::Statement s(conn, lettura, sql);
    for (auto i = valori.cbegin(); i != valori.cend(); ++i)
        s.setParameter(i.key(), i.value());
    s.execute();
    *righe = 0;
    while (s.fetch())
        ++*righe;
    lettura.commit();
    return Misure::ms(t);
}

// The statistics routines over the busiest year, stale figures against refreshed ones, on a copy.
void statistiche(const db::ConnectionParams &archive, const QString &folder)
{
    db::ConnectionParams copia = archive;
    copia.path = folder + QStringLiteral("/statistiche.GDB");
    QFile::remove(copia.path);
    if (!QFile::copy(archive.path, copia.path))
        return;
    QFile::setPermissions(copia.path, QFileDevice::Permissions(0x6666));
    db::Attachment conn;
    conn.connect(copia);
    int anno = 0;
    {
        db::Transaction t(conn, db::Transaction::Access::ReadOnly);
        db::Statement s(conn, t,
                        QStringLiteral("SELECT FIRST 1 ANNO FROM ORDINI GROUP BY ANNO ORDER BY "
                                       "COUNT(*) DESC"));
        s.execute();
        if (s.fetch())
            anno = int(s.value(0).toInt());
        t.commit();
    }
    const QMap<QString, db::Value> valori{{QStringLiteral("ANNO"), anno},
                                         {QStringLiteral("OPERAZIONE"), QStringLiteral("S")},
                                         {QStringLiteral("DAL"), QDate(anno, 1, 1)},
                                         {QStringLiteral("AL"), QDate(anno, 12, 31)}};
    const QStringList routine = {QStringLiteral("STAT_CATEGORIE_ART"),
                                 QStringLiteral("STAT_MOVIMENTI_ART"),
                                 QStringLiteral("STAT_CLASSIFICA_ART")};
    QMap<QString, double> prima;
    QMap<QString, int> righePrima;
    auto misura = [&](const QString &nome, int *righe) {
        QVector<double> tempi;
        for (int round = 0; round < Rounds; ++round)
            tempi.append(tempoDi(conn,
                                 QStringLiteral("SELECT * FROM %1 (:ANNO, :OPERAZIONE, :DAL, :AL)")
                                     .arg(nome),
                                 valori, righe));
        return median(tempi);
    };
    for (const QString &nome : routine)
        prima[nome] = misura(nome, &righePrima[nome]);
    QElapsedTimer t;
    t.start();
    const int indici = StatisticheIndici::aggiorna(conn);
    const double aggiornamento = seconds(t);
    std::printf("statistics routines, year %d, \"S\" over the whole year (ms); %d index "
                "statistics refreshed in %.2f s\n",
                anno, indici, aggiornamento);
    std::printf("%-20s %6s %10s %10s %6s\n", "routine", "rows", "stale", "refreshed", "ratio");
    for (const QString &nome : routine) {
        int righe = 0;
        const double dopo = misura(nome, &righe);
        std::printf("%-20s %6d %10.1f %10.1f %6.2f%s\n", qPrintable(nome), righe, prima[nome],
                    dopo, prima[nome] / dopo, righe == righePrima[nome] ? "" : "  ROWS DIFFER");
    }
    conn.disconnect();
    QFile::remove(copia.path);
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
        // first, while the archive still has the figures its load left (a backup refreshes them)
        statistiche(archive, folder);
        QVector<double> backup, restore, gbakBackup, gbakRestore, restoreAlone, check, proof;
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
            ProvaCopia::impronta(file);
            proof.append(seconds(t));

            // the restore alone, then the check the program makes of what it gives
            db::ConnectionParams alone = archive;
            alone.path = folder + QStringLiteral("/solo-ripristino.GDB");
            QFile::remove(alone.path);
            t.start();
            const db::BackupService::Report report = db::BackupService::restore(file, alone);
            restoreAlone.append(seconds(t));
            ProvaCopia prova;
            ProvaCopia::controlla(file, &prova);
            t.start();
            VerificaArchivio::verifica(alone, report, &prova);
            check.append(seconds(t));
            QFile::remove(alone.path);

            t.start();
            CopieDiSicurezza::ripristina(file, archive);
            restore.append(seconds(t));
            // the archive a restore replaces is kept aside: not here, round after round
            for (const QString &daParte :
                 QDir(folder).entryList({QStringLiteral("Archivio.GDB.prima-del-ripristino-*")}))
                QFile::remove(folder + QLatin1Char('/') + daParte);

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
            QFile::remove(ProvaCopia::fileDi(file));
        }
        QFile::remove(byHand);
        QFile::remove(restoredByHand);
        std::printf("\nbackup and restore of the factor-%d sample archive, %s (%.0f MB archive, "
                    "%.0f MB backup; medians of %d rounds, s)\n",
                    factor, qPrintable(opzioni.descrizione()),
                    QFileInfo(archive.path).size() / 1e6, bytes / 1e6, Rounds);
        std::printf("%10s %10s %6s | %10s %10s %6s\n", "backup", "gbak -b", "ratio", "restore",
                    "gbak -c", "ratio");
        std::printf("%10.2f %10.2f %6.2f | %10.2f %10.2f %6.2f\n", median(backup),
                    median(gbakBackup), median(backup) / median(gbakBackup), median(restore),
                    median(gbakRestore), median(restore) / median(gbakRestore));
        std::printf("\nrestore alone %.2f s; its check (validation, schema, indexes, counts) "
                    "%.2f s: restore + check = %.2f x the restore alone; the backup's checksum "
                    "%.2f s\n",
                    median(restoreAlone), median(check),
                    (median(restoreAlone) + median(check)) / median(restoreAlone), median(proof));
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
