/*
 * Splits a script into statements and runs them in order on one attachment. The splitter gathers
 * text until the current terminator, which the script itself may change. Quotes and comments are
 * recognised before the terminator, so one inside them ends nothing.
 */
#include "SqlScript.h"

#include "Attachment.h"
#include "Transaction.h"

#include <QRegularExpression>

namespace db
{

QStringList splitScript(const QString &script)
{
    // Matched once the terminator is cut off: SET TERM ^ ; arrives as SET TERM ^ and makes ^ the
    // terminator, so a procedure body can hold semicolons. SET TERM ; ^ switches back.
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    int i = 0;
    const int n = script.size();
    auto finish = [&]() {
        const QString statement = current.trimmed();
        current.clear();
        if (statement.isEmpty())
            return;
        const QRegularExpressionMatch m = setTerm.match(statement);
        if (m.hasMatch())
            terminator = m.captured(1);
        else
            statements.append(statement);
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int end = i + 1;
            while (end < n) {
                if (script[end] == c) {
                    if (end + 1 < n && script[end + 1] == c)
                        ++end;
                    else
                        break;
                }
                ++end;
            }
            // In an unclosed quote end equals n; mid then stops at the end of the text and the
            // loop finishes.
            current += script.mid(i, end + 1 - i);
            i = end + 1;
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            int end = script.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
            if (!current.trimmed().isEmpty()) // comments before a statement are dropped
                current += script.mid(i, end - i);
            i = end;
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            int end = script.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            // Kept only inside a statement; a leading comment would otherwise stop SET TERM from
            // matching.
            if (!current.trimmed().isEmpty())
                current += script.mid(i, end - i);
            i = end;
        } else if (script.mid(i, terminator.size()) == terminator) {
            finish();
            i += terminator.size();
        } else {
            current += c;
            ++i;
        }
    }
    // The last statement may lack a terminator.
    finish();
    return statements;
}

void runScript(Attachment &attachment, const QString &script)
{
    Transaction transaction(attachment);
    for (const QString &statement : splitScript(script)) {
        // The script's own COMMIT goes through the transaction object, not to the server as a
        // statement.
        if (statement.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) {
            transaction.commit();
            continue;
        }
        attachment.executeImmediate(transaction, statement);
        // Committing after each statement lets later ones use the tables it created; if the script
        // stops midway, the earlier statements stay in place.
        transaction.commit();
    }
}

} // namespace db
