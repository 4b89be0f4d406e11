#pragma once

#include <QString>
#include <optional>

namespace db
{
class Attachment;
}

// The article a code read at the counter stands for: the one with that bar code, else the one
// with that sigla (in capitals, however typed). One indexed read.
std::optional<qint64> cercaArticoloPerCodice(db::Attachment &conn, const QString &codice);
