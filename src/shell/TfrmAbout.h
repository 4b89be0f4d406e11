#pragma once

#include <QWidget>

// The about window, also the splash screen at start. Closes itself 3 seconds after creation,
// or once it is no longer held, whichever comes last: held while the start waits for the
// archive, it tells what the program is doing meanwhile.
class TfrmAbout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DurataMs = 3000;

    explicit TfrmAbout(QWidget *parent = nullptr);

    void trattieni(bool trattenuta);
    // A line at the bottom ("Connessione all'archivio…"); empty for none.
    void setStato(const QString &testo);
    QString stato() const { return m_stato; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_trattenuta = false;
    bool m_scaduta = false;
    QString m_stato;
};
