#pragma once

#include "ConnectionParams.h"

#include <QString>

// The local configuration kept in Opzioni.INI.
struct Configurazione {
    static constexpr const char *ServerPredefinito = "127.0.0.1";
    static constexpr const char *UtenteArchivio = "SYSDBA";
    // Used when neither ISC_PASSWORD nor DATABASE/PASSWORD in Opzioni.INI gives one.
    static constexpr const char *PasswordPredefinita = "quillsand";

    int annoRicordato = 0;
    QString server = QString::fromLatin1(ServerPredefinito); // empty: embedded engine
    QString password;

    // Reads the file; every missing key takes its default, a missing file (or an empty name)
    // gives all defaults.
    static Configurazione leggi(const QString &fileIni);
    // False when the file is there but cannot be read (no permission, not a file).
    static bool leggibile(const QString &fileIni);
    // Writes GENERALI/ANNO, leaving every other line of the file as it was (nothing at all when
    // it holds that year already); false when the file could not be read or written.
    static bool salvaAnnoRicordato(const QString &fileIni, int anno);

    db::ConnectionParams parametriArchivio(const QString &percorsoArchivio) const;
};
