#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace db
{
class Attachment;
}

// The code a scanner reads off an article: at most one article carries each. Archives made by
// earlier versions kept it under a plain index and may hold one code on several articles; they
// get the unique index as soon as their codes allow it.
namespace CodiciABarre
{

extern const QString IndiceUnico;

// Whether the archive already refuses a code carried by another article.
bool sonoUnici(db::Attachment &archivio);

// Turns blank codes into no code, then puts the unique index in the place of the plain one.
// False, with only the blanks changed, while some code belongs to several articles (or the
// index could not be made now: it is tried again at the next opening); false too while the plain
// index could not go yet (the table in use elsewhere).
bool rendiUnici(db::Attachment &archivio);

struct Doppione {
    QString codice;
    QStringList articoli; // their sigle, by internal code
};
// The codes carried by several articles, at most `quanti`, in the codes' order.
QVector<Doppione> doppioni(db::Attachment &archivio, int quanti = 10);

// "SIGLA - DESCRIZIONE" of the article, other than `escluso`, that carries `codice`; empty when
// none does, or when `escluso` carried it already (a double an earlier version let through does
// not stop the article's other changes).
QString altroArticolo(db::Attachment &archivio, const QString &codice, qint64 escluso);

} // namespace CodiciABarre
