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

void ShownAtNextTurn::putOff(QObject *owner, std::function<void()> show)
{
    ShownAtNextTurn &self = instance();
    auto it = std::find_if(self.m_pending.begin(), self.m_pending.end(),
                           [owner](const Pending &p) { return p.owner == owner; });
    if (it != self.m_pending.end()) {
        it->show = std::move(show);
    } else {
        self.m_pending.push_back({owner, std::move(show)});
    }
    if (!self.m_posted) {
        self.m_posted = true;
        QCoreApplication::postEvent(&self, new QEvent(RunPutOff));
    }
}

bool ShownAtNextTurn::isPutOff(const QObject *owner)
{
    const auto &pending = instance().m_pending;
    return std::any_of(pending.begin(), pending.end(),
                       [owner](const Pending &p) { return p.owner == owner; });
}

void ShownAtNextTurn::runNow(QObject *owner)
{
    auto &pending = instance().m_pending;
    auto it = std::find_if(pending.begin(), pending.end(),
                           [owner](const Pending &p) { return p.owner == owner; });
    if (it == pending.end())
        return;
    std::function<void()> show = std::move(it->show);
    pending.erase(it);
    show();
}

void ShownAtNextTurn::drop(QObject *owner)
{
    auto &pending = instance().m_pending;
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [owner](const Pending &p) { return p.owner == owner; }),
                  pending.end());
}

void ShownAtNextTurn::runAll()
{
    auto &pending = m_pending;
    // a show may put off another one (a widget following a dataset that moved): that runs too
    while (!pending.empty()) {
        std::function<void()> show = std::move(pending.front().show);
        pending.erase(pending.begin());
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
