#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace services
{

// Runs a long job on a thread of its own while a progress dialog on `parent` follows it: the
// windows keep repainting, and the dialog (modal to `parent`, without a cancel button) keeps
// other commands out. The job tells of its progress one text line at a time; `isStep` says which
// lines count towards `steps` (0 steps: the bar only shows that work goes on).
class BackgroundJob
{
public:
    using Report = std::function<void(const QString &line)>;
    using Work = std::function<void(const Report &report)>;

    // Gives the message of what the job threw, empty when it ended well.
    static QString run(QWidget *parent, const QString &label, int steps,
                       const std::function<bool(const QString &line)> &isStep, const Work &work);
};

} // namespace services
