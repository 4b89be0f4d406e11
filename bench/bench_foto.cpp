// The articles window moving through 1,000 articles whose photos are 4000x3000 JPEG files:
// what a row change costs the window (the time it is busy), with the photo box shown, hidden
// (list page) and with articles without photos; how long until the photo appears when it is
// read for the first time and when it was read before; and, for comparison, reading one such
// file whole as a plain image load does.
// Usage: bench_foto [--server HOST] [--folder DIR] [--rows N]
#include "ArchivioBench.h"
#include "AreaDiLavoro.h"
#include "Attachment.h"
#include "CartellaProgramma.h"
#include "Dataset.h"
#include "DbError.h"
#include "FotoArticolo.h"
#include "Misure.h"
#include "OpzioniBench.h"
#include "ProgrammaBench.h"
#include "ScriptedMessageService.h"
#include "TfrmArticoli.h"
#include "TfrmMaster.h"
#include "Transaction.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace
{

using Misure::median;
using Misure::ms;
using Misure::percentile;

constexpr int Sources = 8;

// A photo-like picture: gradients and noise, so that it compresses like a real one.
void writePhoto(const QString &path, int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x / 16 + seed * 40 + noise) & 255, (y / 12 + noise) & 255,
                           ((x + y) / 24 + seed * 17) & 255);
        }
    }
    image.save(path, "JPG", 88);
}

// The program folder: an archive of `rows` articles, each with its own photo file name (hard
// links to a few real 4000x3000 files, so that every name is a separate file to read).
QString prepare(const QString &root, int rows)
{
    const QString folder = QStringLiteral("%1/articoli_foto_%2").arg(root).arg(rows);
    const QString photos = folder + QStringLiteral("/foto");
    if (QFile::exists(ArchivioBench::percorso(folder)))
        return folder;
    QDir().mkpath(photos);
    for (int s = 0; s < Sources; ++s)
        writePhoto(QStringLiteral("%1/origine_%2.jpg").arg(photos).arg(s), s);
    for (int i = 0; i < rows; ++i) {
        const QByteArray from =
            QStringLiteral("%1/origine_%2.jpg").arg(photos).arg(i % Sources).toLocal8Bit();
        const QByteArray to = QStringLiteral("%1/foto_%2.jpg")
                                  .arg(photos)
                                  .arg(i, 5, 10, QLatin1Char('0'))
                                  .toLocal8Bit();
        if (::link(from.constData(), to.constData()) != 0 && !QFile::exists(to))
            std::fprintf(stderr, "cannot link %s\n", to.constData());
    }
    // the archive last: a run stopped while the photos were made makes them again
    db::Attachment conn;
    ArchivioBench::crea(folder, conn);
    ArchivioBench::esegui(
        conn,
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                       "INSERT INTO ARTICOLI (CODICE, ATTIVO, SIGLA, DESCRIZIONE, "
                       "PREZZOSCONTATO, PERCORSOFOTO) VALUES (:I + 1, 'S', 'A' || :I, "
                       "'ARTICOLO ' || LPAD(:I, 6, '0'), 10, '%2/foto_' || LPAD(:I, 5, '0') "
                       "|| '.jpg'); I = I + 1; END END")
            .arg(rows)
            .arg(photos));
    ArchivioBench::esegui(conn, QStringLiteral("SET GENERATOR GEN_ARTICOLI TO %1").arg(rows));
    ArchivioBench::chiudi(folder, conn);
    return folder;
}

struct Moves {
    double busy = 0;   // median time the window is busy per row change
    double busy95 = 0; // 95th percentile
    double shown = 0;  // median time until the photo is on screen
};

// Moves `count` rows down (or up); with `wait` each move waits until the photo is shown.
Moves move(TfrmArticoli &f, int count, bool wait, bool back = false)
{
    QVector<double> busy, shown;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        back ? f.Principale->prior() : f.Principale->next();
        QApplication::processEvents();
        f.repaint();
        busy.append(ms(t));
        if (wait) {
            while (f.Foto->inCaricamento())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            f.Foto->repaint();
            shown.append(ms(t));
        }
    }
    return {median(busy), percentile(busy, 0.95), median(shown)};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const OpzioniBench opzioni = OpzioniBench::leggi(app.arguments());
    const int rows = opzioni.numero(QStringLiteral("--rows"), 1000);
    QTemporaryDir temporary;
    const QString root = opzioni.radice(temporary);
    services::ScriptedMessageService messages;
    try {
        const QString folder = prepare(root, rows);
        ProgrammaBench::usaCartella(folder, opzioni.server);

        QElapsedTimer t;
        QVector<double> whole;
        for (int i = 0; i < 3; ++i) {
            t.start();
            QImage full(
                QStringLiteral("%1/foto/foto_%2.jpg").arg(folder).arg(i, 5, 10, QChar('0')));
            whole.append(ms(t));
        }

        TfrmMaster main;
        if (!ProgrammaBench::mostra(main, folder))
            return 1;
        main.voceMenu(QStringLiteral("mnuArticoli"))->trigger();
        auto *f = qobject_cast<TfrmArticoli *>(main.workspace()->activeSubWindow()->widget());
        QApplication::processEvents();

        std::printf("articles window, %d articles with 4000x3000 JPEG photos, %s (ms)\n", rows,
                    qPrintable(opzioni.descrizione()));
        std::printf("one 4000x3000 JPEG read whole (QImage): %.1f\n", median(whole));
        std::printf("%-44s %10s %10s %12s\n", "row change", "busy med", "busy p95", "until shown");
        auto line = [](const char *what, const Moves &m, bool withShown) {
            if (withShown)
                std::printf("%-44s %10.2f %10.2f %12.2f\n", what, m.busy, m.busy95, m.shown);
            else
                std::printf("%-44s %10.2f %10.2f %12s\n", what, m.busy, m.busy95, "-");
        };

        f->PageControl1->setCurrentIndex(0);
        f->Principale->first();
        QApplication::processEvents();
        line("list page (photo not shown)", move(*f, rows - 1, false), false);

        f->PageControl1->setCurrentIndex(1);
        f->Principale->first();
        QApplication::processEvents();
        std::printf("photo box %dx%d\n", f->Foto->width(), f->Foto->height());
        line("details page, scrolling on", move(*f, rows - 1, false), false);

        f->Principale->first();
        while (f->Foto->inCaricamento())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        line("details page, each photo awaited", move(*f, 200, true), true);
        line("details page, back over the last 50 photos", move(*f, 50, true, true), true);

        {
            db::Transaction tr(main.Conn());
            main.Conn().executeImmediate(tr,
                                         QStringLiteral("UPDATE ARTICOLI SET PERCORSOFOTO = NULL"));
            tr.commit();
        }
        f->Principale->refresh();
        f->Principale->first();
        QApplication::processEvents();
        line("details page, articles without photo", move(*f, rows - 1, false), false);
        {
            db::Transaction tr(main.Conn());
            main.Conn().executeImmediate(
                tr, QStringLiteral("UPDATE ARTICOLI SET PERCORSOFOTO = '%1/foto/foto_' || "
                                   "LPAD(CODICE - 1, 5, '0') || '.jpg'")
                        .arg(folder));
            tr.commit();
        }
        main.workspace()->closeAllSubWindows();
        QApplication::processEvents();
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
