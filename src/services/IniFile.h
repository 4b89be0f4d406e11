#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

// A sectioned settings file read as Windows reads it: sections and keys in any case, ";" a
// comment only at the start of a line, a value taken as it stands to the end of its line (no
// escapes, no lists; blanks around it and a pair of enclosing quotes dropped), the first section
// and key of a name the ones that count; UTF-8 (with or without its mark), UTF-16 with its mark
// (Notepad's "Unicode") or, when the bytes are not UTF-8, Windows-1252. Written back, only the
// lines set change, each keeping its own line end: comments, order, blank lines and what the
// program does not know stay byte for byte.
class IniFile
{
public:
    static IniFile fromBytes(const QByteArray &bytes);
    // A missing file is an empty one; false, with nothing read, when it cannot be read.
    bool load(const QString &path);

    std::optional<QString> value(const QString &section, const QString &key) const;
    // The whole number a value starts with, as Windows reads a number ("2026 ; note" is 2026).
    std::optional<int> number(const QString &section, const QString &key) const;

    // Changes the key's line (the first of that name in the section), else adds one after the
    // section's last entry, else adds the section at the end. False when it held that value
    // already: nothing changed.
    bool setValue(const QString &section, const QString &key, const QString &value);

    QByteArray toBytes() const;
    // Written whole or not at all.
    bool save(const QString &path) const;

private:
    struct Entry {
        int section = -1; // the line of the section's heading
        int line = -1;    // the key's line
    };
    enum class Encoding { Utf8, Cp1252, Utf16LE, Utf16BE };

    QString text(int line) const;
    QString textWithEnd(int line) const; // a "\r" kept
    QString decoded(const QByteArray &bytes) const;
    QByteArray encoded(const QString &text) const;
    // The line `line` made to say `text`, with the mark of the file's characters where the
    // first line had it, and a carriage return where `cr`.
    QByteArray rewritten(int line, const QString &text, bool cr) const;
    bool endsWithCr(int line) const;
    QByteArray lineEnd() const;
    int sectionLine(const QString &section) const;
    Entry find(const QString &section, const QString &key) const;
    void insertLine(int at, const QString &text);

    QVector<QByteArray> m_lines; // as read, each without its '\n' (a "\r" stays)
    Encoding m_encoding = Encoding::Utf8;
    bool m_crlf = false;
    bool m_finalLineEnd = true; // the last line ends with a line end
};
