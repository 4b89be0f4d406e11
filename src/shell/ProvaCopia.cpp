/*
 * Takes the fingerprint of a backup and later tells whether the file still matches it. di()
 * gathers checksum, size and row counts, scrivi() stores them as text, and controlla() reads that
 * text back through daTesto() and measures the backup again. testo() and daTesto() must agree on
 * the first line and the field words. The row counts are only carried here, not compared with
 * anything.
 */
#include "ProvaCopia.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <cctype>

namespace
{

// Compared whole when a proof is read: changing this text makes the proofs already on disk
// unreadable.
const QByteArray Intestazione = "Carnovelta copia di sicurezza 1";

bool nomeDiTabella(const QByteArray &nome)
{
    if (nome.isEmpty())
        return false;
    // std::isalnum is undefined for negative values, which a plain char above 127 can be; hence
    // the cast.
    for (const char c : nome)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'))
            return false;
    return true;
}

} // namespace

QString ProvaCopia::fileDi(const QString &copia)
{
    return copia + QStringLiteral(".prova");
}

QByteArray ProvaCopia::impronta(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result().toHex();
}

// A backup that cannot be read leaves sha256 empty here; daTesto() refuses a text without a
// checksum.
ProvaCopia ProvaCopia::di(const QString &copia, const QMap<QString, qint64> &righe)
{
    ProvaCopia prova;
    prova.sha256 = impronta(copia);
    prova.byte = QFileInfo(copia).size();
    prova.righe = righe;
    return prova;
}

QByteArray ProvaCopia::testo() const
{
    QByteArray t = Intestazione + '\n';
    t += "sha256 " + sha256 + '\n';
    t += "byte " + QByteArray::number(byte) + '\n';
    for (auto i = righe.cbegin(); i != righe.cend(); ++i)
        t += "righe " + i.key().toLatin1() + ' ' + QByteArray::number(i.value()) + '\n';
    return t;
}

// After the first line the facts may come in any order and blank lines are skipped, but a single
// line that is not understood refuses the whole proof. A repeated fact takes the last value.
std::optional<ProvaCopia> ProvaCopia::daTesto(const QByteArray &testo)
{
    const QList<QByteArray> righe = testo.split('\n');
    if (righe.isEmpty() || righe.first().trimmed() != Intestazione)
        return std::nullopt;
    ProvaCopia prova;
    for (int i = 1; i < righe.size(); ++i) {
        const QList<QByteArray> parti = righe.at(i).simplified().split(' ');
        bool numero = false;
        if (parti.size() == 1 && parti.first().isEmpty())
            continue;
        if (parti.size() == 2 && parti.at(0) == "sha256" && parti.at(1).size() == 64) {
            // Lower case, because controlla() compares it byte by byte with what impronta() gives.
            prova.sha256 = parti.at(1).toLower();
        } else if (parti.size() == 2 && parti.at(0) == "byte") {
            // A number too large for 64 bits also clears `numero`, so it is refused and not cut
            // short.
            prova.byte = parti.at(1).toLongLong(&numero);
            if (!numero || prova.byte < 0)
                return std::nullopt;
        } else if (parti.size() == 3 && parti.at(0) == "righe" && nomeDiTabella(parti.at(1))) {
            const qint64 n = parti.at(2).toLongLong(&numero);
            if (!numero || n < 0)
                return std::nullopt;
            prova.righe.insert(QString::fromLatin1(parti.at(1)), n);
        } else {
            return std::nullopt;
        }
    }
    if (prova.sha256.isEmpty() || prova.byte < 0)
        return std::nullopt;
    return prova;
}

bool ProvaCopia::scrivi(const QString &copia) const
{
    QSaveFile file(fileDi(copia));
    const QByteArray t = testo();
    return file.open(QIODevice::WriteOnly) && file.write(t) == t.size() && file.commit();
}

ProvaCopia::Esito ProvaCopia::controlla(const QString &copia, ProvaCopia *letta)
{
    QFile file(fileDi(copia));
    if (!file.exists())
        return Esito::Assente;
    if (!file.open(QIODevice::ReadOnly))
        return Esito::Illeggibile;
    const std::optional<ProvaCopia> prova = daTesto(file.read(1 << 20));
    if (!prova)
        return Esito::Illeggibile;
    // The size is compared first, so a file of another length is refused without hashing it. A
    // backup that cannot be read has an empty checksum, which never equals the 64 characters of a
    // proof.
    if (QFileInfo(copia).size() != prova->byte || impronta(copia) != prova->sha256)
        return Esito::NonCorrisponde;
    if (letta)
        *letta = *prova;
    return Esito::Valida;
}
