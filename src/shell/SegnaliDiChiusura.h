#pragma once

#include <QObject>
#include <functional>

// Ctrl+C (SIGINT) and SIGTERM end the program the way the user would, never in the middle of a
// write: a command-line action notices them between rows and rolls back, the program closes its
// main window. The client library's own reaction to these signals (shutting every attachment
// down under the program's feet) is declined.
namespace SegnaliDiChiusura
{

void installa();
// The signal received (SIGINT or SIGTERM), 0 if none.
int ricevuto();
// Runs `azione` on the thread of `contesto` when a signal arrives.
void allaRicezione(QObject *contesto, std::function<void()> azione);

} // namespace SegnaliDiChiusura
