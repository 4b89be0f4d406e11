/*
 * Gives a test direct SQL access to an archive file of its own, over one connection held for the
 * fixture's whole life. The constructor creates the file in a temporary folder and connects; after
 * that each helper opens its own transaction on that connection, so what one helper commits is
 * there for the next. The add helpers write through exec, and those that return a code first draw
 * it from a generator in a separate transaction. takeOrderNumbersConcurrently stands apart: it is
 * static and opens its own connections from the parameters it is given.
 */
#include "ArchiveFixture.h"

#include "TestArchive.h"

#include <QDate>
#include <thread>

namespace
{
// Lets the default 0 of the add helpers mean "no reference": 0 is stored as NULL, so no row points
// at a code 0 that does not exist, while 7 is stored as 7.
db::Value nullIfZero(int code)
{
    return code ? db::Value(code) : db::Value();
}
} // namespace

// m_dir is declared before m_conn, so on destruction the connection goes first and the folder,
// with the file in it, last. Keep that order in the class.
ArchiveFixture::ArchiveFixture()
{
    m_params = TestArchive::createEmbedded(m_dir.filePath(QStringLiteral("Archivio.GDB")));
    m_conn.connect(m_params);
}

void ArchiveFixture::execBlock(const QString &sql)
{
    db::Transaction t(m_conn);
    // If this throws, the commit below is not reached and the error goes to the caller.
    m_conn.executeImmediate(t, sql);
    t.commit();
}

void ArchiveFixture::exec(const QString &sql, const QMap<QString, db::Value> &values)
{
    db::Transaction t(m_conn);
    db::Statement s(m_conn, t, sql);
    // The map's keys are the parameter names without the colon: {"C", 5} fills :C in the SQL.
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setParameter(it.key(), it.value());
    s.execute();
    s.close();
    t.commit();
}

// Collects the whole result before the statement and the transaction go out of scope. Nothing is
// committed here, so a write that has to stay belongs in exec.
QVector<QVector<db::Value>> ArchiveFixture::rows(const QString &sql,
                                                 const QMap<QString, db::Value> &values)
{
    db::Transaction t(m_conn); // read-write: some routines write (order numbers)
    db::Statement s(m_conn, t, sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setParameter(it.key(), it.value());
    s.execute();
    QVector<QVector<db::Value>> result;
    while (s.fetch())
        result.append(s.row());
    return result;
}

// Null can mean two things here: the query gave no row, or the first column of its first row is
// null. All the rows are fetched even though one is used.
db::Value ArchiveFixture::scalar(const QString &sql, const QMap<QString, db::Value> &values)
{
    const auto all = rows(sql, values);
    return all.isEmpty() ? db::Value() : all.first().first();
}

// Runs through exec, so a statement that unexpectedly succeeds is also committed and its changes
// stay in the archive. Exceptions other than db::DbError pass through to the caller.
db::DbError ArchiveFixture::failure(const QString &sql, const QMap<QString, db::Value> &values)
{
    try {
        exec(sql, values);
    } catch (const db::DbError &e) {
        return e;
    }
    return db::DbError({}, QStringLiteral("no error raised by: ") + sql);
}

// Needs no commit: a generator works outside transaction control, so a number once drawn stays
// used even if the insert meant for it fails. Gaps in the codes are therefore normal.
int ArchiveFixture::nextCode(const char *generator)
{
    db::Transaction t(m_conn);
    return int(m_conn.generatorValue(t, QString::fromLatin1(generator)));
}

QVector<int> ArchiveFixture::takeOrderNumbersConcurrently(const db::ConnectionParams &params,
                                                          int anno, int callers, int callsEach,
                                                          QString *error)
{
    // Sized before the threads start, with one slot for each: a thread writes only at its own
    // index c, which is why there is no lock.
    QVector<QVector<int>> numbers(callers);
    QVector<QString> errors(callers);
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c) {
        // c is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined before the function returns.
        threads.emplace_back([&, c] {
            // An exception leaving a thread's function would end the whole process, so a database
            // error is kept as text for the caller.
            try {
                db::Attachment conn;
                conn.connect(params);
                // One transaction spans all the calls of a thread, so its earlier numbers are
                // still uncommitted while the other threads ask for theirs.
                db::Transaction t(conn);
                db::Statement s(conn, t,
                                QStringLiteral("SELECT VALORE FROM LEGGI_GEN_ORDINI(:ANNO)"));
                for (int i = 0; i < callsEach; ++i) {
                    s.setParameter(QStringLiteral("ANNO"), anno);
                    s.execute();
                    s.fetch();
                    numbers[c].append(int(s.value(0).toInt()));
                    // Closed after each round so that the same prepared statement can be executed
                    // again.
                    s.close();
                }
                t.commit();
            } catch (const db::DbError &e) {
                errors[c] = e.message();
            }
        });
    }
    // The slots are read only once every thread has ended.
    for (auto &thread : threads)
        thread.join();
    QVector<int> all;
    // Numbers come out grouped by caller, not sorted, and include those a caller got before
    // failing. "Last" error means the highest caller index: if callers 1 and 3 fail, the text of 3
    // is kept.
    for (int c = 0; c < callers; ++c) {
        if (!errors[c].isEmpty() && error)
            *error = errors[c];
        all += numbers[c];
    }
    return all;
}

// The counter is a db::Value and not an int, so a test can also store a null order counter; the
// other three counters start at 1.
void ArchiveFixture::addYear(int anno, const db::Value &counter)
{
    exec(QStringLiteral("INSERT INTO ANNI (ANNO, INCREMENTALEORDINI, INCREMENTALEDDT, "
                        "INCREMENTALEFATTURE, INCREMENTALEPREVENTIVI) VALUES (:A, :C, 1, 1, 1)"),
         {{QStringLiteral("A"), anno}, {QStringLiteral("C"), counter}});
}

int ArchiveFixture::addMunicipality(const QString &name, const QString &province,
                                    const QString &cap)
{
    const int code = nextCode("GEN_COMUNI");
    exec(QStringLiteral("INSERT INTO COMUNI (CODICE, DESCRIZIONE, SIGLAPROVINCIA, CAP) "
                        "VALUES (:C, :D, :P, :CAP)"),
         {{"C", code}, {"D", name}, {"P", province}, {"CAP", cap}});
    return code;
}

// SIGLA is built from the new code, so customer 12 gets "S12" and two customers do not share one.
// Address, telephone, fax and the other texts are the same for each.
int ArchiveFixture::addCustomer(const QString &name, int comune)
{
    const int code = nextCode("GEN_CLIENTI");
    exec(QStringLiteral("INSERT INTO CLIENTI (CODICE, ATTIVO, SIGLA, NOMINATIVO, INDIRIZZO, "
                        "C_COMUNE, TELEFONO1, FAX, NOTEBREVI, CODFISCPIVA) VALUES (:C, 'S', :S, "
                        ":N, 'VIA ROMA 1', :COMUNE, '0521 1', '0521 2', 'NOTA', 'RSSMRA')"),
         {{"C", code},
          {"S", QStringLiteral("S%1").arg(code)},
          {"N", name},
          {"COMUNE", nullIfZero(comune)}});
    return code;
}

int ArchiveFixture::addSupplier(const QString &name)
{
    const int code = nextCode("GEN_FORNITORI");
    exec(QStringLiteral("INSERT INTO FORNITORI (CODICE, RAGIONESOCIALE) VALUES (:C, :N)"),
         {{"C", code}, {"N", name}});
    return code;
}

int ArchiveFixture::addCategory(const QString &name)
{
    const int code = nextCode("GEN_CATEGORIE");
    exec(QStringLiteral("INSERT INTO CATEGORIE (CODICE, DESCRIZIONE) VALUES (:C, :N)"),
         {{"C", code}, {"N", name}});
    return code;
}

int ArchiveFixture::addUnit(const QString &name)
{
    const int code = nextCode("GEN_UNITAMISURA");
    exec(QStringLiteral("INSERT INTO UNITAMISURA (CODICE, DESCRIZIONE, VALORE) VALUES (:C, :N, 1)"),
         {{"C", code}, {"N", name}});
    return code;
}

int ArchiveFixture::addArticle(const QString &sigla, const QString &description, int category,
                               int unit)
{
    const int code = nextCode("GEN_ARTICOLI");
    exec(QStringLiteral("INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, C_CATEGORIA, "
                        "C_UNITAMISURA) VALUES (:C, 'S', :S, :D, :CAT, :U)"),
         {{"C", code},
          {"S", sigla},
          {"D", description},
          {"CAT", nullIfZero(category)},
          {"U", nullIfZero(unit)}});
    return code;
}

// The number comes from the caller and not from the year's counter. The recipient's name and
// address are fixed text, whatever customer is passed, and the amounts are inserted as 0.
void ArchiveFixture::addOrder(int anno, int numero, const QDate &data, int cliente)
{
    exec(QStringLiteral("INSERT INTO ORDINI (ANNO, NUMERO, DATA, C_CLIENTE, DES_NOMINATIVO, "
                        "DES_INDIRIZZO, DES_CAP, DES_COMUNE, DES_SIGLAPROVINCIA, IMPONIBILE, "
                        "IMPOSTA, TOTALE) VALUES (:A, :N, :D, :C, 'MARIO ROSSI', 'VIA ROMA 1', "
                        "'43100', 'PARMA', 'PR', 0, 0, 0)"),
         {{"A", anno}, {"N", numero}, {"D", data}, {"C", nullIfZero(cliente)}});
}

int ArchiveFixture::addLine(int anno, int numero, int articolo, double quantita, db::Money prezzo,
                            double iva, const QString &descrizione)
{
    const int code = nextCode("GEN_ORDINI_DETTAGLI");
    // The taxable amount becomes Money before the tax is worked out from it, so the tax follows
    // the stored figure and not the raw product. The rate is a percentage: 3 pieces at 12.50 make
    // 37.50, and with iva 22 the tax is 8.25.
    const db::Money imponibile = db::Money::fromDouble(quantita * prezzo.toDouble());
    const db::Money imposta = db::Money::fromDouble(imponibile.toDouble() * iva / 100);
    // The total is the sum of the two Money amounts already worked out, 37.50 + 8.25 = 45.75, so
    // it agrees with the stored parts. An empty description becomes "RIGA" and the line's code.
    exec(QStringLiteral(
             "INSERT INTO ORDINI_DETTAGLI (ANNO, NUMERO, CODICE, C_ARTICOLO, "
             "DES_ARTICOLO, QUANTITA, PREZZOVENDITA, ALIQUOTAIVA, IMPONIBILE, IMPOSTA, "
             "TOTALE) VALUES (:A, :N, :C, :ART, :DES, :Q, :P, :IVA, :IMP, :IMPOSTA, :TOT)"),
         {{"A", anno},
          {"N", numero},
          {"C", code},
          {"ART", nullIfZero(articolo)},
          {"DES", descrizione.isEmpty() ? QStringLiteral("RIGA %1").arg(code) : descrizione},
          {"Q", quantita},
          {"P", prezzo},
          {"IVA", iva},
          {"IMP", imponibile},
          {"IMPOSTA", imposta},
          {"TOT", imponibile + imposta}});
    return code;
}
