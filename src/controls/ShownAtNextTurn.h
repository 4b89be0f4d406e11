#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace controls
{

// What data-aware widgets on screen put off while browsing: the row they show is set once per
// turn of the event loop, before Qt paints (a posted event comes before the paint's own), however
// many times the rows moved meanwhile. Qt's views lay out their items the same way. A widget the
// user reaches (a key, a click, the focus) takes its row first; a change of state does not wait.
// The events delivered during a long server wait run it too: a show finds its rows as they
// stand then.
class ShownAtNextTurn : public QObject
{
public:
    // `show` takes the place of what `owner` had put off, and runs at the next turn at the latest.
    // An owner drops what it put off when it goes.
    static void putOff(QObject *owner, std::function<void()> show);
    static bool isPutOff(const QObject *owner);
    // Runs at once what `owner` had put off, if anything.
    static void runNow(QObject *owner);
    static void drop(QObject *owner);

protected:
    bool event(QEvent *event) override;

private:
    ShownAtNextTurn() = default;
    void runAll();
    static ShownAtNextTurn &instance();

    struct Pending {
        QObject *owner;
        std::function<void()> show;
    };
    std::vector<Pending>::iterator find(const QObject *owner);
    std::vector<Pending> m_pending;
    bool m_posted = false;
};

} // namespace controls
