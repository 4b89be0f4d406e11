#pragma once

#include "Attachment.h"
#include "DbError.h"
#include "Statement.h"
#include "Transaction.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>

// A fresh archive in its own folder, with short helpers to put rows in and read them back.
class ArchiveFixture
{
public:
    ArchiveFixture();

    db::Attachment &conn() { return m_conn; }
    const db::ConnectionParams &params() const { return m_params; }
    QString folder() const { return m_dir.path(); }

    // Runs one statement with named values and commits.
    void exec(const QString &sql, const QMap<QString, db::Value> &values = {});
    // Runs one statement as it stands and commits: an EXECUTE BLOCK whose :names are its own
    // variables, not values to bind.
    void execBlock(const QString &sql);
    // The first column of the first row, or null.
    db::Value scalar(const QString &sql, const QMap<QString, db::Value> &values = {});
    // Every row of a query.
    QVector<QVector<db::Value>> rows(const QString &sql,
                                     const QMap<QString, db::Value> &values = {});
    // The error a statement raises; fails the calling test through the returned code 0 if none.
    db::DbError failure(const QString &sql, const QMap<QString, db::Value> &values = {});

    void addYear(int anno, const db::Value &counter = 1);
    int addMunicipality(const QString &name, const QString &province, const QString &cap);
    int addCustomer(const QString &name, int comune = 0);
    int addSupplier(const QString &name);
    int addCategory(const QString &name);
    int addUnit(const QString &name);
    int addArticle(const QString &sigla, const QString &description, int category = 0,
                   int unit = 0);
    void addOrder(int anno, int numero, const QDate &data, int cliente = 0);
    // A line whose amounts follow the program's arithmetic from quantity, price and rate.
    int addLine(int anno, int numero, int articolo, double quantita, db::Money prezzo, double iva,
                const QString &descrizione = QString());

    // Several connections, each in its own thread, ask for order numbers at the same time.
    // Returns every number given; the last error met, if any, goes to `error`.
    static QVector<int> takeOrderNumbersConcurrently(const db::ConnectionParams &params, int anno,
                                                     int callers, int callsEach, QString *error);

    // The next value of `generator`, taken.
    int nextCode(const char *generator);

private:

    QTemporaryDir m_dir;
    db::ConnectionParams m_params;
    db::Attachment m_conn;
};

namespace db
{
// Lets QCOMPARE print amounts and values when they differ.
inline char *toString(const Money &m)
{
    return qstrdup(m.toString().toUtf8().constData());
}
inline char *toString(const Value &v)
{
    return qstrdup(
        (QString::number(int(v.kind())) + QLatin1Char(':') + v.toString()).toUtf8().constData());
}
} // namespace db
