#include "Expression.h"

#include "Money.h"
#include "NumberFormat.h"

#include <QLocale>
#include <optional>

namespace report
{

namespace
{

struct ParseError {
};

bool isNumber(const QVariant &v)
{
    double ignored;
    return numericValue(v, &ignored);
}

double toNumber(const QVariant &v)
{
    double number = 0;
    numericValue(v, &number);
    return number;
}

QString toText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType() == QMetaType::fromType<db::Money>())
        return v.value<db::Money>().toString();
    return v.toString();
}

bool truthy(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return toNumber(v) != 0;
    return !toText(v).isEmpty();
}

// A small recursive-descent parser that evaluates as it reads.
class Parser
{
public:
    Parser(const QString &text, const ExpressionContext &context) : m_text(text), m_context(context)
    {
    }

    QVariant parseAll()
    {
        const QVariant v = parseOr();
        skipSpaces();
        if (m_pos != m_text.size())
            throw ParseError();
        return v;
    }

private:
    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    bool peekWord(const QString &word)
    {
        skipSpaces();
        if (m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const int after = m_pos + word.size();
        return after >= m_text.size() ||
               !(m_text[after].isLetterOrNumber() || m_text[after] == QLatin1Char('_'));
    }

    bool accept(const QString &symbol)
    {
        skipSpaces();
        if (m_text.mid(m_pos, symbol.size()) == symbol) {
            m_pos += symbol.size();
            return true;
        }
        return false;
    }

    void expect(const QString &symbol)
    {
        if (!accept(symbol))
            throw ParseError();
    }

    QVariant parseOr()
    {
        QVariant left = parseAnd();
        while (peekWord(QStringLiteral("OR"))) {
            m_pos += 2;
            const QVariant right = parseAnd();
            left = truthy(left) || truthy(right);
        }
        return left;
    }

    QVariant parseAnd()
    {
        QVariant left = parseComparison();
        while (peekWord(QStringLiteral("AND"))) {
            m_pos += 3;
            const QVariant right = parseComparison();
            left = truthy(left) && truthy(right);
        }
        return left;
    }

    QVariant parseComparison()
    {
        const QVariant left = parsePrimary();
        for (const char *op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (accept(QString::fromLatin1(op))) {
                const QVariant right = parsePrimary();
                return compare(left, right, QString::fromLatin1(op));
            }
        }
        return left;
    }

    static bool compare(const QVariant &a, const QVariant &b, const QString &op)
    {
        int order;
        if (isNumber(a) && isNumber(b)) {
            const double x = toNumber(a), y = toNumber(b);
            order = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            order = QString::compare(toText(a), toText(b));
            order = order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        if (op == QLatin1String("="))
            return order == 0;
        if (op == QLatin1String("<>"))
            return order != 0;
        if (op == QLatin1String("<"))
            return order < 0;
        if (op == QLatin1String(">"))
            return order > 0;
        if (op == QLatin1String("<="))
            return order <= 0;
        return order >= 0;
    }

    QVariant parsePrimary()
    {
        skipSpaces();
        if (m_pos >= m_text.size())
            throw ParseError();
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('[')) {
            ++m_pos;
            const QVariant v = parseOr();
            expect(QStringLiteral("]"));
            return v;
        }
        if (c == QLatin1Char('(')) {
            ++m_pos;
            const QVariant v = parseOr();
            expect(QStringLiteral(")"));
            return v;
        }
        if (c == QLatin1Char('\'')) {
            QString s;
            for (++m_pos;; ++m_pos) {
                if (m_pos >= m_text.size())
                    throw ParseError();
                if (m_text[m_pos] == QLatin1Char('\'')) {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        ++m_pos;
                        continue;
                    }
                    ++m_pos;
                    return s;
                }
                s += m_text[m_pos];
            }
        }
        if (c.isDigit()) {
            const int start = m_pos;
            while (m_pos < m_text.size() &&
                   (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
                ++m_pos;
            bool ok = false;
            const double d = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                throw ParseError();
            return d;
        }
        if (peekWord(QStringLiteral("IF")) &&
            m_text.mid(m_pos + 2).trimmed().startsWith(QLatin1Char('('))) {
            m_pos += 2;
            expect(QStringLiteral("("));
            const QVariant condition = parseOr();
            expect(QStringLiteral(","));
            const QVariant whenTrue = parseOr();
            expect(QStringLiteral(","));
            const QVariant whenFalse = parseOr();
            expect(QStringLiteral(")"));
            return truthy(condition) ? whenTrue : whenFalse;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_pos;
            while (m_pos < m_text.size() &&
                   (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_') ||
                    m_text[m_pos] == QLatin1Char('#')))
                ++m_pos;
            const QString name = m_text.mid(start, m_pos - start);
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('.')) {
                ++m_pos;
                QString column;
                if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('"')) {
                    const int end = m_text.indexOf(QLatin1Char('"'), m_pos + 1);
                    if (end < 0)
                        throw ParseError();
                    column = m_text.mid(m_pos + 1, end - m_pos - 1);
                    m_pos = end + 1;
                } else {
                    const int columnStart = m_pos;
                    while (m_pos < m_text.size() &&
                           (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
                        ++m_pos;
                    column = m_text.mid(columnStart, m_pos - columnStart);
                }
                if (column.isEmpty() || !m_context.field)
                    throw ParseError();
                return m_context.field(name, column);
            }
            return named(name);
        }
        throw ParseError();
    }

    QVariant named(const QString &name) const
    {
        const QString upper = name.toUpper();
        if (upper == QLatin1String("PAGE#"))
            return m_context.page;
        if (upper == QLatin1String("TOTALPAGES"))
            return m_context.totalPages;
        if (upper == QLatin1String("DATE"))
            return m_context.now.date().toString(QStringLiteral("dd/MM/yyyy"));
        if (upper == QLatin1String("TIME"))
            return m_context.now.time().toString(QStringLiteral("HH:mm:ss"));
        for (auto it = m_context.variables.begin(); it != m_context.variables.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        throw ParseError();
    }

    const QString &m_text;
    const ExpressionContext &m_context;
    int m_pos = 0;
};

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

QVariant evaluate(const QString &expression, const ExpressionContext &context)
{
    if (expression.size() > 4000)
        return QVariant();
    try {
        return Parser(expression, context).parseAll();
    } catch (const ParseError &) {
        return QVariant();
    }
}

QString expandText(const QString &text, const ExpressionContext &context,
                   const std::function<QString(const QVariant &)> &format)
{
    QString result;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            result += text.mid(i);
            break;
        }
        result += text.mid(i, open - i);
        const int close = closingBracket(text, open);
        if (close < 0)
            break; // an unclosed expression prints nothing from there on
        result += format(evaluate(text.mid(open + 1, close - open - 1), context));
        i = close + 1;
    }
    return result;
}

} // namespace report
