#pragma once

#include "Column.h"
#include "SqlParts.h"
#include "Value.h"

#include <QMap>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>

namespace dataset
{

class Dataset;

// A criterion that cannot be read or cannot fit its column, with the message that says so.
struct InvalidCriterion {
    QString message;
};

// What a dataset searches by: the criteria in force, kept as the user typed them, those being
// typed in search state, and those typed meanwhile into details that search for their master
// (the details enter and leave search state with it). It turns criteria into SQL conditions
// with their parameters.
class SearchCriteria
{
public:
    using Criteria = QMap<QString, QString>;

    bool isEmpty() const { return m_applied.isEmpty() && m_ofDetails.isEmpty(); }
    const Criteria &applied() const { return m_applied; }
    void clear();

    // Typing: starts from the criteria in force; an empty text takes the column's away.
    void beginTyping() { m_typing = m_applied; }
    void beginTyping(const Criteria &criteria) { m_typing = criteria; }
    const Criteria &typing() const { return m_typing; }
    bool hasTyping() const { return !m_typing.isEmpty(); }
    void type(const Column &column, const QString &text);
    void clearTyping() { m_typing.clear(); }
    db::Value typed(const QString &columnName) const;

    // Details whose criteria select this dataset's rows.
    void addDetail(Dataset *detail);
    const QVector<QPointer<Dataset>> &details() const { return m_details; }
    // The details in browse state start searching, from the criteria kept for them.
    void startDetails();
    // The details searching give up their criteria typed.
    void cancelDetails();
    // The criteria typed here, and those typed into the details, come into force, and the
    // details browse again; `check` throws InvalidCriterion for criteria that cannot be read,
    // which is told and leaves the criteria in force and the typing as they were.
    bool applyTyping(const std::function<void()> &check);
    // The conditions for the criteria of the details, on the master's rows (`master`).
    QStringList detailConditions(const SqlParts &master,
                                 QMap<QString, db::Value> *parameters) const;

    // The conditions for `criteria` on the columns of `parts`, named `prefix`_1, _2, … in
    // `parameters`. Throws InvalidCriterion for a text that cannot be read as its column's kind.
    static QStringList conditions(const SqlParts &parts, const QVector<Column> &columns,
                                  const Criteria &criteria, const QString &prefix,
                                  QMap<QString, db::Value> *parameters);
    // The condition a master row satisfies when one of its detail rows (`detail`, linked by
    // `links`: the detail's column to the master's) satisfies `criteria`.
    static QString detailCondition(const SqlParts &master, const SqlParts &detail,
                                   const QVector<Column> &detailColumns,
                                   const QMap<QString, QString> &links, const Criteria &criteria,
                                   int n, QMap<QString, db::Value> *parameters);

private:
    using DetailCriteria = QVector<QPair<QPointer<Dataset>, Criteria>>;
    // The criteria kept for `detail` from the last search.
    Criteria ofDetail(const Dataset *detail) const;

    Criteria m_applied;
    Criteria m_typing;
    QVector<QPointer<Dataset>> m_details;
    DetailCriteria m_ofDetails;
};

} // namespace dataset
