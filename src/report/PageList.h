#pragma once

#include "DrawItem.h"

#include <functional>
#include <memory>

namespace report
{

// The pages of a prepared report, each kept as one compact record: the rectangle and the text
// of every item, its look (font, fill, frame, picture) as an index into a table the whole report
// shares. A list of thousands of pages costs a few dozen bytes a printed cell, held in large
// blocks that go back to the system whole when the report is dropped. Copies share the records
// until one of them changes. Pages may be promised rather than given: they are laid out when
// first asked for, by whichever copy asks first (so copies are not to be read from two threads).
class PageList
{
public:
    PageList();
    // A copy shares the records; so does a move, which leaves the source a usable list.
    PageList(const PageList &) = default;
    PageList &operator=(const PageList &) = default;

    int size() const;
    // Pages laid out so far (the others are promised).
    int laidOut() const;
    // Whether a page is being laid out, or the pages counted, right now (further up the call
    // stack); a page asked for meanwhile comes back empty.
    bool layingOut() const;
    bool isEmpty() const { return size() == 0; }
    // The items of one page, in drawing order; an empty page outside the list.
    PreparedPage at(int page) const;
    void append(const PreparedPage &page);
    // `count` more pages, each made by `next` the first time it (or one after it) is asked for;
    // `next` is let go once it has made the last.
    void promise(int count, std::function<PreparedPage()> next);
    // The same, their number given by `count` only when first needed (the size asked, a page
    // after the first of them): the first page is made without it. A text of a page holding
    // TotalPagesPlaceholder shows the page total there, or "…" while it is not known.
    void promise(std::function<int()> count, std::function<PreparedPage()> next);
    bool sizeKnown() const;
    // Whether `page` is one of the list's, without asking the count for the first page.
    bool contains(int page) const;
    // Bytes the records and their blocks take (for measuring).
    qint64 bytesReserved() const;

private:
    struct Store;
    std::shared_ptr<Store> m_store;
};

} // namespace report
