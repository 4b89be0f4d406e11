#pragma once

#include <QString>
#include <QStringList>

namespace db
{

class Attachment;

// Splits a script in isql form into statements: ";" ends a statement unless "SET TERM" has chosen
// another terminator; terminators inside literals and comments do not count. SET TERM lines
// themselves are not returned.
QStringList splitScript(const QString &script);

// Runs every statement of the script, each in its own committed transaction.
void runScript(Attachment &attachment, const QString &script);

} // namespace db
