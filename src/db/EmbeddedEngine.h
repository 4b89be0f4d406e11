#pragma once

#include <QString>

namespace db
{

// How the embedded engine opens database files, settled once per process before the client
// library starts. In its default mode the engine keeps a database file to one process; here every
// process runs it in classic mode, so that a command started from a terminal or from cron (a
// backup, an export, a printed document) works while the program's window holds the same file.
// The processes then share the file through the engine's lock files, as the processes of a
// classic server do.
class EmbeddedEngine
{
public:
    // Writes the engine's configuration (the system's own, then classic mode) into
    // configurationFolder() and points the client library at it. Does nothing when the
    // environment already names a Firebird root of its own, or after the first call.
    static void prepare();
    static QString configurationFolder();
    // The configuration text for a system configuration file `systemFile` (empty: none).
    static QByteArray configuration(const QString &systemFile);
    // The mode the engine was prepared in; false when left to its default (exclusive) mode.
    static bool shared();
};

} // namespace db
