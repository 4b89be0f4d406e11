#pragma once

#include "MessageService.h"

#include <QList>
#include <QStringList>

namespace services
{

// Stands in for the real boxes in tests: records every text and gives the answers it was told.
// Installs itself while it lives.
class ScriptedMessageService : public MessageService
{
public:
    struct Shown {
        MessageIcon icon;
        QString text;
    };

    ScriptedMessageService();
    ~ScriptedMessageService() override;

    // Answers for the next questions, in order; once used up every question gets `fallback`.
    void answer(std::initializer_list<bool> answers) { m_answers.append(answers); }
    void setFallbackAnswer(bool answer) { m_fallback = answer; }

    void show(MessageIcon icon, const QString &text) override;
    bool askYesNo(const QString &text) override;
    bool askOkCancel(const QString &text) override;

    const QList<Shown> &shown() const { return m_shown; }
    const QStringList &questions() const { return m_questions; }
    QStringList texts() const;
    int count(const QString &text) const { return texts().count(text); }
    void clear();

private:
    bool nextAnswer();
    QList<Shown> m_shown;
    QStringList m_questions;
    QList<bool> m_answers;
    bool m_fallback = false;
};

} // namespace services
