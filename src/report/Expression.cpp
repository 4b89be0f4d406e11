#include "Expression.h"

#include "Money.h"
#include "NumberFormat.h"

#include <QLocale>
#include <memory>
#include <vector>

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

struct EvaluationError {
};

} // namespace

// One node of a parsed expression; evaluation reads every operand, as the grammar has no
// short cuts, so an unknown name anywhere makes the whole expression fail.
struct ExpressionNode {
    enum class Kind { Constant, Field, Name, Or, And, Compare, If };
    Kind kind = Kind::Constant;
    QVariant constant;
    QString first;  // the dataset of a field, the name as written
    QString second; // the column of a field, the name in capitals
    QString op;     // of a comparison
    std::vector<std::shared_ptr<const ExpressionNode>> operands;
};

namespace
{

using Node = std::shared_ptr<const ExpressionNode>;

Node make(ExpressionNode::Kind kind, std::vector<Node> operands = {})
{
    auto n = std::make_shared<ExpressionNode>();
    n->kind = kind;
    n->operands = std::move(operands);
    return n;
}

Node constant(const QVariant &value)
{
    auto n = std::make_shared<ExpressionNode>();
    n->constant = value;
    return n;
}

bool compare(const QVariant &a, const QVariant &b, const QString &op)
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

QVariant named(const ExpressionNode &n, const ExpressionContext &context)
{
    const QString &upper = n.second;
    if (upper == QLatin1String("PAGE#"))
        return context.page;
    if (upper == QLatin1String("TOTALPAGES"))
        return context.totalPages < 0 ? QVariant(QString(QChar(TotalPagesPlaceholder)))
                                      : QVariant(context.totalPages);
    if (upper == QLatin1String("DATE"))
        return context.now.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (upper == QLatin1String("TIME"))
        return context.now.time().toString(QStringLiteral("HH:mm:ss"));
    for (auto it = context.variables.begin(); it != context.variables.end(); ++it)
        if (it.key().compare(n.first, Qt::CaseInsensitive) == 0)
            return it.value();
    throw EvaluationError();
}

QVariant evaluateNode(const ExpressionNode &n, const ExpressionContext &context)
{
    auto operand = [&](int i) { return evaluateNode(*n.operands[i], context); };
    switch (n.kind) {
    case ExpressionNode::Kind::Constant:
        return n.constant;
    case ExpressionNode::Kind::Field:
        if (!context.field)
            throw EvaluationError();
        return context.field(n.first, n.second);
    case ExpressionNode::Kind::Name:
        return named(n, context);
    case ExpressionNode::Kind::Or: {
        const QVariant left = operand(0);
        const QVariant right = operand(1);
        return truthy(left) || truthy(right);
    }
    case ExpressionNode::Kind::And: {
        const QVariant left = operand(0);
        const QVariant right = operand(1);
        return truthy(left) && truthy(right);
    }
    case ExpressionNode::Kind::Compare: {
        const QVariant left = operand(0);
        return compare(left, operand(1), n.op);
    }
    case ExpressionNode::Kind::If: {
        const QVariant condition = operand(0);
        const QVariant whenTrue = operand(1);
        const QVariant whenFalse = operand(2);
        return truthy(condition) ? whenTrue : whenFalse;
    }
    }
    throw EvaluationError();
}

// A small recursive-descent parser that builds the expression's tree.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    Node parseAll()
    {
        Node n = parseOr();
        skipSpaces();
        if (m_pos != m_text.size())
            throw ParseError();
        return n;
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

    Node parseOr()
    {
        Node left = parseAnd();
        while (peekWord(QStringLiteral("OR"))) {
            m_pos += 2;
            left = make(ExpressionNode::Kind::Or, {left, parseAnd()});
        }
        return left;
    }

    Node parseAnd()
    {
        Node left = parseComparison();
        while (peekWord(QStringLiteral("AND"))) {
            m_pos += 3;
            left = make(ExpressionNode::Kind::And, {left, parseComparison()});
        }
        return left;
    }

    Node parseComparison()
    {
        Node left = parsePrimary();
        for (const char *op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (accept(QString::fromLatin1(op))) {
                auto n = std::make_shared<ExpressionNode>();
                n->kind = ExpressionNode::Kind::Compare;
                n->op = QString::fromLatin1(op);
                n->operands = {left, parsePrimary()};
                return n;
            }
        }
        return left;
    }

    Node parsePrimary()
    {
        skipSpaces();
        if (m_pos >= m_text.size())
            throw ParseError();
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('[')) {
            ++m_pos;
            Node n = parseOr();
            expect(QStringLiteral("]"));
            return n;
        }
        if (c == QLatin1Char('(')) {
            ++m_pos;
            Node n = parseOr();
            expect(QStringLiteral(")"));
            return n;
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
                    return constant(s);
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
            return constant(d);
        }
        if (peekWord(QStringLiteral("IF")) &&
            m_text.mid(m_pos + 2).trimmed().startsWith(QLatin1Char('('))) {
            m_pos += 2;
            expect(QStringLiteral("("));
            Node condition = parseOr();
            expect(QStringLiteral(","));
            Node whenTrue = parseOr();
            expect(QStringLiteral(","));
            Node whenFalse = parseOr();
            expect(QStringLiteral(")"));
            return make(ExpressionNode::Kind::If, {condition, whenTrue, whenFalse});
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_pos;
            while (m_pos < m_text.size() &&
                   (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_') ||
                    m_text[m_pos] == QLatin1Char('#')))
                ++m_pos;
            auto n = std::make_shared<ExpressionNode>();
            n->first = m_text.mid(start, m_pos - start);
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('.')) {
                ++m_pos;
                if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('"')) {
                    const int end = m_text.indexOf(QLatin1Char('"'), m_pos + 1);
                    if (end < 0)
                        throw ParseError();
                    n->second = m_text.mid(m_pos + 1, end - m_pos - 1);
                    m_pos = end + 1;
                } else {
                    const int columnStart = m_pos;
                    while (m_pos < m_text.size() &&
                           (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
                        ++m_pos;
                    n->second = m_text.mid(columnStart, m_pos - columnStart);
                }
                if (n->second.isEmpty())
                    throw ParseError();
                n->kind = ExpressionNode::Kind::Field;
                return n;
            }
            n->kind = ExpressionNode::Kind::Name;
            n->second = n->first.toUpper();
            return n;
        }
        throw ParseError();
    }

    const QString &m_text;
    int m_pos = 0;
};

} // namespace

Expression Expression::compile(const QString &text)
{
    Expression e;
    if (text.size() > 4000)
        return e;
    try {
        e.m_root = Parser(text).parseAll();
    } catch (const ParseError &) {
    }
    return e;
}

QVariant Expression::evaluate(const ExpressionContext &context) const
{
    if (!m_root)
        return QVariant();
    try {
        return evaluateNode(*m_root, context);
    } catch (const EvaluationError &) {
        return QVariant();
    }
}

QVariant evaluate(const QString &expression, const ExpressionContext &context)
{
    return Expression::compile(expression).evaluate(context);
}

} // namespace report
