#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>

namespace report
{

// What bracketed expressions can read: dataset columns, variables, page numbers, date and time.
struct ExpressionContext {
    std::function<QVariant(const QString &dataset, const QString &column)> field;
    QMap<QString, QVariant> variables; // names compared without case
    int page = 0;
    int totalPages = 0;
    QDateTime now;
};

// Evaluates one expression (the text inside the brackets). A malformed expression gives an
// invalid QVariant and never throws.
QVariant evaluate(const QString &expression, const ExpressionContext &context);

// Replaces every bracketed expression of a text by its value; `format` turns values into text.
// A malformed expression becomes an empty text.
QString expandText(const QString &text, const ExpressionContext &context,
                   const std::function<QString(const QVariant &)> &format);

} // namespace report
