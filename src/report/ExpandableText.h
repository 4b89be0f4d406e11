#pragma once

#include "Expression.h"

#include <QStringList>
#include <QVector>

namespace report
{

// A text with bracketed expressions, split and parsed once: each expansion only evaluates.
class ExpandableText
{
public:
    static ExpandableText compile(const QString &text);
    // The bracketed expressions of a text, outermost only, as written between their brackets.
    static QStringList expressionsOf(const QString &text);
    // The text with every expression replaced by its value; `format` turns values into text. A
    // malformed expression becomes an empty text, and an unclosed one ends the text.
    QString expand(const ExpressionContext &context,
                   const std::function<QString(const QVariant &)> &format) const;

private:
    struct Piece {
        QString literal;
        Expression expression;
        bool isExpression = false;
    };
    QVector<Piece> m_pieces;
};

// Compiles and expands a text at once.
QString expandText(const QString &text, const ExpressionContext &context,
                   const std::function<QString(const QVariant &)> &format);

} // namespace report
