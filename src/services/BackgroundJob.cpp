#include "BackgroundJob.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <exception>
#include <memory>
#include <thread>

namespace services
{

QString BackgroundJob::run(QWidget *parent, const QString &label, int steps,
                           const std::function<bool(const QString &line)> &isStep,
                           const Work &work)
{
    QProgressDialog dialog(label, QString(), 0, steps > 0 ? steps : 0, parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setCancelButton(nullptr);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);

    // what the reports queued from the job's thread need, alive as long as the last of them
    struct Progress {
        QPointer<QProgressDialog> dialog;
        QString label;
        int steps = 0;
        int done = 0;
        std::function<bool(const QString &line)> isStep;
    };
    auto progress = std::make_shared<Progress>();
    progress->dialog = &dialog;
    progress->label = label;
    progress->steps = steps;
    progress->isStep = isStep;

    const Report report = [progress](const QString &line) {
        QMetaObject::invokeMethod(
            qApp,
            [progress, line] {
                if (!progress->dialog || !progress->isStep || !progress->isStep(line))
                    return;
                ++progress->done;
                if (progress->steps > 0)
                    progress->dialog->setValue(qMin(progress->done, progress->steps));
                progress->dialog->setLabelText(progress->label + QLatin1Char('\n') + line);
            },
            Qt::QueuedConnection);
    };
    QEventLoop waiting;
    QString failure;
    std::thread job([&] {
        try {
            work(report);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            if (failure.isEmpty())
                failure = QStringLiteral("errore sconosciuto");
        } catch (...) {
            failure = QStringLiteral("errore sconosciuto");
        }
        QMetaObject::invokeMethod(&waiting, "quit", Qt::QueuedConnection);
    });
    waiting.exec();
    job.join();
    return failure;
}

} // namespace services
