#include "ShownAtNextTurn.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace controls
{

namespace
{
const QEvent::Type RunPutOff = QEvent::Type(QEvent::registerEventType());
}

ShownAtNextTurn &ShownAtNextTurn::instance()
{
    static ShownAtNextTurn *const shared = new ShownAtNextTurn;
    return *shared;
}

std::vector<ShownAtNextTurn::Pending>::iterator ShownAtNextTurn::find(const QObject *owner)
{
    return std::find_if(m_pending.begin(), m_pending.end(),
                        [owner](const Pending &p) { return p.owner == owner; });
}

void ShownAtNextTurn::putOff(QObject *owner, std::function<void()> show)
{
    ShownAtNextTurn &self = instance();
    const auto it = self.find(owner);
    if (it != self.m_pending.end())
        it->show = std::move(show);
    else
        self.m_pending.push_back({owner, std::move(show)});
    if (!self.m_posted) {
        self.m_posted = true;
        QCoreApplication::postEvent(&self, new QEvent(RunPutOff));
    }
}

bool ShownAtNextTurn::isPutOff(const QObject *owner)
{
    ShownAtNextTurn &self = instance();
    return self.find(owner) != self.m_pending.end();
}

void ShownAtNextTurn::runNow(QObject *owner)
{
    ShownAtNextTurn &self = instance();
    const auto it = self.find(owner);
    if (it == self.m_pending.end())
        return;
    std::function<void()> show = std::move(it->show);
    self.m_pending.erase(it);
    show();
}

void ShownAtNextTurn::drop(QObject *owner)
{
    ShownAtNextTurn &self = instance();
    const auto it = self.find(owner);
    if (it != self.m_pending.end()) // an owner has one show put off at most
        self.m_pending.erase(it);
}

void ShownAtNextTurn::runAll()
{
    // a show may put off another one (a widget following a dataset that moved): that runs too
    while (!m_pending.empty()) {
        std::function<void()> show = std::move(m_pending.front().show);
        m_pending.erase(m_pending.begin());
        show();
    }
}

bool ShownAtNextTurn::event(QEvent *event)
{
    if (event->type() != RunPutOff)
        return QObject::event(event);
    m_posted = false;
    runAll();
    return true;
}

} // namespace controls
