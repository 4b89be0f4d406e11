#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace
{

// Windows-1252 from 0x80 to 0x9F; the rest is Latin-1. Undefined places map to themselves.
const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromCp1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = uchar(c);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(Cp1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

QByteArray toCp1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        char b = '?';
        if (u < 0x80 || (u >= 0xA0 && u < 0x100))
            b = char(u);
        else
            for (int i = 0; i < 32; ++i)
                if (Cp1252High[i] == u)
                    b = char(0x80 + i);
        bytes.append(b);
    }
    return bytes;
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

const QByteArray Bom("\xEF\xBB\xBF");
const QByteArray Utf16LEMark("\xFF\xFE");
const QByteArray Utf16BEMark("\xFE\xFF");

// The mark a file's characters may start with, as its first line holds it.
QByteArray markOf(const QByteArray &firstLine)
{
    for (const QByteArray &mark : {Bom, Utf16LEMark, Utf16BEMark})
        if (firstLine.startsWith(mark))
            return mark;
    return {};
}

// The name of a section heading ("[ Database ]" is "Database"), or nothing.
std::optional<QString> heading(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const int end = int(t.indexOf(QLatin1Char(']')));
    return (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
}

bool isComment(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char(';'));
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    const QByteArray mark = markOf(bytes);
    if (mark == Utf16LEMark || mark == Utf16BEMark) {
        // two bytes a character: the lines are found in the characters, then kept as bytes
        ini.m_encoding = mark == Utf16LEMark ? Encoding::Utf16LE : Encoding::Utf16BE;
        QStringDecoder decoder(ini.m_encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE
                                                                   : QStringDecoder::Utf16BE);
        const QString text = decoder(bytes.mid(2));
        ini.m_crlf = text.contains(QStringLiteral("\r\n"));
        ini.m_finalLineEnd = text.endsWith(QLatin1Char('\n'));
        QStringList lines = text.split(QLatin1Char('\n'));
        if (ini.m_finalLineEnd)
            lines.removeLast();
        for (const QString &line : lines)
            ini.m_lines.append(ini.encoded(line));
        if (!ini.m_lines.isEmpty())
            ini.m_lines[0].prepend(mark);
        return ini;
    }
    ini.m_encoding = mark == Bom || isUtf8(bytes) ? Encoding::Utf8 : Encoding::Cp1252;
    ini.m_crlf = bytes.contains("\r\n");
    ini.m_finalLineEnd = bytes.isEmpty() || bytes.endsWith('\n');
    if (!bytes.isEmpty())
        ini.m_lines = bytes.split('\n').toVector();
    if (!ini.m_lines.isEmpty() && ini.m_lines.last().isEmpty())
        ini.m_lines.removeLast(); // the end of the last line, not a line
    return ini;
}

bool IniFile::load(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        *this = IniFile();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *this = fromBytes(file.readAll());
    return true;
}

QString IniFile::decoded(const QByteArray &bytes) const
{
    switch (m_encoding) {
    case Encoding::Utf8:
        return QString::fromUtf8(bytes);
    case Encoding::Cp1252:
        return fromCp1252(bytes);
    case Encoding::Utf16LE:
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes);
    case Encoding::Utf16BE:
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes);
    }
    return {};
}

QByteArray IniFile::encoded(const QString &text) const
{
    switch (m_encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Cp1252:
        return toCp1252(text);
    case Encoding::Utf16LE:
        return QStringEncoder(QStringEncoder::Utf16LE)(text);
    case Encoding::Utf16BE:
        return QStringEncoder(QStringEncoder::Utf16BE)(text);
    }
    return {};
}

QString IniFile::textWithEnd(int line) const
{
    const QByteArray &bytes = m_lines[line];
    return decoded(line == 0 ? bytes.mid(markOf(bytes).size()) : bytes);
}

QString IniFile::text(int line) const
{
    QString t = textWithEnd(line);
    if (t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    return t;
}

bool IniFile::endsWithCr(int line) const
{
    return textWithEnd(line).endsWith(QLatin1Char('\r'));
}

QByteArray IniFile::rewritten(int line, const QString &text, bool cr) const
{
    const QByteArray mark = line == 0 && !m_lines.isEmpty() ? markOf(m_lines[0]) : QByteArray();
    return mark + encoded(cr ? text + QLatin1Char('\r') : text);
}

QByteArray IniFile::lineEnd() const
{
    return encoded(QStringLiteral("\n"));
}

int IniFile::sectionLine(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (const auto name = heading(text(i)); name && same(*name, section))
            return i;
    return -1;
}

IniFile::Entry IniFile::find(const QString &section, const QString &key) const
{
    Entry e;
    e.section = sectionLine(section);
    for (int i = e.section + 1; e.section >= 0 && i < m_lines.size(); ++i) {
        const QString line = text(i);
        if (heading(line))
            break;
        const int equals = int(line.indexOf(QLatin1Char('=')));
        if (!isComment(line) && equals >= 0 && same(line.left(equals).trimmed(), key)) {
            e.line = i;
            break;
        }
    }
    return e;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const Entry e = find(section, key);
    if (e.line < 0)
        return std::nullopt;
    const QString line = text(e.line);
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

std::optional<int> IniFile::number(const QString &section, const QString &key) const
{
    const std::optional<QString> v = value(section, key);
    if (!v)
        return std::nullopt;
    int digits = v->startsWith(QLatin1Char('-')) || v->startsWith(QLatin1Char('+')) ? 1 : 0;
    while (digits < v->size() && v->at(digits).isDigit() && v->at(digits).unicode() < 0x80)
        ++digits;
    bool ok = false;
    const int n = v->left(digits).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

void IniFile::insertLine(int at, const QString &text)
{
    // a line added at the end ends the one before it, and ends itself
    if (at == m_lines.size() && !m_finalLineEnd) {
        const int last = int(m_lines.size()) - 1;
        if (m_crlf && last >= 0 && !endsWithCr(last))
            m_lines[last] = rewritten(last, this->text(last), true);
        m_finalLineEnd = true;
    }
    m_lines.insert(at, encoded(m_crlf ? text + QLatin1Char('\r') : text));
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    if (this->value(section, key) == value)
        return false; // nothing to write: the line stays as it is
    const Entry e = find(section, key);
    if (e.line >= 0) {
        const QString line = text(e.line);
        int start = int(line.indexOf(QLatin1Char('='))) + 1;
        while (start < line.size() && (line[start] == QLatin1Char(' ') || line[start] == '\t'))
            ++start;
        // the line keeps its own end: a carriage return where it had one
        m_lines[e.line] = rewritten(e.line, line.left(start) + value, endsWithCr(e.line));
        return true;
    }
    if (e.section < 0) {
        insertLine(int(m_lines.size()), QLatin1Char('[') + section + QLatin1Char(']'));
        insertLine(int(m_lines.size()), key + QLatin1Char('=') + value);
        return true;
    }
    // after the section's last entry, before the blank lines and comments that lead to the next
    int last = e.section;
    for (int i = e.section + 1; i < m_lines.size(); ++i) {
        const QString line = text(i);
        if (heading(line))
            break;
        if (!line.trimmed().isEmpty() && !isComment(line))
            last = i;
    }
    insertLine(last + 1, key + QLatin1Char('=') + value);
    return true;
}

QByteArray IniFile::toBytes() const
{
    QByteArray bytes;
    for (int i = 0; i < m_lines.size(); ++i)
        bytes += m_lines[i] + (i + 1 < m_lines.size() || m_finalLineEnd ? lineEnd() : QByteArray());
    return bytes;
}

bool IniFile::save(const QString &path) const
{
    QSaveFile file(path);
    const QByteArray bytes = toBytes();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
