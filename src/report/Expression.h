#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace report
{

// What bracketed expressions can read: dataset columns, variables, page numbers, date and time.
// Stands in a laid-out text for the page total, put in when the page is drawn.
constexpr char16_t TotalPagesPlaceholder = 0xE000;

struct ExpressionContext {
    std::function<QVariant(const QString &dataset, const QString &column)> field;
    QMap<QString, QVariant> variables; // names compared without case
    int page = 0;
    int totalPages = 0; // below 0: not known yet, written as TotalPagesPlaceholder
    QDateTime now;
};

struct ExpressionNode;

// One expression (the text inside the brackets), parsed once and evaluated as often as needed.
class Expression
{
public:
    // A malformed expression gives one that evaluates to an invalid QVariant.
    static Expression compile(const QString &text);
    // An invalid QVariant when the expression is malformed or names something unknown; never
    // throws.
    QVariant evaluate(const ExpressionContext &context) const;

private:
    std::shared_ptr<const ExpressionNode> m_root;
};

// Parses and evaluates one expression.
QVariant evaluate(const QString &expression, const ExpressionContext &context);

} // namespace report
