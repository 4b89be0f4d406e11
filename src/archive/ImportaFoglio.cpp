/*
 * Loads the rows of a spreadsheet file into one archive table, or checks them without writing.
 * Headings are first matched to table columns; then esegui() has a Controllo turn cells into typed
 * values, resolve descriptions into codes and refuse bad or repeated rows, before comparing the
 * rest with the archive in batches. Checking and importing share that path and part only at the
 * writing. A single refused row stops the writing, and the refused rows can be saved to a file
 * with their reasons. The table's description object drives labels, lookups, keys and defaults
 * throughout.
 */
#include "ImportaFoglio.h"

#include "Attachment.h"
#include "DateText.h"
#include "DbError.h"
#include "Generatore.h"
#include "NumberText.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <memory>
#include <optional>

namespace
{

const TabellaImportabile::Consultazione *consultazioneDi(const TabellaImportabile &t,
                                                         const QString &colonna)
{
    for (const auto &c : t.consultazioni)
        if (c.colonna == colonna)
            return &c;
    return nullptr;
}

const dataset::Column *colonnaDi(const TabellaImportabile &t, const QString &nome)
{
    for (const dataset::Column &c : t.colonne)
        if (c.tableColumn == nome)
            return &c;
    return nullptr;
}

// The label of a lookup wins, then displayLabel, then gridLabel; failing these the column name is
// made readable, so PREZZO_VENDITA becomes "Prezzo vendita".
QString etichettaDi(const TabellaImportabile &t, const QString &nome)
{
    if (const auto *c = consultazioneDi(t, nome))
        return c->etichetta;
    // a label the window gave, not the column's own name the dataset stands in with
    const dataset::Column *c = colonnaDi(t, nome);
    if (c && !c->displayLabel.isEmpty() && c->displayLabel != c->name)
        return c->displayLabel;
    if (c && !c->gridLabel.isEmpty() && c->gridLabel != c->name)
        return c->gridLabel;
    QString parola = nome.toLower();
    parola.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!parola.isEmpty())
        parola[0] = parola[0].toUpper();
    return parola;
}

// A number as an Italian file writes it: "1.500" is fifteen hundred, the points grouping
// thousands, as they do when a comma follows ("1.500,25").
QString numeroItaliano(const QString &testo)
{
    // Groups of exactly three digits are required up to the end, so "12.345.678" becomes
    // "12345678", while "1.5" and "1.500,25" pass unchanged to dataset::readNumber.
    static const QRegularExpression migliaia(QStringLiteral("^[-+]?\\d{1,3}(\\.\\d{3})+$"));
    return migliaia.match(testo).hasMatch() ? QString(testo).remove(QLatin1Char('.')) : testo;
}

// A yes/no as spreadsheets and people write it.
std::optional<QString> siNo(const QString &testo)
{
    // normalizza() drops accents, case and punctuation, so "Sì" and "s.i." both arrive as SI. A
    // nullopt result means the text is neither answer, and the caller refuses the row.
    const QString t = ImportaFoglio::normalizza(testo);
    if (t == QLatin1String("S") || t == QLatin1String("SI") || t == QLatin1String("VERO") ||
        t == QLatin1String("1") || t == QLatin1String("X") || t == QLatin1String("TRUE"))
        return QStringLiteral("S");
    if (t == QLatin1String("N") || t == QLatin1String("NO") || t == QLatin1String("FALSO") ||
        t == QLatin1String("0") || t == QLatin1String("FALSE"))
        return QStringLiteral("N");
    return std::nullopt;
}

// The check of the rows of one file, with the statements it reads the archive by.
class Controllo
{
public:
    // It keeps references to the connection, the transaction and the table description, which must
    // outlive it. abbinamento has one entry per heading, and an empty entry leaves that column of
    // the file out.
    Controllo(db::Attachment &conn, db::Transaction &tr, const TabellaImportabile &t,
              const QStringList &abbinamento, bool aggiorna)
        : m_conn(conn), m_tr(tr), m_t(t), m_aggiorna(aggiorna)
    {
        for (int i = 0; i < abbinamento.size(); ++i)
            if (!abbinamento[i].isEmpty())
                m_destinazioni.append({i, abbinamento[i]});
    }

    // Why the matching cannot be used; empty when it can.
    QString difettoAbbinamento() const
    {
        // Two headings on one column would let the later cell overwrite the earlier one in
        // Riga::valori, which is keyed by column.
        QSet<QString> visti;
        for (const auto &d : m_destinazioni) {
            if (visti.contains(d.second))
                return QStringLiteral("la colonna «%1» è abbinata a due intestazioni")
                    .arg(etichettaDi(m_t, d.second));
            visti.insert(d.second);
        }
        if (!visti.contains(m_t.nome))
            return QStringLiteral("manca la colonna «%1», che ogni riga deve avere")
                .arg(etichettaDi(m_t, m_t.nome));
        return {};
    }

    // What is known of one file row as it passes through the steps: controlla() fills the values,
    // confrontaConArchivio() sets esistente or motivo, and esegui() writes it. A row that already
    // has a motivo is skipped by the comparison with the archive.
    struct Riga {
        QMap<QString, db::Value> valori; // by table column
        QMap<QString, QString> nomi;     // of the columns found by a description: that description
        qint64 esistente = 0;            // the row of the archive it changes; 0 for a new one
        QString motivo;                  // why it is refused; empty when it is not
    };

    // Converts the row and stops at its first fault, so a refused row reports one reason. Rows
    // must be passed in file order, because the message about a duplicate names the line that held
    // the key before.
    Riga controlla(const QStringList &campi, int numero)
    {
        Riga r;
        for (const auto &d : m_destinazioni) {
            // blanks around a value are no part of it (the archive's comparisons ignore them)
            const QString testo = campi.value(d.first).trimmed();
            QString motivo;
            const db::Value v = valore(d.second, testo, &motivo);
            if (!motivo.isEmpty()) {
                r.motivo = motivo;
                return r;
            }
            // A null goes into the map too: an empty cell in a matched column sets that column to
            // null, also in an archive row being changed. The stock column is the exception, as
            // esegui() takes it out of the map.
            r.valori.insert(d.second, v);
            if (const auto *c = consultazioneDi(m_t, d.second)) {
                r.nomi.insert(d.second, v.isNull() ? QString() : testo.toUpper());
                // Some tables hold the description next to the code; that column is filled here,
                // since destinazioni() does not offer it for matching.
                if (!c->copia.isEmpty())
                    r.valori.insert(c->copia, v.isNull() ? db::Value() : db::Value(testo.toUpper()));
            }
        }
        if (r.valori.value(m_t.nome).isNull()) {
            r.motivo = QStringLiteral("manca «%1»").arg(etichettaDi(m_t, m_t.nome));
            return r;
        }
        for (const QString &u : m_t.univoche) {
            const db::Value v = r.valori.value(u);
            if (v.isNull())
                continue;
            const QString chiave = v.toString();
            auto &visti = m_nelFile[u];
            if (const auto prima = visti.constFind(chiave); prima != visti.constEnd()) {
                r.motivo = QStringLiteral("%1 «%2» già alla riga %3 del file")
                               .arg(etichettaDi(m_t, u).toLower(), chiave)
                               .arg(prima.value());
                return r;
            }
            visti.insert(chiave, numero);
        }
        return r;
    }

    // Each row against the rows the archive has: one of the same key is changed (`aggiorna`,
    // the first unique column) or the row is refused. The archive is read a hundred keys at a
    // time, not a row at a time.
    void confrontaConArchivio(QVector<Riga> &righe)
    {
        // The order of the columns matters: the first one sets esistente, against which the later
        // ones are judged. With aggiorna, a row whose first key belongs to code 12 passes if its
        // second key also belongs to 12, but is refused if that one belongs to 15.
        for (const QString &u : m_t.univoche) {
            QStringList chiavi;
            for (const Riga &r : righe)
                if (r.motivo.isEmpty() && !r.valori.value(u).isNull())
                    chiavi.append(r.valori.value(u).toString());
            const QHash<QString, qint64> presenti = nellArchivio(u, chiavi);
            if (presenti.isEmpty())
                continue;
            for (Riga &r : righe) {
                if (!r.motivo.isEmpty() || r.valori.value(u).isNull())
                    continue;
                const QString chiave = r.valori.value(u).toString();
                const qint64 codice = presenti.value(chiave);
                // 0 means the key is not in the archive; a code equal to esistente means the row
                // has met itself under another key.
                if (codice == 0 || codice == r.esistente)
                    continue;
                if (m_aggiorna && u == m_t.univoche.first()) {
                    r.esistente = codice;
                    continue;
                }
                r.motivo = QStringLiteral("%1 «%2» già nell'archivio (codice %3)")
                               .arg(etichettaDi(m_t, u).toLower(), chiave)
                               .arg(codice);
            }
        }
    }

    // The stored value as the preview shows it.
    static QString testoDi(const db::Value &v)
    {
        switch (v.kind()) {
        case db::Value::Kind::Null:
            return {};
        case db::Value::Kind::Money:
            return v.toMoney().toText(2, 4, true);
        case db::Value::Kind::Double:
            return dataset::numberEditText(v);
        case db::Value::Kind::Date:
            return dataset::dateText(v.toDate());
        default:
            return v.toString();
        }
    }

private:
    // The rows of the archive holding each of `chiavi` in column `u`: the first by code.
    QHash<QString, qint64> nellArchivio(const QString &u, const QStringList &chiavi)
    {
        // The statement has a fixed hundred markers so that it is prepared once and run again for
        // each group. With 250 keys it runs three times, and the third run fills markers 50 to 99
        // with the last key; repeated keys do not change what IN finds.
        constexpr int PerVolta = 100;
        QHash<QString, qint64> presenti;
        if (chiavi.isEmpty())
            return presenti;
        QStringList segni;
        for (int k = 0; k < PerVolta; ++k)
            segni.append(QStringLiteral(":K%1").arg(k));
        // MIN(CODICE) with GROUP BY gives one row per key, with the lowest code where several rows
        // share it.
        db::Statement s(m_conn, m_tr,
                        QStringLiteral("SELECT %1, MIN(CODICE) FROM %2 WHERE %1 IN (%3) GROUP BY "
                                       "%1")
                            .arg(u, m_t.tabella, segni.join(QStringLiteral(", "))));
        for (int da = 0; da < chiavi.size(); da += PerVolta) {
            for (int k = 0; k < PerVolta; ++k) // the last group repeats its last key
                s.setParameter(QStringLiteral("K%1").arg(k),
                               chiavi.at(qMin(da + k, int(chiavi.size()) - 1)));
            s.execute();
            // A fixed-width column can come back padded with blanks, and the key must equal the
            // trimmed text of the file to be found.
            while (s.fetch())
                presenti.insert(s.value(0).toString().trimmed(), s.value(1).toInt());
            s.close();
        }
        return presenti;
    }

    // Turns a cell into the type its column takes. A refusal is told through motivo, which the
    // caller tests before using the value; an empty cell gives a null without a refusal.
    db::Value valore(const QString &colonna, const QString &testo, QString *motivo)
    {
        if (const auto *c = consultazioneDi(m_t, colonna))
            return consultato(*c, testo, motivo);
        const dataset::Column *c = colonnaDi(m_t, colonna);
        if (!c || testo.isEmpty())
            return {};
        const QString etichetta = etichettaDi(m_t, colonna);
        if (c->yesNo) {
            const std::optional<QString> sn = siNo(testo);
            if (!sn)
                *motivo = QStringLiteral("«%1»: «%2» non è né S né N").arg(etichetta, testo);
            return sn ? db::Value(*sn) : db::Value();
        }
        if (c->isText()) {
            // Capitals come first, since the length is checked on what will be stored, in UTF-8
            // bytes: "CITTÀ" counts six, not five.
            const QString scritto = c->upperCase ? testo.toUpper() : testo;
            if (c->maxBytes > 0 && scritto.toUtf8().size() > c->maxBytes)
                *motivo = QStringLiteral("«%1» è troppo lungo (al più %2 caratteri)")
                              .arg(etichetta)
                              .arg(c->maxBytes);
            return db::Value(scritto);
        }
        if (c->isNumeric()) {
            db::Value v;
            QString perche;
            if (!dataset::readNumber(*c, numeroItaliano(testo), &v, &perche))
                *motivo = QStringLiteral("«%1»: «%2» non è un numero (%3)")
                              .arg(etichetta, testo, perche);
            return v;
        }
        if (c->isDate()) {
            // A date with a time is tried first, then dataset::readDate. For a SQL_TYPE_DATE
            // column the time is dropped; for another date type a bare "31/01/2026" becomes
            // midnight of that day.
            const QDateTime istante =
                QDateTime::fromString(testo, QStringLiteral("dd/MM/yyyy hh:mm:ss"));
            const QDate giorno = istante.isValid() ? istante.date() : dataset::readDate(testo);
            if (!giorno.isValid()) {
                *motivo = QStringLiteral("«%1»: «%2» non è una data (si scrive come 31/01/2026)")
                              .arg(etichetta, testo);
                return {};
            }
            if (c->type == SQL_TYPE_DATE)
                return db::Value(giorno);
            return db::Value(istante.isValid() ? istante : QDateTime(giorno, QTime(0, 0)));
        }
        return db::Value(testo);
    }

    // Finds the code of the row that another table describes with this text, ignoring case. The
    // outcome is kept per column and text, failures included, so a category repeated on a thousand
    // rows is read once. It is stored as the code found, 0 for none or -1 for more than one.
    db::Value consultato(const TabellaImportabile::Consultazione &c, const QString &testo,
                         QString *motivo)
    {
        const QString chiave = testo.toUpper();
        if (chiave.isEmpty())
            return {};
        auto &trovati = m_consultati[c.colonna];
        auto giaVisto = trovati.constFind(chiave);
        if (giaVisto == trovati.constEnd()) {
            // "SAN TEODORO (SS)": the description and what tells it apart
            QString descrizione = chiave, distinto;
            static const QRegularExpression traParentesi(
                QStringLiteral("^(.*\\S)\\s*\\(([^()]+)\\)$"));
            const QRegularExpressionMatch m = traParentesi.match(chiave);
            // Without a distinguishing column the brackets stay part of the description. With one,
            // "SAN TEODORO (SS)" searches for SAN TEODORO and, in that column, SS.
            if (!c.distingue.isEmpty() && m.hasMatch()) {
                descrizione = m.captured(1);
                distinto = m.captured(2).trimmed();
            }
            db::Statement s(m_conn, m_tr,
                            QStringLiteral("SELECT FIRST 2 CODICE FROM %1 WHERE UPPER(%2) = :D%3 "
                                           "ORDER BY CODICE")
                                .arg(c.tabella, c.descrizione,
                                     distinto.isEmpty()
                                         ? QString()
                                         : QStringLiteral(" AND UPPER(%1) = :X").arg(c.distingue)));
            s.setParameter(QStringLiteral("D"), descrizione);
            if (!distinto.isEmpty())
                s.setParameter(QStringLiteral("X"), distinto);
            s.execute();
            qint64 codice = s.fetch() ? s.value(0).toInt() : 0;
            if (codice != 0 && s.fetch())
                codice = -1; // two of that name: the file must say which
            s.close();
            giaVisto = trovati.insert(chiave, codice);
        }
        if (giaVisto.value() == 0) {
            *motivo = QStringLiteral("%1 «%2» non c'è nell'archivio").arg(c.etichetta, testo);
            return {};
        }
        if (giaVisto.value() < 0) {
            *motivo = c.distingue.isEmpty()
                          ? QStringLiteral("%1 «%2» è più d'uno nell'archivio")
                                .arg(c.etichetta, testo)
                          : QStringLiteral("%1 «%2» è più d'uno nell'archivio: scrivere quale, "
                                           "come «%2 (PR)»")
                                .arg(c.etichetta, testo);
            return {};
        }
        return db::Value(giaVisto.value());
    }

    db::Attachment &m_conn;
    db::Transaction &m_tr;
    const TabellaImportabile &m_t;
    bool m_aggiorna;
    QVector<QPair<int, QString>> m_destinazioni; // heading's place, table column
    // By unique column, then key: the line of the file that first held it.
    QHash<QString, QHash<QString, int>> m_nelFile;
    QHash<QString, QHash<QString, qint64>> m_consultati;
};

// The statement writing `colonne` (sorted) of a row, new or of the archive: one for all the rows
// of the same columns (those of a file have them all).
db::Statement &istruzione(db::Attachment &conn, db::Transaction &tr,
                          QHash<QString, std::shared_ptr<db::Statement>> &fatte,
                          const QString &tabella, const QStringList &colonne, bool nuova)
{
    // The text of the statement is the key of the cache, so the same columns must come in the same
    // order. For columns A and B the update reads SET A = :P0, B = :P1, and the caller sets the
    // parameters by those positions. colonne must not be empty, or the SQL would end in a dangling
    // list.
    QString sql;
    if (nuova) {
        QStringList segni;
        for (int k = 0; k < colonne.size(); ++k)
            segni.append(QStringLiteral(":P%1").arg(k));
        sql = QStringLiteral("INSERT INTO %1 (CODICE, %2) VALUES (:CODICE, %3)")
                  .arg(tabella, colonne.join(QStringLiteral(", ")), segni.join(QStringLiteral(", ")));
    } else {
        QStringList assegna;
        for (int k = 0; k < colonne.size(); ++k)
            assegna.append(QStringLiteral("%1 = :P%2").arg(colonne[k]).arg(k));
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE CODICE = :CODICE")
                  .arg(tabella, assegna.join(QStringLiteral(", ")));
    }
    auto &s = fatte[sql];
    if (!s)
        s = std::make_shared<db::Statement>(conn, tr, sql);
    return *s;
}

// The common body of importa() and controlla(). With scrivi false it ends after the check.
// anteprima may be null; otherwise it gains rows, refused ones included, until it holds quante of
// them.
ImportaFoglio::Esito esegui(db::Attachment &conn, const TabellaImportabile &t, const Foglio &foglio,
                            const QStringList &abbinamento, bool aggiorna, bool scrivi,
                            QVector<QStringList> *anteprima, int quante)
{
    ImportaFoglio::Esito esito;
    if (!foglio.errore.isEmpty()) {
        esito.errore = foglio.errore;
        return esito;
    }
    try {
        db::Transaction tr(conn);
        Controllo controllo(conn, tr, t, abbinamento, aggiorna);
        esito.errore = controllo.difettoAbbinamento();
        if (!esito.errore.isEmpty())
            return esito;
        QVector<Controllo::Riga> pronte;
        pronte.reserve(foglio.righe.size());
        for (int i = 0; i < foglio.righe.size(); ++i)
            pronte.append(controllo.controlla(foglio.righe[i], foglio.lineaDi(i)));
        controllo.confrontaConArchivio(pronte);
        for (int i = 0; i < pronte.size(); ++i) {
            const Controllo::Riga &r = pronte[i];
            if (!r.motivo.isEmpty())
                esito.scarti.append({foglio.lineaDi(i), foglio.righe[i], r.motivo});
            if (anteprima && anteprima->size() < quante) {
                QStringList testi;
                for (const QString &colonna : abbinamento)
                    testi.append(colonna.isEmpty()          ? QString()
                                 : r.nomi.contains(colonna) ? r.nomi.value(colonna)
                                                            : Controllo::testoDi(r.valori.value(colonna)));
                anteprima->append(testi);
            }
        }
        if (!scrivi || !esito.scarti.isEmpty())
            return esito; // nothing written: every refusal is listed
        // the codes of the new rows, taken in one call
        int nuove = 0;
        // Counts with the same test that later picks prossimo(), so the codes reserved and the
        // codes used agree.
        for (const Controllo::Riga &r : pronte)
            nuove += r.esistente == 0 ? 1 : 0;
        Generatore codici(conn, tr, t.generatore);
        if (nuove > 0)
            codici.riserva(nuove);
        QHash<QString, std::shared_ptr<db::Statement>> istruzioni;
        std::unique_ptr<db::Statement> rettifica;
        // The stock is not written as a column: it becomes a movement of type R holding the
        // difference. With 4 in the archive and 10 in the file the movement is 6; with equal
        // figures the WHERE finds nothing and no movement is added. A null stock counts as 0.
        if (!t.giacenza.isEmpty())
            rettifica = std::make_unique<db::Statement>(
                conn, tr,
                QStringLiteral("INSERT INTO MOVIMENTI_MAGAZZINO (DATA, TIPO, C_ARTICOLO, QUANTITA, "
                               "CAUSALE) SELECT CURRENT_DATE, 'R', CODICE, CAST(:Q AS DOUBLE "
                               "PRECISION) - COALESCE(%1, 0), 'IMPORTAZIONE' FROM %2 WHERE CODICE = "
                               ":CODICE AND COALESCE(%1, 0) <> CAST(:Q AS DOUBLE PRECISION)")
                    .arg(t.giacenza, t.tabella));
        for (int i = 0; i < pronte.size(); ++i) {
            Controllo::Riga &r = pronte[i];
            // the stock comes in as a correction, after the row it belongs to
            const db::Value giacenza =
                t.giacenza.isEmpty() ? db::Value() : r.valori.take(t.giacenza);
            QStringList colonne = r.valori.keys();
            // Defaults go to new rows, for columns the file does not supply. A matched column with
            // an empty cell counts as supplied, so it keeps its null.
            if (r.esistente == 0)
                for (auto p = t.predefiniti.cbegin(); p != t.predefiniti.cend(); ++p)
                    if (!r.valori.contains(p.key())) {
                        r.valori.insert(p.key(), p.value());
                        colonne.append(p.key());
                    }
            // The defaults were added at the end; sorting restores one order per set of columns,
            // so that istruzione() finds the same statement again.
            std::sort(colonne.begin(), colonne.end());
            const db::Value chiave =
                r.esistente != 0 ? db::Value(r.esistente) : db::Value(codici.prossimo());
            try {
                if (!colonne.isEmpty()) {
                    db::Statement &s = istruzione(conn, tr, istruzioni, t.tabella, colonne,
                                                  r.esistente == 0);
                    for (int k = 0; k < colonne.size(); ++k)
                        s.setParameter(QStringLiteral("P%1").arg(k), r.valori.value(colonne[k]));
                    s.setParameter(QStringLiteral("CODICE"), chiave);
                    s.execute();
                }
                // Runs after the row is stored because the movement is selected from that row by
                // its CODICE. A blank stock cell adds no movement.
                if (rettifica && !giacenza.isNull()) {
                    rettifica->setParameter(QStringLiteral("Q"), giacenza);
                    rettifica->setParameter(QStringLiteral("CODICE"), chiave);
                    rettifica->execute();
                }
            } catch (const db::DbError &e) {
                esito.errore =
                    QStringLiteral("riga %1 del file: %2").arg(foglio.lineaDi(i)).arg(e.message());
                return esito; // the transaction goes back whole
            }
            if (r.esistente == 0)
                ++esito.inserite;
            else
                ++esito.aggiornate;
        }
        istruzioni.clear();
        tr.commit();
        esito.scritto = true;
    } catch (const db::DbError &e) {
        esito.errore = e.message();
        // A failing commit comes here after the rows were counted, and the counts must not tell of
        // rows that were not stored.
        esito.inserite = esito.aggiornate = 0;
    }
    return esito;
}

} // namespace

QString ImportaFoglio::normalizza(const QString &parola)
{
    // Form D splits an accented letter into letter and mark, and the mark is then dropped:
    // "Quantità (pz.)" becomes QUANTITAPZ. Headings and column labels both pass through here, so
    // they match whatever their accents, case and punctuation.
    const QString scomposta = parola.normalized(QString::NormalizationForm_D).toUpper();
    QString fatto;
    for (const QChar c : scomposta)
        if (c.isLetterOrNumber() && c.category() != QChar::Mark_NonSpacing)
            fatto.append(c);
    return fatto;
}

QVector<QPair<QString, QString>> ImportaFoglio::destinazioni(const TabellaImportabile &t)
{
    QVector<QPair<QString, QString>> tutte;
    for (const dataset::Column &c : t.colonne) {
        if (!c.isOwn() || c.readOnly || c.tableColumn == QLatin1String("CODICE") ||
            c.type == SQL_BLOB || t.escluse.contains(c.tableColumn))
            continue;
        bool copia = false;
        // A lookup's copy column is filled along with its code in controlla(), so offering it here
        // would give it two sources.
        for (const auto &k : t.consultazioni)
            copia = copia || k.copia == c.tableColumn;
        if (!copia)
            tutte.append({c.tableColumn, etichettaDi(t, c.tableColumn)});
    }
    return tutte;
}

QStringList ImportaFoglio::abbina(const TabellaImportabile &t, const QStringList &intestazioni)
{
    // Later entries replace earlier ones with the same word, so a word shared by two columns leads
    // to the one listed last.
    QHash<QString, QString> nomi; // normalised word, column
    for (const auto &d : destinazioni(t)) {
        nomi.insert(normalizza(d.first), d.first);
        if (const dataset::Column *c = colonnaDi(t, d.first)) {
            if (!c->gridLabel.isEmpty())
                nomi.insert(normalizza(c->gridLabel), d.first);
            if (!c->displayLabel.isEmpty())
                nomi.insert(normalizza(c->displayLabel), d.first);
        }
        if (const auto *k = consultazioneDi(t, d.first))
            nomi.insert(normalizza(k->etichetta), d.first);
    }
    // The result has one entry per heading, in the same order, because Controllo finds a cell by
    // its heading's position. An unknown heading gets an empty name and is not imported.
    QStringList abbinate;
    QSet<QString> prese;
    for (const QString &i : intestazioni) {
        const QString colonna = nomi.value(normalizza(i));
        // a column already taken by an earlier heading is left to the user to choose
        abbinate.append(prese.contains(colonna) ? QString() : colonna);
        prese.insert(colonna);
    }
    return abbinate;
}

ImportaFoglio::Esito ImportaFoglio::importa(db::Attachment &conn, const TabellaImportabile &t,
                                            const Foglio &foglio, const QStringList &abbinamento,
                                            bool aggiorna)
{
    return esegui(conn, t, foglio, abbinamento, aggiorna, true, nullptr, 0);
}

ImportaFoglio::Esito ImportaFoglio::controlla(db::Attachment &conn, const TabellaImportabile &t,
                                              const Foglio &foglio,
                                              const QStringList &abbinamento, bool aggiorna,
                                              QVector<QStringList> *anteprima, int quante)
{
    return esegui(conn, t, foglio, abbinamento, aggiorna, false, anteprima, quante);
}

// Writes the refused rows as semicolon-separated text, with the given headings first and a Motivo
// column last. Returns false when the file cannot be opened, written whole or put in place.
bool ImportaFoglio::salvaScarti(const QString &percorso, const QStringList &intestazioni,
                                const QVector<Scarto> &scarti)
{
    auto campo = [](const QString &testo) {
        QString t = testo;
        // A field holding the separator, a quote or a line break is enclosed in quotes, and the
        // quotes within it are doubled: a "b" becomes "a ""b""".
        const bool virgolette = t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) ||
                                t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'));
        t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return virgolette ? QLatin1Char('"') + t + QLatin1Char('"') : t;
    };
    auto riga = [&](const QStringList &campi) {
        QStringList fatti;
        for (const QString &c : campi)
            fatti.append(campo(c));
        return fatti.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    };
    // The text is written aside and moved over the target by commit(), so a failed write leaves an
    // earlier file of that name as it was.
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString testo = riga(intestazioni + QStringList{QStringLiteral("Motivo")});
    for (const Scarto &s : scarti) {
        QStringList campi = s.valori;
        // Short rows are padded and long ones cut to the number of headings, so the reason lands
        // under Motivo: with four headings it is the fifth field.
        while (campi.size() < intestazioni.size())
            campi.append(QString());
        testo += riga(campi.mid(0, intestazioni.size()) + QStringList{s.motivo});
    }
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding and show accented
    // letters correctly.
    const QByteArray dati = "\xEF\xBB\xBF" + testo.toUtf8();
    return file.write(dati) == dati.size() && file.commit();
}
