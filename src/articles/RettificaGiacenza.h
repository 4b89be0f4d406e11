#pragma once

#include <QString>
#include <optional>

namespace db
{
class Attachment;
}

// An inventory count: the stock of an article set to what was counted, by a correction movement
// of the difference with the reason given, dated today. The count is read as typed ("12",
// "12,5"); nothing is written for a count that cannot be read or a reason left empty.
namespace RettificaGiacenza
{

std::optional<double> leggiQuantita(const QString &testo);

// Records the correction; gives the quantity it moved (0 when the count equals the stock, and
// nothing is then written).
double registra(db::Attachment &conn, qint64 articolo, double contata, const QString &causale);

} // namespace RettificaGiacenza
