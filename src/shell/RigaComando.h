#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks for.
struct RigaComando {
    static constexpr const char *OpzioneMisuraAvvio = "--misura-avvio";

    QString cartella;                                // --cartella DIR
    bool creaArchivio = false;                       // --crea-archivio
    std::optional<int> datiEsempio;                  // --dati-esempio N
    bool aiuto = false;                              // --help
    bool versione = false;                           // --version
    std::optional<std::pair<int, int>> stampaOrdine; // --stampa-ordine ANNO NUMERO
    QString pdf;                                     // --pdf FILE
    bool creaCopia = false;                          // --crea-copia
    QString ripristinaCopia;                         // --ripristina-copia FILE
    bool statistiche = false;                        // --statistiche: opens the statistics
    // Internal, for the start-up benchmark: once the main window is painted, the moment
    // (CLOCK_MONOTONIC, ns) is written on standard output and the program ends.
    bool misuraAvvio = false;
    QString esporta; // --esporta TABELLA
    QString csv;     // --csv FILE
    QString xlsx;    // --xlsx FILE
    QString importa; // --importa TABELLA FILE
    QString fileImporta;
    bool aggiorna = false; // --aggiorna: rows of the same sigla change
    QString errore;        // set when the line cannot be understood

    static RigaComando analizza(const QStringList &argomenti);
    static QString uso();
    // The tables --esporta knows, and the menu command of the window showing each.
    static const QMap<QString, QString> &tabelleEsportabili();
    // The tables --importa knows, and the menu command of the window showing each.
    static const QMap<QString, QString> &tabelleImportabili();

    bool soloAzioni() const
    {
        return creaArchivio || datiEsempio.has_value() || aiuto || versione ||
               stampaOrdine.has_value() || creaCopia || !ripristinaCopia.isEmpty() ||
               !esporta.isEmpty() || !importa.isEmpty();
    }
};

// Runs the actions without a window. Returns the process exit code; messages go to the streams.
int eseguiAzioni(const RigaComando &riga);
