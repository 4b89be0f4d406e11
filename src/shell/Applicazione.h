#pragma once

#include <QApplication>
#include <exception>
#include <functional>

// The program's application object: an error that no window caught on its way out of an event
// handler ends here, is told in Italian, and the program goes on.
class Applicazione : public QApplication
{
public:
    using GestoreErrori = std::function<void(const std::exception &errore)>;

    Applicazione(int &argc, char **argv);

    bool notify(QObject *destinatario, QEvent *evento) override;

    // Qt's own Italian texts (standard buttons, the file and folder dialogs) from the system's
    // translations; false when they are not installed (the program then works in English there).
    static bool caricaTraduzioni(QCoreApplication &app);
    // Sets the icon theme; gives the icons the program uses that the theme lacks (they are shown
    // without picture, or with one drawn by the program).
    static QStringList caricaIcone();

    // The main window takes these errors over (it knows the connection); until then a plain box.
    static void setGestoreErrori(GestoreErrori gestore);
    static void segnala(const std::exception &errore);
};
