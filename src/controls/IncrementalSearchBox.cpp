#include "IncrementalSearchBox.h"

#include "Dataset.h"

namespace controls
{

IncrementalSearchBox::IncrementalSearchBox(dataset::Dataset *dataset, QWidget *parent)
    : QLineEdit(parent), m_dataset(dataset)
{
    setObjectName(QStringLiteral("IncSearch"));
    // white through the palette: a style sheet would draw the box without its own frame
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textEdited, this, &IncrementalSearchBox::typed);
    // what it searches: the column the rows are ordered by
    connect(dataset, &dataset::Dataset::reset, this, &IncrementalSearchBox::showWhatItSearches);
    showWhatItSearches();
}

void IncrementalSearchBox::showWhatItSearches()
{
    const int column = m_dataset->columnIndex(m_dataset->orderingColumn());
    const QString label = column >= 0 ? m_dataset->column(column).gridLabel : QString();
    setPlaceholderText(label.isEmpty() ? QStringLiteral("Cerca")
                                       : QStringLiteral("Cerca per %1").arg(label));
}

void IncrementalSearchBox::typed(const QString &text)
{
    QString t = text;
    // capitals only where the list's column keeps them: elsewhere the search itself ignores the
    // case of plain letters, and an accented small letter must stay as the archive holds it
    const int column = m_dataset->columnIndex(m_dataset->orderingColumn());
    const bool capitals =
        column >= 0 && (m_dataset->column(column).upperCase || m_dataset->column(column).yesNo);
    if (m_upperCase && capitals && t != t.toUpper()) {
        const int cursor = cursorPosition();
        t = t.toUpper();
        setText(t);
        setCursorPosition(cursor);
    }
    if (!t.isEmpty() && m_dataset->state() == dataset::State::Browse)
        m_dataset->locateIncremental(t);
}

} // namespace controls
