#pragma once

#include "Column.h"
#include "LetturaFoglio.h"
#include "Value.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace db
{
class Attachment;
}

// What a window tells the import of its table.
struct TabellaImportabile {
    // A column the file fills by a description found in another table: the municipality by
    // its name, the supplier by its company name.
    struct Consultazione {
        QString colonna;     // C_COMUNE
        QString tabella;     // COMUNI
        QString descrizione; // DESCRIZIONE, kept there in capitals
        QString etichetta;   // "Comune": how the user calls it
        QString copia;       // a column of the table that keeps the description too, or empty
        // a column of that table that tells apart rows of the same description ("PARMA (PR)":
        // SIGLAPROVINCIA), or empty
        QString distingue = {};
    };

    QString tabella;
    QString generatore;
    QString nome;                 // the column no row goes without
    QStringList univoche;         // two rows never share these; the first matches for updates
    QVector<Consultazione> consultazioni;
    QMap<QString, db::Value> predefiniti; // written when the file does not say
    QVector<dataset::Column> colonne;     // as the window's dataset reads them
    QStringList escluse;                  // columns the file never fills (kept by the archive)
    // The article's stock: written as a correction of the warehouse to the figure of the file
    // (causale IMPORTAZIONE), never over the stock the movements keep. Empty for other tables.
    QString giacenza;
};

// Rows of a spreadsheet brought into customers, suppliers or articles: the file's headings
// matched to the table's columns, every row checked before anything is written (required
// column, lengths, numbers and dates in the Italian forms, descriptions found in their tables,
// no duplicates within the file or against the archive), then all rows written in one
// transaction, or none.
class ImportaFoglio
{
public:
    struct Scarto {
        int riga = 0; // the line of the file, the headings' being 1
        QStringList valori;
        QString motivo;
    };
    struct Esito {
        bool scritto = false;
        int inserite = 0;
        int aggiornate = 0;
        QVector<Scarto> scarti;
        QString errore; // why nothing could be checked or written
    };

    // The columns a heading can fill: name and the words the user knows it by.
    static QVector<QPair<QString, QString>> destinazioni(const TabellaImportabile &t);
    // For each heading, the column it fills ("" for none): by the column's name or its labels,
    // case, accents, spaces and punctuation aside.
    static QStringList abbina(const TabellaImportabile &t, const QStringList &intestazioni);

    // Checks every row and, when none is refused, writes them all; `aggiorna`: a row whose first
    // unique column matches an article of the archive changes it instead of being refused.
    static Esito importa(db::Attachment &conn, const TabellaImportabile &t, const Foglio &foglio,
                         const QStringList &abbinamento, bool aggiorna);
    // The same check without writing; `quante` rows as they would be stored, for a preview.
    static Esito controlla(db::Attachment &conn, const TabellaImportabile &t, const Foglio &foglio,
                           const QStringList &abbinamento, bool aggiorna,
                           QVector<QStringList> *anteprima = nullptr, int quante = 20);

    // The refused rows as a CSV file to mend and import again: the file's headings, then the
    // reason.
    static bool salvaScarti(const QString &percorso, const QStringList &intestazioni,
                            const QVector<Scarto> &scarti);

    // The text a word is compared by: capitals, no accents, letters and digits only.
    static QString normalizza(const QString &parola);
};
