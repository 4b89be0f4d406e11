#include "LetturaFoglio.h"

#include "ArchiveText.h"
#include "CsvExport.h"
#include "LetturaXlsx.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace LetturaFoglio
{

namespace
{

QString decodifica(const QByteArray &dati)
{
    if (dati.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(dati.mid(3));
    if (dati.startsWith("\xFF\xFE") || dati.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(dati.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                         : QStringDecoder::Utf16BE);
        return utf16.decode(dati.mid(2));
    }
    // as the archive reads its own texts: UTF-8 when it is valid, Windows-1252 otherwise
    return db::decodeArchiveText(dati);
}

// The separator the heading row holds most of, outside quotes; ";" when none.
QChar separatore(const QString &testo)
{
    int puntoEVirgola = 0, virgola = 0, tabulazione = 0;
    bool virgolette = false;
    for (const QChar c : testo) {
        if (c == QLatin1Char('"'))
            virgolette = !virgolette;
        else if (!virgolette && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!virgolette && c == QLatin1Char(';'))
            ++puntoEVirgola;
        else if (!virgolette && c == QLatin1Char(','))
            ++virgola;
        else if (!virgolette && c == QLatin1Char('\t'))
            ++tabulazione;
    }
    if (tabulazione > puntoEVirgola && tabulazione > virgola)
        return QLatin1Char('\t');
    if (virgola > puntoEVirgola)
        return QLatin1Char(',');
    return QLatin1Char(';');
}

// What this program's export put before a text a spreadsheet would take for a formula.
QString senzaProtezione(const QString &campo)
{
    if (campo.startsWith(QLatin1Char('\'')) && dataset::CsvExport::looksLikeFormula(campo.mid(1)))
        return campo.mid(1);
    return campo;
}

bool vuota(const QStringList &riga)
{
    for (const QString &campo : riga)
        if (!campo.isEmpty())
            return false;
    return true;
}

} // namespace

Foglio leggiCsv(const QByteArray &dati)
{
    Foglio foglio;
    const QString testo = decodifica(dati);
    const QChar sep = separatore(testo);
    QStringList riga;
    QString campo;
    bool virgolette = false;
    int linea = 1, inizioRiga = 1; // the file's line, and the one the row began on
    auto chiudiCampo = [&] {
        riga.append(senzaProtezione(campo));
        campo.clear();
    };
    auto chiudiRiga = [&] {
        chiudiCampo();
        if (!vuota(riga)) {
            if (foglio.intestazioni.isEmpty() && foglio.righe.isEmpty()) {
                foglio.intestazioni = riga;
            } else {
                foglio.righe.append(riga);
                foglio.linee.append(inizioRiga);
            }
        }
        riga.clear();
        inizioRiga = linea;
    };
    for (int i = 0; i < testo.size(); ++i) {
        const QChar c = testo.at(i);
        if (virgolette) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < testo.size() && testo.at(i + 1) == QLatin1Char('"')) {
                    campo.append(c);
                    ++i;
                } else {
                    virgolette = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++linea;
                campo.append(c);
            }
        } else if (c == QLatin1Char('"') && campo.isEmpty()) {
            virgolette = true;
        } else if (c == sep) {
            chiudiCampo();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < testo.size() && testo.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++linea;
            chiudiRiga();
        } else {
            campo.append(c);
        }
    }
    if (virgolette) {
        foglio.errore = QStringLiteral("il file finisce dentro un testo tra virgolette");
        return foglio;
    }
    if (!campo.isEmpty() || !riga.isEmpty())
        chiudiRiga();
    if (foglio.intestazioni.isEmpty())
        foglio.errore = QStringLiteral("il file è vuoto");
    return foglio;
}

Foglio leggi(const QString &percorso)
{
    if (QFileInfo(percorso).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return LetturaXlsx::leggi(percorso);
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        Foglio f;
        f.errore = QStringLiteral("il file non si apre (%1)").arg(file.errorString());
        return f;
    }
    return leggiCsv(file.readAll());
}

} // namespace LetturaFoglio
