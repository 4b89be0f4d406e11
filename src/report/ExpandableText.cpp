#include "ExpandableText.h"

namespace report
{

namespace
{

// Index of the bracket closing the one at `open`, skipping quoted texts; -1 if none.
int closingBracket(const QString &text, int open)
{
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = text.indexOf(c, i + 1);
            if (end < 0)
                return -1;
            i = end;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']') && --depth == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

ExpandableText ExpandableText::compile(const QString &text)
{
    ExpandableText t;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            t.m_pieces.append({text.mid(i), {}, false});
            break;
        }
        t.m_pieces.append({text.mid(i, open - i), {}, false});
        const int close = closingBracket(text, open);
        if (close < 0)
            break; // an unclosed expression prints nothing from there on
        t.m_pieces.append({{}, Expression::compile(text.mid(open + 1, close - open - 1)), true});
        i = close + 1;
    }
    return t;
}

QStringList ExpandableText::expressionsOf(const QString &text)
{
    QStringList expressions;
    for (int open = text.indexOf(QLatin1Char('[')); open >= 0;
         open = text.indexOf(QLatin1Char('['), open)) {
        const int close = closingBracket(text, open);
        if (close < 0)
            break;
        expressions.append(text.mid(open + 1, close - open - 1));
        open = close + 1;
    }
    return expressions;
}

QString ExpandableText::expand(const ExpressionContext &context,
                               const std::function<QString(const QVariant &)> &format) const
{
    QString result;
    for (const Piece &p : m_pieces)
        result += p.isExpression ? format(p.expression.evaluate(context)) : p.literal;
    return result;
}

QString expandText(const QString &text, const ExpressionContext &context,
                   const std::function<QString(const QVariant &)> &format)
{
    return ExpandableText::compile(text).expand(context, format);
}

} // namespace report
