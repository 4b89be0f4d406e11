#pragma once

#include "ConnectionParams.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace db
{

// Firebird's own backup and restore engine, reached through the services API: in this process
// with the embedded engine (so it works while the program itself holds the database; a restore
// in a process of its own when a helper is set), on the server otherwise, where the files named are the server's. The password travels in the service
// request, never on a command line. Each line the engine reports goes to `onLine` as it comes
// (from the calling thread). A failure, or an engine that stops before its last step, throws
// DbError.
class BackupService
{
public:
    using LineHandler = std::function<void(const QString &line)>;

    // Seconds without a word from the engine before it is given up.
    static constexpr int SilenceLimit = 600;

    // What the engine said of a whole job.
    struct Report {
        // Rows of each table, as the engine counted them going through its data.
        QMap<QString, qint64> rows;
        // Lines telling of damage or failure: errors, warnings, parts of the file it could not
        // make sense of, a database left offline. A job with any is not to be trusted, even
        // when the engine went on to its end.
        QStringList troubles;
    };

    // Backs up `database` into the file `backupFile` (a file already there is replaced),
    // skipping garbage collection.
    static Report backup(const ConnectionParams &database, const QString &backupFile,
                         const LineHandler &onLine = {});
    // Restores `backupFile` into the new database `database` (its path must not exist), with
    // 8192-byte pages and its pages filled whole.
    static Report restore(const QString &backupFile, const ConnectionParams &database,
                          const LineHandler &onLine = {});
    // Validates every page, record and index of `database` (which nobody else should be
    // using); gives the lines that tell of damage.
    static QStringList validate(const ConnectionParams &database);
    // The databases the engine behind `server` has open (with the embedded engine, those this
    // process has open).
    static QStringList databasesInUse(const ConnectionParams &server);

    // The program that runs an embedded restore in a process of its own, as
    // `program --ripristino-motore BACKUP DATABASE PAGESIZE USER`: some damage in a backup
    // brings the embedded engine's restore down with the process it runs in, and then it takes
    // only that one with it. Empty (the default): the restore runs in this process.
    static void setRestoreHelper(const QString &program);
    // What that process runs, given the arguments after the option: the restore, each line of
    // its report to the standard output. Gives the process's exit code.
    static int runRestoreHelper(const QStringList &arguments);
    static const char *const RestoreHelperOption;

    // A line of a backup or restore that tells of damage or failure.
    static bool isTrouble(const QString &line);
    // A line of a validation that tells of damage.
    static bool isValidationTrouble(const QString &line);

    // The embedded engine ran a job in this process. Its service threads may still be winding
    // down when the process ends, and unloading the engine under them brings the process down:
    // such a process ends with `quickExit`, once its own work is done and its files are closed.
    static bool ranInProcess();
    // Ends the process at once with `code`, the standard streams flushed.
    [[noreturn]] static void quickExit(int code);
};

} // namespace db
