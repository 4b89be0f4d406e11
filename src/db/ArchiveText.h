#pragma once

#include <QByteArray>
#include <QString>

namespace db
{

// Texts are kept as bytes (charset NONE). The program writes UTF-8; archives written on Windows
// hold Windows-1252. Valid UTF-8 is read as such, anything else as Windows-1252, so the accents
// of an archive brought over from Windows show as they were typed.
QString decodeArchiveText(const char *bytes, int length);
inline QString decodeArchiveText(const QByteArray &bytes)
{
    return decodeArchiveText(bytes.constData(), int(bytes.size()));
}

} // namespace db
