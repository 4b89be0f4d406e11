#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSize>
#include <atomic>
#include <memory>

// Reads photos away from the window's thread, already reduced to the size they are shown at, and
// keeps the last ones read so that moving back and forth shows them at once (the file is then
// looked at again in the background: a file deleted or replaced meanwhile is not shown from
// memory for long). A slow folder, a huge file or a corrupt one never holds up the window: only
// the newest request is served, the ones it replaced are dropped unread.
class CaricatoreFoto : public QObject
{
    Q_OBJECT
public:
    // What tells a file's versions apart: its time of change and size; empty when it is missing.
    struct Impronta {
        qint64 modificato = 0;
        qint64 dimensione = -1;
        bool operator==(const Impronta &o) const
        {
            return modificato == o.modificato && dimensione == o.dimensione;
        }
    };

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
    struct Letta {
        QImage immagine;
        Impronta impronta;
    };
    void consegna(int richiesta, const QString &chiave, const Letta &letta);

    std::shared_ptr<std::atomic<int>> m_ultima;
    QCache<QString, Letta> m_cache;
    bool m_inCorso = false;
};
