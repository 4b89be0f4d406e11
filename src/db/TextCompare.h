#pragma once

#include <QStringView>

namespace db
{

// The session's text comparison: ignores the case of the ASCII letters A-Z only; every other
// character, accented letters included, compares by its code. Negative, zero or positive.
int compareText(QStringView a, QStringView b);

// Whether `text` starts with `prefix` under the same rule.
bool startsWithText(QStringView text, QStringView prefix);

} // namespace db
