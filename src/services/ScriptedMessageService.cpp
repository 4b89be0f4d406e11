#include "ScriptedMessageService.h"

namespace services
{

ScriptedMessageService::ScriptedMessageService()
{
    MessageService::install(this);
}

ScriptedMessageService::~ScriptedMessageService()
{
    MessageService::install(nullptr);
}

void ScriptedMessageService::show(MessageIcon icon, const QString &text)
{
    m_shown.append({icon, text});
}

bool ScriptedMessageService::askYesNo(const QString &text)
{
    m_questions.append(text);
    return nextAnswer();
}

bool ScriptedMessageService::askOkCancel(const QString &text)
{
    m_questions.append(text);
    return nextAnswer();
}

QStringList ScriptedMessageService::texts() const
{
    QStringList result;
    for (const Shown &s : m_shown)
        result.append(s.text);
    return result;
}

void ScriptedMessageService::clear()
{
    m_shown.clear();
    m_questions.clear();
}

bool ScriptedMessageService::nextAnswer()
{
    return m_answers.isEmpty() ? m_fallback : m_answers.takeFirst();
}

} // namespace services
