/*
 * Holds the Italian texts a dataset shows the user when a command fails or is refused. Two of them
 * carry a %1 that the caller fills with QString::arg before showing the text.
 */
#include "Dataset.h"

namespace dataset
{

// What a dataset tells the user, in words of the program's.
const QString Dataset::MessageConnectionLost = QStringLiteral(
    "La connessione con l'archivio si è interrotta. I dati non ancora salvati restano nella "
    "finestra: il programma si ricollegherà al prossimo comando.");
const QString Dataset::MessageChangedByOther =
    QStringLiteral("La registrazione è stata modificata da un altro utente: premere F6 per "
                   "annullare le modifiche, poi F2 per modificarla come è ora.");
// Shown both when an update finds its row gone and when a delete affects no row.
const QString Dataset::MessageDeletedByOther =
    QStringLiteral("La registrazione è stata cancellata da un altro utente.");
const QString Dataset::MessageInUse =
    QStringLiteral("La registrazione è in uso da un altro utente: riprovare tra qualche istante.");
const QString Dataset::MessageOverflow = QStringLiteral(
    "Un importo o un totale supererebbe il massimo che l'archivio può contenere: l'operazione "
    "non è stata eseguita.");
const QString Dataset::MessageTooLong = QStringLiteral(
    "Un testo è più lungo di quanto l'archivio possa contenere: l'operazione non è stata "
    "eseguita.");
// %1 takes the error's own message, for errors that no more specific text covers.
const QString Dataset::MessageDatabaseError = QStringLiteral("Errore dell'archivio: %1");
// %1 takes the column's display label.
const QString Dataset::MessageRequired =
    QStringLiteral("Il campo \"%1\" è obbligatorio: scriverlo prima di confermare.");

} // namespace dataset
