#pragma once

#include <QPalette>
#include <QWidget>

class QLabel;
class QLineEdit;

// "Codice a barre": where a bar-code reader types a code and Enter. It never takes the focus by
// itself (only a click gives it), keeps it after each code for the next one, and tells an
// unknown code in its own label instead of a box that would swallow the next scan.
class CampoCodiceBarre : public QWidget
{
    Q_OBJECT
public:
    static const QString Etichetta;
    static const QString NonTrovato; // followed by the code

    // `sopra`: the label above the field, for narrow panels.
    explicit CampoCodiceBarre(bool sopra, QWidget *parent = nullptr);

    QLineEdit *campo() const { return m_campo; }
    QLabel *etichetta() const { return m_etichetta; }
    // The code was not found: said in the label.
    void nonTrovato(const QString &codice);
    // Why a code added nothing, in the label (back to its name at the next code typed).
    void avviso(const QString &testo);

signals:
    // A code confirmed with Enter, without the blanks around it.
    void letto(const QString &codice);
    // Enter in the empty field: the line read last is complete.
    void confermato();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The label says its name again, in its own colours.
    void ripristina();

    QLabel *m_etichetta;
    QLineEdit *m_campo;
    QPalette m_normale;
};
