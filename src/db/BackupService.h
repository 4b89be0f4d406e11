#pragma once

#include "ConnectionParams.h"

#include <QString>
#include <functional>

namespace db
{

// Firebird's own backup and restore engine, reached through the services API: in this process
// with the embedded engine (so it works while the program itself holds the database), on the
// server otherwise, where the files named are the server's. The password travels in the service
// request, never on a command line. Each line the engine reports goes to `onLine` as it comes
// (from the calling thread). A failure, or an engine that stops before its last step, throws
// DbError.
class BackupService
{
public:
    using LineHandler = std::function<void(const QString &line)>;

    // Seconds without a word from the engine before it is given up.
    static constexpr int SilenceLimit = 600;

    // Backs up `database` into the new file `backupFile`, skipping garbage collection.
    static void backup(const ConnectionParams &database, const QString &backupFile,
                       const LineHandler &onLine = {});
    // Restores `backupFile` into the new database `database` (its path must not exist), with
    // 8192-byte pages and its pages filled whole.
    static void restore(const QString &backupFile, const ConnectionParams &database,
                        const LineHandler &onLine = {});

    // The embedded engine ran a job in this process. Its service threads may still be winding
    // down when the process ends, and unloading the engine under them brings the process down:
    // such a process ends with `quickExit`, once its own work is done and its files are closed.
    static bool ranInProcess();
    // Ends the process at once with `code`, the standard streams flushed.
    [[noreturn]] static void quickExit(int code);
};

} // namespace db
