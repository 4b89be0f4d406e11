#pragma once

#include "DrawItem.h"

#include <memory>

namespace report
{

// The pages of a prepared report, each kept as one compact record: the rectangle and the text
// of every item, its look (font, fill, frame, picture) as an index into a table the whole report
// shares. A list of thousands of pages costs a few dozen bytes a printed cell, held in large
// blocks that go back to the system whole when the report is dropped. Copies share the records
// until one of them changes.
class PageList
{
public:
    PageList();

    int size() const;
    bool isEmpty() const { return size() == 0; }
    // The items of one page, in drawing order; an empty page outside the list.
    PreparedPage at(int page) const;
    void append(const PreparedPage &page);
    // Bytes the records and their blocks take (for measuring).
    qint64 bytesReserved() const;

private:
    struct Store;
    std::shared_ptr<Store> m_store;
};

} // namespace report
