/*
 * Takes the place of the real boxes for as long as the object lives. Each box is logged first; a
 * question then takes the next queued answer, or the fallback once the queue is empty.
 */
#include "ScriptedMessageService.h"

namespace services
{

ScriptedMessageService::ScriptedMessageService()
{
    MessageService::install(this);
}

ScriptedMessageService::~ScriptedMessageService()
{
    // Brings back the real boxes, not a service installed earlier, so two of these should not
    // overlap.
    MessageService::install(nullptr);
}

MessageAnswer ScriptedMessageService::present(const MessageBox &box)
{
    m_boxes.append(box);
    switch (box.buttons) {
    case MessageButtons::YesNo:
        m_questions.append(box.text);
        return nextAnswer() ? MessageAnswer::Yes : MessageAnswer::No;
    case MessageButtons::OkCancel:
        m_questions.append(box.text);
        return nextAnswer() ? MessageAnswer::Ok : MessageAnswer::Cancel;
    default:
        m_shown.append(box);
        return MessageAnswer::Ok;
    }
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
    // Queued answers, the fallback and the beep count stay.
    m_shown.clear();
    m_boxes.clear();
    m_questions.clear();
}

bool ScriptedMessageService::nextAnswer()
{
    return m_answers.isEmpty() ? m_fallback : m_answers.takeFirst();
}

} // namespace services
