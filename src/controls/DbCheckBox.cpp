/*
 * Ties a check box to a column holding "S" or "N": the link sets the box from the row, and a click
 * writes the new letter back.
 */
#include "DbCheckBox.h"

#include "FieldLink.h"

namespace controls
{

DbCheckBox::DbCheckBox(const QString &caption, dataset::Dataset *dataset, const QString &column,
                       QWidget *parent)
    : QCheckBox(caption, parent)
{
    setObjectName(column);
    m_link = new FieldLink(
        this, dataset, column,
        [this](const db::Value &v) {
            // Any value other than "S" leaves the box unticked.
            const bool on = v.toString() == QLatin1String("S");
            if (on != isChecked()) {
                const QSignalBlocker quiet(this);
                setChecked(on);
            }
        },
        [this](bool editable) {
            setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
            setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
        });
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_link->isEditable()) {
            // Qt has already flipped the box when clicked arrives, so the stored value is shown
            // again.
            m_link->refresh();
            return;
        }
        m_link->write(db::Value(on ? QStringLiteral("S") : QStringLiteral("N")));
    });
}

} // namespace controls
