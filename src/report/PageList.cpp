#include "PageList.h"

#include "Expression.h"

#include <QHash>

#include <cstring>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace report
{

namespace
{

// How an item looks, apart from where it stands and what it says: few per report. Kept as an
// item whose rectangle and text are left empty.
struct Look {
    DrawItem look;

    explicit Look(const DrawItem &i) : look(i)
    {
        look.rect = QRectF();
        look.text.clear();
    }

    bool matches(const DrawItem &i) const
    {
        const DrawItem &l = look;
        return l.fontSize == i.fontSize && l.bold == i.bold && l.alignment == i.alignment &&
               l.wordWrap == i.wordWrap && l.frame == i.frame && l.rotation == i.rotation &&
               l.keepAspect == i.keepAspect && l.drawing == i.drawing && l.fill == i.fill &&
               l.picture.cacheKey() == i.picture.cacheKey() && l.fontFamily == i.fontFamily;
    }

    // The look given to an item of this rectangle and text.
    DrawItem applied(const QRectF &rect, const QString &text) const
    {
        DrawItem i = look;
        i.rect = rect;
        i.text = text;
        return i;
    }
};

size_t hashOfLook(const DrawItem &i)
{
    return qHashMulti(0, i.fontFamily, i.fontSize, i.bold, i.alignment, i.wordWrap, i.fill.rgba(),
                      i.fill.isValid(), i.frame, i.rotation, i.picture.cacheKey(),
                      quintptr(i.drawing.get()), i.keepAspect);
}

// The fixed part of an item's record; its text follows in UTF-16, padded to eight bytes.
struct ItemHead {
    double x, y, width, height;
    quint32 look;
    qint32 textLength;
};

constexpr size_t padded(size_t bytes)
{
    return (bytes + 7) & ~size_t(7);
}

size_t recordSize(const DrawItem &i)
{
    return sizeof(ItemHead) + padded(size_t(i.text.size()) * sizeof(QChar));
}

// Memory taken straight from the system: unlike many heap pieces, it is returned the moment
// the report goes, whatever else the heap has been asked for in the meantime.
class Block
{
public:
    explicit Block(size_t capacity) : m_capacity(capacity)
    {
        void *p =
            mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char *>(p);
    }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    ~Block() { munmap(m_data, m_capacity); }

    char *data() const { return m_data; }
    size_t capacity() const { return m_capacity; }
    size_t used = 0;

private:
    char *m_data = nullptr;
    size_t m_capacity = 0;
};

constexpr size_t BlockSize = 1 << 20;

} // namespace

struct PageList::Store {
    struct Where {
        int block;
        size_t offset;
        int items;
    };
    std::vector<std::unique_ptr<Block>> blocks;
    QVector<Where> pages;
    QVector<Look> looks;
    QMultiHash<size_t, int> lookIndex; // the looks by their hash
    int lastLook = -1;
    int promised = 0; // pages still to be made by `next`
    std::function<PreparedPage()> next;
    // While the number of promised pages is not asked yet: it, and where they start.
    std::function<int()> counter;
    int firstPromised = 0;

    bool making = false;   // `next` is at work
    bool counting = false; // `counter` is

    struct Busy {
        bool &flag;
        explicit Busy(bool &f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    };

    bool countKnown() const { return !counter && !counting; }

    // Asks the number of pages promised, unless it is known or being asked. Not while `next`
    // is at work either: reading a list's rows lets the window handle its events meanwhile
    // (a box may even wait for the user), and the count is a question of its own to the same
    // source. Nothing is laid out while the count is asked, so the pages made are known after.
    void count()
    {
        if (!counter || counting || making)
            return;
        const std::function<int()> ask = std::move(counter);
        counter = nullptr;
        int all = 0;
        {
            Busy busy(counting);
            all = ask();
        }
        promised = qMax(0, all - (int(pages.size()) - firstPromised));
        if (promised == 0)
            next = nullptr;
    }

    // Makes the promised pages up to `page` (all of them for -1). Not again while `next` is at
    // work, nor while the count is asked: a page asked for meanwhile (a repaint, the idle laying
    // out) is made once they are done. The first page promised needs no count.
    void makeUpTo(int page)
    {
        if (making || counting)
            return;
        if (page < 0 || page > firstPromised)
            count();
        if (!countKnown()) {
            if (page >= firstPromised && pages.size() == firstPromised) {
                Busy busy(making);
                append(next());
            }
            return;
        }
        {
            Busy busy(making);
            while (promised > 0 && (page < 0 || pages.size() <= page)) {
                append(next());
                --promised;
            }
        }
        if (promised == 0)
            next = nullptr;
    }

    // The page total as the pages' texts show it, or "…" while it is not known.
    QString totalText() const
    {
        return countKnown() ? QString::number(pages.size() + promised) : QStringLiteral("…");
    }

    quint32 lookOf(const DrawItem &item)
    {
        if (lastLook >= 0 && looks[lastLook].matches(item))
            return quint32(lastLook);
        const size_t hash = hashOfLook(item);
        for (auto it = lookIndex.constFind(hash); it != lookIndex.cend() && it.key() == hash; ++it)
            if (looks[it.value()].matches(item))
                return quint32(lastLook = it.value());
        looks.append(Look(item));
        lastLook = int(looks.size() - 1);
        lookIndex.insert(hash, lastLook);
        return quint32(lastLook);
    }

    char *room(size_t bytes, Where &where)
    {
        if (blocks.empty() || blocks.back()->capacity() - blocks.back()->used < bytes)
            blocks.push_back(std::make_unique<Block>(qMax(BlockSize, padded(bytes))));
        Block &b = *blocks.back();
        where.block = int(blocks.size() - 1);
        where.offset = b.used;
        b.used += bytes;
        return b.data() + where.offset;
    }

    void append(const PreparedPage &page)
    {
        size_t bytes = 0;
        for (const DrawItem &item : page)
            bytes += recordSize(item);
        Where where{0, 0, int(page.size())};
        char *out = bytes ? room(bytes, where) : nullptr;
        for (const DrawItem &item : page) {
            const ItemHead head{item.rect.x(),      item.rect.y(), item.rect.width(),
                                item.rect.height(), lookOf(item),  qint32(item.text.size())};
            std::memcpy(out, &head, sizeof head);
            std::memcpy(out + sizeof head, item.text.constData(),
                        size_t(head.textLength) * sizeof(QChar));
            out += recordSize(item);
        }
        pages.append(where);
    }

    PreparedPage at(int page) const
    {
        PreparedPage items;
        if (page < 0 || page >= pages.size())
            return items;
        const Where &where = pages[page];
        items.resize(where.items);
        const char *in = where.items ? blocks[size_t(where.block)]->data() + where.offset : nullptr;
        for (DrawItem &item : items) {
            ItemHead head;
            std::memcpy(&head, in, sizeof head);
            QString text(reinterpret_cast<const QChar *>(in + sizeof head), head.textLength);
            if (text.contains(QChar(TotalPagesPlaceholder)))
                text.replace(QChar(TotalPagesPlaceholder), totalText());
            item = looks[int(head.look)].applied(QRectF(head.x, head.y, head.width, head.height),
                                                 text);
            in += recordSize(item);
        }
        return items;
    }

    std::shared_ptr<Store> copy()
    {
        makeUpTo(-1);
        auto c = std::make_shared<Store>();
        for (int p = 0; p < pages.size(); ++p)
            c->append(at(p));
        return c;
    }
};

PageList::PageList() : m_store(std::make_shared<Store>()) {}

int PageList::size() const
{
    m_store->count();
    if (!m_store->countKnown()) // asked while the count is on its way: the pages seen so far
        return qMax(int(m_store->pages.size()), m_store->firstPromised + 1);
    return int(m_store->pages.size()) + m_store->promised;
}

bool PageList::sizeKnown() const
{
    return m_store->countKnown();
}

bool PageList::contains(int page) const
{
    if (page < 0)
        return false;
    if (page < laidOut() || (!m_store->countKnown() && page == m_store->firstPromised))
        return true;
    return page < size();
}

int PageList::laidOut() const
{
    return int(m_store->pages.size());
}

bool PageList::layingOut() const
{
    return m_store->making || m_store->counting;
}

PreparedPage PageList::at(int page) const
{
    if (contains(page))
        m_store->makeUpTo(page);
    return m_store->at(page);
}

void PageList::append(const PreparedPage &page)
{
    if (m_store.use_count() > 1)
        m_store = m_store->copy();
    m_store->makeUpTo(-1);
    m_store->append(page);
}

void PageList::promise(int count, std::function<PreparedPage()> next)
{
    if (m_store.use_count() > 1)
        m_store = m_store->copy();
    m_store->makeUpTo(-1);
    m_store->promised = qMax(0, count);
    if (m_store->promised > 0)
        m_store->next = std::move(next);
}

void PageList::promise(std::function<int()> count, std::function<PreparedPage()> next)
{
    if (m_store.use_count() > 1)
        m_store = m_store->copy();
    m_store->makeUpTo(-1);
    m_store->promised = 0;
    m_store->firstPromised = int(m_store->pages.size());
    m_store->counter = std::move(count);
    m_store->next = std::move(next);
}

qint64 PageList::bytesReserved() const
{
    qint64 bytes = 0;
    for (const auto &b : m_store->blocks)
        bytes += qint64(b->capacity());
    return bytes;
}

} // namespace report
