#include "DbLookupCombo.h"

#include "Dataset.h"
#include "BrowseHint.h"
#include "FieldLink.h"
#include "MessageService.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTableView>

namespace controls
{

DbLookupCombo::DbLookupCombo(dataset::Dataset *lookup, const QString &shownColumn, QWidget *parent)
    : QComboBox(parent), m_lookup(lookup), m_model(new dataset::DatasetModel(lookup, this)),
      m_shown(shownColumn.toUpper())
{
    auto *list = new QTableView(this);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->verticalHeader()->setMinimumSectionSize(1);
    list->verticalHeader()->setDefaultSectionSize(17);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setModel(m_model);
    setView(list);
    // the list, hidden, does not read rows as it would when shown: the look-up reads them as it
    // drops down
    m_model->setFetchAllowed([list] { return list->isVisible(); });
    // a list of its own colours (not the box's state colour), at most 15 rows high: a drop-down,
    // not a list over the whole screen
    list->setPalette(QApplication::palette(list));
    setMaxVisibleItems(MostRowsShown);
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setDropDownColumns({{m_shown, 0}});

    // colours and editability follow the source row that the look-up serves
    if (dataset::Dataset *source = lookup->keySource()) {
        m_link = new FieldLink(
            this, source, QString(), [](const db::Value &) {}, [](bool) {});
        connect(source, &dataset::Dataset::stateChanged, m_link, &FieldLink::refresh);
    }
    // a box on no row stays on none when rows arrive: the combo box alone would take the first
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DbLookupCombo::followLookup);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbLookupCombo::followLookup);
    connect(lookup, &dataset::Dataset::afterScroll, this, &DbLookupCombo::followLookup);
    connect(lookup, &dataset::Dataset::reset, this, &DbLookupCombo::followLookup);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &DbLookupCombo::chosen);
    if (lookup->keySource())
        lookup->setKeySeeking(false); // until the box is shown
    followLookup();
}

void DbLookupCombo::setFollowsSource(bool follows)
{
    m_followsSource = follows;
    m_lookup->setNeverFollows(!follows);
    if (m_lookup->keySource())
        m_lookup->setKeySeeking(follows && isVisible());
}

void DbLookupCombo::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    if (m_lookup->keySource() && m_followsSource)
        m_lookup->setKeySeeking(true);
}

void DbLookupCombo::hideEvent(QHideEvent *event)
{
    QComboBox::hideEvent(event);
    if (m_lookup->keySource())
        m_lookup->setKeySeeking(false);
}

void DbLookupCombo::setDropDownColumns(const QVector<dataset::DatasetModel::GridColumn> &columns)
{
    m_model->setGridColumns(columns);
    setModelColumn(qMax(0, m_model->modelColumn(m_shown)));
    auto *list = static_cast<QTableView *>(view());
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].width > 0)
            list->setColumnWidth(i, columns[i].width);
        list->horizontalHeader()->setSectionResizeMode(
            i, columns[i].name == m_shown ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    followLookup();
}

bool DbLookupCombo::isEditable() const
{
    const dataset::Dataset *source = m_lookup->keySource();
    if (!source)
        return m_lookup->state() == dataset::State::Browse;
    return source->state() == dataset::State::Edit || source->state() == dataset::State::Insert ||
           source->state() == dataset::State::Search;
}

void DbLookupCombo::followLookup()
{
    m_following = true;
    const int row = m_lookup->currentRow();
    setCurrentIndex(row < m_model->rowCount() ? row : -1);
    m_following = false;
}

void DbLookupCombo::chosen(int row)
{
    if (m_following || !isEditable()) {
        followLookup();
        return;
    }
    if (!m_lookup->moveTo(row))
        followLookup();
}

void DbLookupCombo::showPopup()
{
    if (!isEditable())
        return;
    // rows added meanwhile in another window appear in the list; a row found by typing stays
    if (m_typed.isEmpty())
        m_lookup->refresh();
    m_typed.clear();
    // the row in the list with rows before it, not at its top
    const int before = MostRowsShown / 2;
    if (m_lookup->currentRow() < before && m_lookup->canFetchBackward())
        m_lookup->fetchBackward(before - qMax(0, m_lookup->currentRow()));
    followLookup();
    emit droppedDown();
    view()->setMinimumWidth(width());
    view()->setMaximumWidth(width());
    QComboBox::showPopup();
    if (QWidget *popup = view()->window(); popup != window())
        popup->setFixedWidth(width());
}

void DbLookupCombo::hidePopup()
{
    QComboBox::hidePopup();
    emit closedUp();
}

void DbLookupCombo::retype(const QString &typed)
{
    if (typed.isEmpty()) {
        m_typed.clear();
        m_lookup->followSourceNow();
        followLookup();
    } else {
        // sought by the column the box shows
        if (m_lookup->orderingColumn() != m_shown)
            m_lookup->toggleOrdering(m_shown);
        if (m_lookup->seekBeforeChoosing(typed))
            m_typed = typed;
        else
            services::MessageService::current().beep();
    }
    update();
}

void DbLookupCombo::takeTyped()
{
    if (m_typed.isEmpty())
        return;
    m_typed.clear();
    m_lookup->chooseCurrent();
    followLookup();
    update();
}

void DbLookupCombo::focusOutEvent(QFocusEvent *event)
{
    if (!view()->isVisible())
        takeTyped();
    QComboBox::focusOutEvent(event);
}

void DbLookupCombo::paintEvent(QPaintEvent *event)
{
    if (m_typed.isEmpty()) {
        QComboBox::paintEvent(event);
        return;
    }
    // the letters typed, then the rest of the row found, selected as a completion is
    const QString found = currentText();
    const bool completes = found.startsWith(m_typed, Qt::CaseInsensitive);
    const QString typed = completes ? found.left(m_typed.size()) : m_typed;
    const QString rest = completes ? found.mid(m_typed.size()) : QString();
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
            .adjusted(2, 0, 0, 0);
    painter.setClipRect(field);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(field, Qt::AlignVCenter | Qt::AlignLeft, typed);
    const QFontMetrics metrics = fontMetrics();
    const QRect completion(field.left() + metrics.horizontalAdvance(typed),
                           field.center().y() - metrics.height() / 2,
                           metrics.horizontalAdvance(rest), metrics.height());
    painter.fillRect(completion, palette().color(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(completion, Qt::AlignVCenter | Qt::AlignLeft, rest);
}

void DbLookupCombo::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (!m_typed.isEmpty()) {
        switch (key) {
        case Qt::Key_Escape:
            retype(QString());
            return;
        case Qt::Key_Backspace:
            retype(m_typed.chopped(1));
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            takeTyped();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (event->modifiers() & Qt::AltModifier)
                break; // the list drops down on the row found
            m_typed.clear(); // the list is walked on from the row found
            update();
            break;
        default:
            break;
        }
    }
    const bool typing = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                        !(key == Qt::Key_Space && m_typed.isEmpty());
    if (typing && isEditable()) {
        retype(m_typed + event->text());
        return;
    }
    dataset::Dataset *source = m_lookup->keySource();
    if (source && source->state() == dataset::State::Search &&
        (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        // no criterion on the column any more, and the box says so
        source->setValue(m_lookup->keySourceColumn(), db::Value());
        m_lookup->followSourceNow();
        followLookup();
        return;
    }
    if (!isEditable() && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        if (BrowseHint::tell(this, source, *event))
            return;
        event->ignore();
        return;
    }
    if (!(event->modifiers() & Qt::AltModifier) &&
        (key == Qt::Key_Down || key == Qt::Key_PageDown || key == Qt::Key_End))
        readOnWhileClosed();
    QComboBox::keyPressEvent(event);
}

void DbLookupCombo::readOnWhileClosed()
{
    // closed, the list reads no rows of itself: walked past the last one held, it reads on
    if (!view()->isVisible() && currentIndex() >= count() - MostRowsShown &&
        !m_lookup->allFetched())
        m_lookup->fetchMore(MostRowsShown);
}

void DbLookupCombo::wheelEvent(QWheelEvent *event)
{
    if (!isEditable())
        return;
    if (event->angleDelta().y() < 0)
        readOnWhileClosed();
    QComboBox::wheelEvent(event);
}

} // namespace controls
