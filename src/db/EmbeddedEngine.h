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
    // Writes the engine's configuration (the system's own, in classic mode) into
    // configurationFolder() and points the client library at it. Does nothing when the
    // environment already names a Firebird root of its own, or after the first call; when the
    // folder cannot be made the user's own, the engine keeps its default (exclusive) mode.
    static void prepare();
    static QString configurationFolder();
    // Where the engine keeps its lock files, unless the environment names a folder of its own
    // (FIREBIRD_LOCK): a folder of this user, /tmp/carnovelta-<uid>, the same for every process
    // of the program whatever started it and whatever its environment (a window, a terminal,
    // cron, another XDG_CACHE_HOME or none): in classic mode the processes share an archive only
    // through one lock table, and two tables would let each overwrite the other's pages. Not in
    // a cache a user may empty, as the system's /tmp/firebird is not; that one belongs to the
    // server's group, and another user's engine is kept out of it.
    static QString lockFolder();

    // The client library turns file names into the characters of the locale it finds in the
    // environment as it loads: under the C locale (cron, env -i) that is ASCII, and a folder named
    // with an accent cannot be opened. The program's names are UTF-8.
    static bool localeNamesFilesInUtf8();
    // Sets the environment's characters to UTF-8 (C.UTF-8) for a process started anew; false
    // when the system has no such locale.
    static bool useUtf8Locale();
    // The configuration: the system's `systemText` with its own choice of mode left out, then
    // classic mode with the page cache the default mode would have had.
    static QByteArray configuration(const QByteArray &systemText);
};

} // namespace db
