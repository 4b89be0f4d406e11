#pragma once

#include <QImage>
#include <QMdiArea>

// The workspace of the child windows, with the program's picture in the middle.
class AreaDiLavoro : public QMdiArea
{
    Q_OBJECT
public:
    explicit AreaDiLavoro(QWidget *parent = nullptr);

    void setPosizioneSfondo(const QPoint &posizione);
    QPoint posizioneSfondo() const { return m_posizione; }
    const QImage &sfondo() const { return m_sfondo; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_sfondo;
    QPoint m_posizione;
};
