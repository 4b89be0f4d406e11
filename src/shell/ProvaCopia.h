#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// What a good restore of a backup must give back, written beside the backup when it is made
// ("Bk20261214_01.GBK.prova"): the file's SHA-256 and size, and the rows of every table as the
// engine counted them while writing the backup. A plain text file, a fact per line:
//
//   Carnovelta copia di sicurezza 1
//   sha256 <64 hex digits>
//   byte <size>
//   righe <TABLE> <rows>        (one line per table)
struct ProvaCopia {
    QByteArray sha256; // lower-case hex
    qint64 byte = -1;
    QMap<QString, qint64> righe;

    // The proof file of the backup `copia`.
    static QString fileDi(const QString &copia);
    // The SHA-256 of `file` in lower-case hex, read in pieces; empty when it cannot be read.
    static QByteArray impronta(const QString &file);
    // The proof of the backup `copia` as it stands on disk, with the rows given.
    static ProvaCopia di(const QString &copia, const QMap<QString, qint64> &righe);

    QByteArray testo() const;
    // Reads a proof's text; nothing when it is not one.
    static std::optional<ProvaCopia> daTesto(const QByteArray &testo);

    // Writes the proof of `copia` beside it (replacing a stale one); false when it cannot.
    bool scrivi(const QString &copia) const;

    enum class Esito { Assente, Valida, Illeggibile, NonCorrisponde };
    // Whether the backup `copia` is still the file its proof describes. The proof read goes to
    // `letta` when it is valid.
    static Esito controlla(const QString &copia, ProvaCopia *letta = nullptr);
};
