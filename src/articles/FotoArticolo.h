#pragma once

#include <QImage>
#include <QWidget>

class CaricatoreFoto;

// An article's photo: centred at its own size, reduced to fit when it is larger, or stretched to
// fill the box. The file is read in the background and only while the box is visible; a missing
// or unreadable file leaves the box empty, without a message.
class FotoArticolo : public QWidget
{
    Q_OBJECT
public:
    explicit FotoArticolo(QWidget *parent = nullptr);

    // Clears the picture, then shows the file `percorso` (empty: no photo).
    void mostra(const QString &percorso);
    void pulisci() { mostra(QString()); }
    void setRiempi(bool riempi);
    bool riempi() const { return m_riempi; }

    const QString &percorso() const { return m_percorso; }
    const QImage &immagine() const { return m_immagine; }
    // The file is still being read.
    bool inCaricamento() const;

signals:
    void mostrata();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void richiedi();
    void ricevuta(const QImage &immagine);

    CaricatoreFoto *m_caricatore;
    QString m_percorso;
    QImage m_immagine;
    QSize m_areaChiesta;
    bool m_riempi = false;
    bool m_daChiedere = false;
};
