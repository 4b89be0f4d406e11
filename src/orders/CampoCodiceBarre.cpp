/*
 * Takes whole codes from a line edit and reports them by signal, using the label beside it for
 * messages. An event filter catches Enter in the field: a code goes out with letto, an empty field
 * with confermato. A listener can answer with nonTrovato or avviso, and the message stays until
 * the next typing or the next code.
 */
#include "CampoCodiceBarre.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

const QString CampoCodiceBarre::Etichetta = QStringLiteral("Codice a barre");
const QString CampoCodiceBarre::NonTrovato = QStringLiteral("Articolo non trovato: ");

CampoCodiceBarre::CampoCodiceBarre(bool sopra, QWidget *parent)
    : QWidget(parent), m_etichetta(new QLabel(Etichetta, this)), m_campo(new QLineEdit(this))
{
    // The two layouts are different types, so the conditional needs both cast to their common
    // base.
    QBoxLayout *riga = sopra ? static_cast<QBoxLayout *>(new QVBoxLayout(this))
                             : static_cast<QBoxLayout *>(new QHBoxLayout(this));
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(2);
    // a long message wraps instead of pushing the field away
    m_etichetta->setWordWrap(true);
    m_etichetta->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_campo->setObjectName(QStringLiteral("edtCodiceBarre"));
    m_campo->setFocusPolicy(Qt::ClickFocus);
    m_campo->setMaxLength(40);
    m_campo->setMinimumWidth(160);
    m_campo->setClearButtonEnabled(true);
    m_campo->installEventFilter(this);
    m_etichetta->setBuddy(m_campo);
    riga->addWidget(m_etichetta);
    riga->addWidget(m_campo, 1);
    // Taken before avviso can colour the label red, as ripristina puts this palette back.
    m_normale = m_etichetta->palette();
    // textEdited follows the user's typing but not clear() called from code, so emptying the field
    // after a scan leaves a message in place.
    connect(m_campo, &QLineEdit::textEdited, this, &CampoCodiceBarre::ripristina);
}

void CampoCodiceBarre::nonTrovato(const QString &codice)
{
    avviso(NonTrovato + codice);
}

void CampoCodiceBarre::avviso(const QString &testo)
{
    m_etichetta->setText(testo);
    QPalette rosso = m_normale;
    rosso.setColor(QPalette::WindowText, QColor(0xb0, 0, 0));
    m_etichetta->setPalette(rosso);
    QFont grassetto = m_etichetta->font();
    grassetto.setBold(true);
    m_etichetta->setFont(grassetto);
}

void CampoCodiceBarre::ripristina()
{
    if (m_etichetta->text() == Etichetta)
        return;
    m_etichetta->setText(Etichetta);
    m_etichetta->setPalette(m_normale);
    QFont normale = m_etichetta->font();
    normale.setBold(false);
    m_etichetta->setFont(normale);
}

bool CampoCodiceBarre::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_campo && event->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent *>(event)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            const QString codice = m_campo->text().trimmed();
            if (codice.isEmpty()) {
                m_campo->clear();
                emit confermato();
                return true;
            }
            ripristina();
            // The label and the field are reset before the signal. A slot that calls nonTrovato at
            // once would otherwise have its message wiped by ripristina.
            m_campo->clear();
            emit letto(codice);
            // The key stops here, so Enter does not also reach the line edit or a default button
            // of the window.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
