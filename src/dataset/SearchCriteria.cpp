#include "SearchCriteria.h"

#include "Dataset.h"
#include "DateText.h"
#include "MessageService.h"
#include "NumberText.h"

#include <QDate>
#include <ibase.h>

namespace dataset
{

namespace
{

InvalidCriterion unreadable(const QString &label, const QString &text)
{
    return {QStringLiteral("Valore di ricerca non valido per \"%1\": %2").arg(label, text)};
}

} // namespace

void SearchCriteria::clear()
{
    m_applied.clear();
    m_ofDetails.clear();
}

void SearchCriteria::type(const Column &column, const QString &text)
{
    if (text.trimmed().isEmpty())
        m_typing.remove(column.name);
    else
        m_typing.insert(column.name, column.upperCase ? text.toUpper() : text);
}

db::Value SearchCriteria::typed(const QString &columnName) const
{
    const auto it = m_typing.find(columnName);
    return it == m_typing.end() ? db::Value() : db::Value(*it);
}

void SearchCriteria::addDetail(Dataset *detail)
{
    if (!m_details.contains(detail))
        m_details.append(detail);
}

SearchCriteria::Criteria SearchCriteria::ofDetail(const Dataset *detail) const
{
    Criteria found;
    for (const auto &kept : m_ofDetails)
        if (kept.first == detail)
            found = kept.second;
    return found;
}

void SearchCriteria::startDetails()
{
    for (const auto &detail : m_details) {
        if (!detail || detail->m_state != State::Browse)
            continue;
        detail->m_search.beginTyping(ofDetail(detail));
        detail->setState(State::Search);
    }
}

void SearchCriteria::cancelDetails()
{
    for (const auto &detail : m_details)
        if (detail && detail->m_state == State::Search)
            detail->cancel();
}

bool SearchCriteria::applyTyping(const std::function<void()> &check)
{
    const Criteria previous = m_applied;
    const DetailCriteria previousOfDetails = m_ofDetails;
    m_applied = m_typing;
    m_ofDetails.clear();
    for (const auto &detail : m_details)
        if (detail && detail->m_state == State::Search && detail->m_search.hasTyping())
            m_ofDetails.append({detail, detail->m_search.typing()});
    try {
        check();
    } catch (const InvalidCriterion &invalid) {
        m_applied = previous;
        m_ofDetails = previousOfDetails;
        services::MessageService::current().error(invalid.message);
        return false;
    }
    m_typing.clear();
    for (const auto &detail : m_details) {
        if (detail && detail->m_state == State::Search) {
            detail->m_search.clearTyping();
            detail->setState(State::Browse);
        }
    }
    return true;
}

QStringList SearchCriteria::detailConditions(const SqlParts &master,
                                             QMap<QString, db::Value> *parameters) const
{
    QStringList result;
    int n = 0;
    for (const auto &detail : m_ofDetails)
        if (detail.first)
            result.append(detailCondition(
                master, detail.first->m_query.parts(), detail.first->m_columns.all(),
                detail.first->m_masterLink.links(), detail.second, ++n, parameters));
    return result;
}

QString SearchCriteria::detailCondition(const SqlParts &master, const SqlParts &detail,
                                        const QVector<Column> &detailColumns,
                                        const QMap<QString, QString> &links,
                                        const Criteria &criteria, int n,
                                        QMap<QString, db::Value> *parameters)
{
    SqlParts inner = detail;
    inner.alias = QStringLiteral("MS%1").arg(n);
    QStringList where;
    for (auto it = links.begin(); it != links.end(); ++it)
        where.append(
            QStringLiteral("%1 = %2").arg(inner.qualified(it.key()), master.qualified(it.value())));
    where +=
        conditions(inner, detailColumns, criteria, QStringLiteral("MS%1_CRIT").arg(n), parameters);
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 %2 WHERE %3)")
        .arg(inner.table, inner.alias, where.join(QStringLiteral(" AND ")));
}

QStringList SearchCriteria::conditions(const SqlParts &parts, const QVector<Column> &columns,
                                       const Criteria &criteria, const QString &prefix,
                                       QMap<QString, db::Value> *parameters)
{
    QStringList result;
    int n = 0;
    for (auto it = criteria.begin(); it != criteria.end(); ++it) {
        const Column *found = nullptr;
        for (const Column &c : columns)
            if (c.name.compare(it.key(), Qt::CaseInsensitive) == 0)
                found = &c;
        if (!found || !found->isOwn())
            continue;
        const Column &c = *found;
        const QString name = QStringLiteral("%1_%2").arg(prefix).arg(++n);
        const QString target = parts.qualified(c.tableColumn);
        const QString text = it.value().trimmed();
        if (c.yesNo) {
            result.append(QStringLiteral("%1 = :%2").arg(target, name));
            parameters->insert(name, asciiUpper(text.left(1)));
        } else if (c.isNumeric()) {
            db::Value number;
            if (!readNumber(c, text, &number))
                throw unreadable(c.displayLabel, text);
            result.append(QStringLiteral("%1 = :%2").arg(target, name));
            parameters->insert(name, number);
        } else if (c.isDate()) {
            const QDate d = readDate(text);
            if (!d.isValid())
                throw unreadable(c.displayLabel, text);
            if (c.type == SQL_TIMESTAMP)
                result.append(QStringLiteral("CAST(%1 AS DATE) = :%2").arg(target, name));
            else
                result.append(QStringLiteral("%1 = :%2").arg(target, name));
            parameters->insert(name, d);
        } else {
            // a leading star or percent asks for the text anywhere in the value
            const bool anywhere =
                text.startsWith(QLatin1Char('*')) || text.startsWith(QLatin1Char('%'));
            const QString wanted = asciiUpper(anywhere ? text.mid(1) : text);
            if (c.maxBytes > 0 && wanted.toUtf8().size() > c.maxBytes)
                throw InvalidCriterion{
                    QStringLiteral("Valore di ricerca troppo lungo per \"%1\": può contenere al "
                                   "massimo %2 caratteri.")
                        .arg(c.displayLabel)
                        .arg(c.maxBytes)};
            result.append(
                QStringLiteral("UPPER(%1) %2 :%3")
                    .arg(target,
                         anywhere ? QStringLiteral("CONTAINING") : QStringLiteral("STARTING WITH"),
                         name));
            parameters->insert(name, wanted);
        }
    }
    return result;
}

} // namespace dataset
