#include "LetturaXlsx.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <zip.h>

namespace LetturaXlsx
{

namespace
{

// The archive's members, read whole.
class Zip
{
public:
    explicit Zip(const QString &percorso)
    {
        int errore = 0;
        m_zip = zip_open(QFile::encodeName(percorso).constData(), ZIP_RDONLY, &errore);
    }
    ~Zip()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    bool aperto() const { return m_zip != nullptr; }
    bool contiene(const QString &nome) const
    {
        return m_zip && zip_name_locate(m_zip, nome.toUtf8().constData(), 0) >= 0;
    }
    // The member whole; `integro` false when it could not be read to its end (a damaged file).
    QByteArray leggi(const QString &nome, bool *integro = nullptr) const
    {
        QByteArray dati;
        if (integro)
            *integro = false;
        if (!m_zip)
            return dati;
        zip_file_t *f = zip_fopen(m_zip, nome.toUtf8().constData(), 0);
        if (!f)
            return dati;
        char pezzo[1 << 16];
        zip_int64_t letti = 0;
        while ((letti = zip_fread(f, pezzo, sizeof pezzo)) > 0)
            dati.append(pezzo, int(letti));
        zip_fclose(f);
        if (integro)
            *integro = letti == 0;
        return dati;
    }

private:
    zip_t *m_zip = nullptr;
};

// The part of the first sheet, as the workbook's relations name it.
QString primoFoglio(const Zip &zip)
{
    QString id;
    QXmlStreamReader libro(zip.leggi(QStringLiteral("xl/workbook.xml")));
    while (id.isEmpty() && !libro.atEnd() && !libro.hasError()) {
        libro.readNext();
        if (libro.isStartElement() && libro.name() == QLatin1String("sheet"))
            for (const QXmlStreamAttribute &a : libro.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
    }
    QXmlStreamReader relazioni(zip.leggi(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!relazioni.atEnd()) {
        relazioni.readNext();
        if (relazioni.isStartElement() && relazioni.name() == QLatin1String("Relationship") &&
            relazioni.attributes().value(QLatin1String("Id")) == id) {
            QString obiettivo = relazioni.attributes().value(QLatin1String("Target")).toString();
            if (obiettivo.startsWith(QLatin1Char('/')))
                return obiettivo.mid(1);
            return QStringLiteral("xl/") + obiettivo;
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// A sheet writes the characters XML cannot carry as _xHHHH_ (and a "_" that would read as such
// an escape as _x005F_).
QString senzaEscape(const QString &testo)
{
    if (!testo.contains(QLatin1String("_x")))
        return testo;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString chiaro;
    qsizetype da = 0;
    for (QRegularExpressionMatchIterator i = escape.globalMatch(testo); i.hasNext();) {
        const QRegularExpressionMatch m = i.next();
        chiaro.append(QStringView(testo).mid(da, m.capturedStart() - da));
        chiaro += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        da = m.capturedEnd();
    }
    return chiaro.append(QStringView(testo).mid(da));
}

// The text of an element holding runs (<t>, rich <r><t>), phonetic hints left out.
QString testoDi(QXmlStreamReader &xml, QLatin1String fine)
{
    QString testo;
    int fonetica = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("rPh"))
            ++fonetica;
        else if (xml.isEndElement() && xml.name() == QLatin1String("rPh"))
            --fonetica;
        else if (xml.isStartElement() && xml.name() == QLatin1String("t") && fonetica == 0)
            testo += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == fine)
            break;
    }
    return senzaEscape(testo);
}

// The shared strings; `integri` false when the part is there but damaged.
QStringList condivisi(const Zip &zip, bool *integri)
{
    QStringList testi;
    const QString parte = QStringLiteral("xl/sharedStrings.xml");
    *integri = true;
    if (!zip.contiene(parte))
        return testi;
    QXmlStreamReader xml(zip.leggi(parte, integri));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            testi.append(testoDi(xml, QLatin1String("si")));
    }
    *integri = *integri && !xml.hasError();
    return testi;
}

bool formatoData(const QString &codice)
{
    // quoted texts and [colours] are no part of the date
    QString parti = codice;
    parti.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.")));
    return parti.contains(QRegularExpression(QStringLiteral("[dmyhsDMYHS]")));
}

// How a cell style shows a number: as a date, or with its digits padded by zeros ("00000" for a
// CAP kept as a number).
struct Stile {
    bool data = false;
    int cifre = 0;
};

QVector<Stile> stili(const Zip &zip)
{
    QHash<int, QString> codici;
    QVector<Stile> date;
    QXmlStreamReader xml(zip.leggi(QStringLiteral("xl/styles.xml")));
    bool celle = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("numFmt"))
            codici.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                          xml.attributes().value(QLatin1String("formatCode")).toString());
        else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs"))
            celle = true;
        else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
            celle = false;
        else if (celle && xml.isStartElement() && xml.name() == QLatin1String("xf")) {
            const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
            const bool predefinito = (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
            const QString codice = codici.value(id);
            Stile stile;
            stile.data = predefinito || (codici.contains(id) && formatoData(codice));
            if (!codice.isEmpty() && codice.count(QLatin1Char('0')) == codice.size())
                stile.cifre = int(codice.size());
            date.append(stile);
        }
    }
    return date;
}

int colonnaDi(const QString &riferimento)
{
    int colonna = 0;
    int lettere = 0;
    for (const QChar c : riferimento) {
        if (!c.isLetter())
            break;
        if (++lettere > 3)
            return -1; // past the last column a sheet has
        colonna = colonna * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return colonna - 1;
}

QString numero(const QString &valore, int cifre)
{
    bool ok = false;
    const double d = valore.toDouble(&ok);
    if (!ok)
        return valore;
    // ten decimals at most: what a formula leaves past them is the arithmetic's noise
    // (10 x 1,22 is 12,200000000000001)
    QString testo = QString::number(d, 'f', 10);
    while (testo.contains(QLatin1Char('.')) &&
           (testo.endsWith(QLatin1Char('0')) || testo.endsWith(QLatin1Char('.'))))
        testo.chop(1);
    if (testo == QLatin1String("-0"))
        testo = QStringLiteral("0");
    if (cifre > 0 && !testo.contains(QLatin1Char('.')) && !testo.startsWith(QLatin1Char('-')))
        testo = testo.rightJustified(cifre, QLatin1Char('0'));
    return testo.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString data(const QString &valore)
{
    bool ok = false;
    const double seriale = valore.toDouble(&ok);
    if (!ok)
        return valore;
    // a sheet counts a 29 February 1900 that never was: the days before it start a day later
    const QDate epoca = seriale < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const QDateTime istante =
        QDateTime(epoca, QTime(0, 0)).addMSecs(qint64(std::llround(seriale * 86400000.0)));
    return istante.time() == QTime(0, 0) ? istante.date().toString(QStringLiteral("dd/MM/yyyy"))
                                         : istante.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

} // namespace

Foglio leggi(const QString &percorso)
{
    Foglio foglio;
    const Zip zip(percorso);
    if (!zip.aperto()) {
        foglio.errore = QStringLiteral("il file non è una cartella di lavoro .xlsx leggibile");
        return foglio;
    }
    const QString parte = primoFoglio(zip);
    if (!zip.contiene(parte)) {
        foglio.errore = QStringLiteral("la cartella di lavoro non ha fogli");
        return foglio;
    }
    bool condivisiIntegri = false;
    const QStringList testi = condivisi(zip, &condivisiIntegri);
    const QVector<Stile> formati = stili(zip);
    bool integro = false;
    QXmlStreamReader xml(zip.leggi(parte, &integro));
    if (!integro || !condivisiIntegri) {
        foglio.errore = QStringLiteral("il foglio è danneggiato (non si legge fino in fondo)");
        return foglio;
    }
    QStringList riga;
    int numeroRiga = 0;
    auto chiudiRiga = [&] {
        while (!riga.isEmpty() && riga.last().isEmpty())
            riga.removeLast();
        if (riga.isEmpty())
            return;
        if (foglio.intestazioni.isEmpty() && foglio.righe.isEmpty()) {
            foglio.intestazioni = riga;
        } else {
            foglio.righe.append(riga);
            foglio.linee.append(numeroRiga);
        }
        riga.clear();
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("row")) {
            const int r = xml.attributes().value(QLatin1String("r")).toInt();
            numeroRiga = r > 0 ? r : numeroRiga + 1;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
            chiudiRiga();
            riga.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            const QXmlStreamAttributes a = xml.attributes();
            const int colonna = a.hasAttribute(QLatin1String("r"))
                                    ? colonnaDi(a.value(QLatin1String("r")).toString())
                                    : int(riga.size());
            const QString tipo = a.value(QLatin1String("t")).toString();
            const int stile = a.value(QLatin1String("s")).toInt();
            QString valore;
            if (tipo == QLatin1String("inlineStr")) {
                valore = testoDi(xml, QLatin1String("c"));
            } else {
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == QLatin1String("v"))
                        valore = xml.readElementText();
                    else if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                        break;
                }
                if (tipo == QLatin1String("s"))
                    valore = testi.value(valore.toInt());
                else if (tipo == QLatin1String("b"))
                    valore =
                        valore == QLatin1String("1") ? QStringLiteral("S") : QStringLiteral("N");
                else if (tipo == QLatin1String("e"))
                    valore.clear();
                else if (tipo.isEmpty() || tipo == QLatin1String("n"))
                    valore = valore.isEmpty() ? valore
                             : formati.value(stile).data
                                 ? data(valore)
                                 : numero(valore, formati.value(stile).cifre);
            }
            if (colonna < 0 || colonna > 16383)
                continue;
            while (riga.size() < colonna)
                riga.append(QString());
            if (riga.size() == colonna)
                riga.append(valore);
        }
    }
    chiudiRiga();
    if (xml.hasError()) // cut short included: part of the rows would be taken for all of them
        foglio.errore = QStringLiteral("il foglio è danneggiato (%1)").arg(xml.errorString());
    else if (foglio.intestazioni.isEmpty())
        foglio.errore = QStringLiteral("il foglio è vuoto");
    return foglio;
}

} // namespace LetturaXlsx
