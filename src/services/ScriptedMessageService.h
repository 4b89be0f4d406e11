#pragma once

#include "MessageService.h"

#include <QList>
#include <QStringList>

namespace services
{

// Stands in for the real boxes in tests: records every box (text, icon, buttons, default button)
// and gives the answers it was told. Installs itself while it lives.
class ScriptedMessageService : public MessageService
{
public:
    using Shown = MessageBox;

    ScriptedMessageService();
    ~ScriptedMessageService() override;

    // Answers for the next questions, in order; once used up every question gets `fallback`.
    void answer(std::initializer_list<bool> answers) { m_answers.append(answers); }
    void setFallbackAnswer(bool answer) { m_fallback = answer; }

    MessageAnswer present(const MessageBox &box) override;

    // The boxes with only an OK button, in order.
    const QList<Shown> &shown() const { return m_shown; }
    // The texts of the questions, in order.
    const QStringList &questions() const { return m_questions; }
    // Every box, questions included, in order.
    const QList<MessageBox> &boxes() const { return m_boxes; }
    QStringList texts() const;
    int count(const QString &text) const { return texts().count(text); }
    // The messages whose first line is `line`.
    int countFirstLine(const QString &line) const
    {
        int n = 0;
        for (const QString &t : texts())
            n += t.section(QLatin1Char('\n'), 0, 0) == line ? 1 : 0;
        return n;
    }
    void clear();
    void beep() override { ++beeps; }
    int beeps = 0;

private:
    bool nextAnswer();
    QList<Shown> m_shown;
    QList<MessageBox> m_boxes;
    QStringList m_questions;
    QList<bool> m_answers;
    bool m_fallback = false;
};

} // namespace services
