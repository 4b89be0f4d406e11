/*
 * Compares UTF-16 units from the left after raising a-z to capitals, and the first difference
 * decides. If one text begins the other, the shorter sorts first; the prefix test compares only
 * the leading part.
 */
#include "TextCompare.h"

namespace db
{

namespace
{
char16_t foldAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}
} // namespace

int compareText(QStringView a, QStringView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = foldAscii(a[i].unicode());
        const char16_t y = foldAscii(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool startsWithText(QStringView text, QStringView prefix)
{
    return text.size() >= prefix.size() && compareText(text.left(prefix.size()), prefix) == 0;
}

} // namespace db
