#include "IncrementalSearchBox.h"

#include "Dataset.h"

namespace controls
{

IncrementalSearchBox::IncrementalSearchBox(dataset::Dataset *dataset, QWidget *parent)
    : QLineEdit(parent), m_dataset(dataset)
{
    setObjectName(QStringLiteral("IncSearch"));
    setStyleSheet(QStringLiteral("background: white;"));
    connect(this, &QLineEdit::textEdited, this, &IncrementalSearchBox::typed);
}

void IncrementalSearchBox::typed(const QString &text)
{
    QString t = text;
    if (m_upperCase && t != t.toUpper()) {
        const int cursor = cursorPosition();
        t = t.toUpper();
        setText(t);
        setCursorPosition(cursor);
    }
    if (!t.isEmpty() && m_dataset->state() == dataset::State::Browse)
        m_dataset->locateIncremental(t);
}

} // namespace controls
