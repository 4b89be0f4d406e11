#pragma once

#include "CartellaProgramma.h"
#include "TfrmMaster.h"

#include <QFile>
#include <cstdio>
#include <optional>

// The program as the benchmarks start it on one of their folders.
namespace ProgrammaBench
{

// The program's folder from now on; its settings name `server` (empty: the embedded engine).
inline void usaCartella(const QString &folder, const QString &server)
{
    CartellaProgramma::imposta(folder);
    QFile ini(folder + QStringLiteral("/Opzioni.INI"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[DATABASE]\nSERVER=" + server.toLatin1() + "\n");
}

// The main window shown at 1280x1000, connected and, when given, on the fiscal year `anno`; false,
// said on the error stream, when it is not.
inline bool mostra(TfrmMaster &main, const QString &folder, std::optional<int> anno = {})
{
    main.resize(1280, 1000);
    main.show();
    if (main.connesso() && (!anno || main.Anni().locate(QStringLiteral("ANNO"), *anno)))
        return true;
    std::fprintf(stderr, "cannot open %s\n", qPrintable(folder));
    return false;
}

} // namespace ProgrammaBench
