#include "ReportEngine.h"

#include "ExpandableText.h"
#include "TextFit.h"

#include <QHash>

#include <functional>
#include <memory>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>

namespace report
{

int ReportTable::column(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace
{

const Band *firstBand(const Layout &layout, Band::Kind kind)
{
    for (const Band &b : layout.bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// The texts of a layout's objects, each line parsed once for the whole report.
using CompiledTexts = QHash<const ReportObject *, QVector<ExpandableText>>;

CompiledTexts compileTexts(const Layout &layout)
{
    CompiledTexts texts;
    for (const Band &band : layout.bands)
        for (const ReportObject &o : band.objects)
            if (!o.literal)
                for (const QString &line : o.lines)
                    texts[&o].append(ExpandableText::compile(line));
    return texts;
}

constexpr int UnknownRows = -2;

class Run
{
public:
    // `rowCount` and `needRow` lay the master rows out as they are read: so many in all (or as
    // many as `needRow` finds, for UnknownRows), and what to call for a row not read yet. A
    // `totalPages` below 0 is not known yet.
    Run(const Layout &layout, const ReportData &data, const CompiledTexts &texts, int totalPages,
        bool measureOnly, int rowCount = -1, std::function<void(int row)> needRow = {})
        : m_layout(layout), m_data(data), m_texts(texts), m_pageSize(layout.pageSize()),
          m_needRow(std::move(needRow)), m_measureOnly(measureOnly)
    {
        m_context.variables = data.variables;
        m_context.totalPages = totalPages;
        m_context.now = data.now;
        m_context.field = [this](const QString &dataset, const QString &column) -> QVariant {
            const bool master = dataset.compare(m_masterName, Qt::CaseInsensitive) == 0;
            const int row = master ? m_row : 0;
            if (master && m_needRow)
                m_needRow(row);
            const auto it = m_data.tables.find(dataset.toUpper());
            if (it == m_data.tables.end())
                return QVariant();
            const int c = it->column(column);
            if (c < 0 || row < 0 || row >= it->rows.size())
                return QVariant();
            return it->rows[row][c];
        };
        m_report.pageSize = m_pageSize;
        m_report.landscape = layout.landscape;
        m_report.title = layout.title;

        m_header = firstBand(layout, Band::Kind::PageHeader);
        m_masterHeader = firstBand(layout, Band::Kind::MasterHeader);
        m_dataBand = firstBand(layout, Band::Kind::MasterData);
        m_footer = firstBand(layout, Band::Kind::PageFooter);
        m_closing = {firstBand(layout, Band::Kind::MasterFooter),
                     firstBand(layout, Band::Kind::Summary)};
        if (m_dataBand) {
            m_masterName = m_dataBand->dataset;
            const auto it = m_data.tables.find(m_dataBand->dataset.toUpper());
            if (it != m_data.tables.end())
                m_rowCount = int(it->rows.size());
            if (rowCount >= 0)
                m_rowCount = rowCount;
            if (rowCount == UnknownRows && it != m_data.tables.end()) {
                m_rowCount = UnknownRows;
                m_masterTable = &it.value();
            }
            if (!m_dataBand->rowsPerPageVariable.isEmpty())
                m_rowsPerPage = m_context.variables.value(m_dataBand->rowsPerPageVariable).toInt();
        }
    }

    // Lays the whole report out.
    PreparedReport go()
    {
        while (m_stage != Stage::Done) {
            advance();
            for (const PreparedPage &page : m_ready)
                m_report.pages.append(page);
            m_ready.clear();
        }
        return m_report;
    }

    // The next page laid out; an empty one once the report is complete.
    PreparedPage nextPage()
    {
        while (m_ready.isEmpty() && m_stage != Stage::Done)
            advance();
        return m_ready.isEmpty() ? PreparedPage() : m_ready.takeFirst();
    }

    // The report with its page size and title, and no pages.
    const PreparedReport &frame() const { return m_report; }

private:
    enum class Stage { Start, Rows, After, Done };

    // One step of the layout: the first page's top, one row, one closing band, or the end.
    void advance()
    {
        switch (m_stage) {
        case Stage::Start:
            newPage();
            if (const Band *title = firstBand(m_layout, Band::Kind::Title))
                emitBand(*title);
            emitPageTop();
            m_row = 0;
            m_stage = Stage::Rows;
            break;
        case Stage::Rows:
            if (rowAhead()) {
                const double h = bandHeight(*m_dataBand);
                if ((m_y + h > footerTop() || (m_rowsPerPage > 0 && m_onPage >= m_rowsPerPage)) &&
                    m_onPage > 0) {
                    finishPage();
                    newPage();
                    emitPageTop();
                    m_onPage = 0;
                }
                emitBand(*m_dataBand);
                ++m_onPage;
                ++m_row;
            } else {
                m_row = m_row - 1; // the last row, for the bands after them
                m_stage = Stage::After;
            }
            break;
        case Stage::After:
            if (m_closing.isEmpty()) {
                finishPage();
                keepPage();
                m_stage = Stage::Done;
                break;
            }
            // a band taller than the room left goes to a new page, unless this page holds
            // nothing yet: a new one would only leave an empty page behind
            if (const Band *after = m_closing.takeFirst()) {
                if (m_y + bandHeight(*after) > footerTop() && m_y > m_bodyTop) {
                    finishPage();
                    newPage();
                    emitPageTop();
                }
                emitBand(*after);
            }
            break;
        case Stage::Done:
            break;
        }
    }

    double footerTop() const
    {
        return m_pageSize.height() - m_layout.marginBottom - (m_footer ? m_footer->height : 0);
    }

    void newPage()
    {
        keepPage();
        m_page.clear();
        m_pageHasContent = false;
        m_context.page = ++m_pages;
        m_y = m_layout.marginTop;
    }

    // The page laid out so far is complete.
    void keepPage()
    {
        if (m_pages > m_kept) {
            ++m_kept;
            m_ready.append(m_page);
        }
    }

    void emitPageTop()
    {
        // a page header designed above the top margin prints where it was designed: its
        // objects stand where the layout puts them on the page
        if (m_header && !m_pageHasContent && m_header->top < m_y)
            m_y = qMax(0.0, m_header->top);
        if (m_header)
            emitBand(*m_header);
        if (m_masterHeader)
            emitBand(*m_masterHeader);
        m_bodyTop = m_y;
    }

    void finishPage()
    {
        if (!m_footer)
            return;
        m_y = footerTop();
        emitBand(*m_footer);
    }

    QString textOf(const ReportObject &o) const
    {
        if (o.literal)
            return o.lines.join(QLatin1Char('\n'));
        QStringList lines;
        for (const ExpandableText &line : m_texts.value(&o))
            lines.append(
                line.expand(m_context, [&o](const QVariant &v) { return o.format.apply(v); }));
        return lines.join(QLatin1Char('\n'));
    }

    // Height a growing memo needs for its text.
    static double neededHeight(const ReportObject &o, const QString &text)
    {
        QFont font(o.fontFamily);
        font.setPixelSize(qMax(1, qRound(o.fontSize * 96.0 / 72.0)));
        font.setBold(o.bold);
        const QFontMetricsF metrics(font);
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, o.width - 4, 100000),
                                                   Qt::TextWordWrap | int(o.alignment), text);
        return bounds.height() + 2;
    }

    // Height a band takes on the page: its own, or down to the foot of its lowest object.
    double bandHeight(const Band &band) const
    {
        double height = band.height;
        for (const ReportObject &o : band.objects)
            if (o.visible)
                height = qMax(height,
                              (o.y - band.top) +
                                  (o.grow ? qMax(o.height, neededHeight(o, textOf(o))) : o.height));
        return height;
    }

    void emitBand(const Band &band)
    {
        if (m_measureOnly) { // the first pass only counts pages
            for (const ReportObject &o : band.objects)
                m_pageHasContent = m_pageHasContent || o.visible;
            m_y += bandHeight(band);
            return;
        }
        double grown = band.height; // as bandHeight() counts it
        for (const ReportObject &o : band.objects) {
            if (!o.visible)
                continue;
            m_pageHasContent = true;
            DrawItem item;
            const QString text = o.type == ReportObject::Type::Memo ? textOf(o) : QString();
            double height = o.height;
            if (o.grow)
                height = qMax(height, neededHeight(o, text));
            item.rect = QRectF(o.x, m_y + (o.y - band.top), o.width, height);
            item.text = text;
            item.fontFamily = o.fontFamily;
            item.fontSize = o.fontSize;
            item.bold = o.bold;
            item.alignment = int(o.alignment) | (o.justify ? int(Qt::AlignJustify) : 0);
            item.wordWrap = o.wordWrap || o.lines.size() > 1 || o.grow;
            // a text wider or taller than its cell is made smaller, then broken at its words,
            // never drawn over the frame
            if (o.type == ReportObject::Type::Memo && !o.grow && o.rotation == 0 &&
                !text.isEmpty()) {
                const FittedText fitted = fitText(o.fontFamily, o.fontSize, o.bold, text,
                                                  QSizeF(o.width - 4, height - 2), item.wordWrap);
                item.text = fitted.text;
                item.fontSize = fitted.points;
                item.wordWrap = item.wordWrap || fitted.wrapped;
            }
            item.fill = o.fill;
            item.frame = o.frame;
            item.rotation = o.rotation;
            if (o.type == ReportObject::Type::Picture) {
                item.picture = o.picture;
                item.drawing = o.drawing;
                item.keepAspect = o.keepAspect;
            }
            m_page.append(item);
            grown = qMax(grown, (o.y - band.top) + height);
        }
        m_y += grown;
    }

    // Whether there is a row at m_row: by the count, or asked of the feed.
    bool rowAhead()
    {
        if (m_rowCount != UnknownRows)
            return m_row < m_rowCount;
        if (m_needRow)
            m_needRow(m_row);
        return m_masterTable && m_row < m_masterTable->rows.size();
    }

    const Layout &m_layout;
    const ReportData &m_data;
    const CompiledTexts &m_texts;
    QSizeF m_pageSize;
    ExpressionContext m_context;
    PreparedReport m_report;
    PreparedPage m_page;           // the page being laid out
    bool m_pageHasContent = false; // something printed on it (in either pass)
    QVector<PreparedPage> m_ready; // complete pages not handed out yet
    int m_pages = 0;               // begun
    int m_kept = 0;                // complete
    QString m_masterName;
    const Band *m_footer = nullptr;
    const Band *m_header = nullptr;
    const Band *m_masterHeader = nullptr;
    const Band *m_dataBand = nullptr;
    std::function<void(int row)> m_needRow;
    const ReportTable *m_masterTable = nullptr; // rows read as found, for UnknownRows
    QVector<const Band *> m_closing;            // master footer and summary, still to come
    int m_rowCount = 0;
    int m_rowsPerPage = 0; // a limit of rows on a page, if any
    int m_onPage = 0;
    Stage m_stage = Stage::Start;
    double m_y = 0;
    double m_bodyTop = 0; // where the page's rows and summary start
    int m_row = 0;
    bool m_measureOnly = false;
};

} // namespace

double printedWidth(const QString &family, double points, bool bold, const QString &text)
{
    // measured on a 96-dpi page: report units are pixels there
    static const QImage page = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(96 / 0.0254));
        i.setDotsPerMeterY(qRound(96 / 0.0254));
        return i;
    }();
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return QFontMetricsF(font, &page).horizontalAdvance(text);
}

PreparedReport prepare(const Layout &layout, const ReportData &data)
{
    const CompiledTexts texts = compileTexts(layout);
    const int pages = Run(layout, data, texts, 0, true).go().pageCount();
    return Run(layout, data, texts, pages, false).go();
}

namespace
{

// What the pages still to come are laid out from, kept until the last one is.
struct Job {
    RowFeed feed; // let go last, once the rows it gave are
    Layout layout;
    ReportData data;
    CompiledTexts texts;
    std::unique_ptr<Run> run;
};

PreparedReport promised(const std::shared_ptr<Job> &job, int pages)
{
    PreparedReport report = job->run->frame();
    report.pages.promise(pages, [job] { return job->run->nextPage(); });
    return report;
}

// Whether the page total is only ever shown as it is ("[TOTALPAGES]" in a text without a number
// format), never weighed in an expression: only then can pages be laid out before it is known.
bool totalOnlyShown(const Layout &layout)
{
    for (const Band &band : layout.bands)
        for (const ReportObject &o : band.objects)
            for (const QString &line : o.lines)
                for (const QString &e : ExpandableText::expressionsOf(line))
                    if (e.contains(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive) &&
                        (e.trimmed().compare(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive) !=
                             0 ||
                         o.format.kind != NumberFormat::Kind::Text))
                        return false;
    return true;
}

// Whether an object grows with a text that may come from the data (a title written out does
// not).
bool heightsFollowData(const Layout &layout)
{
    for (const Band &band : layout.bands)
        for (const ReportObject &o : band.objects)
            if (o.visible && o.grow && !o.literal)
                return true;
    return false;
}

} // namespace

std::optional<PreparedReport> prepareFromFeed(Layout layout, ReportData data, RowFeed feed)
{
    const Band *master = firstBand(layout, Band::Kind::MasterData);
    if (!master || heightsFollowData(layout))
        return std::nullopt;
    auto job = std::make_shared<Job>();
    job->layout = std::move(layout);
    job->data = std::move(data);
    job->feed = std::move(feed);
    job->texts = compileTexts(job->layout);
    master = firstBand(job->layout, Band::Kind::MasterData);
    // the table the feed fills, reached once here so that filling it never copies the tables
    ReportTable *table = &job->data.tables[master->dataset.toUpper()];
    Job *j = job.get(); // the run lives inside the job: no need to keep it alive from within
    const auto readUpTo = [j, table](int row) {
        while (row >= table->rows.size()) {
            const qsizetype before = table->rows.size();
            j->feed.readMore(*table);
            if (table->rows.size() == before)
                break; // the feed has nothing more
        }
    };
    // the page total: every row as tall as its band, whatever it holds
    const auto pagesFor = [j](int rows) {
        return Run(j->layout, j->data, j->texts, 0, true, rows).go().pageCount();
    };
    if (!totalOnlyShown(job->layout)) {
        // a layout that decides by the total (the last page's own bands) needs it from the start
        const int count = job->feed.count();
        const int pages = pagesFor(count);
        job->run = std::make_unique<Run>(job->layout, job->data, job->texts, pages, false, count,
                                         readUpTo);
        return promised(job, pages);
    }
    job->run =
        std::make_unique<Run>(job->layout, job->data, job->texts, -1, false, UnknownRows, readUpTo);
    PreparedReport report = job->run->frame();
    report.pages.promise([j, pagesFor] { return pagesFor(j->feed.count()); },
                         [job] { return job->run->nextPage(); });
    return report;
}

PreparedReport prepareOnDemand(Layout layout, ReportData data)
{
    auto job = std::make_shared<Job>();
    job->layout = std::move(layout);
    job->data = std::move(data);
    job->texts = compileTexts(job->layout);
    const int pages = Run(job->layout, job->data, job->texts, 0, true).go().pageCount();
    job->run = std::make_unique<Run>(job->layout, job->data, job->texts, pages, false);
    return promised(job, pages);
}

} // namespace report
