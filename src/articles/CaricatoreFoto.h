#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSize>
#include <atomic>
#include <memory>

// Reads photos away from the window's thread, already reduced to the size they are shown at, and
// keeps the last ones read so that moving back and forth shows them at once. A slow folder, a
// huge file or a corrupt one never holds up the window: only the newest request is served, the
// ones it replaced are dropped unread.
class CaricatoreFoto : public QObject
{
    Q_OBJECT
public:
    explicit CaricatoreFoto(QObject *parent = nullptr);
    ~CaricatoreFoto() override;

    // The picture of `percorso` to fit into `area`: at its own size when it fits, otherwise
    // reduced keeping its proportions; `riempi` stretches it to the whole area instead. A
    // picture already read is given at once, otherwise later through `pronta`. A missing or
    // unreadable file gives a null picture.
    void chiedi(const QString &percorso, const QSize &area, bool riempi);
    // Forgets the request still running: its picture will not be given.
    void annulla();
    bool inCorso() const { return m_inCorso; }

    // Reads the picture now, on the calling thread (the same work the background does).
    static QImage leggi(const QString &percorso, const QSize &area, bool riempi);

signals:
    void pronta(const QImage &immagine);

private:
    void consegna(int richiesta, const QString &chiave, const QImage &immagine);

    std::shared_ptr<std::atomic<int>> m_ultima;
    QCache<QString, QImage> m_cache;
    bool m_inCorso = false;
};
