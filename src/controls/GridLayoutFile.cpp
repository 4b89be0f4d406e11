/*
 * Reads and writes a grid's columns as text. Reading is all or nothing: blank lines are skipped,
 * but one line that does not match refuses the whole file.
 */
#include "GridLayoutFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

namespace controls
{

std::optional<GridColumns> readGridLayout(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    static const QRegularExpression line(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_$]*)(?:=WIDTH=(\\d{1,5}))?$"),
        QRegularExpression::CaseInsensitiveOption);
    GridColumns columns;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString text = in.readLine().trimmed();
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        // Without a width the second capture is empty and toInt() gives 0, which writeGridLayout()
        // leaves out again.
        columns.append({m.captured(1).toUpper(), m.captured(2).toInt()});
    }
    if (columns.isEmpty())
        return std::nullopt;
    return columns;
}

bool writeGridLayout(const QString &path, const GridColumns &columns)
{
    // QSaveFile replaces the old file only at commit(), so a failed write leaves it intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const auto &c : columns) {
        out << c.name;
        if (c.width > 0)
            out << "=WIDTH=" << c.width;
        out << '\n';
    }
    // The stream keeps its own buffer, which must reach the file before the commit.
    out.flush();
    return file.commit();
}

} // namespace controls
