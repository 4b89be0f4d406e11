/*
 * A toolbar of dataset commands, built from the parts asked for. make() creates each action with
 * its icon, hint and command; updateActions() then enables them by the dataset's state and row, at
 * the start and after each state change, scroll or reset. Separately, the bar drops its captions
 * when compact or too narrow, comparing its width with the last size hint measured while captions
 * were shown. Actions of parts left out are null, and the shared code tests for that.
 */
#include "RecordBar.h"

#include "Dataset.h"
#include "IconTheme.h"
#include "MessageService.h"

#include <QAction>
#include <QHash>
#include <QResizeEvent>
#include <QToolButton>

namespace controls
{

namespace
{
// The key is the exact caption given to make(), so a caption changed there must change here too,
// or the icon name comes out empty.
const QHash<QString, QString> &iconNamesByCaption()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("|<"), QStringLiteral("go-first")},
        {QStringLiteral("<"), QStringLiteral("go-previous")},
        {QStringLiteral(">"), QStringLiteral("go-next")},
        {QStringLiteral(">|"), QStringLiteral("go-last")},
        {QStringLiteral("Modifica"), QStringLiteral("accessories-text-editor")},
        {QStringLiteral("Nuovo"), QStringLiteral("document-new")},
        {QStringLiteral("Elimina"), QStringLiteral("edit-delete")},
        {QStringLiteral("Conferma"), QStringLiteral("document-save")},
        {QStringLiteral("Annulla"), QStringLiteral("edit-undo")},
        {QStringLiteral("Aggiorna"), QStringLiteral("view-refresh")},
        {QStringLiteral("Ricerca"), QStringLiteral("edit-find")},
        {QStringLiteral("Conta"), QStringLiteral("accessories-calculator")}};
    return names;
}
} // namespace

QStringList RecordBar::iconNames()
{
    // The order is that of the hash, not that of the buttons.
    return iconNamesByCaption().values();
}

RecordBar::RecordBar(dataset::Dataset *dataset, Parts parts, QWidget *parent)
    : QToolBar(parent), m_dataset(dataset)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    if (parts & Navigation) {
        first = make(QStringLiteral("|<"), QStringLiteral("Primo record"),
                     [dataset] { dataset->first(); });
        prior = make(QStringLiteral("<"), QStringLiteral("Record precedente"),
                     [dataset] { dataset->prior(); });
        next = make(QStringLiteral(">"), QStringLiteral("Record successivo"),
                    [dataset] { dataset->next(); });
        last = make(QStringLiteral(">|"), QStringLiteral("Ultimo record"),
                    [dataset] { dataset->last(); });
        addSeparator();
    }
    if (parts & Update) {
        edit = make(QStringLiteral("Modifica"), QStringLiteral("Modifica il record"),
                    [dataset] { dataset->edit(); });
        insert = make(QStringLiteral("Nuovo"), QStringLiteral("Inserisce un record"),
                      [dataset] { dataset->insert(); });
        remove = make(QStringLiteral("Elimina"), QStringLiteral("Cancella il record"),
                      [dataset] { dataset->deleteRow(); });
        post = make(QStringLiteral("Conferma"), QStringLiteral("Salva le modifiche"),
                    [dataset] { dataset->post(); });
        cancel = make(QStringLiteral("Annulla"), QStringLiteral("Annulla le modifiche"),
                      [dataset] { dataset->cancel(); });
    }
    if (parts & Refresh)
        refresh = make(QStringLiteral("Aggiorna"), QStringLiteral("Rilegge i dati dall'archivio"),
                       [dataset] { dataset->refresh(); });
    if (parts & Search) {
        addSeparator();
        search = make(QStringLiteral("Ricerca"), QStringLiteral("Ricerca nell'archivio"),
                      [dataset] { dataset->search(); });
        count = make(QStringLiteral("Conta"), QStringLiteral("Conta i record"), [dataset] {
            const qint64 rows = dataset->countRows();
            if (rows >= 0) // otherwise the failure was already told
                services::MessageService::current().information(
                    QStringLiteral("Numero di record: %1").arg(rows));
        });
    }
    // Captions must be on before the next line measures, as the width wanted is the one with
    // captions.
    showCaptions(true);
    m_widthWithCaptions = sizeHint().width();
    connect(dataset, &dataset::Dataset::stateChanged, this, &RecordBar::updateActions);
    connect(dataset, &dataset::Dataset::afterScroll, this, &RecordBar::updateActions);
    connect(dataset, &dataset::Dataset::reset, this, &RecordBar::updateActions);
    updateActions();
}

QAction *RecordBar::make(const QString &caption, const QString &hint, std::function<void()> run)
{
    QAction *action = addAction(IconTheme::icon(iconNamesByCaption().value(caption)), caption);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, this, std::move(run));
    return action;
}

// Leaving compact mode brings the captions back only if the bar is wide enough for them.
void RecordBar::setCompact(bool compact)
{
    m_compact = compact;
    showCaptions(!compact && width() >= m_widthWithCaptions);
}

void RecordBar::showCaptions(bool shown)
{
    // The toolbar passes its style on to its buttons, the arrows included, so the arrows are set
    // back to icons after this and not before.
    setToolButtonStyle(shown ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // the arrows are pictures alone
    for (QAction *a : {first, prior, next, last})
        if (QToolButton *b = a ? qobject_cast<QToolButton *>(widgetForAction(a)) : nullptr)
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void RecordBar::resizeEvent(QResizeEvent *event)
{
    // too narrow for the captions: pictures alone, every command still in view
    if (toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
        m_widthWithCaptions = sizeHint().width();
    // The width needed is not measured while captions are hidden, as the hint would then be that
    // of the icons. If captions need 600, a bar of 500 hides them and still remembers 600, so they
    // return once it is 600 wide again.
    const bool captions = !m_compact && event->size().width() >= m_widthWithCaptions;
    // Restyling only on a real change avoids laying the buttons out again at every resize step.
    if (captions != (toolButtonStyle() == Qt::ToolButtonTextBesideIcon))
        showCaptions(captions);
    QToolBar::resizeEvent(event);
}

void RecordBar::updateActions()
{
    const dataset::State s = m_dataset->state();
    const bool browse = s == dataset::State::Browse;
    // A negative current row means there is none, as in an empty dataset: insert, refresh, search
    // and count stay available, while moving, editing and deleting do not.
    const bool onRow = browse && m_dataset->currentRow() >= 0;
    // Post and cancel also serve a delete awaiting confirmation and a search being filled in, not
    // just edit and insert.
    const bool pending = s == dataset::State::Edit || s == dataset::State::Insert ||
                         s == dataset::State::DeletePending || s == dataset::State::Search;
    auto enable = [](QAction *a, bool on) {
        if (a)
            a->setEnabled(on);
    };
    enable(first, onRow && !m_dataset->onFirstRow());
    enable(prior, onRow && !m_dataset->onFirstRow());
    // Only the first row is tested for, so next and last stay enabled on every row while browsing.
    enable(next, onRow);
    enable(last, onRow);
    enable(edit, onRow && !m_dataset->isReadOnly());
    enable(insert, browse && !m_dataset->isReadOnly());
    enable(remove, onRow && !m_dataset->isReadOnly());
    enable(post, pending);
    enable(cancel, pending);
    enable(refresh, browse);
    enable(search, browse);
    enable(count, browse);
}

} // namespace controls
